#pragma once

// The store of contacts, friends and groups: the receiver list of the signed-in user (held
// here as records read once from the contacts cache file, through ContactsCacheStore, or
// from the service) and the actions that change who is whose friend and what a group holds:
// applying for a friend, removing one, answering an application, creating a group, adding
// and removing members and administrators, renaming, leaving or dismissing a group, its
// message setting and its announcements. Each action is sent once; its outcome is applied
// once, here, to the receiver list and the cache of the user it was sent for, and published
// as one typed change naming what changed, whether or not the screen that took it is still
// open. The named notifications that other code observes are posted from that change, in
// one place. Every action goes through the send path: a reply lost on the way is never
// answered by sending again, the service is asked what it holds, and only a well-formed
// answer decides.

#include "contacts/ClassReceivers.h"
#include "core/Contact.h"
#include "core/ConversationRecord.h"
#include "core/GroupMember.h"
#include "core/ListMerge.h"
#include "core/RecordList.h"
#include "parts/ReceiverSections.h"
#include "store/ServiceRequest.h"
#include "store/Store.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// One change of the store, as every screen showing what it names hears it.
struct ContactsChange {
    enum class Kind {
        FriendApplied,   // an application to become `person`'s friend waits for their answer
        FriendAdded,     // `person` joined the friends of the receiver list
        FriendRemoved,   // `person` left them (as the service named them)
        ReceiversRead,   // the whole receiver list was read again from the service
        GroupsRead,      // the user's groups after an action (one made, or `groupId` left or dismissed)
        GroupsListed,    // the user's groups read again for a list (a pull, a list with none)
        GroupRenamed,    // `groupId` has a new name
        MembersChanged,  // `groupId`'s members or administrators; `profileToo`: the profile shows them
        GroupSetting,    // `groupId`: the user's message setting is now `setting`
        NoticeSaved,     // `groupId` has a new announcement
        NoticesListed,   // `groupId`'s announcements were read (a page)
        NoticeRemoved,   // `groupId` lost the announcement `noticeId`
        ApplicationsListed,   // the applications to the user were read again
        ApplicationAnswered,  // the application `applicationId` was answered (yes or no)
        MembersListed,   // `groupId`'s member list was read again
        ProfileRead,     // `groupId`'s profile was read again
        LetterListsRead, // 联系人's class-mates and friends were fetched again
        GroupMade,       // the group `groupId` was made by the user's group create (the
                         // lists hear GroupsRead once its list is read again)
    };
    explicit ContactsChange(Kind kind) : kind(kind) {}

    Kind kind;
    // The user whose lists changed.
    std::string userId;
    std::shared_ptr<const Contact> person;
    std::string groupId;
    std::string noticeId;
    std::string applicationId;
    // NoticeSaved and GroupMade: the item of the action that made it (the group of an
    // announcement, kNewGroupItem), so that the editor or picker waiting for it hears it was
    // made (also when only a lookup found it).
    std::string draftId;
    int setting = 0;
    bool profileToo = false;

    bool aboutReceivers() const {
        return kind == Kind::FriendAdded || kind == Kind::FriendRemoved || kind == Kind::ReceiversRead;
    }
    bool aboutGroupList() const {
        return kind == Kind::GroupsRead || kind == Kind::GroupsListed || kind == Kind::GroupRenamed;
    }
};

// The receiver list of a user as the store holds it.
struct ReceiverBook {
    enum class State {
        Missing,  // no file
        Empty,    // a file whose text is empty, "<null>" or "(null)"
        Damaged,  // a file that is no receiver list (cut short, not JSON, a refusal)
        Listed,   // a receiver list
    };
    State state = State::Missing;
    // The list as the cache holds it, byte for byte what the service sent and the store
    // changed; its sections name people by "userId". Read once; the lists build their
    // sections from it.
    platform::Json object;
};

// The friend applications to the signed-in user as the store holds them (in memory: they
// are read from the service each time 新的好友 opens).
class ApplicationBook : public RecordList<FriendApplication> {
public:
    ApplicationBook() = default;

private:
    friend class ContactsStore;
};

// The announcements of a group as the store holds them, newest first, as far as they were
// paged in; kept while an open list of the group shows them.
class NoticeBook : public RecordList<GroupNotice> {
public:
    NoticeBook() = default;

private:
    friend class ContactsStore;
};

