#pragma once

#include <string>

// The date texts of the timeline's date column. A dateline is seconds since 1970 as text
// (a post's time), read to the whole second; dates are those of the device's time
// zone, and "now" is the application clock's.
class MVTTimeWork {
public:
    // A dateline that is none (empty, "<null>", 0 or not a number) is no moment:
    // no date text, neither today nor yesterday.
    // "MM-dd" of the moment.
    static std::string dateFormate(const std::string& dateline);
    // The moment's "yyyy-MM-dd" is that of now / of now less 86,400 seconds.
    static bool isToday(const std::string& dateline);
    static bool isYesterday(const std::string& dateline);
    // The date column's text: "今天", "昨天" (both looked up) or the month without its
    // leading zero and the day as written, "3-05".
    static std::string columnText(const std::string& dateline);
};
