#include "contacts/ContactsStore.h"

#include "contacts/ContactsCacheStore.h"
#include "contacts/ContactsShared.h"
#include "contacts/GroupShared.h"
#include "contacts/MVTGroupListViewController.h"

#include "core/ListMerge.h"
#include "core/MVTAccount.h"
#include "core/Records.h"
#include "core/Routes.h"
#include "core/ServiceId.h"

#include "platform/JsonText.h"
#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/ui/IndexBar.h"

#include <algorithm>
#include <set>
#include <sstream>

using namespace platform;
using store_action::Finish;
using store_action::Lookup;

namespace {

// The group requests that the Parts time longer than the usual 15 seconds.
constexpr double kContactsSlowTimeout = 30;
// The announcements a lookup reads in a page.
constexpr int kNoticeLookupPage = 50;

std::string plainBody(const ServiceReply& reply) {
    return reply.json().is_string() ? reply.json().get<std::string>() : reply.json().dump();
}

std::string me() { return MVTAccount::sharedInstance().userId().value_or(""); }

// The service's refusal: a plain answer that holds JSON is read as that JSON. Its reason is
// its "msg" alone, as the contacts' routes name it.
StoreOutcome refused(const ActionSession& session, const ServiceReply& reply) {
    StoreOutcome outcome = store_action::refusal(session, reply);
    if (reply.json().is_string()) {
        const Json parsed = parseJson(reply.json().get<std::string>());
        if (parsed.is_object()) outcome.reply = parsed;
    }
    outcome.message = visibleTextOf(outcome.reply, "msg");
    return outcome;
}

StoreOutcome doneFor(const ActionSession& session, Json fields = nullptr) {
    return store_action::outcome(StoreOutcome::Kind::Done, session, std::move(fields));
}

// "cancel=..&admin=..&uids=.." read back.
struct MemberOperation {
    bool cancel = false, admin = false;
    std::vector<std::string> uids;
};

MemberOperation memberOperationOf(const std::string& query) {
    MemberOperation operation;
    std::stringstream pairs(query);
    for (std::string pair; std::getline(pairs, pair, '&');) {
        const auto at = pair.find('=');
        const std::string key = pair.substr(0, at), value = at == std::string::npos ? "" : pair.substr(at + 1);
        if (key == "cancel") operation.cancel = value == "true";
        else if (key == "admin") operation.admin = value == "true";
        else if (key == "uids") operation.uids = store_action::idsOf(value);
    }
    return operation;
}

// A person's id in a member list: a number, its decimal text, or a person record with one.
std::optional<std::string> memberIdOf(const Json& entry) {
    if (entry.is_object()) {
        const long long uid = Person::fromJson(entry).uidNumber();
        return uid > 0 ? std::optional<std::string>(std::to_string(uid)) : std::nullopt;
    }
    if (const auto id = store_action::numericId(Json{{"id", entry}})) return std::to_string(*id);
    return std::nullopt;
}

// The ids of the people in a list of members; nothing when an entry names nobody.
std::optional<std::set<std::string>> memberIdsOf(const Json& list) {
    if (!list.is_array()) return std::nullopt;
    std::set<std::string> ids;
    for (const auto& entry : list) {
        const auto id = memberIdOf(entry);
        if (!id) return std::nullopt;
        ids.insert(*id);
    }
    return ids;
}

// The number of pictures a form sends.
int picturesIn(const std::vector<std::pair<std::string, std::string>>& pictures) { return int(pictures.size()); }

int picturesOf(const Json& notice) {
    int count = 0;
    for (const auto& attachment : valueFor(notice, "attachmentList")) count += textOf(attachment, "type") == "image";
    return count;
}

// ---- What the lookups read ---------------------------------------------------------------

using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;
using store_action::Read;

using store_action::valueOrNull;

// A person's profile, as the signed-in user sees it: read whole only when it is that
// person's (a profile of someone else, or none, says nothing of the relation).
void readProfile(const store_action::Lookup& lookup, std::function<void(Read)> told) {
    const std::string uid = textOf(lookup.entry.record, "uid");
    store_action::readItem(routes::spaceInfo, {lookup.session.userId(), uid}, nullptr, [uid, told](Read read) {
        const Json& named = isNoValue(valueFor(read.item, "uid")) ? valueFor(read.item, "id") : valueFor(read.item, "uid");
        const auto id = idNumberOf(named);
        if (!id || id != idNumberOf(Json(uid))) read.whole = false;
        told(std::move(read));
    });
}

// The relation a profile tells: "1" an application waits or they are friends (a number),
// "0" none (the profile names none: absent, null or empty), nothing for any other value.
Json projectRelation(const Json& profile) {
    const Json& status = valueFor(profile, "friendStatus");
    if (status.is_discarded() || status.is_null() || status == "") return {{"related", "0"}};
    if (idNumberOf(status)) return {{"related", "1"}};
    return {{"related", nullptr}};
}

// The applications to the user, the whole list as the route gives it, each named by its
// "friend_id" as its id.
void readApplications(const store_action::Lookup& lookup, std::function<void(Read)> told) {
    store_action::read(routes::friendApplications, {lookup.session.userId()}, nullptr, [told](const Json* list) {
        Read read;
        if (!list || !list->is_array()) return told(Read{});
        for (const auto& row : *list) {
            const Json& id = valueFor(row, "friend_id");
            if (!row.is_object() || !idNumberOf(id)) return told(Read{});
            Json listed = row;
            listed["id"] = id;
            read.rows.push_back(std::move(listed));
        }
        read.whole = true;
        told(std::move(read));
    });
}

// People's ids as one text, "a,b,c", in the order of their numbers: how a group's members
// are compared.
std::string idsInOrder(const std::set<std::string>& ids) {
    std::set<long long> ordered;
    for (const auto& id : ids) ordered.insert(integerValue(id));
    std::string joined;
    for (long long id : ordered) joined += (joined.empty() ? "" : ",") + std::to_string(id);
    return joined;
}

// The ids of a group's members as the route lists them; nothing when the list is none or
// does not hold the user who asks (a list without even them is no list of the group).
std::optional<std::set<std::string>> membersHolding(const Json* reply, const std::string& userId) {
    auto ids = reply ? memberIdsOf(*reply) : std::nullopt;
    if (!ids || !ids->count(std::to_string(integerValue(userId)))) return std::nullopt;
    return ids;
}

// The members of the groups in `rows` newer than `baseline`, one group after the other, as
// "members" of each ("a,b,c", in order of their ids); nothing when one cannot be read.
void withMembers(const std::string& userId, std::shared_ptr<Json> rows, std::size_t at, long long baseline,
                 std::function<void(bool)> told) {
    while (at < rows->size() && store_action::numericId((*rows)[at]).value_or(0) <= baseline) ++at;
    if (at >= rows->size()) return told(true);
    const std::string forum = textOf((*rows)[at], "id");
    store_action::read(routes::groupMemberIds, {forum, userId}, nullptr, [=](const Json* reply) {
        const auto members = membersHolding(reply, userId);
        if (!members) return told(false);
        (*rows)[at]["members"] = idsInOrder(*members);
        withMembers(userId, rows, at + 1, baseline, told);
    });
}

// The user's groups: the whole list (the route lists them all at once). With `members`, the
// groups newer than the entry's baseline carry their members' ids.
void readGroups(const store_action::Lookup& lookup, bool members, std::function<void(Read)> told) {
    const std::string userId = lookup.session.userId();
    const auto baseline = lookup.entry.baseline();
    store_action::read(routes::groups, {userId}, nullptr, [=](const Json* list) {
        if (!list || !list->is_array()) return told(Read{});
        for (const auto& row : *list)
            if (!row.is_object() || !store_action::numericId(row)) return told(Read{});
        auto rows = std::make_shared<Json>(*list);
        if (!members) return told(Read{true, *rows, Json()});
        if (!baseline) return told(Read{});
        withMembers(userId, rows, 0, *baseline, [rows, told](bool read) {
            told(read ? Read{true, *rows, Json()} : Read{});
        });
    });
}

// A group made: its members.
Json projectGroup(const Json& row) { return {{"members", valueOrNull(valueFor(row, "members"))}}; }

// The people a member operation names, as the group lists them now: each "1" when listed
// (a member; for an operation on administrators, an administrator), "0" when not. Read
// whole only from a list that holds the user who asks.
void readOperated(const store_action::Lookup& lookup, std::function<void(Read)> told) {
    const Json& record = lookup.entry.record;
    const std::string groupId = textOf(record, "groupId"), userId = lookup.session.userId();
    const MemberOperation operation = memberOperationOf(textOf(record, "query"));
    auto stateOf = [operation, told](const std::optional<std::set<std::string>>& listed) {
        if (!listed || operation.uids.empty()) return told(Read{});
        Json state = Json::object();
        for (const auto& uid : operation.uids)
            state[std::to_string(integerValue(uid))] = listed->count(std::to_string(integerValue(uid))) ? "1" : "0";
        told(Read{true, Json::array(), std::move(state)});
    };
    if (!operation.admin) {
        store_action::read(routes::groupMemberIds, {groupId, userId}, nullptr,
                           [stateOf, userId](const Json* reply) { stateOf(membersHolding(reply, userId)); });
        return;
    }
    // Administrators are those of a user group's member list, under "admin" (an empty list
    // when there are none); only its creator, who asks, sets them.
    store_action::read(routes::groupMembers, {groupId, "3"}, nullptr, [stateOf, userId](const Json* reply) {
        if (!reply || !reply->is_object()) return stateOf(std::nullopt);
        const auto creator = memberIdOf(valueFor(*reply, "creater"));
        if (!creator || *creator != std::to_string(integerValue(userId))) return stateOf(std::nullopt);
        stateOf(memberIdsOf(valueFor(*reply, "admin")));
    });
}

// The state an operation leaves: each person it names listed ("1") or not ("0").
Json operatedState(const std::string& query, bool listed) {
    Json state = Json::object();
    for (const auto& uid : memberOperationOf(query).uids) state[std::to_string(integerValue(uid))] = listed ? "1" : "0";
    return state;
}

// A group's data as the user reads it (a reply that says the user may not read it holds no
// name and no setting).
void readGroupData(const store_action::Lookup& lookup, std::function<void(Read)> told) {
    store_action::readItem(routes::groupData,
                           {lookup.session.userId(), lookup.entry.item, textOf(lookup.entry.record, "fieldId")}, nullptr,
                           told);
}

// The group's data before the send, for the state it held then.
void groupDataBefore(const ActionSession& session, const Entry& entry, std::function<void(Json)> told) {
    store_action::readItem(routes::groupData, {session.userId(), entry.item, textOf(entry.record, "fieldId")}, nullptr,
                           [told](Read read) { told(read.whole ? read.item : Json()); });
}

Json projectName(const Json& data) { return {{"name", valueOrNull(valueFor(data, "name"))}}; }
Json projectSetting(const Json& data) { return {{"set", valueOrNull(valueFor(data, "set"))}}; }

// The group's announcements, newest first: paged after the last row's "rescourseId".
store_action::ListQuery noticesOf(const std::string& userId, const std::string& groupId, const std::string& fieldId) {
    store_action::ListQuery query;
    query.route = &routes::groupNotices;
    query.values = {userId, groupId, fieldId};
    query.rowsKey = "list";
    query.limit = kNoticeLookupPage;
    query.cursorKey = "rescourseId";
    return query;
}

store_action::ListQuery noticesOf(const std::string& userId, const Json& record) {
    return noticesOf(userId, textOf(record, "groupId"), textOf(record, "fieldId"));
}

// An announcement: its title, its content and how many pictures it holds.
Json projectNotice(const Json& row) {
    return {{"title", valueOrNull(valueFor(row, "title"))},
            {"content", valueOrNull(valueFor(row, "content"))},
            {"pictures", valueFor(row, "attachmentList").is_array() ? Json(picturesOf(row)) : Json()}};
}

std::string groupsListOf(const Entry& entry) { return "groups of " + entry.userId; }
std::string noticesListOf(const Entry& entry) { return "announcements of " + textOf(entry.record, "groupId"); }

// What a lookup found done goes to the store (for the session it was sent in).
std::function<void(const store_action::Lookup&, const Json&, std::function<void(Json)>)> foundDone() {
    return [](const store_action::Lookup& lookup, const Json& found, std::function<void(Json)> told) {
        ContactsStore::shared().lookedUp(lookup, found, std::move(told));
    };
}

// What an earlier version kept of an action (its "detail", in today's names), with what
// proves its result today: the state asked for and the one before it.
Json earlierState(Json detail, Json asked, Json before) {
    // A later version wrote the state it read before the send, and what it asked for, as
    // today's record: what it wrote stands (a "before" made unknown would never let the entry
    // be found not taken).
    if (!valueFor(detail, "asked").is_object()) detail["asked"] = std::move(asked);
    if (!valueFor(detail, "before").is_object()) detail["before"] = std::move(before);
    return detail;
}

// The same for an announcement: the fields it is found by.
Json earlierNotice(Json detail) {
    const Json& wire = valueFor(detail, "wire");
    detail["expect"] = {{"title", textOf(wire, "title")},
                        {"content", textOf(wire, "content")},
                        {"pictures", integerValue(valueFor(wire, "pictures"))}};
    return detail;
}

Offer offer() {
    return Offer{.describe = [](const Entry& entry) { return ContactsStore::describe(entry); },
                 .again = [](const Entry& entry, auto done) { ContactsStore::shared().again(entry, std::move(done)); }};
}

}  // namespace