// A list of 联系人 (the class-mates or the friends): the people sorted by the pinyin key of
// their names, case ignored ("#" first), each row with that key as its "firstName", and its
// section index: the letter sections of the index bar ("#", "A" ... "Z" that begin some key).
// A row is named by its place in the sorted list: the same person may be listed twice, and
// a row may carry no id.
class LetterList : public RecordList<Contact, std::size_t> {
public:
    struct Section {
        std::string letter;
        int count = 0;
    };
    const std::vector<Section>& sections() const { return sections_; }

    // The list of people as the service lists them: each gets its key; entries that are no
    // dictionaries are dropped.
    static std::shared_ptr<const LetterList> sorted(const platform::Json& people);
    // The list of rows sorted before (a cache file), as they stand.
    static std::shared_ptr<const LetterList> ofRows(const platform::Json& rows);
    // The person at a row of a section (counting the rows of the sections before it); null
    // past the end.
    std::shared_ptr<const Contact> at(int section, int row) const;
    using RecordList::at;
    // The people whose visible name holds `text` (case minded), in order.
    std::vector<std::shared_ptr<const Contact>> named(const std::string& text) const;

private:
    explicit LetterList(std::vector<std::shared_ptr<const Contact>> people);
    std::shared_ptr<const Contact> recordOf(const std::size_t& row) const override {
        return row < people_.size() ? people_[row] : nullptr;
    }
    std::vector<std::shared_ptr<const Contact>> people_;
    std::vector<Section> sections_;
};

// The group list of a user as the store holds it.
class GroupBook : public RecordList<ContactGroup> {
public:
    GroupBook() = default;
    // A list was read (from the cache or the service); without one the list is asked for.
    bool listed = false;

private:
    friend class ContactsStore;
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
    // Refused: `message` is the service's reason, its "msg" (a plain answer read as JSON
    // when it is).

    // True while the action on its item is on its way (whatever its content): the
    // application to the person, the removal of the friend (the person's id), the answer to
    // the application (its friend id), the group of the draft, the members' operation of the
    // query on the group, the group's rename, leaving it, the removal of its announcement.
    bool applyingForFriend(const std::string& uid) const;
    bool removingFriend(const std::string& uid) const;
    bool answeringApplication(const std::string& friendId) const;
    bool creatingGroup() const;
    bool operatingMembers(const std::string& groupId, const std::string& query) const;
    bool renamingGroup(const std::string& groupId) const;
    bool leavingGroup(const std::string& groupId) const;
    bool removingNotice(const std::string& groupId, const std::string& noticeId) const;

    // ---- The receiver list

    // The signed-in user's receiver list: what the store holds, read from the cache file
    // when the store holds none yet or the file was written since by another hand.
    std::shared_ptr<const ReceiverBook> receivers();
    // A damaged file is moved aside (the list is then fetched again).
    void setDamagedReceiversAside();
    // The whole receiver list the contact list fetched, kept as the user's cache and held.
    bool receiversFetched(const platform::Json& reply);

    // The signed-in user's receiver list as the contact list's sections for their role
    // (sorted, the new-friends entry in front but for a parent), built once for each list
    // held and shared by every list showing it; `blankBeforeTeacherCount` as in
    // buildReceiverSections. Null while no receiver list is held.
    std::shared_ptr<const ContactSections> receiverSections(bool blankBeforeTeacherCount);

    // What became of a fetch of the receiver list.
    enum class ReceiversFetch {
        Listed,    // a receiver list: kept as the user's cache (when it can be written), held and
                   // published (ReceiversRead)
        Nothing,   // an empty reply
        Refused,   // a dictionary that lists nobody (a refusal, sections without ids): nothing kept
        Unusable,  // a reply that is no dictionary: nothing kept
        Failed,    // the request failed on the way
    };
    enum class FetchSent { Sent, NoAddress, Offline };
    // Asks the service for the signed-in user's receiver list. `done` hears once what became
    // of it, while that user is still signed in; nothing is told when it was not sent.
    FetchSent fetchReceivers(std::function<void(ReceiversFetch)> done);
    // Takes a reply of the receiver list in for the signed-in user (as fetchReceivers does).
    ReceiversFetch receiversReplied(const platform::Json& reply);

    // ---- The group list

