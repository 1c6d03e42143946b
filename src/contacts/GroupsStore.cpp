#include "contacts/GroupsStore.h"

#include "contacts/ContactsCacheStore.h"
#include "contacts/ContactsShared.h"
#include "contacts/GroupShared.h"
#include "contacts/MVTGroupListViewController.h"

#include "core/ListMerge.h"
#include "core/Records.h"
#include "core/Routes.h"

#include "platform/Files.h"

#include <set>

using namespace platform;

namespace {

// The group cache: the list under "group".
const ListShape kGroupCache = ListShape::under({"group"});
// A few thousand groups at most; a larger file is no cache.
constexpr std::size_t kGroupCacheMaxBytes = 16u * 1024 * 1024;

void publish(const ActionSession& session, ContactsChange change) {
    ContactsStore::shared().publish(session, std::move(change));
}

}  // namespace

GroupsStore& GroupsStore::shared() {
    static GroupsStore store;
    return store;
}

void GroupsStore::resetForTests() {
    groupBook_.reset();
    notices_.clear();
    members_.clear();
    profiles_.clear();
}

// ---- The group list

std::shared_ptr<GroupBook> GroupsStore::groupBookOf(const Json& rows) {
    auto book = std::make_shared<GroupBook>();
    book->listed = true;
    book->read(rows);
    return book;
}

std::shared_ptr<const GroupBook> GroupsStore::groups() { return groupsOf(contacts::accountUserId()); }

std::shared_ptr<const GroupBook> GroupsStore::groupsOf(const std::string& userId) {
    const auto path = MVTGroupListViewController::cachePath(userId);
    if (groupBook_ && groupPath_ == path && groupStamp_ == ContactsCacheStore::stampOf(path)) return groupBook_;
    // No cache, or a damaged one (set aside): nothing read, and the list is asked for.
    const auto cached = listmerge::readCache(path, kGroupCache, kGroupCacheMaxBytes);
    std::shared_ptr<GroupBook> book = cached ? groupBookOf(valueFor(*cached, "group")) : std::make_shared<GroupBook>();
    // Only the signed-in user's list is held; another's (an action of theirs ending after a
    // switch) is read for its cache.
    if (userId != contacts::accountUserId()) return book;
    groupBook_ = std::move(book);
    groupPath_ = path;
    groupStamp_ = ContactsCacheStore::stampOf(path);
    return groupBook_;
}

PageResult GroupsStore::groupsFetched(const ActionSession& session, const Json& reply, ContactsChange::Kind kind) {
    auto book = std::make_shared<GroupBook>(*groupsOf(session.userId()));
    // Only a list of groups is a group list (a refusal, another shape or groups none of
    // which has an id is none), and one without rows changes nothing.
    PageResult page = pages::merge(*book, book->ids_, book->ownRecords(), reply, PageRules{ListShape{}, pages::Placement::Renew});
    if (!page.taken || page.received == 0) return page;
    pages::dropUnlisted(book->ownRecords(), book->ids_);
    book->listed = true;
    holdGroups(session.userId(), std::move(book));
    ContactsChange change{kind};
    change.moved = page.change;
    publish(session, std::move(change));
    return page;
}

void GroupsStore::holdGroups(const std::string& userId, std::shared_ptr<GroupBook> book) {
    const auto path = MVTGroupListViewController::cachePath(userId);
    const Json cache{{"group", book->rows()}};
    writeFileAtomically(path, cache.dump(2, ' ', false, Json::error_handler_t::replace));
    if (userId != contacts::accountUserId()) return;
    groupBook_ = std::move(book);
    groupPath_ = path;
    groupStamp_ = ContactsCacheStore::stampOf(path);
}

void GroupsStore::refreshGroups(const ActionSession& session) {
    // Read as part of an action's effects (a group made): what it brings is kept for the
    // action's user whoever has signed in since, as a lookup's read is.
    store_action::read(routes::groups, {session.userId()}, nullptr, [this, session](const Json* reply) {
        if (reply) groupsFetched(session, *reply, ContactsChange::Kind::GroupsRead);
    });
}

void GroupsStore::groupMade(const ActionSession& session, const std::string& item, const std::string& groupId) {
    // The picker that made it hears it was made, however it heard it.
    ContactsChange change{ContactsChange::Kind::GroupMade};
    change.groupId = groupId;
    change.draftId = item;
    publish(session, std::move(change));
    refreshGroups(session);
}

void GroupsStore::renamed(const ActionSession& session, const std::string& groupId, const std::string& name) {
    // The group list and its cache show the new name at once.
    const auto held = groupsOf(session.userId());
    if (auto group = held->find(groupId)) {
        auto book = std::make_shared<GroupBook>(*held);
        book->put(group->renamed(name));
        holdGroups(session.userId(), std::move(book));
    }
    // So does the profile held.
    std::shared_ptr<const GroupProfile> kept;
    if (session.current())
        if (const auto held = profile(groupId)) kept = holdProfile(groupId, held->renamed(name));
    ContactsChange change{ContactsChange::Kind::GroupRenamed};
    change.groupId = groupId;
    publish(session, std::move(change));
}

void GroupsStore::groupLeft(const ActionSession& session, const std::string& groupId) {
    // The group leaves the user's list and its cache at once.
    const auto held = groupsOf(session.userId());
    if (held->find(groupId)) {
        auto book = std::make_shared<GroupBook>(*held);
        book->remove(groupId);
        holdGroups(session.userId(), std::move(book));
    }
    ContactsChange change{ContactsChange::Kind::GroupsRead};
    change.groupId = groupId;
    publish(session, std::move(change));
}

// ---- A group's members and profile