namespace contacts_actions {

using store_action::Action;
// An application, and a friend removed: the relation the person's profile shows.
const Action applyForFriend("contacts", "apply", routes::friendApply, Proof::State,
                            Check{.read = &readProfile,
                                  .project = &projectRelation,
                                  .applied = foundDone(),
                                  .earlier = [](const Json& detail) {
                                      return earlierState(detail, {{"related", "1"}}, {{"related", "0"}});
                                  }},
                            {}, offer());
const Action removeFriend("contacts", "remove friend", routes::friendRemove, Proof::State,
                          Check{.read = &readProfile,
                                .project = &projectRelation,
                                .applied = foundDone(),
                                .earlier = [](const Json& detail) {
                                    return earlierState(detail, {{"related", "0"}}, {{"related", "1"}});
                                }},
                          {}, offer());
// An application answered (yes or no) leaves the list of applications.
const Action answerApplication("contacts", "answer", routes::friendApplicationAnswer, Proof::Gone,
                               Check{.read = &readApplications,
                                     .applied = foundDone()},
                               {}, offer());
// A group made: one of the user's groups newer than the newest before, of exactly the user
// and the people asked for.
const Action createGroup(
    "contacts", "create group", routes::groupCreate, Proof::NewRow,
    Check{.baseline =
              [](const ActionSession& session, const Entry&, std::function<void(Json)> told) {
                  store_action::read(routes::groups, {session.userId()}, nullptr, [told](const Json* list) {
                      if (!list || !list->is_array()) return told(nullptr);
                      long long newest = 0;
                      for (const auto& row : *list) {
                          const auto id = store_action::numericId(row);
                          if (!row.is_object() || !id) return told(nullptr);
                          newest = std::max(newest, *id);
                      }
                      told(newest);
                  });
              },
          .read = [](const store_action::Lookup& l, auto told) { readGroups(l, true, told); },
          .project = &projectGroup,
          .list = &groupsListOf,
          .applied = foundDone()},
    {}, offer());
// Members added or taken away, administrators made or unmade: whom the group lists.
const Action operateMembers("contacts", "operate", routes::groupMemberOperate, Proof::State,
                            Check{.read = &readOperated,
                                  .project = [](const Json& state) { return state; },
                                  .applied = foundDone(),
                                  .earlier =
                                      [](const Json& detail) {
                                          const std::string query = textOf(detail, "query");
                                          const bool listed = !memberOperationOf(query).cancel;
                                          return earlierState(detail, operatedState(query, listed),
                                                              operatedState(query, !listed));
                                      }},
                            {}, offer());
const Action renameGroup("contacts", "rename", routes::groupRename, Proof::State,
                         Check{.baseline = &groupDataBefore,
                               .read = &readGroupData,
                               .project = &projectName,
                               .applied = foundDone(),
                               .earlier =
                                   [](const Json& detail) {
                                       return earlierState(detail, {{"name", textOf(valueFor(detail, "wire"), "name")}},
                                                           {{"name", nullptr}});
                                   }},
                         {}, offer());
// A group left or dismissed is no longer among the user's groups.
const Action leaveGroup("contacts", "leave", routes::groupLeave, Proof::Gone,
                        Check{.read = [](const store_action::Lookup& l, auto told) { readGroups(l, false, told); },
                              .list = &groupsListOf,
                              .applied = foundDone()},
                        {}, offer());
const Action messageSetting("contacts", "setting", routes::groupSettings, Proof::State,
                            Check{.baseline = &groupDataBefore,
                                  .read = &readGroupData,
                                  .project = &projectSetting,
                                  .applied = foundDone(),
                                  .earlier =
                                      [](const Json& detail) {
                                          return earlierState(detail, {{"set", valueFor(valueFor(detail, "wire"), "set")}},
                                                              {{"set", nullptr}});
                                      }},
                            {}, offer());
// An announcement: one of the group's newer than the newest before the send, with its title,
// its content as it went and as many pictures.
const Action saveNotice(
    "contacts", "save notice", routes::groupNoticeSave, Proof::NewRow,
    Check{.baseline =
              [](const ActionSession& session, const Entry& entry, std::function<void(Json)> told) {
                  store_action::newestId(noticesOf(session.userId(), entry.record), told);
              },
          .read =
              [](const store_action::Lookup& l, auto told) {
                  store_action::readNewer(noticesOf(l.session.userId(), l.entry.record), l.entry, told);
              },
          .project = &projectNotice,
          .list = &noticesListOf,
          .applied = foundDone(),
          .earlier = &earlierNotice},
    {}, offer());
// An announcement removed: the group's announcements, read back past it, no longer list it.
const Action removeNotice(
    "contacts", "remove notice", routes::groupNoticeRemove, Proof::Gone,
    Check{.read =
              [](const store_action::Lookup& l, auto told) {
                  store_action::readCovering(noticesOf(l.session.userId(), l.entry.record),
                                             textOf(l.entry.record, "noticeId"), told);
              },
          .list = &noticesListOf,
          .applied = foundDone(),
          .earlier =
              [](Json detail) {
                  detail["target"] = valueFor(detail, "noticeId");
                  return detail;
              }},
    {}, offer());

}  // namespace contacts_actions