    // The signed-in user's group list: what the store holds, read from the user's group
    // cache when it holds none yet or the file was written since by another hand (a damaged
    // file is set aside: the list is asked for).
    std::shared_ptr<const GroupBook> groups();
    // A reply of the group list: taken in by the one list merge, kept in the user's cache,
    // held and published (GroupsListed). Nothing when the reply is no list of groups; a list
    // without rows changes nothing.
    std::optional<ListPage> groupsFetched(const platform::Json& reply);
    // What became of a fetch of the group list.
    enum class GroupsFetch {
        Listed,     // a list with rows: taken in and published (GroupsListed)
        Unchanged,  // a list without rows: nothing changed
        Unusable,   // no list of groups (a refusal, another shape, no group with an id): nothing kept
        Failed,     // the request failed on the way
    };
    // Asks the service for the signed-in user's group list. `done` hears once what became of
    // it, while that user is still signed in; nothing is told when it was not sent.
    FetchSent fetchGroups(std::function<void(GroupsFetch)> done);

    // ---- A group's announcements

    // The announcements of the group held for the signed-in user (none before a page came,
    // nor once no list shows them).
    std::shared_ptr<const NoticeBook> notices(const std::string& groupId);
    // A page of the group's announcements (the first again, or a further one): taken in by
    // the one list merge, held and published (NoticesListed) when it holds rows. Nothing
    // when the reply is no page.
    std::optional<ListPage> noticesFetched(const std::string& groupId, const platform::Json& reply, bool firstPage);

    // ---- Friends

    // The applications to the signed-in user, newest as the service lists them.
    std::shared_ptr<const ApplicationBook> applications();
    // A reply of the application list: taken in by the one list merge, held and published
    // (ApplicationsListed). Nothing when the reply is no list of applications.
    std::optional<ListPage> applicationsFetched(const platform::Json& reply);
    // No list could be read: none is shown.
    void applicationsUnread();

    // Applies to become `uid`'s friend with the verification text.
    void applyForFriend(const std::string& uid, const std::string& script, Done done);
    // Ends the friendship with the person of the profile `person` (its space information:
    // "id" or "uid", "name", "role"). Done: the friend leaves the contacts cache, the lists
    // hear FriendRemoved and the message centre kFriendRemoved.
    void removeFriend(const platform::Json& person, Done done);
    // Answers a friend application of the list with yes or no. An accepted applicant is
    // appended to the friends of the contacts cache.
    void answerApplication(const FriendApplication& application, bool agree, Done done);
    // An accepted applicant of the application list appended to the friends of the
    // signed-in user's contacts cache; false when no cache was written.
    bool saveAcceptedFriend(const FriendApplication& application);
    // A person who wrote first (the message centre's "friend-first-pm" row) joins the
    // friends of the cache once.
    void friendWroteFirst(const platform::Json& entry);

    // ---- Groups

    // Makes a group of the user and the people `uids` ("a,b"): an action on the user's new
    // group (kNewGroupItem), whose people are what it sends (a second 确定 after a failure
    // looks the first up before it goes; other people go once it has settled). Done:
    // madeGroup reads the new group from the outcome; the group lists read what the service
    // holds.
    static constexpr const char* kNewGroupItem = "new group";
    void createGroup(const std::string& uids, Done done);
    // The group a done createGroup made, as a conversation row ("forumId", "fieldId",
    // "name", of type "forum").
    static ConversationRow madeGroup(const StoreOutcome& made);
    // The member operate request on `groupId` ("cancel=..&admin=..&uids=.."). Done: the
    // group's member list reloads (MembersChanged), and with `profileToo` its profile.
    void operateMembers(const std::string& groupId, const std::string& query, Done done, bool profileToo = true);
    // Renames the group (`fieldId` names it for the lookup). Done: the group lists and the
    // profile reload.
    void renameGroup(const std::string& groupId, const std::string& fieldId, const std::string& name, Done done);
    // Leaves the group, or dismisses it (its creator). Done: the group lists reload.
    void leaveGroup(const std::string& groupId, const std::string& fieldId, Done done);
    // The user's message setting of the group (0, 1 or 2).
    void setMessageSetting(const std::string& groupId, const std::string& fieldId, int value, Done done);
    // Saves an announcement: its title, its content as sent and its pictures (path, file
    // name): an action on the group, whose words and pictures are what it sends (the same
    // sent again after a failure looks the first up before it goes; other words go once it
    // has settled). Done: the announcement list reloads (NoticeSaved).
    void saveNotice(const std::string& groupId, const std::string& fieldId, const std::string& title,
                    const std::string& content, const std::vector<std::pair<std::string, std::string>>& pictures,
                    Done done);
    // Removes the announcement `noticeId`.
    void removeNotice(const std::string& groupId, const std::string& fieldId, const std::string& noticeId, Done done);

