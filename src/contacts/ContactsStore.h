#pragma once

// The store of contacts, friends and groups: the contacts cache file of each user (through
// ContactsCacheStore) and the actions that change who is whose friend and what a group
// holds: applying for a friend, removing one, answering an application, creating a group,
// adding and removing members and administrators, renaming, leaving or dismissing a group,
// its message setting and its announcements. Each action is sent once; its outcome is
// applied to the cache of the user it was sent for and told to every screen that shows it
// (by the notifications the contact and group screens have always observed, and by one
// typed change), whether or not the screen that took it is still open. A reply lost on the
// way is never answered by sending again: the service is asked what it now holds.

#include "shell/ServiceRequest.h"
#include "shell/Store.h"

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

class ContactsStore {
public:
    // How an action ended, for the screen that took it.
    struct Result {
        enum class Kind {
            Done,     // the service acted (or, asked after a lost reply, holds the change)
            Refused,  // the service said no: `reply` holds its answer
            Failed,   // no answer, and the service could not tell what it holds
        };
        Kind kind = Kind::Failed;
        platform::Json reply;
        bool done() const { return kind == Kind::Done; }
    };
    using Done = std::function<void(const Result& result)>;

    static ContactsStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<ContactsChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action is taken for the signed-in user; `done` hears its outcome while that user
    // is still signed in (what it shows is that user's). False, and nothing sent, while the
    // same action on the same item is on its way, or without a network or a usable route.
    bool running(const std::string& action, const std::string& item) const;

    // ---- Friends

    // Applies to become `uid`'s friend with the verification text.
    bool applyForFriend(const std::string& uid, const std::string& script, Done done);
    // Ends the friendship with the person of the profile `person` (its space information:
    // "id" or "uid", "name", "role"). Done: the friend leaves the contacts cache and the
    // lists hear "nativeReceiversHaveChanged" and "nativeReceiversHaveChanged_hd".
    bool removeFriend(const platform::Json& person, Done done);
    // Answers a friend application (`record` as the list gave it) with yes or no. An
    // accepted applicant is appended to the friends of the contacts cache.
    bool answerApplication(const platform::Json& record, bool agree, Done done);
    // An accepted applicant (`record` of the application list) appended to the friends of
    // the signed-in user's contacts cache; false when no cache was written.
    bool saveAcceptedFriend(const platform::Json& record);
    // The whole receiver list the contact list fetched, kept as the user's cache.
    bool receiversFetched(const platform::Json& reply);
    // A person who wrote first (the message centre's "friend-first-pm" row) joins the
    // friends of the cache once.
    void friendWroteFirst(const platform::Json& entry);

    // ---- Groups

    // Makes a group of the user and the people `uids` ("a,b").
    bool createGroup(const std::string& uids, Done done);
    // The member operate request on `groupId` ("cancel=..&admin=..&uids=.."). Done: the
    // group's member list reloads ("memberListChaged"), and with `profileToo` its profile
    // ("groupDetailChaged").
    bool operateMembers(const std::string& groupId, const std::string& query, Done done, bool profileToo = true);
    // Renames the group (`fieldId` names it for the lookup). Done: the group lists and the
    // profile reload.
    bool renameGroup(const std::string& groupId, const std::string& fieldId, const std::string& name, Done done);
    // Leaves the group, or dismisses it (its creator). Done: the group lists reload.
    bool leaveGroup(const std::string& groupId, const std::string& fieldId, Done done);
    // The user's message setting of the group (0, 1 or 2).
    bool setMessageSetting(const std::string& groupId, const std::string& fieldId, int value, Done done);
    // Saves an announcement: its title, its content as sent and its pictures (path, file
    // name). Done: the announcement list reloads ("toReloadCurrentGongGaoData").
    bool saveNotice(const std::string& groupId, const std::string& fieldId, const std::string& title,
                    const std::string& content, const std::vector<std::pair<std::string, std::string>>& pictures,
                    Done done);
    // Removes the announcement `noticeId`.
    bool removeNotice(const std::string& groupId, const std::string& fieldId, const std::string& noticeId, Done done);

    // An action of an earlier run whose outcome it never heard (ActionJournal): looked up.
    void reconcile(const platform::Json& entry, std::function<void()> finished);

    // The notifications the contact and group screens observe.
    static constexpr const char* kReceiversChanged = "nativeReceiversHaveChanged";
    static constexpr const char* kReceiversChangedHd = "nativeReceiversHaveChanged_hd";
    static constexpr const char* kGroupListChanged = "groupListChaged";
    static constexpr const char* kGroupDetailChanged = "groupDetailChaged";
    static constexpr const char* kMemberListChanged = "memberListChaged";
    static constexpr const char* kNoticesChanged = "toReloadCurrentGongGaoData";

private:
    ContactsStore();
    // What the service now holds of an action whose reply was lost: true it took it, false
    // it did not, nothing when it cannot tell.
    using Told = std::function<void(std::optional<bool> acted)>;
    using Lookup = std::function<void(const ActionSession& session, Told told)>;
    // Sends `route` once for the signed-in user and reads its reply with `read` (true: the
    // service acted); a lost reply is looked up. `effect` applies a done action to the
    // user's stored data and tells the screens, whoever is signed in by then.
    struct Action {
        std::string key;
        const Route* route = nullptr;
        std::string url;  // the route's address, "" when an id cannot be one segment
        platform::Json param;
        SendOptions options;
        std::function<bool(const ServiceReply& reply)> read;
        Lookup lookup;
        std::function<void(const ActionSession& session, const platform::Json& reply)> effect;
        // Kept on disk until the outcome is known (actions whose effects are stored).
        platform::Json journal;
    };
    bool send(Action action, Done done);
    void publish(const ActionSession& session, ContactsChange change);
    void post(const ActionSession& session, const char* name, const platform::Json& object = nullptr);

    void friendRemoved(const ActionSession& session, const platform::Json& entry, const platform::Json& reply);
    bool friendAccepted(const ActionSession& session, const platform::Json& record);
    // The relation to `uid` as the profile reads it ("friendStatus"), or nothing.
    void lookUpRelation(const ActionSession& session, const std::string& uid,
                        std::function<void(std::optional<platform::Json> info)> told);
    void lookUpApplication(const ActionSession& session, const std::string& friendId, Told told);
    // The user's group list read from the service into their group list cache (what the
    // group list shows when it opens), whoever is signed in by then; the open lists are told.
    void refreshGroups(const ActionSession& session);
    void lookUpGroupData(const ActionSession& session, const std::string& groupId, const std::string& fieldId,
                         std::function<void(std::optional<platform::Json> data)> told);

    ChangeFeed<ContactsChange> changes_;
    ActionsInFlight running_;
};
