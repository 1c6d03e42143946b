#pragma once

// The store of contacts, friends and groups: the contacts cache file of each user (through
// ContactsCacheStore) and the actions that change who is whose friend and what a group
// holds: applying for a friend, removing one, answering an application, creating a group,
// adding and removing members and administrators, renaming, leaving or dismissing a group,
// its message setting and its announcements. Each action is sent once; its outcome is
// applied to the cache of the user it was sent for and told to every screen that shows it
// (by the notifications the contact and group screens have always observed, and by one
// typed change), whether or not the screen that took it is still open. Every action goes
// through the send path: a reply lost on the way is never answered by sending again, the
// service is asked what it now holds, and only a well-formed answer decides.

#include "shell/ServiceRequest.h"
#include "shell/Store.h"
#include "shell/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One change, as the screens showing it apply it.
struct ContactsChange {
    enum class Kind {
        FriendRemoved,    // `detail`: the friend entry {"name", "role", "userId"}
        FriendAdded,      // `detail`: the friend entry
        GroupSetting,     // `groupId`; `detail`: {"set": 0..2}
        NoticeRemoved,    // `groupId`; `detail`: {"id"}
    };
    Kind kind;
    std::string userId;
    std::string groupId;
    platform::Json detail = platform::Json::object();
};

// The actions of contacts, friends and groups, as the send path knows them.
namespace contacts_actions {
extern const store_action::Action applyForFriend;
extern const store_action::Action removeFriend;
extern const store_action::Action answerApplication;
extern const store_action::Action createGroup;
extern const store_action::Action operateMembers;
extern const store_action::Action renameGroup;
extern const store_action::Action leaveGroup;
extern const store_action::Action messageSetting;
extern const store_action::Action saveNotice;
extern const store_action::Action removeNotice;
}  // namespace contacts_actions

class ContactsStore {
public:
    using Done = store_action::Done;

    static ContactsStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<ContactsChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once, on a later turn of the run loop, whoever is signed in by then
    // (StoreOutcome::current says whether that user still is); its effects are that user's.
    // Refused: `reply` holds the service's answer (a plain answer read as JSON when it is).

    // True while `action` ("apply", "remove friend", "answer", "create group", "operate",
    // "rename", "leave", "setting", "save notice", "remove notice") on `item` is on its way:
    // the person's id, the application's friend id, the draft's id, the group id and the
    // operate query ("<group> <query>"), the group id and the announcement's id ("<group>
    // <id>").
    bool running(const std::string& action, const std::string& item) const;

    // ---- Friends

    // Applies to become `uid`'s friend with the verification text.
    void applyForFriend(const std::string& uid, const std::string& script, Done done);
    // Ends the friendship with the person of the profile `person` (its space information:
    // "id" or "uid", "name", "role"). Done: the friend leaves the contacts cache and the
    // lists hear "nativeReceiversHaveChanged" and "nativeReceiversHaveChanged_hd".
    void removeFriend(const platform::Json& person, Done done);
    // Answers a friend application (`record` as the list gave it) with yes or no. An
    // accepted applicant is appended to the friends of the contacts cache.
    void answerApplication(const platform::Json& record, bool agree, Done done);
    // An accepted applicant (`record` of the application list) appended to the friends of
    // the signed-in user's contacts cache; false when no cache was written.
    bool saveAcceptedFriend(const platform::Json& record);
    // The whole receiver list the contact list fetched, kept as the user's cache.
    bool receiversFetched(const platform::Json& reply);
    // A person who wrote first (the message centre's "friend-first-pm" row) joins the
    // friends of the cache once.
    void friendWroteFirst(const platform::Json& entry);

    // ---- Groups

    // Makes a group of the user and the people `uids` ("a,b"). `draftId` names this group
    // while its picker has it (a second 确定 after a failure looks the first up before it
    // goes). Done: `fields` holds the new group's "forumId", "fieldId" and "name"; the group
    // lists read what the service holds.
    void createGroup(const std::string& uids, const std::string& draftId, Done done);
    // The member operate request on `groupId` ("cancel=..&admin=..&uids=.."). Done: the
    // group's member list reloads ("memberListChaged"), and with `profileToo` its profile
    // ("groupDetailChaged").
    void operateMembers(const std::string& groupId, const std::string& query, Done done, bool profileToo = true);
    // Renames the group (`fieldId` names it for the lookup). Done: the group lists and the
    // profile reload.
    void renameGroup(const std::string& groupId, const std::string& fieldId, const std::string& name, Done done);
    // Leaves the group, or dismisses it (its creator). Done: the group lists reload.
    void leaveGroup(const std::string& groupId, const std::string& fieldId, Done done);
    // The user's message setting of the group (0, 1 or 2).
    void setMessageSetting(const std::string& groupId, const std::string& fieldId, int value, Done done);
    // Saves an announcement: its title, its content as sent and its pictures (path, file
    // name); `draftId` names it while its editor has it. Done: the announcement list
    // reloads ("toReloadCurrentGongGaoData").
    void saveNotice(const std::string& groupId, const std::string& fieldId, const std::string& title,
                    const std::string& content, const std::vector<std::pair<std::string, std::string>>& pictures,
                    const std::string& draftId, Done done);
    // Removes the announcement `noticeId`.
    void removeNotice(const std::string& groupId, const std::string& fieldId, const std::string& noticeId, Done done);

    // The lookups of the actions (after a lost reply, at the next start, sign-in and pull).
    void lookUpApply(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpRemoveFriend(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpAnswer(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpCreateGroup(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpOperate(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpRename(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpLeave(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpSetting(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpSaveNotice(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpRemoveNotice(const store_action::Lookup& lookup, store_action::Finish finish);

    // The notifications the contact and group screens observe.
    static constexpr const char* kReceiversChanged = "nativeReceiversHaveChanged";
    static constexpr const char* kReceiversChangedHd = "nativeReceiversHaveChanged_hd";
    static constexpr const char* kGroupListChanged = "groupListChaged";
    static constexpr const char* kGroupDetailChanged = "groupDetailChaged";
    static constexpr const char* kMemberListChanged = "memberListChaged";
    static constexpr const char* kNoticesChanged = "toReloadCurrentGongGaoData";

private:
    ContactsStore() = default;
    void publish(const ActionSession& session, ContactsChange change);
    void post(const ActionSession& session, const char* name, const platform::Json& object = nullptr);

    void friendRemoved(const ActionSession& session, const platform::Json& entry, const platform::Json& reply);
    bool friendAccepted(const ActionSession& session, const platform::Json& record);
    void membersChanged(const ActionSession& session, bool profileToo);
    void renamed(const ActionSession& session);
    // The user's group list read from the service into their group list cache (what the
    // group list shows when it opens), whoever is signed in by then; the open lists are told.
    void refreshGroups(const ActionSession& session);

    ChangeFeed<ContactsChange> changes_;
};