    // ---- A group's members and profile

    // The member list and the profile of the group held for the signed-in user: null before
    // a reply came, and once no screen holds them. An operation on members, a rename and a
    // message setting are applied to them before their change is published.
    std::shared_ptr<const GroupMemberList> members(const std::string& groupId) const;
    std::shared_ptr<const GroupProfile> profile(const std::string& groupId) const;
    // A reply of the group's member list (`userGroup`: a group users made themselves), read
    // and held; published (MembersListed). Null, and nothing changed, when it is no list.
    std::shared_ptr<const GroupMemberList> membersFetched(const std::string& groupId, bool userGroup,
                                                          const platform::Json& reply);
    // A reply of the group's profile, read and held; published (ProfileRead). Null, and
    // nothing changed, when it is no profile (an error reply among them).
    std::shared_ptr<const GroupProfile> profileFetched(const std::string& groupId, const platform::Json& reply);

    // ---- 联系人's lists: the class-mates ("classType") and the friends ("friendType")

    static constexpr const char* kClassType = "classType";
    static constexpr const char* kFriendType = "friendType";
    // The cache file of a list for a user: "<user>_<type>_receivers.txt".
    static std::filesystem::path letterListPath(const std::string& userId, const std::string& type);
    // The list of `type` held for the signed-in user; null before one was read or fetched.
    std::shared_ptr<const LetterList> letterList(const std::string& type) const;
    // What the cache file of a list held.
    enum class LetterFile {
        Missing,   // no file
        Blank,     // a file without text
        Listed,    // a list with people: it is now the list held
        Unlisted,  // an empty list, or a damaged file (set aside)
    };
    LetterFile readLetterList(const std::string& type);
    // What became of a fetch of both lists.
    enum class LetterFetch {
        Listed,    // people in either list: both kept as the cache files, held and published
        Nobody,    // both lists empty: kept (empty), held and published
        Unlisted,  // no list of people (no body, {}, another shape, a refusal): nothing kept
        Failed,    // the request failed on the way
    };
    // Asks the service for both lists of the signed-in user. `done` hears once what became
    // of it, while that user is still signed in; nothing is told when it was not sent.
    FetchSent fetchLetterLists(std::function<void(LetterFetch)> done);

    // ---- The classes a class notice can go to

    // What became of a fetch of the user's classes with their members.
    enum class ClassesFetch {
        Listed,  // the classes of the reply (none for another shape)
        Nobody,  // an empty reply
        Failed,  // the request failed on the way
    };
    // Asks the service for the classes of the signed-in user and their members. `done` hears
    // once what became of it, with the classes read, while that user is still signed in;
    // nothing is told when it was not sent.
    FetchSent fetchClassReceivers(std::function<void(ClassesFetch, ClassReceivers)> done);

    // ---- The ids of a group's members (what the member picker shows as members already)

    enum class MemberIdsFetch {
        Listed,    // a list of ids
        Unusable,  // a reply that is no list
        Failed,    // the request failed on the way
    };
    // Asks the service for the ids of the members of `groupId`. `done` hears once what
    // became of it, with the ids (each as text), while the signed-in user is still signed
    // in; nothing is told when it was not sent.
    FetchSent fetchMemberIds(const std::string& groupId, std::function<void(MemberIdsFetch, std::vector<std::string>)> done);

    // ---- The friend applications' fetch

    // What became of a fetch of the applications.
    enum class ApplicationsFetch {
        Listed,    // a list of applications: taken in and published (ApplicationsListed)
        Unusable,  // a reply that is no list of them: the applications held stay
        Nothing,   // an empty reply: none is held (published)
        Failed,    // the request failed on the way: nothing changed
    };
    // Asks the service for the applications to the signed-in user. `done` hears once what
    // became of it, while that user is still signed in; nothing is told when it was not sent.
    FetchSent fetchApplications(std::function<void(ApplicationsFetch)> done);

    // ---- A page of a group's announcements

