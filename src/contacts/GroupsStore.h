#pragma once

// The groups' part of the contacts store: the user's group list (held here as records read
// from the user's group cache or from the service), and what the open group screens show of
// a group: its member list, its profile and its announcements as far as they were paged in.
// The effects of the group actions (GroupActions, NoticeActions) change them here, and every
// change is published on the contacts store's one feed (ContactsStore::observe).

#include "contacts/ContactsStore.h"
#include "core/GroupMember.h"
#include "core/ListMerge.h"
#include "core/RecordList.h"
#include "store/PageRead.h"

#include "platform/Values.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

// The group list of a user as the store holds it.
class GroupBook : public RecordList<ContactGroup> {
public:
    GroupBook() = default;
    // A list was read (from the cache or the service); without one the list is asked for.
    bool listed = false;

private:
    friend class GroupsStore;
};

// The announcements of a group as the store holds them, newest first, as far as they were
// paged in: one list that every open list of the group shows, kept while one holds it.
class NoticeBook : public RecordList<GroupNotice> {
public:
    NoticeBook() = default;

private:
    friend class GroupsStore;
};

class GroupsStore {
public:
    static GroupsStore& shared();

    // ---- The group list

    // The signed-in user's group list: what the store holds, read from the user's group
    // cache when it holds none yet or the file was written since by another hand (a damaged
    // file is set aside: the list is asked for).
    std::shared_ptr<const GroupBook> groups();
    // A reply of the group list for `session`'s user: taken in by the one page merge, kept
    // in the user's cache, held and published as `kind` with what moved. Not taken when the
    // reply is no list of groups; a list without rows changes nothing.
    PageResult groupsFetched(const ActionSession& session, const platform::Json& reply,
                             ContactsChange::Kind kind = ContactsChange::Kind::GroupsListed);
    // A group made by the action on `item`: the picker that made it and the group lists hear
    // it, and the user's group list is read again.
    void groupMade(const ActionSession& session, const std::string& item, const std::string& groupId);
    // The group left or dismissed leaves the user's list and its cache.
    void groupLeft(const ActionSession& session, const std::string& groupId);
    // The group's new name shows in the group list, its cache and the profile held.
    void renamed(const ActionSession& session, const std::string& groupId, const std::string& name);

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
    // The member operate request `query` was taken: the held list shows it where it can
    // (MembersChanged; with `profileToo` the profile reloads too).
    void membersChanged(const ActionSession& session, const std::string& groupId, const std::string& query,
                        bool profileToo);
    // The user's message setting of the group is now `setting`: the profile held shows it.
    void settingChanged(const ActionSession& session, const std::string& groupId, int setting);

    // ---- A group's announcements

    // The announcements of the group held for the signed-in user (none before a page came,
    // nor once no list shows them).
    std::shared_ptr<const NoticeBook> notices(const std::string& groupId);
    // The list of the group's announcements a screen shows and pages in: the one held for
    // the signed-in user, else a new empty one, held while a screen holds it.
    std::shared_ptr<NoticeBook> noticeList(const std::string& groupId);
    // A page of the group's announcements (the first again, or a further one) taken into
    // `list` by the one page merge and published (NoticesListed, with what moved) when it
    // holds rows. Not taken when the reply is no page; a page without rows leaves the list
    // as it is.
    PageResult noticesFetched(NoticeBook& list, const std::string& groupId, const platform::Json& reply,
                              bool firstPage);
    // An announcement saved by the action on `item` (NoticeSaved).
    void noticeSaved(const ActionSession& session, const std::string& groupId, const std::string& item);
    // The announcement leaves the group's list.
    void noticeRemoved(const ActionSession& session, const std::string& groupId, const std::string& noticeId);

    // Tests: nothing held (ContactsStore::resetForTests calls it).
    void resetForTests();

private:
    GroupsStore() = default;
    // Writes the group list to the user's cache and holds it.
    void holdGroups(const std::string& userId, std::shared_ptr<GroupBook> book);
    // A group list read (from the cache or the service) of those rows.
    static std::shared_ptr<GroupBook> groupBookOf(const platform::Json& rows);
    // The group list of `userId`: held for the signed-in user, read from the cache for another.
    std::shared_ptr<const GroupBook> groupsOf(const std::string& userId);
    // The user's group list read from the service into their group list cache (what the
    // group list shows when it opens), whoever is signed in by then; the open lists are told.
    void refreshGroups(const ActionSession& session);
    // Holds what the signed-in user's screens show of a group; the caller keeps it until
    // it published.
    std::shared_ptr<const GroupMemberList> holdMembers(const std::string& groupId,
                                                       std::shared_ptr<const GroupMemberList> list);
    std::shared_ptr<const GroupProfile> holdProfile(const std::string& groupId, std::shared_ptr<const GroupProfile> profile);

    std::shared_ptr<const GroupBook> groupBook_;
    std::filesystem::path groupPath_;
    std::pair<std::filesystem::file_time_type, std::uintmax_t> groupStamp_;
    // The member lists, profiles and announcements by "<user> <group>", kept while a screen
    // holds them.
    std::unordered_map<std::string, std::weak_ptr<const GroupMemberList>> members_;
    std::unordered_map<std::string, std::weak_ptr<const GroupProfile>> profiles_;
    std::unordered_map<std::string, std::weak_ptr<NoticeBook>> notices_;
};