ContactsStore& ContactsStore::shared() {
    static ContactsStore store;
    return store;
}

namespace {

// The item of a members' operation and of an announcement's removal: the group and what in it.
std::string operationItem(const std::string& groupId, const std::string& query) { return groupId + " " + query; }
std::string noticeItem(const std::string& groupId, const std::string& noticeId) { return groupId + " " + noticeId; }

}  // namespace

bool ContactsStore::applyingForFriend(const std::string& uid) const {
    return store_action::onItsWay(contacts_actions::applyForFriend, uid);
}

bool ContactsStore::removingFriend(const std::string& uid) const {
    return store_action::onItsWay(contacts_actions::removeFriend, uid);
}

bool ContactsStore::answeringApplication(const std::string& friendId) const {
    return store_action::onItsWay(contacts_actions::answerApplication, friendId);
}

bool ContactsStore::creatingGroup() const {
    return store_action::onItsWay(contacts_actions::createGroup, kNewGroupItem);
}

bool ContactsStore::operatingMembers(const std::string& groupId, const std::string& query) const {
    return store_action::onItsWay(contacts_actions::operateMembers, operationItem(groupId, query));
}

bool ContactsStore::renamingGroup(const std::string& groupId) const {
    return store_action::onItsWay(contacts_actions::renameGroup, groupId);
}

bool ContactsStore::leavingGroup(const std::string& groupId) const {
    return store_action::onItsWay(contacts_actions::leaveGroup, groupId);
}

bool ContactsStore::removingNotice(const std::string& groupId, const std::string& noticeId) const {
    return store_action::onItsWay(contacts_actions::removeNotice, noticeItem(groupId, noticeId));
}

void ContactsStore::publish(const ActionSession& session, ContactsChange change) {
    change.userId = session.userId();
    if (!session.current()) return;
    changes_.publish(change);
    announce(change);
}

void ContactsStore::announce(const ContactsChange& change) {
    // The message centre (below the contacts) hears a friend removed by name.
    if (change.kind != ContactsChange::Kind::FriendRemoved) return;
    NotificationCenter::defaultCenter().postNotification(kFriendRemoved,
                                                         change.person ? change.person->entry() : Json::object());
}

// ---- The receiver list

namespace {

// When the file was last written and its size: a file written by another hand (an older
// version, a copy put back) is read again.
std::pair<std::filesystem::file_time_type, std::uintmax_t> fileStamp(const std::filesystem::path& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return {};
    const auto size = std::filesystem::file_size(path, error);
    return {time, error ? 0 : size};
}

std::shared_ptr<ReceiverBook> bookOf(Json object) {
    auto book = std::make_shared<ReceiverBook>();
    book->state = ReceiverBook::State::Listed;
    book->object = std::move(object);
    return book;
}

}  // namespace

std::shared_ptr<const ReceiverBook> ContactsStore::receivers() {
    const std::string user = me();
    const auto path = ContactsCacheStore::cachePath(user);
    const std::uint64_t generation = ContactsCacheStore::generation();
    if (book_ && bookPath_ == path && bookGeneration_ == generation && bookStamp_ == fileStamp(path)) return book_;
    auto book = std::make_shared<ReceiverBook>();
    if (auto text = ContactsCacheStore::readText(user)) {
        if (text->empty() || *text == "<null>" || *text == "(null)") {
            book->state = ReceiverBook::State::Empty;
        } else {
            Json parsed = parseJson(*text);
            if (listmerge::takes(parsed, contacts::kReceiverSections) && parsed.is_object())
                book = bookOf(std::move(parsed));
            else
                book->state = ReceiverBook::State::Damaged;
        }
    }
    book_ = std::move(book);
    bookPath_ = path;
    bookGeneration_ = generation;
    bookStamp_ = fileStamp(path);
    return book_;
}

void ContactsStore::setDamagedReceiversAside() {
    ContactsCacheStore::setAside(me());
    book_.reset();
}

// ---- The group list

namespace {

// The group cache: the list under "group".
const ListShape kGroupCache = ListShape::under({"group"});
// A few thousand groups at most; a larger file is no cache.
constexpr std::size_t kGroupCacheMaxBytes = 16u * 1024 * 1024;


}  // namespace

std::shared_ptr<GroupBook> ContactsStore::groupBookOf(const Json& rows) {
    auto book = std::make_shared<GroupBook>();
    book->listed = true;
    book->read(rows);
    return book;
}

std::shared_ptr<const GroupBook> ContactsStore::groups() { return groupsOf(me()); }

std::shared_ptr<const GroupBook> ContactsStore::groupsOf(const std::string& userId) {
    const auto path = MVTGroupListViewController::cachePath(userId);
    if (groupBook_ && groupPath_ == path && groupStamp_ == fileStamp(path)) return groupBook_;
    // No cache, or a damaged one (set aside): nothing read, and the list is asked for.
    const auto cached = listmerge::readCache(path, kGroupCache, kGroupCacheMaxBytes);
    std::shared_ptr<GroupBook> book = cached ? groupBookOf(valueFor(*cached, "group")) : std::make_shared<GroupBook>();
    // Only the signed-in user's list is held; another's (an action of theirs ending after a
    // switch) is read for its cache.
    if (userId != me()) return book;
    groupBook_ = std::move(book);
    groupPath_ = path;
    groupStamp_ = fileStamp(path);
    return groupBook_;
}

std::optional<ListPage> ContactsStore::groupsFetched(const Json& reply) {
    return takeGroups(ActionSession(), reply, ContactsChange::Kind::GroupsListed);
}

std::optional<ListPage> ContactsStore::takeGroups(const ActionSession& session, const Json& reply,
                                                  ContactsChange::Kind kind) {
    const Json listed = groupsOf(session.userId())->rows();
    auto page = listmerge::refresh(listed, reply, ListShape{});
    // Only a list of groups is a group list (a refusal, another shape or groups none of
    // which has an id is none), and one without rows changes nothing.
    if (!page || page->received == 0) return page;
    holdGroups(session.userId(), groupBookOf(page->rows));
    publish(session, ContactsChange{kind});
    return page;
}

