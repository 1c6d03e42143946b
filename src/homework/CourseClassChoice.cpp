#include "homework/CourseClassChoice.h"

#include <algorithm>

using namespace platform;

namespace {

bool has(const std::vector<Json>& ids, const Json& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

void erase(std::vector<Json>& ids, const Json& id) {
    auto at = std::find(ids.begin(), ids.end(), id);
    if (at != ids.end()) ids.erase(at);
}

std::string joined(const std::vector<Json>& ids) {
    std::string text;
    for (const auto& id : ids) {
        if (!text.empty()) text += ",";
        text += textOf(id);
    }
    return text;
}

const Json& idOf(const SchoolClass& schoolClass) { return valueFor(schoolClass.raw, "id"); }

}  // namespace

CourseClassChoice::CourseClassChoice(const CourseHomework& homework) {
    const Json& targets = valueFor(homework.raw, "shareTargets");
    if (targets.is_array())
        for (const auto& target : targets)
            if (target.is_object() && target.contains("id")) before_.push_back(target["id"]);
    chosen_ = before_;
}

bool CourseClassChoice::chosen(const SchoolClass& schoolClass) const { return has(chosen_, idOf(schoolClass)); }

void CourseClassChoice::choose(const SchoolClass& schoolClass, bool chosen) {
    const Json& id = idOf(schoolClass);
    if (!chosen) {
        erase(chosen_, id);
        if (has(before_, id) && !has(withdrawn_, id)) withdrawn_.push_back(id);
        return;
    }
    chosen_.push_back(id);
    if (has(before_, id) && has(withdrawn_, id)) erase(withdrawn_, id);
}

std::string CourseClassChoice::abolishIds() const { return joined(withdrawn_); }

std::string CourseClassChoice::publishIds() const {
    std::vector<Json> fresh;
    for (const auto& id : chosen_)
        if (!has(before_, id)) fresh.push_back(id);
    return joined(fresh);
}

Json CourseClassChoice::shareTargets(const std::vector<SchoolClass>& classes) const {
    Json targets = Json::array();
    for (const auto& id : chosen_) {
        const auto named = std::find_if(classes.begin(), classes.end(),
                                        [&](const SchoolClass& c) { return c.id == textOf(id); });
        if (named != classes.end())
            targets.push_back({{"id", id}, {"isShare", "1"}, {"type", "CLAZZ"}, {"name", named->name}});
    }
    return targets;
}
