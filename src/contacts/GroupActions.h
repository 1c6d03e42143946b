#pragma once

// The actions on groups: making one, adding and removing members and administrators,
// renaming, leaving or dismissing a group and the user's message setting of it. Each goes
// through the send path for the signed-in user and tells `done` exactly once, on a later
// turn of the run loop, whoever is signed in by then (StoreOutcome::current says whether that
// user still is); its effects are that user's, applied through the groups' store. Refused:
// `message` is the service's reason, its "msg" (a plain answer read as JSON when it is).

#include "core/ConversationRecord.h"
#include "store/StoreAction.h"

#include <string>

namespace contacts_actions {
extern const store_action::Action createGroup;
extern const store_action::Action operateMembers;
extern const store_action::Action renameGroup;
extern const store_action::Action leaveGroup;
extern const store_action::Action messageSetting;
}  // namespace contacts_actions

class GroupActions {
public:
    using Done = store_action::Done;

    // Makes a group of the user and the people `uids` ("a,b"): an action on the user's new
    // group (kNewGroupItem), whose people are what it sends (a second 确定 after a failure
    // looks the first up before it goes; other people go once it has settled). Done:
    // madeGroup reads the new group from the outcome; the group lists read what the service
    // holds.
    static constexpr const char* kNewGroupItem = "new group";
    static void createGroup(const std::string& uids, Done done);
    // The group a done createGroup made, as a conversation row ("forumId", "fieldId",
    // "name", of type "forum").
    static ConversationRow madeGroup(const StoreOutcome& made);
    // The member operate request on `groupId` ("cancel=..&admin=..&uids=.."). Done: the
    // group's member list reloads (MembersChanged), and with `profileToo` its profile.
    static void operateMembers(const std::string& groupId, const std::string& query, Done done, bool profileToo = true);
    // Renames the group (`fieldId` names it for the lookup). Done: the group lists and the
    // profile reload.
    static void renameGroup(const std::string& groupId, const std::string& fieldId, const std::string& name, Done done);
    // Leaves the group, or dismisses it (its creator). Done: the group lists reload.
    static void leaveGroup(const std::string& groupId, const std::string& fieldId, Done done);
    // The user's message setting of the group (0, 1 or 2).
    static void setMessageSetting(const std::string& groupId, const std::string& fieldId, int value, Done done);

    // True while the action on its item is on its way (whatever its content): the group of
    // the draft, the members' operation of the query on the group, the group's rename,
    // leaving it.
    static bool creatingGroup();
    static bool operatingMembers(const std::string& groupId, const std::string& query);
    static bool renamingGroup(const std::string& groupId);
    static bool leavingGroup(const std::string& groupId);
};