    static constexpr const char* kNoticePageSize = "15";
    static constexpr const char* kNoticePagingKey = "maxIdNotIncludeSelf";
    // Asks the service for the first page of the group's announcements, or (`older`) the
    // page after the last one held. `done` hears the page taken in (noticesFetched), or
    // nothing when the reply was no page or the request failed, while the user who asked is
    // still signed in. `request` is the request sent, for cancelling it.
    FetchSent fetchNotices(const std::string& groupId, const std::string& fieldId, bool older,
                           ServiceRequest& request, std::function<void(std::optional<ListPage>)> done);

    // Tests: the store as a new run has it (no list held, no screen observing).
    void resetForTests() {
        changes_ = ChangeFeed<ContactsChange>();
        book_.reset();
        groupBook_.reset();
        applications_.reset();
        notices_.clear();
        members_.clear();
        profiles_.clear();
        letterLists_.clear();
    }

    // An action a lookup found done (after a lost reply, at the next start, sign-in and
    // pull): its effects, as its reply's would have been, for the session it was sent in
    // (`found`: the row the lookup found, or the state it read); `told` hears what changed.
    void lookedUp(const store_action::Lookup& lookup, const platform::Json& found,
                  std::function<void(platform::Json fields)> told);
    // An action whose outcome stayed unknown past the bound, in the app's words ("" when it
    // cannot be sent again), and sent again as a new action from what its entry kept.
    static std::string describe(const store_action::Entry& entry);
    void again(const store_action::Entry& entry, Done done);

    // A friend removed, by name, with the person's entry: the message centre, which cannot
    // see the contacts store, drops the person's conversation (ChatStore::kFriendDeleted).
    static constexpr const char* kFriendRemoved = "nativeReceiversHaveChanged_hd";

    // ---- What the contacts screens ask the service for: the user search, a group's member
    // list and profile, and whether the user may create groups

    // What became of such a request; `done` hears it once, on a later turn of the run loop
    // (nothing is told when it was not sent).
    enum class Asked {
        Read,      // a reply of the route's shape, read (a group's members or profile held and published)
        Unusable,  // a reply of another shape: nothing was taken
        Failed,    // the request failed on the way, or its reply held none of what the route answers
        Earlier,   // the reply came when the user who asked was no longer signed in: nothing was taken
    };
    // Searches the users by `text` (sent trimmed) for the signed-in user. Read: a list with
    // rows, and the people in it (parents are never offered, so there may be nobody);
    // Unusable: an empty list or anything else.
    FetchSent searchUsers(const std::string& text,
                          std::function<void(Asked, std::vector<std::shared_ptr<const FoundPerson>>)> done);
    // Asks for the member list of `groupId`, listed by the service under its forum and field
    // (`userGroup`: a group users made themselves). Read: the list, held and published as
    // membersFetched does.
    FetchSent fetchMembers(const std::string& groupId, const std::string& forumId, const std::string& fieldId,
                           bool userGroup, std::function<void(Asked, std::shared_ptr<const GroupMemberList>)> done);
    // Asks the service for the members of `groupId` as the signed-in user is listed among
    // them (the member screen's check before it goes back). Read: the service answered;
    // nothing is taken from the answer.
    FetchSent checkMembership(const std::string& groupId, std::function<void(Asked)> done);
    // Asks for the profile of `groupId` (of field `groupType`) as the signed-in user sees it.
    // Read: the profile, held and published as profileFetched does.
    FetchSent fetchProfile(const std::string& groupId, const std::string& groupType,
                           std::function<void(Asked, std::shared_ptr<const GroupProfile>)> done);
    // Asks the service, by signing in again with the remembered account, whether the user may
    // create groups now. Read: `allowed` is true only when its "configs" say "createForum" yes.
    FetchSent fetchCreateGroupAllowed(std::function<void(Asked, bool allowed)> done);

private:
    ContactsStore() = default;
    void publish(const ActionSession& session, ContactsChange change);
    // The named notifications of a change.
    static void announce(const ContactsChange& change);
    // Holds `object`, just written as the user's cache, as their receiver list.
    void hold(const std::string& userId, platform::Json object);
    // Takes a reply of the group list in for `session`'s user (see groupsFetched); the
    // change is published as `kind`.
    std::optional<ListPage> takeGroups(const ActionSession& session, const platform::Json& reply,
                                       ContactsChange::Kind kind);
    // Writes the group list to the user's cache and holds it.
    void holdGroups(const std::string& userId, std::shared_ptr<GroupBook> book);
    // A group list read (from the cache or the service) of those rows.
    static std::shared_ptr<GroupBook> groupBookOf(const platform::Json& rows);
    // The group list of `userId`: held for the signed-in user, read from the cache for another.
    std::shared_ptr<const GroupBook> groupsOf(const std::string& userId);

