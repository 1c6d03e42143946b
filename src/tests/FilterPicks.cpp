/*
 * Keeps only the picks that quiz::isFilterSet accepts and turns them into the texts of the
 * filter's chips.
 */
#include "tests/FilterPicks.h"

#include "tests/TestsScreen.h"

using namespace platform;

FilterPicks FilterPicks::of(const Json& level, const Json& subject, const Json& third) {
    FilterPicks picks;
    if (quiz::isFilterSet(level)) picks.level = level;
    if (quiz::isFilterSet(subject)) picks.subject = subject;
    if (quiz::isFilterSet(third)) picks.third = third;
    return picks;
}

// Tests the fields again, since they are public and may be filled without of().
bool FilterPicks::any() const {
    return quiz::isFilterSet(level) || quiz::isFilterSet(subject) || quiz::isFilterSet(third);
}

std::vector<std::string> FilterPicks::chipTexts(const char* thirdKey) const {
    return quiz::filterChipTexts(level, subject, third, visibleTextOf(third, thirdKey));
}