void ContactsStore::holdGroups(const std::string& userId, std::shared_ptr<GroupBook> book) {
    const auto path = MVTGroupListViewController::cachePath(userId);
    const Json cache{{"group", book->rows()}};
    writeFileAtomically(path, cache.dump(2, ' ', false, Json::error_handler_t::replace));
    if (userId != me()) return;
    groupBook_ = std::move(book);
    groupPath_ = path;
    groupStamp_ = fileStamp(path);
}

void ContactsStore::hold(const std::string& userId, Json object) {
    book_ = bookOf(std::move(object));
    bookPath_ = ContactsCacheStore::cachePath(userId);
    bookGeneration_ = ContactsCacheStore::generation();
    bookStamp_ = fileStamp(bookPath_);
}

// ---- Friends

void ContactsStore::applyForFriend(const std::string& uid, const std::string& script, Done done) {
    store_action::Request request;
    request.item = uid;
    // Both ids stay one segment of the route; a person without a usable id cannot be asked.
    const auto mine = pathSegment(me()), person = pathSegment(uid);
    if (mine && person) request.url = routes::friendApply.urlOfSegments({*mine, *person});
    else request.values = {me(), ""};
    request.param = Json{{"script", script}};
    // Any reply counts as sent (the service may answer with plain text), except an object
    // whose "success" says no.
    request.options.plainReply = true;
    request.record = {{"uid", uid}, {"wire", {{"script", script}}}};
    // Applied: the person's profile shows a relation (an application waits).
    request.asked = {{"related", "1"}};
    request.before = {{"related", "0"}};
    store_action::send(
        contacts_actions::applyForFriend, std::move(request),
        [this, uid](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (replyRefuses(plainBody(reply))) return finish(refused(session, reply));
            applied(session, uid);
            finish(doneFor(session));
        },
        std::move(done));
}


void ContactsStore::applied(const ActionSession& session, const std::string& uid) {
    ContactsChange change{ContactsChange::Kind::FriendApplied};
    change.person = Contact::read(Json{{"userId", uid}});
    publish(session, std::move(change));
}

void ContactsStore::removeFriend(const Json& person, Done done) {
    const Json& idValue = isNoValue(valueFor(person, "id")) ? valueFor(person, "uid") : valueFor(person, "id");
    const std::string uid = visibleTextOf(idValue);
    const Json entry = ContactsCacheStore::friendEntry(valueFor(person, "name"), valueFor(person, "role"), idValue);
    store_action::Request request;
    request.item = uid;
    request.values = {me(), idValue};
    request.record = {{"uid", uid}, {"entry", entry}};
    // Removed: the person's profile shows no relation any more.
    request.asked = {{"related", "0"}};
    request.before = {{"related", "1"}};
    store_action::send(
        contacts_actions::removeFriend, std::move(request),
        [this, entry](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refused(session, reply));
            friendRemoved(session, entry, reply.json());
            StoreOutcome outcome = doneFor(session);
            outcome.reply = reply.json();
            finish(std::move(outcome));
        },
        std::move(done));
}


void ContactsStore::friendRemoved(const ActionSession& session, const Json& entry, const Json& reply) {
    // The person leaves the friends of the cache, found by who they are: the profile's id
    // is text where the cache may hold a number.
    Json written;
    if (ContactsCacheStore::removePerson(session.userId(), valueFor(entry, "userId"), &written) ==
        ContactsCacheStore::FriendChange::Written)
        hold(session.userId(), std::move(written));
    // The lists hear of it with the person as the reply names them, or as the profile did.
    const bool named = reply.is_object() && reply.contains("id");
    const Json removed =
        named ? ContactsCacheStore::friendEntry(valueFor(reply, "name"), valueFor(reply, "role"), valueFor(reply, "id"))
              : entry;
    ContactsChange change{ContactsChange::Kind::FriendRemoved};
    change.person = Contact::read(removed);
    publish(session, std::move(change));
}

// ---- Friend applications

std::shared_ptr<const ApplicationBook> ContactsStore::applications() {
    if (!applications_ || applicationsUser_ != me()) {
        applications_ = std::make_shared<ApplicationBook>();
        applicationsUser_ = me();
    }
    return applications_;
}

void ContactsStore::holdApplications(std::shared_ptr<ApplicationBook> book) {
    applications_ = std::move(book);
    applicationsUser_ = me();
    publish(ActionSession(), ContactsChange{ContactsChange::Kind::ApplicationsListed});
}

std::optional<ListPage> ContactsStore::applicationsFetched(const Json& reply) {
    auto page = listmerge::refresh(applications()->rows(), reply, ListShape::byId("friend_id"));
    if (!page) return page;
    auto book = std::make_shared<ApplicationBook>();
    book->read(page->rows);
    holdApplications(std::move(book));
    return page;
}

void ContactsStore::applicationsUnread() { holdApplications(std::make_shared<ApplicationBook>()); }

void ContactsStore::applicationAnswered(const ActionSession& session, const std::string& friendId) {
    if (!session.current()) return;
    const auto held = applications();
    if (held->find(friendId)) {
        auto book = std::make_shared<ApplicationBook>(*held);
        book->remove(friendId);
        applications_ = std::move(book);
    }
    ContactsChange change{ContactsChange::Kind::ApplicationAnswered};
    change.applicationId = friendId;
    publish(session, std::move(change));
}

void ContactsStore::answerApplication(const FriendApplication& application, bool agree, Done done) {
    // What is sent and kept for a lookup is the application as the list gave it.
    const Json& record = application.json;
    const std::string friendId = textOf(record, "friend_id");
    store_action::Request request;
    request.item = friendId;
    request.values = {me()};
    request.param = Json{{"ids", valueFor(record, "friend_id").is_discarded() ? Json("") : record["friend_id"]},
                         {"agree", agree ? "true" : "false"}};
    // The service answers with a bare true or false: answered only when it is exactly "true".
    request.options.plainReply = true;
    request.record = {{"record", record}, {"agree", agree}};
    store_action::send(
        contacts_actions::answerApplication, std::move(request),
        [this, record, agree, friendId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (reply.json() != "true") return finish(refused(session, reply));
            if (agree) appendAcceptedFriend(session, record);
            applicationAnswered(session, friendId);
            finish(doneFor(session));
        },
        std::move(done));
}


bool ContactsStore::friendAccepted(const ActionSession& session, const Json& record) {
    // An acceptance whose reply was lost is known only now, by its lookup, perhaps at a later
    // start, after a contacts list read before the service took it was cached: the list is
    // read again, so that the cache holds the new friend as the service lists them.
    // Meanwhile they show at once.
    if (session.current()) fetchReceivers([](ReceiversFetch) {});
    return appendAcceptedFriend(session, record);
}

bool ContactsStore::appendAcceptedFriend(const ActionSession& session, const Json& record) {
    const Json entry =
        ContactsCacheStore::friendEntry(valueFor(record, "name"), valueFor(record, "role"), valueFor(record, "uid"));
    Json written;
    if (ContactsCacheStore::appendFriend(session.userId(), entry, &written) != ContactsCacheStore::FriendChange::Written)
        return false;
    hold(session.userId(), std::move(written));
    ContactsChange change{ContactsChange::Kind::FriendAdded};
    change.person = Contact::read(entry);
    publish(session, std::move(change));
    return true;
}

bool ContactsStore::saveAcceptedFriend(const FriendApplication& application) {
    return appendAcceptedFriend(ActionSession(), application.json);
}

bool ContactsStore::receiversFetched(const Json& reply) {
    const ActionSession session;
    if (!ContactsCacheStore::writeObject(session.userId(), reply)) return false;
    hold(session.userId(), reply);
    publish(session, ContactsChange{ContactsChange::Kind::ReceiversRead});
    return true;
}

std::shared_ptr<const ContactSections> ContactsStore::receiverSections(bool blankBeforeTeacherCount) {
    auto book = receivers();
    if (book->state != ReceiverBook::State::Listed || !book->object.is_object()) return nullptr;
    const std::string role = contacts::accountRole();
    HeldSections& held = heldSections_[blankBeforeTeacherCount ? 1 : 0];
    if (held.book != book || held.role != role || !held.sections) {
        // The list held before is let go first: its memory serves the new one.
        held = {};
        ReceiverSections built;
        buildReceiverSections(book->object, role, built, blankBeforeTeacherCount);
        addNewFriendEntry(role, built);
        held = {book, role, contactSectionsOf(std::move(built))};
    }
    return held.sections;
}