    void friendRemoved(const ActionSession& session, const platform::Json& entry, const platform::Json& reply);
    // An acceptance the service answered: the applicant appended to the friends of the
    // contacts cache at once, without a new download; false when no cache was written.
    bool appendAcceptedFriend(const ActionSession& session, const platform::Json& record);
    // An acceptance known only after its reply was lost (its lookup found it taken): appended
    // as above, and the contacts list read again.
    bool friendAccepted(const ActionSession& session, const platform::Json& record);
    void membersChanged(const ActionSession& session, const std::string& groupId, const std::string& query,
                        bool profileToo);
    void renamed(const ActionSession& session, const std::string& groupId, const std::string& name);
    void noticeSaved(const ActionSession& session, const std::string& groupId, const std::string& item);
    // A group made by the action on `item`: the picker that made it and the group lists hear it.
    void groupMade(const ActionSession& session, const std::string& item, const std::string& groupId);
    void groupLeft(const ActionSession& session, const std::string& groupId);
    // The user's group list read from the service into their group list cache (what the
    // group list shows when it opens), whoever is signed in by then; the open lists are told.
    void refreshGroups(const ActionSession& session);

    // An application answered: it leaves the list (when it is the signed-in user's).
    void applicationAnswered(const ActionSession& session, const std::string& friendId);
    void applied(const ActionSession& session, const std::string& uid);
    void holdApplications(std::shared_ptr<ApplicationBook> book);

    // Holds the rows as the group's announcements; the caller keeps them until it published.
    std::shared_ptr<const NoticeBook> holdNotices(const std::string& groupId, const platform::Json& rows);
    void noticeRemoved(const ActionSession& session, const std::string& groupId, const std::string& noticeId);

    ChangeFeed<ContactsChange> changes_;
    // The announcements by "<user> <group>".
    std::unordered_map<std::string, std::weak_ptr<const NoticeBook>> notices_;
    std::shared_ptr<const ApplicationBook> applications_;
    std::string applicationsUser_;
    std::shared_ptr<const ReceiverBook> book_;
    std::filesystem::path bookPath_;
    std::uint64_t bookGeneration_ = 0;
    std::pair<std::filesystem::file_time_type, std::uintmax_t> bookStamp_;
    // The sections built from a receiver list, for each way of writing the teacher count.
    struct HeldSections {
        std::shared_ptr<const ReceiverBook> book;
        std::string role;
        std::shared_ptr<const ContactSections> sections;
    };
    HeldSections heldSections_[2];
    std::shared_ptr<const GroupBook> groupBook_;
    std::filesystem::path groupPath_;
    // The member lists and profiles by "<user> <group>", kept while a screen holds them.
    std::unordered_map<std::string, std::weak_ptr<const GroupMemberList>> members_;
    std::unordered_map<std::string, std::weak_ptr<const GroupProfile>> profiles_;
    // Holds what the signed-in user's screens show of a group; the caller keeps it until
    // it published.
    std::shared_ptr<const GroupMemberList> holdMembers(const std::string& groupId, std::shared_ptr<const GroupMemberList> list);
    std::shared_ptr<const GroupProfile> holdProfile(const std::string& groupId, std::shared_ptr<const GroupProfile> profile);
    // The user's message setting of a group changed: the profile held shows it.
    void settingChanged(const ActionSession& session, const ContactsChange& change);
    std::pair<std::filesystem::file_time_type, std::uintmax_t> groupStamp_;
    // 联系人's lists by "<user> <type>".
    std::unordered_map<std::string, std::shared_ptr<const LetterList>> letterLists_;
    // Keeps `people` (as the service listed them) as the user's list of `type`; an unchanged
    // list is not written again.
    void keepLetterList(const std::string& userId, const std::string& type, const platform::Json& people);
    // GETs the signed-in user's `route` (its one place filled with their id): `replied` hears
    // the reply and `failed` a failure, while that user is still signed in.
    FetchSent fetchMine(const Route& route, std::function<void(const ActionSession&, const platform::Json&)> replied,
                        std::function<void()> failed);
};
