#pragma once

// The people of a group as its member list and its profile name them, read once from the
// rows the service sent; each row stays as it came.

#include "platform/Values.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// A member of a group.
struct GroupMember {
    // The id as "%lld" ("0" when the row names nobody): what names the member in its lists
    // and what an operation on members sends.
    std::string uid;
    // The visible name ("" when there is none) and the row's own role ("" when none).
    std::string name;
    std::string role;
    platform::Json raw;

    // The member of a row; null for a value that is no object.
    static std::shared_ptr<const GroupMember> fromJson(const platform::Json& row);
    // Each object of a list, in order (anything but a list holds none).
    static std::vector<std::shared_ptr<const GroupMember>> listOf(const platform::Json& rows);
    // The entry a profile opens with, {"name", "uid", "role"}: the row's own name and id
    // ("" and 0 without them) under the rank it was listed by.
    platform::Json entry(const std::string& rank) const;
    // The ids of a group's member id list (each entry as text); nothing for a reply that is
    // no list.
    static std::optional<std::vector<std::string>> idsOf(const platform::Json& reply);
};

// A group's member list by rank. A group users made themselves lists its creator, its
// administrators and its members ("creater", "admin", "ordinary"); a class group its
// teachers, students and parents. Both are held under the keys "teacher", "student" and
// "parent", in that order; a member listed under two ranks is one record in both.
struct GroupMemberList {
    struct Section {
        std::string key;
        std::vector<std::string> ids;
    };
    bool userGroup = false;
    // The ranks the reply named, in display order; a user group's empty ranks are not shown.
    std::vector<Section> sections;
    std::unordered_map<std::string, std::shared_ptr<const GroupMember>> byId;

    // The list of a reply; null for a reply that is no dictionary, or one that holds none of
    // the ranks of its kind of group ({}, every rank null).
    static std::shared_ptr<const GroupMemberList> fromJson(const platform::Json& reply, bool userGroup);

    std::shared_ptr<const GroupMember> find(const std::string& uid) const;
    // The member type of `uid` in a user group as the group's profile gives it: "2" the
    // creator ("creater"), "1" an administrator, "0" an ordinary member; nothing for a
    // class group's list or a person the list does not hold.
    std::optional<std::string> memberTypeOf(const std::string& uid) const;
    // The ranks shown, in order.
    std::vector<std::string> shownKeys() const;
    // The members of a rank in order (none for a rank the list lacks).
    std::vector<std::shared_ptr<const GroupMember>> membersOf(const std::string& key) const;
    // Every member of every rank, in order, a member listed twice twice.
    std::vector<std::shared_ptr<const GroupMember>> all() const;

    // The list after an operation on members ("cancel=..&admin=..&uids=.."): members taken
    // away, administrators made or unmade. Nothing for an addition, which names ids only.
    std::optional<GroupMemberList> operated(bool cancel, bool admin, const std::set<std::string>& uids) const;
};

// A group's profile: its name, member count, the viewer's rank, their message setting and a
// few of its members.
struct GroupProfile {
    // The visible name and count ("" when there is none).
    std::string name;
    std::string total;
    // The viewer's member type as "%d" ("2" creator, "1" administrator, "0" an ordinary
    // member); "" when the reply gives none of these (missing, null, "<null>", other text,
    // another number): the viewer's rank is unknown, and nothing that depends on it (leaving
    // or dismissing the group, renaming it, managing its members) is decided by it. A rank
    // the app does not know is no ordinary member's: the service may mean its creator, whose
    // leave request dismisses the group for everybody.
    std::string memberType;
    // The user's message setting, when the profile holds one of 0, 1 or 2.
    std::optional<int> setting;
    std::vector<std::shared_ptr<const GroupMember>> members;
    platform::Json raw;

    // The profile of a reply; null for a reply that is no dictionary, an error (see
    // isError) or a dictionary that holds none of the profile's keys ({}, every key null):
    // no group data.
    static std::shared_ptr<const GroupProfile> fromJson(const platform::Json& reply);
    // The service's error reply, which carries "mesage": the page changes nothing and says
    // nothing.
    static bool isError(const platform::Json& reply);
    // The same profile under a new name, or with a new message setting.
    std::shared_ptr<const GroupProfile> renamed(const std::string& newName) const;
    std::shared_ptr<const GroupProfile> withSetting(int value) const;
};
