/*
 * Reads a group's member list and profile into shared, read-only records, and derives changed
 * copies from them. A member list keeps the ids of each rank in sections and the records in byId,
 * so going through a rank means taking its ids in order and looking each one up. operated, renamed
 * and withSetting work on a copy, so whoever holds the earlier object goes on seeing the earlier
 * state.
 */
#include "core/GroupMember.h"

#include "core/Records.h"

#include <algorithm>

using platform::Json;

std::shared_ptr<const GroupMember> GroupMember::fromJson(const Json& row) {
    if (!row.is_object()) return nullptr;
    auto member = std::make_shared<GroupMember>();
    // Going through a number gives each id one spelling, which matters because uid is the key that
    // ties the sections to byId. Rows that name nobody all get "0" and so share one record in a
    // list.
    member->uid = std::to_string(Person::fromJson(row).uidNumber());
    member->name = platform::visibleTextOf(row, "name");
    const Json& role = platform::valueFor(row, "role");
    // The check comes before textOf, which would write a null as the text "<null>".
    member->role = platform::isNoValue(role) ? std::string() : platform::textOf(role);
    member->raw = row;
    return member;
}

std::vector<std::shared_ptr<const GroupMember>> GroupMember::listOf(const Json& rows) {
    std::vector<std::shared_ptr<const GroupMember>> members;
    if (!rows.is_array()) return members;
    for (const auto& row : rows)
        if (auto member = fromJson(row)) members.push_back(std::move(member));
    return members;
}

Json GroupMember::entry(const std::string& rank) const {
    const Json& name = platform::valueFor(raw, "name");
    const Json& uid = platform::valueFor(raw, "uid");
    // The values come from raw rather than from the fields, so they keep the type the service
    // used. Only a discarded value is replaced; a null in the row is passed on as null.
    return Json{{"name", name.is_discarded() ? Json("") : name}, {"uid", uid.is_discarded() ? Json(0) : uid}, {"role", rank}};
}

std::optional<std::vector<std::string>> GroupMember::idsOf(const Json& reply) {
    if (!reply.is_array()) return std::nullopt;
    std::vector<std::string> ids;
    // No entry is filtered or merged: the result has as many ids as the reply, repeats included.
    for (const auto& id : reply) ids.push_back(platform::textOf(id));
    return ids;
}

// ---- The member list

namespace {

// Appends one rank to the list. The order of the calls becomes the display order, since shownKeys
// and all walk the sections as they were added.
void addSection(GroupMemberList& list, const std::string& key, const std::vector<std::shared_ptr<const GroupMember>>& members) {
    GroupMemberList::Section section{key, {}};
    for (const auto& member : members) {
        // A member listed twice is one record: the first row names them.
        list.byId.emplace(member->uid, member);
        // The id is added even when byId already had it, so a member of two ranks stands in both
        // sections.
        section.ids.push_back(member->uid);
    }
    list.sections.push_back(std::move(section));
}

}  // namespace

std::shared_ptr<const GroupMemberList> GroupMemberList::fromJson(const Json& reply, bool userGroup) {
    // Only a dictionary with a value at one of its kind's ranks is a list.
    if (userGroup ? !records::holdsAnyOf(reply, {"creater", "admin", "ordinary"})
                  : !records::holdsAnyOf(reply, {"teacher", "student", "parent"}))
        return nullptr;
    auto list = std::make_shared<GroupMemberList>();
    list->userGroup = userGroup;
    if (userGroup) {
        std::vector<std::shared_ptr<const GroupMember>> creator;
        // The creator comes as a single object, not a list, and is wrapped so that addSection can
        // take it like the other ranks. Without one the "teacher" section stays empty.
        if (auto member = GroupMember::fromJson(platform::valueFor(reply, "creater"))) creator.push_back(member);
        addSection(*list, "teacher", creator);
        // A user group gets all its sections, empty ones too: operated needs both "student" and
        // "parent" and gives nothing if either is missing, so a group without administrators could
        // not get its first one.
        addSection(*list, "student", GroupMember::listOf(platform::valueFor(reply, "admin")));
        addSection(*list, "parent", GroupMember::listOf(platform::valueFor(reply, "ordinary")));
        return list;
    }
    // Elsewhere a present key makes its rank, also with no one in it.
    for (const char* key : {"teacher", "student", "parent"})
        if (reply.contains(key)) addSection(*list, key, GroupMember::listOf(reply[key]));
    return list;
}

std::shared_ptr<const GroupMember> GroupMemberList::find(const std::string& uid) const {
    const auto found = byId.find(uid);
    return found == byId.end() ? nullptr : found->second;
}

std::optional<std::string> GroupMemberList::memberTypeOf(const std::string& uid) const {
    if (!userGroup || uid.empty()) return std::nullopt;
    // The ranks as a user group's list holds them: creator, administrators, members.
    static const std::pair<const char*, const char*> kTypes[] = {{"teacher", "2"}, {"student", "1"}, {"parent", "0"}};
    // The outer loop goes from the highest rank down, so a uid found under both "student" and
    // "parent" gives "1", not "0".
    for (const auto& [key, type] : kTypes)
        for (const auto& section : sections)
            if (section.key == key && std::find(section.ids.begin(), section.ids.end(), uid) != section.ids.end())
                return std::string(type);
    return std::nullopt;
}

std::vector<std::string> GroupMemberList::shownKeys() const {
    std::vector<std::string> keys;
    for (const auto& section : sections)
        if (!userGroup || !section.ids.empty()) keys.push_back(section.key);
    return keys;
}