ContactsStore::FetchSent ContactsStore::fetchReceivers(std::function<void(ReceiversFetch)> done) {
    const ActionSession session;
    const std::string url = routes::contactGroups.url({session.userId()});
    if (url.empty()) return FetchSent::NoAddress;
    auto sent = sendForSession(
        session, "GET", url, nullptr, {},
        [this, done](const ServiceReply& reply) { done(receiversReplied(reply.json())); },
        [done](RequestFailure) { done(ReceiversFetch::Failed); });
    return sent ? FetchSent::Sent : FetchSent::Offline;
}

ContactsStore::ReceiversFetch ContactsStore::receiversReplied(const Json& reply) {
    if (reply.is_null()) return ReceiversFetch::Nothing;
    // Only a receiver list is kept: a refusal or sections of people none of whom has an
    // id changes neither the cache nor what is held.
    if (auto page = listmerge::page(reply, contacts::kReceiverSections)) {
        if (!receiversFetched(page->rows)) {
            // Not kept (the cache could not be written): the lists still show what came.
            const ActionSession session;
            hold(session.userId(), std::move(page->rows));
            publish(session, ContactsChange{ContactsChange::Kind::ReceiversRead});
        }
        return ReceiversFetch::Listed;
    }
    return reply.is_object() ? ReceiversFetch::Refused : ReceiversFetch::Unusable;
}

void ContactsStore::friendWroteFirst(const Json& entry) {
    const ActionSession session;
    Json written;
    if (ContactsCacheStore::addFriendOnce(session.userId(), entry, &written) != ContactsCacheStore::FriendChange::Written)
        return;
    hold(session.userId(), std::move(written));
    ContactsChange change{ContactsChange::Kind::FriendAdded};
    change.person = Contact::read(entry);
    publish(session, std::move(change));
}

// ---- Groups

void ContactsStore::refreshGroups(const ActionSession& session) {
    // Read as part of an action's effects (a group made): what it brings is kept for the
    // action's user whoever has signed in since, as a lookup's read is.
    store_action::read(routes::groups, {session.userId()}, nullptr, [this, session](const Json* reply) {
        if (reply) takeGroups(session, *reply, ContactsChange::Kind::GroupsRead);
    });
}

void ContactsStore::createGroup(const std::string& uids, Done done) {
    store_action::Request request;
    request.item = kNewGroupItem;
    request.values = {me()};
    request.param = Json{{"fuids", uids}};
    request.record = {{"wire", {{"fuids", uids}}}};
    // The group made holds the user and the people asked for, and nobody else.
    std::set<std::string> members{me()};
    for (const auto& uid : store_action::idsOf(uids)) members.insert(uid);
    request.expect = {{"members", idsInOrder(members)}};
    const std::string draft = request.item;
    store_action::send(
        contacts_actions::createGroup, std::move(request),
        [this, draft](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refused(session, reply));
            const Json& made = reply.json();
            groupMade(session, draft, textOf(made, "forumId"));
            StoreOutcome outcome = doneFor(session, {{"forumId", valueFor(made, "forumId")},
                                                    {"fieldId", valueFor(made, "fieldId")},
                                                    {"name", valueFor(made, "name")}});
            outcome.reply = made;
            outcome.result = visibleTextOf(made, "forumId");
            finish(std::move(outcome));
        },
        std::move(done));
}

ConversationRow ContactsStore::madeGroup(const StoreOutcome& made) {
    const Json& fields = made.fields;
    return ConversationRow::fromJson(Json{{"fieldId", valueFor(fields, "fieldId")},
                                          {"forumId", valueFor(fields, "forumId")},
                                          {"type", "forum"},
                                          {"name", valueFor(fields, "name")}});
}

void ContactsStore::groupMade(const ActionSession& session, const std::string& item, const std::string& groupId) {
    // The picker that made it hears it was made, however it heard it.
    ContactsChange change{ContactsChange::Kind::GroupMade};
    change.groupId = groupId;
    change.draftId = item;
    publish(session, std::move(change));
    refreshGroups(session);
}

// ---- Actions found done by a lookup, in words, and sent again

void ContactsStore::lookedUp(const Lookup& lookup, const Json& found, std::function<void(Json fields)> told) {
    namespace actions = contacts_actions;
    const ActionSession session = lookup.session;
    const store_action::Entry& entry = lookup.entry;
    const Json& record = entry.record;
    const std::string& action = entry.action;
    if (action == actions::applyForFriend.name()) {
        applied(session, textOf(record, "uid"));
    } else if (action == actions::removeFriend.name()) {
        friendRemoved(session, valueFor(record, "entry"), Json());
    } else if (action == actions::answerApplication.name()) {
        if (boolValue(valueFor(record, "agree"))) friendAccepted(session, valueFor(record, "record"));
        applicationAnswered(session, entry.item);
    } else if (action == actions::createGroup.name()) {
        groupMade(session, entry.item, textOf(found, "id"));
        return told({{"forumId", valueFor(found, "id")},
                     {"fieldId", valueFor(found, "fieldId")},
                     {"name", valueFor(found, "name")}});
    } else if (action == actions::operateMembers.name()) {
        membersChanged(session, textOf(record, "groupId"), textOf(record, "query"), valueFor(record, "profileToo") != false);
    } else if (action == actions::renameGroup.name()) {
        renamed(session, entry.item, textOf(valueFor(record, "asked"), "name"));
    } else if (action == actions::leaveGroup.name()) {
        groupLeft(session, entry.item);
    } else if (action == actions::messageSetting.name()) {
        ContactsChange changed{ContactsChange::Kind::GroupSetting};
        changed.groupId = entry.item;
        changed.setting = int(integerValue(valueFor(valueFor(record, "asked"), "set")));
        settingChanged(session, changed);
    } else if (action == actions::saveNotice.name()) {
        noticeSaved(session, textOf(record, "groupId"), entry.item);
    } else if (action == actions::removeNotice.name()) {
        noticeRemoved(session, textOf(record, "groupId"), textOf(record, "noticeId"));
    }
    told(Json::object());
}

std::string ContactsStore::describe(const store_action::Entry& entry) {
    namespace actions = contacts_actions;
    using store_action::inWords;
    const Json& record = entry.record;
    const std::string& action = entry.action;
    if (action == actions::applyForFriend.name())
        return inWords("好友申请“%@”", "一次好友申请", visibleTextOf(entry.wire(), "script"));
    if (action == actions::removeFriend.name())
        return inWords("删除好友“%@”", "删除一位好友", visibleTextOf(valueFor(record, "entry"), "name"));
    if (action == actions::answerApplication.name()) {
        const std::string name = visibleTextOf(valueFor(record, "record"), "name");
        return boolValue(valueFor(record, "agree")) ? inWords("同意“%@”的好友申请", "同意一个好友申请", name)
                                                    : inWords("拒绝“%@”的好友申请", "拒绝一个好友申请", name);
    }
    if (action == actions::createGroup.name()) return localized("创建群组");
    if (action == actions::operateMembers.name()) {
        const MemberOperation operation = memberOperationOf(textOf(record, "query"));
        if (operation.admin) return localized(operation.cancel ? "取消管理员" : "添加管理员");
        return localized(operation.cancel ? "移除群成员" : "添加群成员");
    }
    if (action == actions::renameGroup.name())
        return inWords("群名称改为“%@”", "修改群名称", visibleTextOf(valueFor(record, "asked"), "name"));
    if (action == actions::leaveGroup.name()) return inWords("离开群组“%@”", "离开群组", visibleTextOf(record, "name"));
    if (action == actions::messageSetting.name()) {
        const auto value = integerValue(valueFor(valueFor(record, "asked"), "set"));
        return inWords("群消息设置“%@”", "群消息设置", value >= 0 && value <= 2 ? localized(groups::kSettingTexts[value]) : "");
    }
    if (action == actions::saveNotice.name()) {
        // Its pictures are sent again from their files: one gone, it cannot be.
        for (const auto& file : valueFor(record, "files"))
            if (!std::filesystem::exists(textOf(file, "path"))) return "";
        return inWords("公告“%@”", "一条公告", visibleTextOf(entry.wire(), "title"));
    }
    if (action == actions::removeNotice.name())
        return inWords("删除公告“%@”", "删除一条公告", visibleTextOf(record, "title"));
    return "";
}

