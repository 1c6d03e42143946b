#include "shell/TimeTexts.h"

#include "core/InternationalControl.h"

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Values.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cstdio>

namespace shell {

namespace {

// Fills the first "%d" of a looked-up text with the number.
std::string withNumber(const std::string& format, int number) {
    std::string text = format;
    auto at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
}

struct Difference {
    int years = 0, months = 0, days = 0, hours = 0, minutes = 0, seconds = 0;
};

// Calendar difference from `from` to `to` in the local zone's Gregorian calendar, field by
// field from years down to seconds (each field what remains after the larger ones).
Difference calendarDifference(double from, double to) {
    Difference d;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    if (U_FAILURE(status)) return d;
    calendar.setTime(static_cast<UDate>(from * 1000.0), status);
    UDate target = static_cast<UDate>(to * 1000.0);
    d.years = calendar.fieldDifference(target, UCAL_YEAR, status);
    d.months = calendar.fieldDifference(target, UCAL_MONTH, status);
    d.days = calendar.fieldDifference(target, UCAL_DATE, status);
    d.hours = calendar.fieldDifference(target, UCAL_HOUR_OF_DAY, status);
    d.minutes = calendar.fieldDifference(target, UCAL_MINUTE, status);
    d.seconds = calendar.fieldDifference(target, UCAL_SECOND, status);
    if (U_FAILURE(status)) return {};
    return d;
}

}  // namespace

std::string getDateWith(const nlohmann::json& timeStamp) {
    // A time missing from the record (absent, null, unreadable, 0) is not 1970: no text.
    const auto stamp = platform::visibleTimeOf(timeStamp);
    return stamp ? relativeDateText(*stamp) : std::string();
}

std::string relativeDateText(double t) {
    double now = platform::now();
    Difference d = calendarDifference(t, now);

    if (d.years >= 1) return platform::formatDate(t, "yyyy-MM-dd HH:mm");
    if (d.months != 0 || platform::dateParts(t).day != platform::dateParts(now).day) return getDefaultDate(t);
    // Shown the same in every language.
    if (d.hours >= 1) return "今天" + platform::formatDate(t, "HH:mm");
    if (d.minutes >= 1) return withNumber(localized("%d分钟前"), d.minutes);
    if (d.seconds >= 3) return withNumber(localized("%d秒前"), d.seconds);
    if (d.seconds == 1) return localized("2秒前");
    return getDefaultDate(t);
}

std::string getDefaultDate(double date) { return platform::formatDate(date, "MM-dd HH:mm"); }

std::string soundTimeLengthWith(int32_t seconds) {
    if (seconds <= 0 || seconds >= 3600) return "00:00";
    char text[32];
    int minutes = seconds / 60;
    int rest = seconds % 60;
    if (seconds < 10) std::snprintf(text, sizeof text, "00:0%d", seconds);
    else if (seconds < 60) std::snprintf(text, sizeof text, "00:%d", seconds);
    else if (seconds < 600 && rest <= 9) std::snprintf(text, sizeof text, "0%d:0%d", minutes, rest);
    else if (seconds < 600) std::snprintf(text, sizeof text, "0%d:%d", minutes, rest);
    else if (rest <= 9) std::snprintf(text, sizeof text, "%d:0%d", minutes, rest);
    else std::snprintf(text, sizeof text, "%d:%d", minutes, rest);
    return text;
}

}  // namespace shell
