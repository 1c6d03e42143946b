#include "homework/HomeworkRecipients.h"

#include "core/ListMerge.h"

#include <algorithm>
#include <map>

using platform::Json;
using platform::textOf;

namespace homework_recipients {

namespace {

bool isPupilEntry(const Json& entry) { return entry.contains("uid"); }

// The pupils' uids class by class, the classes in the order of their ids' texts.
std::map<std::string, std::vector<std::string>> pupilsByClass(const MemberSelection& chosen) {
    std::map<std::string, std::vector<std::string>> classes;
    for (const auto& entry : chosen.entries())
        if (isPupilEntry(entry)) classes[textOf(entry, "classId")].push_back(textOf(entry, "uid"));
    return classes;
}

}  // namespace

Json wholeClass(const std::string& classId, const std::string& count) { return {{"id", classId}, {"count", count}}; }

Json pupil(const std::string& classId, const std::string& uid) { return {{"uid", uid}, {"classId", classId}}; }

bool isWhole(const MemberSelection& chosen, const std::string& classId) {
    return chosen.containsEntry(Json{{"id", classId}});
}

void setWhole(MemberSelection& chosen, const std::string& classId, const std::string& count) {
    dropPupilsOf(chosen, classId);
    clearWhole(chosen, classId);
    chosen.add(wholeClass(classId, count));
}

void clearWhole(MemberSelection& chosen, const std::string& classId) { chosen.removeEntry(Json{{"id", classId}}); }

std::vector<std::string> pupilsOf(const MemberSelection& chosen, const std::string& classId) {
    std::vector<std::string> uids;
    for (const auto& entry : chosen.entries())
        if (isPupilEntry(entry) && textOf(entry, "classId") == classId) uids.push_back(textOf(entry, "uid"));
    return uids;
}

bool hasPupil(const MemberSelection& chosen, const std::string& classId, const std::string& uid) {
    const auto uids = pupilsOf(chosen, classId);
    return std::find(uids.begin(), uids.end(), uid) != uids.end();
}

void dropPupilsOf(MemberSelection& chosen, const std::string& classId) {
    for (const auto& uid : pupilsOf(chosen, classId)) chosen.remove(uid);
}

MemberSelection fromMaps(const Json& wholeClasses, const Json& pupils) {
    MemberSelection chosen;
    if (wholeClasses.is_object())
        for (const auto& [classId, size] : wholeClasses.items()) chosen.add(wholeClass(classId, textOf(size)));
    if (pupils.is_object())
        for (const auto& [classId, uids] : pupils.items())
            if (uids.is_array())
                for (const auto& uid : uids) chosen.add(pupil(classId, textOf(uid)));
    return chosen;
}

Json wholeClassMap(const MemberSelection& chosen) {
    Json map = Json::object();
    for (const auto& entry : chosen.entries())
        if (!isPupilEntry(entry)) map[textOf(entry, "id")] = textOf(entry, "count");
    return map;
}

Json pupilMap(const MemberSelection& chosen) {
    Json map = Json::object();
    for (const auto& [classId, uids] : pupilsByClass(chosen)) map[classId] = uids;
    return map;
}

std::string classIds(const MemberSelection& chosen) {
    std::string ids;
    const Json classes = wholeClassMap(chosen);
    for (const auto& [classId, size] : classes.items()) {
        (void)size;
        ids += (ids.empty() ? "" : ",") + classId;
    }
    return ids;
}

std::string pupilIds(const MemberSelection& chosen) {
    std::string ids;
    for (const auto& [classId, uids] : pupilsByClass(chosen)) {
        (void)classId;
        for (const auto& uid : uids) ids += (ids.empty() ? "" : ",") + uid;
    }
    return ids;
}

int count(const MemberSelection& chosen) {
    int total = 0;
    for (const auto& entry : chosen.entries())
        total += isPupilEntry(entry) ? 1 : static_cast<int>(platform::intValue(platform::valueFor(entry, "count")));
    return total;
}

}  // namespace homework_recipients

namespace {

template <class Record>
std::vector<Record> recordsOf(const Json& rows) {
    std::vector<Record> records;
    for (const auto& row : rows) records.push_back(Record::fromJson(row));
    return records;
}

}  // namespace

bool PupilRoster::hasClass(const std::string& classId) const {
    return std::any_of(classes_.begin(), classes_.end(), [&](const SchoolClass& c) { return c.id == classId; });
}

const std::vector<Pupil>& PupilRoster::pupilsOf(const std::string& classId) const {
    static const std::vector<Pupil> none;
    const auto found = pupils_.find(classId);
    return found == pupils_.end() ? none : found->second;
}

bool PupilRoster::takeClasses(const Json& reply) {
    const auto page = listmerge::page(reply, ListShape{});
    if (!page) return false;
    for (auto& schoolClass : recordsOf<SchoolClass>(page->pageRows)) classes_.push_back(std::move(schoolClass));
    return true;
}

bool PupilRoster::takePupils(const std::string& classId, const Json& reply) {
    const auto page = listmerge::page(reply, ListShape::byId("uid"));
    if (!page) return false;
    pupils_[classId] = recordsOf<Pupil>(page->pageRows);
    return true;
}

bool PupilRoster::takeHits(const Json& reply) {
    // No body finds nobody; another reply that is no list of pupils changes nothing.
    if (reply.is_null()) {
        hits_.clear();
        return true;
    }
    const auto page = listmerge::page(reply, ListShape::byId("uid"));
    if (!page) return false;
    hits_ = recordsOf<Pupil>(page->pageRows);
    return true;
}

Json PupilRoster::searchParameters(const std::string& name) { return Json{{"name", name}, {"limit", "100"}}; }
