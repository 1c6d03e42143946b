#pragma once

#include "platform/Values.h"

#include <string>
#include <vector>

// The filter picker's choices, as it hands them over: a grade and level, a subject and a
// third (a teacher, or a lesson list's topic), each the service's row as it came (the lists
// send their fields back as they are). A choice that is no dictionary is none.
struct FilterPicks {
    platform::Json level;
    platform::Json subject;
    platform::Json third;

    static FilterPicks of(const platform::Json& level, const platform::Json& subject, const platform::Json& third);
    bool any() const;
    // The chips' texts in the order level, subject, third (its text read at `thirdKey`).
    std::vector<std::string> chipTexts(const char* thirdKey) const;
};
