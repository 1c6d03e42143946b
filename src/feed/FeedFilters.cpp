/*
 * Finds a filter by comparing the label with each table name as localized at the time of the call,
 * so the table itself needs no translations.
 */
#include "feed/FeedFilters.h"

#include "core/InternationalControl.h"

#include <utility>

namespace feedfilters {

std::string filterFor(const std::string& label) {
    static const std::pair<const char*, const char*> filters[] = {
        {"由我产生", "user:me"},     {"由学生", "user:student"},  {"由教师", "user:teacher"},
        {"图说", "type:essay"},      {"图说转发", "type:share"},  {"投票", "type:vote"},
        {"勋章", "type:decoration"}, {"活动", "type:activity"},   {"相册", "type:class_album"}};
    // The title shares an entry with the menu's label: "我的" is looked up as "由我产生" and gives
    // "user:me".
    const std::string key = label == localized("我的") ? localized("由我产生") : label;
    for (const auto& [name, value] : filters)
        if (localized(name) == key) return value;
    return {};
}

}  // namespace feedfilters
