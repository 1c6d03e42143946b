/*
 * Tracks ticks and unticks against the homework's original classes and turns the difference into
 * the ids to publish and to withdraw. choose edits chosen_ and withdrawn_, while before_ stays as
 * constructed and is what both are compared with.
 */
#include "homework/CourseClassChoice.h"

#include <algorithm>

namespace {

using Ids = std::vector<std::string>;

bool has(const Ids& ids, const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

void erase(Ids& ids, const std::string& id) {
    auto at = std::find(ids.begin(), ids.end(), id);
    if (at != ids.end()) ids.erase(at);
}

std::string joined(const Ids& ids) {
    std::string text;
    for (const auto& id : ids) {
        if (!text.empty()) text += ",";
        text += id;
    }
    return text;
}

}  // namespace

// before_ must stay declared ahead of chosen_, which is copied from it.
CourseClassChoice::CourseClassChoice(const CourseHomework& homework) : before_(homework.classIds), chosen_(before_) {}

bool CourseClassChoice::chosen(const SchoolClass& schoolClass) const { return has(chosen_, schoolClass.id); }

// With 1 and 2 assigned, unticking 1 and ticking 3 leaves "1" to withdraw and "3" to publish.
void CourseClassChoice::choose(const SchoolClass& schoolClass, bool chosen) {
    const std::string& id = schoolClass.id;
    if (!chosen) {
        erase(chosen_, id);
        if (has(before_, id) && !has(withdrawn_, id)) withdrawn_.push_back(id);
        return;
    }
    // Appended without a check, so pass true only for a class not yet ticked.
    chosen_.push_back(id);
    if (has(before_, id) && has(withdrawn_, id)) erase(withdrawn_, id);
}

std::string CourseClassChoice::abolishIds() const { return joined(withdrawn_); }

std::string CourseClassChoice::publishIds() const {
    Ids fresh;
    // A class the homework had is skipped, even if unticked and ticked again.
    for (const auto& id : chosen_)
        if (!has(before_, id)) fresh.push_back(id);
    return joined(fresh);
}

std::vector<SchoolClass> CourseClassChoice::chosenClasses(const std::vector<SchoolClass>& classes) const {
    std::vector<SchoolClass> targets;
    for (const auto& id : chosen_) {
        const auto named = std::find_if(classes.begin(), classes.end(), [&](const SchoolClass& c) { return c.id == id; });
        if (named != classes.end()) targets.push_back(*named);
    }
    return targets;
}
