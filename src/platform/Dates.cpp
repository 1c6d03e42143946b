/*
 * Turns times in seconds since 1970 into text and calendar parts and back, using ICU, which counts
 * in milliseconds. Pattern-based formatting and parsing share a cache of formatters, while
 * parseIsoTime reads its digits by hand and leaves the calendar arithmetic to ICU. Changing the
 * local zone replaces ICU's default and then empties the cache. Where both locks are needed,
 * formatterMutex is taken before zoneMutex.
 */
#include "platform/Dates.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

namespace {
std::mutex zoneMutex;

// The caller owns the zone. The lock keeps the default from being replaced by setLocalTimeZone
// while it is copied.
std::unique_ptr<icu::TimeZone> zoneFor(bool utc) {
    std::lock_guard lock(zoneMutex);
    if (utc) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC"));
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const std::string& pattern, bool utc) {
    UErrorCode status = U_ZERO_ERROR;
    // The fixed locale keeps month and day names the same whatever the user's language is.
    auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                     icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return nullptr;
    // The formatter takes ownership of the zone, hence the release.
    f->adoptTimeZone(zoneFor(utc).release());
    f->setLenient(false);
    return f;
}

// Making a formatter costs far more than formatting with it, and lists format a date a row,
// so formatters are kept by pattern and zone (a few patterns in all) until the local zone
// changes. ICU formatters are not safe to share between threads: each use holds the lock.
std::mutex formatterMutex;
std::map<std::pair<std::string, bool>, std::unique_ptr<icu::SimpleDateFormat>> formatters;

// With formatterMutex held.
icu::SimpleDateFormat* cachedFormatter(const std::string& pattern, bool utc) {
    auto key = std::make_pair(pattern, utc);
    if (auto it = formatters.find(key); it != formatters.end()) return it->second.get();
    auto made = makeFormatter(pattern, utc);
    if (!made) return nullptr;
    // Emptied before the insertion, so the pointer returned is to a live entry. It stays valid
    // only while the caller holds formatterMutex, as a later call may clear the map.
    if (formatters.size() >= 64) formatters.clear();
    return formatters.emplace(std::move(key), std::move(made)).first->second.get();
}
}  // namespace

std::string formatDate(double time, const std::string& pattern, bool utc) {
    std::lock_guard lock(formatterMutex);
    auto* f = cachedFormatter(pattern, utc);
    if (!f) return {};
    icu::UnicodeString out;
    f->format(static_cast<UDate>(time * 1000.0), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::optional<double> parseDate(const std::string& text, const std::string& pattern, bool utc) {
    std::lock_guard lock(formatterMutex);
    auto* f = cachedFormatter(pattern, utc);
    if (!f) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UDate d = f->parse(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return std::nullopt;
    return d / 1000.0;
}

namespace {

// Reads `count` digits at `at`, moving past them.
bool readDigits(std::string_view text, std::size_t& at, int count, int& value) {
    // On failure `at` has moved past the digits that did match, so callers give up rather than try
    // another reading.
    value = 0;
    for (int i = 0; i < count; ++i, ++at) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
        value = value * 10 + (text[at] - '0');
    }
    return true;
}

// Leaves `at` alone when the character differs, which lets parseIsoTime use it to probe for
// optional parts.
bool readChar(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

// Accepts a date, optionally followed by hours and minutes, then seconds, then a fraction, and at
// the end a zone. "2026-01-05" alone means midnight local time.
std::optional<double> parseIsoTime(std::string_view text) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, at, 4, year) || !readChar(text, at, '-') || !readDigits(text, at, 2, month) ||
        !readChar(text, at, '-') || !readDigits(text, at, 2, day))
        return std::nullopt;
    double fraction = 0;
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        ++at;
        if (!readDigits(text, at, 2, hour) || !readChar(text, at, ':') || !readDigits(text, at, 2, minute))
            return std::nullopt;
        if (readChar(text, at, ':')) {
            if (!readDigits(text, at, 2, second)) return std::nullopt;
            if (readChar(text, at, '.')) {
                // Each digit weighs a tenth of the one before: ".25" gives 2 * 0.1 + 5 * 0.01 =
                // 0.25. A point without digits is refused below.
                double scale = 0.1;
                const std::size_t digitsFrom = at;
                for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10) fraction += (text[at] - '0') * scale;
                if (at == digitsFrom) return std::nullopt;
            }
        }
    }
    // The zone: none (local time), "Z", or an offset east of UTC.
    std::optional<int> offsetSeconds;
    if (readChar(text, at, 'Z')) {
        offsetSeconds = 0;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at++] == '-' ? -1 : 1;
        int hours = 0, minutes = 0;
        if (!readDigits(text, at, 2, hours)) return std::nullopt;
        // The result is ignored because the colon is optional: "+0200" and "+02:00" both give
        // 7200.
        readChar(text, at, ':');
        if (!readDigits(text, at, 2, minutes) || hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    // Anything left over, such as a second zone or trailing space, makes the whole text invalid.
    if (at != text.size()) return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // With an offset or "Z" the fields are read as UTC and the offset is taken off at the end;
    // otherwise they are read in the local zone.
    icu::GregorianCalendar calendar(zoneFor(offsetSeconds.has_value()).release(), status);
    if (U_FAILURE(status)) return std::nullopt;
    // Not lenient: February 30th is no day rather than March 2nd.
    calendar.setLenient(false);
    // A new calendar holds the present moment, and set() below leaves its milliseconds alone;
    // without clearing they would leak into the result.
    calendar.clear();
    // ICU counts months from 0, so January is passed as 0.
    calendar.set(year, month - 1, day, hour, minute, second);
    const UDate time = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // East of UTC is ahead, so the offset is subtracted: "2026-01-05T10:00:00+02:00" gives
    // 1767607200 - 7200 = 1767600000, which is 08:00 UTC.
    return time / 1000.0 + fraction - offsetSeconds.value_or(0);
}

DateParts dateParts(double time, bool utc) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(zoneFor(utc).release(), status);
    cal.setTime(static_cast<UDate>(time * 1000.0), status);
    auto get = [&](UCalendarDateFields f) { return cal.get(f, status); };
    // The month is shifted to 1 to 12; the weekday stays as ICU numbers it, with Sunday as 1.
    return {get(UCAL_YEAR), get(UCAL_MONTH) + 1, get(UCAL_DATE),   get(UCAL_HOUR_OF_DAY),
            get(UCAL_MINUTE), get(UCAL_SECOND), get(UCAL_DAY_OF_WEEK)};
}

namespace {
// Grows with each setLocalTimeZone call, even one naming the zone already in use.
std::atomic<unsigned> zoneChanges{0};
}  // namespace

unsigned localTimeZoneChanges() { return zoneChanges.load(); }

void setLocalTimeZone(const std::string& id) {
    ++zoneChanges;
    {
        std::lock_guard lock(zoneMutex);
        // An empty id returns to the zone of the host; adoptDefault takes ownership of the zone in
        // both cases.
        if (id.empty()) {
            icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
        } else {
            icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
        }
    }
    // Taken only after zoneMutex is released: formatting locks the two in the opposite order, and
    // holding both here could deadlock. Clearing after the switch also drops a formatter made just
    // before it.
    std::lock_guard lock(formatterMutex);
    formatters.clear();  // they hold the old zone
}

}  // namespace platform
