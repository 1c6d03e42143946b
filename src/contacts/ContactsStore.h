#pragma once

// The store of contacts and friends: the receiver list of the signed-in user (held here as
// records read once from the contacts cache file, through ContactsCacheStore, or from the
// service), 联系人's letter lists and the friend applications, with the effects that change
// them. Every change of the contacts, of friends and of groups (GroupsStore holds the
// groups) is published here as one typed change naming what changed, whether or not the
// screen that took it is still open; the named notifications that other code observes are
// posted from that change, in one place. The actions live beside it (FriendActions,
// GroupActions, NoticeActions), each through the send path, and change what is held only
// through the effects below; the requests that read the service are ContactsReads'.

#include "core/Contact.h"
#include "core/ListMerge.h"
#include "core/RecordList.h"
#include "parts/ReceiverSections.h"
#include "store/PageRead.h"
#include "store/Store.h"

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
    // GroupsListed, GroupsRead and NoticesListed of a list read: what moved in the list.
    ListChange moved;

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

class ContactsStore {
public:
    static ContactsStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<ContactsChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }
    // Publishes a change of the contacts, friends or groups for `session`'s user (nothing
    // once that user is no longer signed in) and posts the named notification it carries.
    void publish(const ActionSession& session, ContactsChange change);

    // A friend removed, by name, with the person's entry: the message centre, which cannot
    // see the contacts store, drops the person's conversation (ChatStore::kFriendDeleted).
    static constexpr const char* kFriendRemoved = "nativeReceiversHaveChanged_hd";

    // ---- The receiver list

    // The signed-in user's receiver list: what the store holds, read from the cache file
    // when the store holds none yet or the file was written since by another hand.
    std::shared_ptr<const ReceiverBook> receivers();
    // A damaged file is moved aside (the list is then fetched again).
    void setDamagedReceiversAside();
    // The whole receiver list the contact list fetched: kept as the user's cache (when it
    // can be written), held and published (ReceiversRead).
    void receiversListed(const platform::Json& rows);

    // The signed-in user's receiver list as the contact list's sections for their role
    // (sorted, the new-friends entry in front but for a parent), built once for each list
    // held and shared by every list showing it; `blankBeforeTeacherCount` as in
    // buildReceiverSections. Null while no receiver list is held.
    std::shared_ptr<const ContactSections> receiverSections(bool blankBeforeTeacherCount);

    // ---- Friends

    // An application to `uid` waits for their answer (FriendApplied).
    void friendApplied(const ActionSession& session, const std::string& uid);
    // The friend of the cache `entry` was removed: they leave the friends of the contacts
    // cache; the lists hear FriendRemoved with the person as `reply` names them (or as the
    // entry does) and the message centre kFriendRemoved.
    void friendRemoved(const ActionSession& session, const platform::Json& entry, const platform::Json& reply);
    // An acceptance the service answered: the applicant appended to the friends of the
    // contacts cache at once, without a new download; false when no cache was written.
    bool appendAcceptedFriend(const ActionSession& session, const platform::Json& record);
    // An acceptance known only after its reply was lost (its lookup found it taken): appended
    // as above, and the contacts list read again.
    bool friendAccepted(const ActionSession& session, const platform::Json& record);
    // An accepted applicant of the application list appended to the friends of the
    // signed-in user's contacts cache; false when no cache was written.
    bool saveAcceptedFriend(const FriendApplication& application);
    // A person who wrote first (the message centre's "friend-first-pm" row) joins the
    // friends of the cache once.
    void friendWroteFirst(const platform::Json& entry);

    // ---- Friend applications

    // The applications to the signed-in user, newest as the service lists them.
    std::shared_ptr<const ApplicationBook> applications();
    // A reply of the application list: taken in by the one page merge, held and published
    // (ApplicationsListed). Not taken when the reply is no list of applications.
    PageResult applicationsFetched(const platform::Json& reply);
    // No list could be read: none is shown.
    void applicationsUnread();
    // An application answered: it leaves the list (when it is the signed-in user's).
    void applicationAnswered(const ActionSession& session, const std::string& friendId);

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
    // Keeps `people` (as the service listed them) as the user's list of `type`; an unchanged
    // list is not written again.
    void keepLetterList(const std::string& userId, const std::string& type, const platform::Json& people);

    // Tests: the store as a new run has it (no list held, no screen observing); the groups'
    // part too.
    void resetForTests();

private:
    ContactsStore() = default;
    // The named notifications of a change.
    static void announce(const ContactsChange& change);
    // Holds `object`, just written as the user's cache, as their receiver list.
    void hold(const std::string& userId, platform::Json object);
    void holdApplications(std::shared_ptr<ApplicationBook> book);

    ChangeFeed<ContactsChange> changes_;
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
    // 联系人's lists by "<user> <type>".
    std::unordered_map<std::string, std::shared_ptr<const LetterList>> letterLists_;
};
