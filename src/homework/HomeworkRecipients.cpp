/*
 * Keeps the receivers of a homework as one list in the order chosen, where an entry is either a
 * whole class or a single pupil, and turns that list into maps, a ListChoice and the texts and
 * head count of a publish. Queries scan the list; the two add methods keep out duplicates, and the
 * other ways of filling it go through them. Output made through the maps is ordered by class id,
 * while choice() keeps the order chosen. The roster at the end is a separate lookup that shares no
 * state with the choice.
 */
#include "homework/HomeworkRecipients.h"

#include <algorithm>
#include <climits>
#include <map>


bool HomeworkRecipients::hasWhole(const std::string& classId) const {
    return std::any_of(chosen_.begin(), chosen_.end(), [&](const Chosen& c) { return c.whole && c.classId == classId; });
}

// Looks at the uid alone, so a pupil chosen under one class is also found when another class names
// it.
bool HomeworkRecipients::hasUid(const std::string& uid) const {
    return std::any_of(chosen_.begin(), chosen_.end(), [&](const Chosen& c) { return !c.whole && c.value == uid; });
}

// The first size stays: adding a class that is whole already changes nothing. To change a size, go
// through setWhole.
void HomeworkRecipients::addWhole(const std::string& classId, const std::string& count) {
    if (!hasWhole(classId)) chosen_.push_back({true, classId, count});
}

bool HomeworkRecipients::isWhole(const std::string& classId) const { return hasWhole(classId); }

// The old entry has to go before the add, which would otherwise keep the old size. The class
// therefore moves to the end of the order chosen.
void HomeworkRecipients::setWhole(const std::string& classId, const std::string& count) {
    dropPupilsOf(classId);
    clearWhole(classId);
    addWhole(classId, count);
}

void HomeworkRecipients::clearWhole(const std::string& classId) {
    std::erase_if(chosen_, [&](const Chosen& c) { return c.whole && c.classId == classId; });
}

std::vector<std::string> HomeworkRecipients::pupilsOf(const std::string& classId) const {
    std::vector<std::string> uids;
    for (const auto& c : chosen_)
        if (!c.whole && c.classId == classId) uids.push_back(c.value);
    return uids;
}

// Here the class counts too: a pupil chosen under class "1" is not found under "2", although
// addPupil for "2" would do nothing.
bool HomeworkRecipients::hasPupil(const std::string& classId, const std::string& uid) const {
    return std::any_of(chosen_.begin(), chosen_.end(),
                       [&](const Chosen& c) { return !c.whole && c.classId == classId && c.value == uid; });
}

void HomeworkRecipients::addPupil(const std::string& classId, const std::string& uid) {
    if (!hasUid(uid)) chosen_.push_back({false, classId, uid});
}

// Erasing one entry is enough, because addPupil lets a uid in once.
void HomeworkRecipients::removePupil(const std::string& uid) {
    const auto at = std::find_if(chosen_.begin(), chosen_.end(), [&](const Chosen& c) { return !c.whole && c.value == uid; });
    if (at != chosen_.end()) chosen_.erase(at);
}

void HomeworkRecipients::dropPupilsOf(const std::string& classId) {
    // pupilsOf hands back a copy, so entries can be erased while this loop runs.
    for (const auto& uid : pupilsOf(classId)) removePupil(uid);
}

HomeworkRecipients::PupilsByClass HomeworkRecipients::pupilsByClass() const {
    PupilsByClass classes;
    for (const auto& c : chosen_)
        if (!c.whole) classes[c.classId].push_back(c.value);
    return classes;
}

// Whole classes come first, then pupils, both by class id. A uid listed under two classes stays
// with the one whose id sorts first.
HomeworkRecipients HomeworkRecipients::fromMaps(const WholeClasses& wholeClasses, const PupilsByClass& pupils) {
    HomeworkRecipients chosen;
    for (const auto& [classId, size] : wholeClasses) chosen.addWhole(classId, size);
    for (const auto& [classId, uids] : pupils)
        for (const auto& uid : uids) chosen.addPupil(classId, uid);
    return chosen;
}

HomeworkRecipients::WholeClasses HomeworkRecipients::wholeClassMap() const {
    WholeClasses map;
    for (const auto& c : chosen_)
        if (c.whole) map[c.classId] = c.value;
    return map;
}

HomeworkRecipients HomeworkRecipients::fromChoice(const ListChoice& choice) {
    HomeworkRecipients chosen;
    // The uid is looked at first, so an entry with both a uid and an id is taken as a pupil.
    for (const ChosenEntry& entry : choice.entries) {
        if (!entry.uid.empty())
            chosen.addPupil(entry.classId, entry.uid);
        else if (!entry.id.empty())
            chosen.addWhole(entry.id, entry.count);
    }
    return chosen;
}

ListChoice HomeworkRecipients::choice() const {
    std::vector<ChosenEntry> entries;
    for (const auto& c : chosen_)
        entries.push_back(c.whole ? ChosenEntry::wholeClass(c.classId, c.value) : ChosenEntry::pupil(c.value, c.classId));
    return ListChoice::of(std::move(entries));
}

// Ids sort as text, not as numbers: whole classes "9" and "10" give "10,9".
std::string HomeworkRecipients::classIds() const {
    std::string ids;
    for (const auto& [classId, size] : wholeClassMap()) {
        (void)size;
        ids += (ids.empty() ? "" : ",") + classId;
    }
    return ids;
}

std::string HomeworkRecipients::pupilIds() const {
    std::string ids;
    for (const auto& [classId, uids] : pupilsByClass()) {
        (void)classId;
        for (const auto& uid : uids) ids += (ids.empty() ? "" : ",") + uid;
    }
    return ids;
}

int HomeworkRecipients::count() const {
    int total = 0;
    // A whole class adds its size, a pupil adds 1: a class of "32" and two pupils make 34. The
    // size is clamped so that the cast to int keeps its value.
    for (const auto& c : chosen_)
        total += c.whole ? static_cast<int>(std::clamp<long long>(platform::integerValue(c.value), INT_MIN, INT_MAX)) : 1;
    return total;
}

bool PupilRoster::hasClass(const std::string& classId) const {
    return std::any_of(classes_.begin(), classes_.end(), [&](const SchoolClass& c) { return c.id == classId; });
}

const std::vector<Pupil>& PupilRoster::pupilsOf(const std::string& classId) const {
    // Lives for the whole run, so a reference can be returned for a class whose pupils have not
    // come.
    static const std::vector<Pupil> none;
    const auto found = pupils_.find(classId);
    return found == pupils_.end() ? none : found->second;
}