void ContactsStore::again(const store_action::Entry& entry, Done done) {
    namespace actions = contacts_actions;
    const Json& record = entry.record;
    const std::string& action = entry.action;
    if (action == actions::applyForFriend.name())
        return applyForFriend(textOf(record, "uid"), textOf(entry.wire(), "script"), std::move(done));
    if (action == actions::removeFriend.name()) {
        const Json& person = valueFor(record, "entry");
        return removeFriend({{"id", textOf(record, "uid")}, {"name", valueFor(person, "name")}, {"role", valueFor(person, "role")}},
                            std::move(done));
    }
    if (action == actions::answerApplication.name()) {
        if (auto application = FriendApplication::read(valueFor(record, "record")))
            return answerApplication(*application, boolValue(valueFor(record, "agree")), std::move(done));
    }
    if (action == actions::createGroup.name()) return createGroup(textOf(entry.wire(), "fuids"), std::move(done));
    if (action == actions::operateMembers.name())
        return operateMembers(textOf(record, "groupId"), textOf(record, "query"), std::move(done),
                              valueFor(record, "profileToo") != false);
    if (action == actions::renameGroup.name())
        return renameGroup(entry.item, textOf(record, "fieldId"), textOf(valueFor(record, "asked"), "name"), std::move(done));
    if (action == actions::leaveGroup.name()) return leaveGroup(entry.item, textOf(record, "fieldId"), std::move(done));
    if (action == actions::messageSetting.name())
        return setMessageSetting(entry.item, textOf(record, "fieldId"),
                                 int(integerValue(valueFor(valueFor(record, "asked"), "set"))), std::move(done));
    if (action == actions::saveNotice.name()) {
        std::vector<std::pair<std::string, std::string>> pictures;
        for (const auto& file : valueFor(record, "files")) pictures.emplace_back(textOf(file, "path"), textOf(file, "name"));
        return saveNotice(textOf(record, "groupId"), textOf(record, "fieldId"), textOf(entry.wire(), "title"),
                          textOf(entry.wire(), "content"), pictures, std::move(done));
    }
    if (action == actions::removeNotice.name())
        return removeNotice(textOf(record, "groupId"), textOf(record, "fieldId"), textOf(record, "noticeId"), std::move(done));
    // Nothing it kept can be sent again.
    if (done) RunLoop::main().post([done, session = ActionSession(entry.userId)] {
        StoreOutcome told = store_action::outcome(StoreOutcome::Kind::NotSent, session);
        told.why = StoreOutcome::Why::NoAddress;
        done(told);
    });
}


void ContactsStore::operateMembers(const std::string& groupId, const std::string& query, Done done, bool profileToo) {
    store_action::Request request;
    request.item = operationItem(groupId, query);
    request.url = groups::memberOperateUrl(groupId, me(), query);
    if (request.url.empty()) request.values = {"", ""};
    request.record = {{"groupId", groupId}, {"query", query}, {"profileToo", profileToo}};
    // Whom the group lists afterwards: added (or made administrators), every person named;
    // taken away, none of them.
    const bool listed = !memberOperationOf(query).cancel;
    request.asked = operatedState(query, listed);
    request.before = operatedState(query, !listed);
    store_action::send(
        contacts_actions::operateMembers, std::move(request),
        [this, groupId, query, profileToo](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refused(session, reply));
            membersChanged(session, groupId, query, profileToo);
            finish(doneFor(session));
        },
        std::move(done));
}

