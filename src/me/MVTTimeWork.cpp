/*
 * Turns a post's time text into a short date label: a word for today or yesterday, otherwise month
 * and day. Each method parses the text afresh through secondsOf, and days are compared as
 * formatted dates, not as elapsed seconds.
 */
#include "me/MVTTimeWork.h"

#include "core/InternationalControl.h"

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Values.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

using namespace platform;

namespace {

// The moment to the whole second; none for a post without a time.
std::optional<double> secondsOf(const std::string& dateline) {
    const auto seconds = visibleTimeOf(Json(dateline));
    if (!seconds) return std::nullopt;
    return std::floor(*seconds);
}

std::string dayOf(double seconds) { return formatDate(seconds, "yyyy-MM-dd"); }

// Comparing dates makes a post from 23:59 count as yesterday at 00:01, though only two minutes
// have passed.
bool isDay(const std::string& dateline, double day) {
    const auto seconds = secondsOf(dateline);
    return seconds && dayOf(*seconds) == dayOf(day);
}

}  // namespace

std::string MVTTimeWork::dateFormate(const std::string& dateline) {
    const auto seconds = secondsOf(dateline);
    return seconds ? formatDate(*seconds, "MM-dd") : std::string();
}

bool MVTTimeWork::isToday(const std::string& dateline) { return isDay(dateline, platform::now()); }

bool MVTTimeWork::isYesterday(const std::string& dateline) { return isDay(dateline, platform::now() - 86400); }

std::string MVTTimeWork::columnText(const std::string& dateline) {
    // A post without a time is filed under no date.
    if (!secondsOf(dateline)) return "";
    if (isToday(dateline)) return localized("今天");
    if (isYesterday(dateline)) return localized("昨天");
    const std::string monthDay = dateFormate(dateline);
    const auto dash = monthDay.find('-');
    if (dash == std::string::npos) return monthDay;
    // Only the month goes through a number, which drops its zero: "03-05" splits into 3 and "05"
    // and gives "3-05".
    return std::to_string(std::atoi(monthDay.substr(0, dash).c_str())) + "-" + monthDay.substr(dash + 1);
}