std::shared_ptr<const GroupMemberList> GroupsStore::members(const std::string& groupId) const {
    const auto found = members_.find(contacts::accountUserId() + " " + groupId);
    return found == members_.end() ? nullptr : found->second.lock();
}

std::shared_ptr<const GroupProfile> GroupsStore::profile(const std::string& groupId) const {
    const auto found = profiles_.find(contacts::accountUserId() + " " + groupId);
    return found == profiles_.end() ? nullptr : found->second.lock();
}

std::shared_ptr<const GroupMemberList> GroupsStore::holdMembers(const std::string& groupId,
                                                                std::shared_ptr<const GroupMemberList> list) {
    std::erase_if(members_, [](const auto& entry) { return entry.second.expired(); });
    members_[contacts::accountUserId() + " " + groupId] = list;
    return list;
}

std::shared_ptr<const GroupProfile> GroupsStore::holdProfile(const std::string& groupId,
                                                             std::shared_ptr<const GroupProfile> profile) {
    std::erase_if(profiles_, [](const auto& entry) { return entry.second.expired(); });
    profiles_[contacts::accountUserId() + " " + groupId] = profile;
    return profile;
}

std::shared_ptr<const GroupMemberList> GroupsStore::membersFetched(const std::string& groupId, bool userGroup,
                                                                   const Json& reply) {
    auto list = GroupMemberList::fromJson(reply, userGroup);
    if (!list) return nullptr;
    holdMembers(groupId, list);
    ContactsChange change{ContactsChange::Kind::MembersListed};
    change.groupId = groupId;
    publish(ActionSession(), std::move(change));
    return list;
}

std::shared_ptr<const GroupProfile> GroupsStore::profileFetched(const std::string& groupId, const Json& reply) {
    auto read = GroupProfile::fromJson(reply);
    if (!read) return nullptr;
    holdProfile(groupId, read);
    ContactsChange change{ContactsChange::Kind::ProfileRead};
    change.groupId = groupId;
    publish(ActionSession(), std::move(change));
    return read;
}

void GroupsStore::membersChanged(const ActionSession& session, const std::string& groupId, const std::string& query,
                                 bool profileToo) {
    // Members taken away and administrators made or unmade leave the held list at once; an
    // addition names ids only, and the list is read again by the screens that show it.
    std::shared_ptr<const GroupMemberList> kept;
    if (session.current())
        if (const auto held = members(groupId)) {
            const groups::MemberOperation operation = groups::memberOperationOf(query);
            std::set<std::string> uids;
            for (const auto& uid : operation.uids) uids.insert(std::to_string(integerValue(uid)));
            if (auto operated = held->operated(operation.cancel, operation.admin, uids))
                kept = holdMembers(groupId, std::make_shared<const GroupMemberList>(std::move(*operated)));
        }
    ContactsChange change{ContactsChange::Kind::MembersChanged};
    change.groupId = groupId;
    change.profileToo = profileToo;
    publish(session, std::move(change));
}

void GroupsStore::settingChanged(const ActionSession& session, const std::string& groupId, int setting) {
    std::shared_ptr<const GroupProfile> kept;
    if (session.current())
        if (const auto held = profile(groupId)) kept = holdProfile(groupId, held->withSetting(setting));
    ContactsChange change{ContactsChange::Kind::GroupSetting};
    change.groupId = groupId;
    change.setting = setting;
    publish(session, std::move(change));
}

// ---- Announcements

std::shared_ptr<const NoticeBook> GroupsStore::notices(const std::string& groupId) {
    const auto found = notices_.find(contacts::accountUserId() + " " + groupId);
    if (found != notices_.end())
        if (auto held = found->second.lock()) return held;
    static const auto none = std::make_shared<const NoticeBook>();
    return none;
}

std::shared_ptr<NoticeBook> GroupsStore::noticeList(const std::string& groupId) {
    const std::string key = contacts::accountUserId() + " " + groupId;
    if (const auto found = notices_.find(key); found != notices_.end())
        if (auto list = found->second.lock()) return list;
    // Kept while a list holds it: a list opened later starts from its own first page.
    std::erase_if(notices_, [](const auto& entry) { return entry.second.expired(); });
    auto list = std::make_shared<NoticeBook>();
    notices_[key] = list;
    return list;
}

PageResult GroupsStore::noticesFetched(NoticeBook& list, const std::string& groupId, const Json& reply,
                                       bool firstPage) {
    // A reply that holds no list (or only rows without an id) is no page; an empty page keeps
    // what is held.
    PageResult page = pages::merge(list, list.ids_, list.ownRecords(), reply,
                                   PageRules{ListShape::under({"list"}), firstPage ? pages::Placement::Renew : pages::Placement::After});
    if (!page.taken || page.received == 0) return page;
    pages::dropUnlisted(list.ownRecords(), list.ids_);
    ContactsChange change{ContactsChange::Kind::NoticesListed};
    change.groupId = groupId;
    change.moved = page.change;
    publish(ActionSession(), std::move(change));
    return page;
}

void GroupsStore::noticeSaved(const ActionSession& session, const std::string& groupId, const std::string& item) {
    ContactsChange change{ContactsChange::Kind::NoticeSaved};
    change.groupId = groupId;
    change.draftId = item;
    publish(session, std::move(change));
}

void GroupsStore::noticeRemoved(const ActionSession& session, const std::string& groupId, const std::string& noticeId) {
    // The announcement leaves the group's list at once.
    if (session.current()) {
        const auto found = notices_.find(contacts::accountUserId() + " " + groupId);
        if (const auto held = found == notices_.end() ? nullptr : found->second.lock()) held->remove(noticeId);
    }
    ContactsChange removed{ContactsChange::Kind::NoticeRemoved};
    removed.groupId = groupId;
    removed.noticeId = noticeId;
    publish(session, std::move(removed));
}