void ContactsStore::membersChanged(const ActionSession& session, const std::string& groupId, const std::string& query,
                                   bool profileToo) {
    // Members taken away and administrators made or unmade leave the held list at once; an
    // addition names ids only, and the list is read again by the screens that show it.
    std::shared_ptr<const GroupMemberList> kept;
    if (session.current())
        if (const auto held = members(groupId)) {
            const MemberOperation operation = memberOperationOf(query);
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


void ContactsStore::renameGroup(const std::string& groupId, const std::string& fieldId, const std::string& name,
                                Done done) {
    store_action::Request request;
    request.item = groupId;
    request.values = {groupId, me()};
    request.param = Json{{"name", name}};
    request.record = {{"fieldId", fieldId}, {"wire", {{"name", name}}}};
    // Renamed: the group's data shows the name; the name it showed before the send, once the
    // service can no longer be acting, was not taken. Any other name is another's rename and
    // proves nothing of this one.
    request.asked = {{"name", name}};
    store_action::send(
        contacts_actions::renameGroup, std::move(request),
        [this, groupId, name](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refused(session, reply));
            renamed(session, groupId, name);
            finish(doneFor(session));
        },
        std::move(done));
}

void ContactsStore::renamed(const ActionSession& session, const std::string& groupId, const std::string& name) {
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


void ContactsStore::leaveGroup(const std::string& groupId, const std::string& fieldId, Done done) {
    store_action::Request request;
    request.item = groupId;
    request.values = {groupId, me()};
    request.options.timeout = kContactsSlowTimeout;
    // The reply is read as plain data: only an object whose "success" says no refuses.
    request.options.plainReply = true;
    request.record = {{"fieldId", fieldId}};
    // The group as the user's groups list it: a group that an action of unknown outcome made
    // is settled by its removal from them.
    if (const auto group = groups()->find(groupId)) {
        request.removed = group->json;
        request.record["name"] = group->name;
    }
    store_action::send(
        contacts_actions::leaveGroup, std::move(request),
        [this, groupId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!groups::plainReplySucceeded(plainBody(reply))) return finish(refused(session, reply));
            groupLeft(session, groupId);
            finish(doneFor(session));
        },
        std::move(done));
}

void ContactsStore::groupLeft(const ActionSession& session, const std::string& groupId) {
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


void ContactsStore::setMessageSetting(const std::string& groupId, const std::string& fieldId, int value, Done done) {
    store_action::Request request;
    request.item = groupId;
    request.values = {me(), groupId, fieldId};
    request.options.timeout = kContactsSlowTimeout;
    request.options.plainReply = true;
    request.options.multipart = [value](HttpMultipartForm& form) { form.appendPart("set", std::to_string(value)); };
    request.record = {{"fieldId", fieldId}, {"wire", {{"set", value}}}};
    // Set: the group's data shows the value; the value it showed before the send, once the
    // service can no longer be acting, was not taken.
    request.asked = {{"set", value}};
    ContactsChange changed{ContactsChange::Kind::GroupSetting};
    changed.groupId = groupId;
    changed.setting = value;
    store_action::send(
        contacts_actions::messageSetting, std::move(request),
        [this, changed](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // A body that says "success": false is a refusal, not a change.
            if (!groups::plainReplySucceeded(plainBody(reply))) return finish(refused(session, reply));
            settingChanged(session, changed);
            finish(doneFor(session));
        },
        std::move(done));
}


void ContactsStore::saveNotice(const std::string& groupId, const std::string& fieldId, const std::string& title,
                               const std::string& content,
                               const std::vector<std::pair<std::string, std::string>>& pictures,
                               Done done) {
    store_action::Request request;
    // An announcement is an action on its group.
    request.item = groupId;
    request.values = {me(), groupId, fieldId};
    request.options.timeout = kContactsSlowTimeout;
    request.options.multipart = [title, content, pictures](HttpMultipartForm& form) {
        form.appendPart("title", title);
        form.appendPart("content", content);
        for (const auto& [path, name] : pictures)
            form.appendPartWithFile("image", path, name, "application/octet-stream");
    };
    // Any answer is read as it came: only an object whose "success" says yes saved it.
    request.options.plainReply = true;
    Json files = Json::array();
    for (const auto& [path, name] : pictures) files.push_back({{"path", path}, {"name", name}});
    request.record = {{"groupId", groupId},
                      {"fieldId", fieldId},
                      {"wire", {{"title", title}, {"content", content}, {"pictures", picturesIn(pictures)}}},
                      {"files", files}};
    // Listed among the group's announcements with its title, its content as it went and as
    // many pictures.
    request.expect = {{"title", title}, {"content", content}, {"pictures", picturesIn(pictures)}};
    const std::string draft = request.item;
    store_action::send(
        contacts_actions::saveNotice, std::move(request),
        [this, groupId, draft](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!ServiceReply::fromJson(parseJson(plainBody(reply))).succeeded()) return finish(refused(session, reply));
            noticeSaved(session, groupId, draft);
            finish(doneFor(session));
        },
        std::move(done));
}

void ContactsStore::noticeSaved(const ActionSession& session, const std::string& groupId, const std::string& item) {
    ContactsChange change{ContactsChange::Kind::NoticeSaved};
    change.groupId = groupId;
    change.draftId = item;
    publish(session, std::move(change));
}


// ---- Announcements

std::shared_ptr<const NoticeBook> ContactsStore::notices(const std::string& groupId) {
    const auto found = notices_.find(me() + " " + groupId);
    if (found != notices_.end())
        if (auto held = found->second.lock()) return held;
    static const auto none = std::make_shared<const NoticeBook>();
    return none;
}

std::shared_ptr<const NoticeBook> ContactsStore::holdNotices(const std::string& groupId, const Json& rows) {
    auto book = std::make_shared<NoticeBook>();
    book->read(rows);
    // Kept while a list holds them: a list opened later starts from its own first page.
    std::erase_if(notices_, [](const auto& entry) { return entry.second.expired(); });
    notices_[me() + " " + groupId] = book;
    return book;
}

std::optional<ListPage> ContactsStore::noticesFetched(const std::string& groupId, const Json& reply, bool firstPage) {
    // A reply that holds no list (or only rows without an id) is no page.
    auto page = listmerge::take(notices(groupId)->rows(), reply, ListShape::under({"list"}), firstPage);
    // An empty page keeps what is held.
    if (!page || page->received == 0) return page;
    const auto held = holdNotices(groupId, page->rows);
    ContactsChange change{ContactsChange::Kind::NoticesListed};
    change.groupId = groupId;
    publish(ActionSession(), std::move(change));
    return page;
}

void ContactsStore::noticeRemoved(const ActionSession& session, const std::string& groupId, const std::string& noticeId) {
    // The announcement leaves the group's list at once.
    std::shared_ptr<const NoticeBook> kept;
    if (session.current()) {
        const auto held = notices(groupId);
        if (held->find(noticeId)) {
            auto book = std::make_shared<NoticeBook>(*held);
            book->remove(noticeId);
            kept = holdNotices(groupId, book->rows());
        }
    }
    ContactsChange removed{ContactsChange::Kind::NoticeRemoved};
    removed.groupId = groupId;
    removed.noticeId = noticeId;
    publish(session, std::move(removed));
}

void ContactsStore::removeNotice(const std::string& groupId, const std::string& fieldId, const std::string& noticeId,
                                 Done done) {
    store_action::Request request;
    request.item = noticeItem(groupId, noticeId);
    request.values = {me(), groupId, fieldId};
    request.param = Json{{"ids", noticeId}};
    request.record = {{"groupId", groupId}, {"fieldId", fieldId}, {"noticeId", noticeId}};
    request.target = noticeId;
    // The announcement as listed: one an announcement of unknown outcome made is settled by
    // its removal.
    if (const auto notice = notices(groupId)->find(noticeId)) {
        request.removed = notice->json;
        request.record["title"] = notice->title;
    }
    store_action::send(
        contacts_actions::removeNotice, std::move(request),
        [this, groupId, noticeId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // A "success" that is false or 0 is a refusal, not a deletion.
            if (!reply.isObject() || !reply.succeeded()) return finish(refused(session, reply));
            noticeRemoved(session, groupId, noticeId);
            finish(doneFor(session));
        },
        std::move(done));
}


// ---- A group's members and profile

std::shared_ptr<const GroupMemberList> ContactsStore::members(const std::string& groupId) const {
    const auto found = members_.find(me() + " " + groupId);
    return found == members_.end() ? nullptr : found->second.lock();
}

std::shared_ptr<const GroupProfile> ContactsStore::profile(const std::string& groupId) const {
    const auto found = profiles_.find(me() + " " + groupId);
    return found == profiles_.end() ? nullptr : found->second.lock();
}

std::shared_ptr<const GroupMemberList> ContactsStore::holdMembers(const std::string& groupId,
                                                                   std::shared_ptr<const GroupMemberList> list) {
    std::erase_if(members_, [](const auto& entry) { return entry.second.expired(); });
    members_[me() + " " + groupId] = list;
    return list;
}

std::shared_ptr<const GroupProfile> ContactsStore::holdProfile(const std::string& groupId,
                                                               std::shared_ptr<const GroupProfile> profile) {
    std::erase_if(profiles_, [](const auto& entry) { return entry.second.expired(); });
    profiles_[me() + " " + groupId] = profile;
    return profile;
}

std::shared_ptr<const GroupMemberList> ContactsStore::membersFetched(const std::string& groupId, bool userGroup,
                                                                     const Json& reply) {
    auto list = GroupMemberList::read(reply, userGroup);
    if (!list) return nullptr;
    holdMembers(groupId, list);
    ContactsChange change{ContactsChange::Kind::MembersListed};
    change.groupId = groupId;
    publish(ActionSession(), std::move(change));
    return list;
}

std::shared_ptr<const GroupProfile> ContactsStore::profileFetched(const std::string& groupId, const Json& reply) {
    auto read = GroupProfile::read(reply);
    if (!read) return nullptr;
    holdProfile(groupId, read);
    ContactsChange change{ContactsChange::Kind::ProfileRead};
    change.groupId = groupId;
    publish(ActionSession(), std::move(change));
    return read;
}

void ContactsStore::settingChanged(const ActionSession& session, const ContactsChange& change) {
    std::shared_ptr<const GroupProfile> kept;
    if (session.current())
        if (const auto held = profile(change.groupId)) kept = holdProfile(change.groupId, held->withSetting(change.setting));
    publish(session, change);
}

// ---- 联系人's lists

namespace {

// A few thousand people are well under this; a larger file is no cache.
constexpr std::size_t kLetterListMaxBytes = 16u * 1024 * 1024;

std::string letterLower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string letterKey(const Contact& person) { return letterLower(textOf(person.json, "firstName")); }

std::string letterListKey(const std::string& userId, const std::string& type) { return userId + " " + type; }

}  // namespace

LetterList::LetterList(std::vector<std::shared_ptr<const Contact>> people) : people_(std::move(people)) {
    for (std::size_t row = 0; row < people_.size(); ++row) ids_.push_back(row);
    for (const auto& letter : IndexBar::letters()) {
        const std::string wanted = letterLower(letter);
        int count = 0;
        for (const auto& person : people_)
            if (letterKey(*person).compare(0, wanted.size(), wanted) == 0) ++count;
        if (count > 0) sections_.push_back({letter, count});
    }
}

std::shared_ptr<const LetterList> LetterList::sorted(const Json& people) {
    std::vector<std::pair<std::string, std::shared_ptr<const Contact>>> keyed;
    if (people.is_array()) {
        keyed.reserve(people.size());
        for (const auto& person : people) {
            if (!person.is_object()) continue;
            Json copy = person;
            copy["firstName"] = receiverSortKey(valueFor(person, "name"));
            auto contact = Contact::read(std::move(copy));
            keyed.emplace_back(letterKey(*contact), std::move(contact));
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<const Contact>> ordered;
    ordered.reserve(keyed.size());
    for (auto& [key, person] : keyed) ordered.push_back(std::move(person));
    return std::shared_ptr<const LetterList>(new LetterList(std::move(ordered)));
}

std::shared_ptr<const LetterList> LetterList::ofRows(const Json& rows) {
    std::vector<std::shared_ptr<const Contact>> people;
    if (rows.is_array())
        for (const auto& row : rows)
            if (auto person = Contact::read(row)) people.push_back(std::move(person));
    return std::shared_ptr<const LetterList>(new LetterList(std::move(people)));
}

std::shared_ptr<const Contact> LetterList::at(int section, int row) const {
    if (section < 0 || row < 0) return nullptr;
    std::size_t flat = static_cast<std::size_t>(row);
    for (int s = 0; s < section && static_cast<std::size_t>(s) < sections_.size(); ++s)
        flat += static_cast<std::size_t>(sections_[static_cast<std::size_t>(s)].count);
    return recordAt(flat);
}

std::vector<std::shared_ptr<const Contact>> LetterList::named(const std::string& text) const {
    std::vector<std::shared_ptr<const Contact>> found;
    for (const auto& person : people_)
        if (person->name.find(text) != std::string::npos) found.push_back(person);
    return found;
}

std::filesystem::path ContactsStore::letterListPath(const std::string& userId, const std::string& type) {
    return Paths::documentsDirectory() / (userId + "_" + type + "_receivers.txt");
}

std::shared_ptr<const LetterList> ContactsStore::letterList(const std::string& type) const {
    const auto found = letterLists_.find(letterListKey(me(), type));
    return found == letterLists_.end() ? nullptr : found->second;
}

ContactsStore::LetterFile ContactsStore::readLetterList(const std::string& type) {
    const std::string userId = me();
    const auto path = letterListPath(userId, type);
    const auto text = readFile(path, kLetterListMaxBytes);
    if (!text) return LetterFile::Missing;
    if (text->empty()) return LetterFile::Blank;
    // A damaged file is set aside, so that the list is asked for again.
    const auto rows = listmerge::readCache(path, ListShape::byId("userId"), kLetterListMaxBytes);
    if (!rows || rows->empty()) return LetterFile::Unlisted;
    letterLists_[letterListKey(userId, type)] = LetterList::ofRows(*rows);
    return LetterFile::Listed;
}

void ContactsStore::keepLetterList(const std::string& userId, const std::string& type, const Json& people) {
    auto sorted = LetterList::sorted(people);
    auto& held = letterLists_[letterListKey(userId, type)];
    Json rows = sorted->rows();
    if (held && held->rows() == rows) return;
    const auto path = letterListPath(userId, type);
    if (auto text = readFile(path, kLetterListMaxBytes)) {
        const Json present = parseJson(*text);
        if (present.is_array() && !present.empty()) std::filesystem::remove(path);
    }
    writeFileAtomically(path, rows.dump(-1, ' ', false, Json::error_handler_t::replace));
    // What is held is what the file now holds.
    held = std::move(sorted);
}

ContactsStore::FetchSent ContactsStore::fetchLetterLists(std::function<void(LetterFetch)> done) {
    return fetchMine(
        routes::receiversByKind,
        [this, done](const ActionSession& session, const Json& reply) {
            const auto page = listmerge::page(reply, ListShape::sections({"clazz", "friend"}, "userId"));
            if (!page || reply.empty()) return done(LetterFetch::Unlisted);
            const Json& taken = page->rows;
            const Json& clazz = valueFor(taken, "clazz");
            const Json& friends = valueFor(taken, "friend");
            const Json none = Json::array();
            keepLetterList(session.userId(), kClassType, clazz.is_array() ? clazz : none);
            keepLetterList(session.userId(), kFriendType, friends.is_array() ? friends : none);
            const bool anybody = (clazz.is_array() && !clazz.empty()) || (friends.is_array() && !friends.empty());
            publish(session, ContactsChange{ContactsChange::Kind::LetterListsRead});
            done(anybody ? LetterFetch::Listed : LetterFetch::Nobody);
        },
        [done] { done(LetterFetch::Failed); });
}

ContactsStore::FetchSent ContactsStore::fetchMine(const Route& route,
                                                  std::function<void(const ActionSession&, const Json&)> replied,
                                                  std::function<void()> failed) {
    const ActionSession session;
    const std::string url = route.url({session.userId()});
    if (url.empty()) return FetchSent::NoAddress;
    auto sent = sendForSession(
        session, "GET", url, nullptr, {},
        [session, replied](const ServiceReply& answer) { replied(session, answer.json()); },
        [failed](RequestFailure) { failed(); });
    return sent ? FetchSent::Sent : FetchSent::Offline;
}

// ---- The group list's fetch

ContactsStore::FetchSent ContactsStore::fetchGroups(std::function<void(GroupsFetch)> done) {
    return fetchMine(
        routes::groups,
        [this, done](const ActionSession& session, const Json& reply) {
            const auto page = takeGroups(session, reply, ContactsChange::Kind::GroupsListed);
            done(!page ? GroupsFetch::Unusable : page->received == 0 ? GroupsFetch::Unchanged : GroupsFetch::Listed);
        },
        [done] { done(GroupsFetch::Failed); });
}

// ---- The classes a class notice can go to

namespace {

// The value under `key`, or "" when the row has none.
Json valueOrEmpty(const Json& row, const char* key) {
    const Json& value = platform::valueFor(row, key);
    return value.is_discarded() ? Json("") : value;
}

// The classes of the reply (a list of classes {"name", "id", "list"}), each a closed section
// of its members {"name", "userId"} in the order listed; entries that are no class are
// passed over, missing names and ids read as "".
ClassReceivers classReceiversOf(const Json& reply) {
    ClassReceivers receivers;
    auto sections = std::make_shared<ContactSections>();
    if (reply.is_array()) {
        for (const auto& entry : reply) {
            if (!entry.is_object()) continue;
            ContactSection section;
            const Json& list = platform::valueFor(entry, "list");
            if (list.is_array())
                for (const auto& member : list) {
                    auto person = Contact::valueOf(
                        Json{{"name", valueOrEmpty(member, "name")}, {"userId", valueOrEmpty(member, "id")}});
                    section.ids.push_back(static_cast<std::uint32_t>(sections->records.size()));
                    sections->records.push_back(std::move(*person));
                }
            section.listed = section.ids;
            section.countText = std::to_string(section.ids.size());
            receivers.classes.push_back(
                SchoolClass::fromJson(Json{{"name", valueOrEmpty(entry, "name")}, {"id", valueOrEmpty(entry, "id")}}));
            section.title = receivers.classes.back().name;
            sections->list.push_back(std::move(section));
        }
    }
    receivers.sections = std::move(sections);
    return receivers;
}

}  // namespace

ContactsStore::FetchSent ContactsStore::fetchClassReceivers(std::function<void(ClassesFetch, ClassReceivers)> done) {
    return fetchMine(
        routes::classReceivers,
        [done](const ActionSession&, const Json& reply) {
            if (reply.is_null()) return done(ClassesFetch::Nobody, {});
            done(ClassesFetch::Listed, classReceiversOf(reply));
        },
        [done] { done(ClassesFetch::Failed, {}); });
}

// ---- The ids of a group's members

ContactsStore::FetchSent ContactsStore::fetchMemberIds(const std::string& groupId,
                                                       std::function<void(MemberIdsFetch, std::vector<std::string>)> done) {
    const ActionSession session;
    const std::string url = routes::groupMemberIds.url({groupId, session.userId()});
    if (url.empty()) return FetchSent::NoAddress;
    auto sent = sendForSession(
        session, "GET", url, nullptr, {},
        [done](const ServiceReply& reply) {
            auto ids = GroupMember::idsOf(reply.json());
            if (!ids) return done(MemberIdsFetch::Unusable, {});
            done(MemberIdsFetch::Listed, std::move(*ids));
        },
        [done](RequestFailure) { done(MemberIdsFetch::Failed, {}); });
    return sent ? FetchSent::Sent : FetchSent::Offline;
}

// ---- The friend applications' fetch

ContactsStore::FetchSent ContactsStore::fetchApplications(std::function<void(ApplicationsFetch)> done) {
    return fetchMine(
        routes::friendApplications,
        [this, done](const ActionSession&, const Json& reply) {
            // Applications are named by their friend_id; a reply that is no list of them
            // leaves the applications held as they were.
            if (applicationsFetched(reply)) return done(ApplicationsFetch::Listed);
            if (!reply.is_null()) return done(ApplicationsFetch::Unusable);
            applicationsUnread();
            done(ApplicationsFetch::Nothing);
        },
        [done] { done(ApplicationsFetch::Failed); });
}

// ---- A page of a group's announcements

ContactsStore::FetchSent ContactsStore::fetchNotices(const std::string& groupId, const std::string& fieldId, bool older,
                                                     ServiceRequest& request,
                                                     std::function<void(std::optional<ListPage>)> done) {
    const ActionSession session;
    const std::string url = routes::groupNotices.url({session.userId(), groupId, fieldId});
    if (url.empty()) return FetchSent::NoAddress;
    Json parameters{{"limit", kNoticePageSize}};
    // The page after the last announcement held, named by its "rescourseId".
    if (older)
        if (const auto held = notices(groupId); !held->empty())
            parameters[kNoticePagingKey] = parameterTextOf(held->at(held->size() - 1).json, "rescourseId");
    request = sendForSession(
        session, "GET", url, parameters, {},
        [this, groupId, older, done](const ServiceReply& reply) { done(noticesFetched(groupId, reply.json(), !older)); },
        [done](RequestFailure) { done(std::nullopt); });
    return request ? FetchSent::Sent : FetchSent::Offline;
}