std::vector<std::shared_ptr<const GroupMember>> GroupMemberList::membersOf(const std::string& key) const {
    std::vector<std::shared_ptr<const GroupMember>> members;
    for (const auto& section : sections)
        if (section.key == key)
            for (const auto& id : section.ids)
                if (auto member = find(id)) members.push_back(std::move(member));
    return members;
}

std::vector<std::shared_ptr<const GroupMember>> GroupMemberList::all() const {
    std::vector<std::shared_ptr<const GroupMember>> members;
    // This relies on each key having one section: membersOf gathers every section of a key, so a
    // repeated key would list its members again.
    for (const auto& section : sections)
        for (auto& member : membersOf(section.key)) members.push_back(std::move(member));
    return members;
}

// The flags pick the operation: cancel alone removes the members, admin alone makes them
// administrators, and both together make administrators ordinary members again. The copy shares
// the member records with this list; only its sections and byId are changed.
std::optional<GroupMemberList> GroupMemberList::operated(bool cancel, bool admin, const std::set<std::string>& uids) const {
    if (!cancel && !admin) return std::nullopt;
    GroupMemberList list = *this;
    auto sectionOf = [&list](const std::string& key) -> Section* {
        for (auto& section : list.sections)
            if (section.key == key) return &section;
        return nullptr;
    };
    // Gives back the removed ids in the section's order. They are collected before the erase
    // because remove_if leaves unspecified values in the tail it cuts off.
    auto takeOut = [&uids](Section& section) {
        std::vector<std::string> taken;
        auto& ids = section.ids;
        for (const auto& id : ids)
            if (uids.count(id)) taken.push_back(id);
        ids.erase(std::remove_if(ids.begin(), ids.end(), [&uids](const std::string& id) { return uids.count(id) > 0; }),
                  ids.end());
        return taken;
    };
    if (!admin) {
        // Members taken away leave every rank.
        for (auto& section : list.sections) takeOut(section);
        // Keeps byId in step with the sections; otherwise find would still return a member whom no
        // rank lists.
        for (const auto& uid : uids)
            if (std::none_of(list.sections.begin(), list.sections.end(), [&uid](const Section& section) {
                    return std::find(section.ids.begin(), section.ids.end(), uid) != section.ids.end();
                }))
                list.byId.erase(uid);
        return list;
    }
    // Administrators are a user group's: made from its members, unmade back into them.
    if (!userGroup) return std::nullopt;
    // Both pointers lead into list.sections and stay valid only while no section is added to or
    // removed from that vector.
    Section* from = sectionOf(cancel ? "student" : "parent");
    Section* to = sectionOf(cancel ? "parent" : "student");
    if (!from || !to) return std::nullopt;
    // Making 5 and 7 administrators in a group with members 7, 3, 5 leaves 3 and appends 7, then
    // 5, to the administrators. A uid missing from the source rank is passed over, and one already
    // in the target is not repeated.
    for (const auto& id : takeOut(*from))
        if (std::find(to->ids.begin(), to->ids.end(), id) == to->ids.end()) to->ids.push_back(id);
    return list;
}

// ---- The profile

bool GroupProfile::isError(const Json& reply) { return reply.is_object() && reply.contains("mesage"); }

// The error check comes first, so a reply with "mesage" gives null even if it holds profile keys
// too.
std::shared_ptr<const GroupProfile> GroupProfile::fromJson(const Json& reply) {
    // Anything but a dictionary of the profile's keys is no group data.
    if (isError(reply) || !records::holdsAnyOf(reply, {"name", "total", "members", "set", "memberType"})) return nullptr;
    auto profile = std::make_shared<GroupProfile>();
    profile->name = platform::visibleTextOf(reply, "name");
    profile->total = platform::visibleTextOf(reply, "total");
    // A rank is one of the three the app knows, as a number or a text that is one; null,
    // "<null>", other text and other numbers tell none.
    const Json& type = platform::valueFor(reply, "memberType");
    std::optional<long long> rank;
    if (type.is_number_integer() || type.is_number_unsigned() || type.is_string()) rank = platform::countOf(type);
    // The number 1 and the text "1" both end up as "1", while 3 leaves memberType empty.
    if (rank && *rank <= 2) profile->memberType = std::to_string(*rank);
    const Json& set = platform::valueFor(reply, "set");
    // Stricter than the rank above: a setting sent as text is not read and leaves setting empty.
    if (set.is_number_integer() || set.is_number_unsigned()) {
        const long long value = platform::integerValue(set);
        if (value >= 0 && value <= 2) profile->setting = static_cast<int>(value);
    }
    profile->members = GroupMember::listOf(platform::valueFor(reply, "members"));
    profile->raw = reply;
    return profile;
}

std::shared_ptr<const GroupProfile> GroupProfile::renamed(const std::string& newName) const {
    auto profile = std::make_shared<GroupProfile>(*this);
    profile->name = newName;
    // raw follows the field so that the two agree. It must be an object or null here, as nlohmann
    // throws when a string key is written to another type; fromJson lets only objects through.
    profile->raw["name"] = newName;
    return profile;
}

std::shared_ptr<const GroupProfile> GroupProfile::withSetting(int value) const {
    auto profile = std::make_shared<GroupProfile>(*this);
    // A value such as 5 clears setting but is still written to raw, where fromJson would read it
    // as no setting too.
    profile->setting = value >= 0 && value <= 2 ? std::optional<int>(value) : std::nullopt;
    profile->raw["set"] = value;
    return profile;
}
