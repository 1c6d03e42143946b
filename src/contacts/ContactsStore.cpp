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
// Pages of announcements read to find one, and their size.
constexpr int kNoticeLookupPage = 50;
constexpr int kNoticeLookupPages = 10;

std::string plainBody(const ServiceReply& reply) {
    return reply.json().is_string() ? reply.json().get<std::string>() : reply.json().dump();
}

std::string me() { return MVTAccount::sharedInstance().userId().value_or(""); }

// What an entry recorded; an earlier version kept it under "detail".
const Json& recordOf(const store_action::Lookup& lookup) {
    const Json& detail = valueFor(lookup.entry.record, "detail");
    return detail.is_object() ? detail : lookup.entry.record;
}

// The service's refusal: a plain answer that holds JSON is read as that JSON.
StoreOutcome refused(const ActionSession& session, const ServiceReply& reply) {
    StoreOutcome outcome = store_action::refusal(session, reply);
    if (reply.json().is_string()) {
        const Json parsed = parseJson(reply.json().get<std::string>());
        if (parsed.is_object()) {
            outcome.reply = parsed;
            outcome.message = ServiceReply::fromJson(parsed).message();
        }
    }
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

// The relation to a person as their profile tells it: whether there is one (an application
// waiting, or friends), or nothing when the answer is no profile of that person.
void lookUpRelation(const ActionSession& session, const std::string& uid, std::function<void(std::optional<bool>)> told) {
    store_action::read(routes::spaceInfo, {session.userId(), uid}, nullptr, [uid, told](const Json* reply) {
        const ServiceReply info = ServiceReply::fromJson(reply ? *reply : Json());
        if (!reply || !info.isObject() || !info.succeeded()) return told(std::nullopt);
        const std::string named = visibleTextOf(*reply, isNoValue(valueFor(*reply, "uid")) ? "id" : "uid");
        if (std::to_string(integerValue(named)) != std::to_string(integerValue(uid))) return told(std::nullopt);
        told(!visibleTextOf(*reply, "friendStatus").empty());
    });
}

// The group's data as the user reads it: the data, "mesage" when the user may not read it,
// or nothing when the answer is neither.
void lookUpGroupData(const ActionSession& session, const std::string& groupId, const std::string& fieldId,
                     std::function<void(std::optional<Json>)> told) {
    store_action::read(routes::groupData, {session.userId(), groupId, fieldId}, nullptr, [told](const Json* reply) {
        if (!reply || !reply->is_object()) return told(std::nullopt);
        if (!reply->contains("mesage") && isNoValue(valueFor(*reply, "name"))) return told(std::nullopt);
        told(*reply);
    });
}

// The announcements of a group, newest first, page by page: `told` hears whether they
// could be read to `stop` (true for the row where the walk ends) or to their end, and the
// rows read.
void readNotices(const ActionSession& session, const std::string& groupId, const std::string& fieldId,
                 std::function<bool(const Json& row)> stop, std::function<void(bool read, Json rows)> told,
                 Json rows = Json::array(), const std::string& after = "", int pages = 0) {
    Json query{{"limit", kNoticeLookupPage}};
    if (!after.empty()) query["maxIdNotIncludeSelf"] = after;
    store_action::read(routes::groupNotices, {session.userId(), groupId, fieldId}, query,
                       [=](const Json* reply) mutable {
                           const Json& list = reply ? valueFor(*reply, "list") : Json();
                           if (!list.is_array()) return told(false, rows);
                           std::string last;
                           for (const auto& row : list) {
                               if (!store_action::numericId(row)) return told(false, rows);
                               rows.push_back(row);
                               if (stop(row)) return told(true, rows);
                               last = visibleTextOf(row, "rescourseId");
                           }
                           if (list.size() < std::size_t(kNoticeLookupPage)) return told(true, rows);
                           if (pages + 1 >= kNoticeLookupPages || last.empty()) return told(false, rows);
                           readNotices(session, groupId, fieldId, stop, told, rows, last, pages + 1);
                       });
}

// The number of pictures a form sends.
int picturesIn(const std::vector<std::pair<std::string, std::string>>& pictures) { return int(pictures.size()); }

int picturesOf(const Json& notice) {
    int count = 0;
    for (const auto& attachment : valueFor(notice, "attachmentList")) count += textOf(attachment, "type") == "image";
    return count;
}

}  // namespace

namespace contacts_actions {

using store_action::Action;
const Action applyForFriend("contacts", "apply", routes::friendApply,
                            [](const Lookup& l, Finish f) { ContactsStore::shared().lookUpApply(l, f); });
const Action removeFriend("contacts", "remove friend", routes::friendRemove,
                          [](const Lookup& l, Finish f) { ContactsStore::shared().lookUpRemoveFriend(l, f); });
const Action answerApplication("contacts", "answer", routes::friendApplicationAnswer,
                               [](const Lookup& l, Finish f) { ContactsStore::shared().lookUpAnswer(l, f); });
// A group's lookup reads the user's groups: their newest id before the send is its baseline.
const Action createGroup(
    "contacts", "create group", routes::groupCreate,
    [](const Lookup& l, Finish f) { ContactsStore::shared().lookUpCreateGroup(l, f); },
    [](const ActionSession& session, const store_action::Entry&, std::function<void(Json)> told) {
        store_action::ListQuery query;
        query.route = &routes::groups;
        query.values = {session.userId()};
        store_action::newestId(query, told);
    });
const Action operateMembers("contacts", "operate", routes::groupMemberOperate,
                            [](const Lookup& l, Finish f) { ContactsStore::shared().lookUpOperate(l, f); });
const Action renameGroup("contacts", "rename", routes::groupRename,
                         [](const Lookup& l, Finish f) { ContactsStore::shared().lookUpRename(l, f); });
const Action leaveGroup("contacts", "leave", routes::groupLeave,
                        [](const Lookup& l, Finish f) { ContactsStore::shared().lookUpLeave(l, f); });
const Action messageSetting("contacts", "setting", routes::groupSettings,
                            [](const Lookup& l, Finish f) { ContactsStore::shared().lookUpSetting(l, f); });
// An announcement's lookup reads the group's announcements: their newest id before the send
// is its baseline.
const Action saveNotice(
    "contacts", "save notice", routes::groupNoticeSave,
    [](const Lookup& l, Finish f) { ContactsStore::shared().lookUpSaveNotice(l, f); },
    [](const ActionSession& session, const store_action::Entry& entry, std::function<void(Json)> told) {
        readNotices(
            session, textOf(entry.record, "groupId"), textOf(entry.record, "fieldId"), [](const Json&) { return true; },
            [told](bool read, const Json& rows) {
                if (!read) return told(nullptr);
                long long newest = 0;
                for (const auto& row : rows) newest = std::max(newest, store_action::numericId(row).value_or(0));
                told(newest);
            });
    });
const Action removeNotice("contacts", "remove notice", routes::groupNoticeRemove,
                          [](const Lookup& l, Finish f) { ContactsStore::shared().lookUpRemoveNotice(l, f); });

}  // namespace contacts_actions

ContactsStore& ContactsStore::shared() {
    static ContactsStore store;
    return store;
}

namespace {

// Every action of the store.
const std::vector<const store_action::Action*>& everyContactsAction() {
    namespace actions = contacts_actions;
    static const std::vector<const store_action::Action*> all{
        &actions::applyForFriend, &actions::removeFriend, &actions::answerApplication, &actions::createGroup,
        &actions::operateMembers, &actions::renameGroup,  &actions::leaveGroup,        &actions::messageSetting,
        &actions::saveNotice,     &actions::removeNotice};
    return all;
}

}  // namespace

bool ContactsStore::running(const std::string& action, const std::string& item) const {
    for (const store_action::Action* known : everyContactsAction())
        if (known->name() == action) return store_action::onItsWay(*known, item);
    return false;
}

void ContactsStore::publish(const ActionSession& session, ContactsChange change) {
    change.userId = session.userId();
    if (!session.current()) return;
    changes_.publish(change);
    announce(change);
}

void ContactsStore::announce(const ContactsChange& change) {
    auto& center = NotificationCenter::defaultCenter();
    switch (change.kind) {
    case ContactsChange::Kind::FriendRemoved: {
        const Json entry = change.person ? change.person->entry() : Json::object();
        center.postNotification(kReceiversChanged, entry);
        center.postNotification(kReceiversChangedHd, entry);
        break;
    }
    case ContactsChange::Kind::GroupsRead:
        center.postNotification(kGroupListChanged);
        break;
    case ContactsChange::Kind::GroupRenamed:
        center.postNotification(kGroupListChanged);
        center.postNotification(kGroupDetailChanged);
        break;
    case ContactsChange::Kind::MembersChanged:
        if (change.profileToo) center.postNotification(kGroupDetailChanged);
        center.postNotification(kMemberListChanged);
        break;
    case ContactsChange::Kind::NoticeSaved:
        center.postNotification(kNoticesChanged);
        break;
    case ContactsChange::Kind::FriendApplied:
    case ContactsChange::Kind::FriendAdded:
    case ContactsChange::Kind::ReceiversRead:
    case ContactsChange::Kind::GroupsListed:
    case ContactsChange::Kind::NoticesListed:
    case ContactsChange::Kind::ApplicationsListed:
    case ContactsChange::Kind::ApplicationAnswered:
    case ContactsChange::Kind::GroupSetting:
    case ContactsChange::Kind::NoticeRemoved:
    case ContactsChange::Kind::MembersListed:
    case ContactsChange::Kind::ProfileRead:
    case ContactsChange::Kind::LetterListsRead:
        break;
    }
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

std::shared_ptr<GroupBook> groupBookOf(const Json& rows) {
    auto book = std::make_shared<GroupBook>();
    book->listed = true;
    book->read(rows);
    return book;
}

}  // namespace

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
    store_action::send(
        contacts_actions::applyForFriend, std::move(request),
        [this, uid](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (replyRefuses(plainBody(reply))) return finish(refused(session, reply));
            applied(session, uid);
            finish(doneFor(session));
        },
        std::move(done));
}

void ContactsStore::lookUpApply(const Lookup& lookup, Finish finish) {
    const ActionSession session = lookup.session;
    // The profile says whether an application waits (or they are friends).
    const std::string uid = textOf(recordOf(lookup), "uid");
    lookUpRelation(session, uid,
                   [this, session, uid, overtaken = lookup.overtaken, finish](std::optional<bool> related) {
                       if (!related) return finish(store_action::unknown(session));
                       if (!*related) return finish(store_action::notTaken(session));
                       if (!overtaken()) applied(session, uid);
                       finish(doneFor(session));
                   });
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

void ContactsStore::lookUpRemoveFriend(const Lookup& lookup, Finish finish) {
    const ActionSession session = lookup.session;
    const Json entry = valueFor(recordOf(lookup), "entry");
    // The profile says whether they are friends still.
    lookUpRelation(session, textOf(recordOf(lookup), "uid"),
                   [this, session, entry, overtaken = lookup.overtaken, finish](std::optional<bool> related) {
                       if (!related) return finish(store_action::unknown(session));
                       if (*related) return finish(store_action::notTaken(session));
                       if (!overtaken()) friendRemoved(session, entry, Json());
                       finish(doneFor(session));
                   });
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

void ContactsStore::lookUpAnswer(const Lookup& lookup, Finish finish) {
    const ActionSession session = lookup.session;
    const Json record = valueFor(recordOf(lookup), "record");
    const bool agree = boolValue(valueFor(recordOf(lookup), "agree"));
    const std::string friendId = textOf(record, "friend_id");
    // An application no longer listed was answered.
    store_action::read(routes::friendApplications, {session.userId()}, nullptr,
                       [this, session, record, agree, friendId, overtaken = lookup.overtaken, finish](const Json* list) {
                           if (!list || !list->is_array()) return finish(store_action::unknown(session));
                           for (const auto& listed : *list) {
                               if (!listed.is_object() || isNoValue(valueFor(listed, "friend_id")))
                                   return finish(store_action::unknown(session));
                               if (textOf(listed, "friend_id") == friendId) return finish(store_action::notTaken(session));
                           }
                           if (!overtaken()) {
                               if (agree) friendAccepted(session, record);
                               applicationAnswered(session, friendId);
                           }
                           finish(doneFor(session));
                       });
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
    auto sent = sendService(
        routes::groups, {session.userId()}, nullptr, {},
        [this, session](const ServiceReply& reply) { takeGroups(session, reply.json(), ContactsChange::Kind::GroupsRead); },
        [](RequestFailure) {});
    (void)sent;
}

void ContactsStore::createGroup(const std::string& uids, const std::string& draftId, Done done) {
    store_action::Request request;
    request.item = draftId.empty() ? store_action::newDraftId() : draftId;
    request.values = {me()};
    request.param = Json{{"fuids", uids}};
    request.record = {{"wire", {{"fuids", uids}}}};
    store_action::send(
        contacts_actions::createGroup, std::move(request),
        [this](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refused(session, reply));
            refreshGroups(session);
            const Json& made = reply.json();
            StoreOutcome outcome = doneFor(session, {{"forumId", valueFor(made, "forumId")},
                                                    {"fieldId", valueFor(made, "fieldId")},
                                                    {"name", valueFor(made, "name")}});
            outcome.reply = made;
            finish(std::move(outcome));
        },
        std::move(done));
}

namespace {

// The groups of the user newer than `baseline` whose members are exactly `wanted`, checked
// one by one: `told` hears the ones found, or nothing when a list could not be read.
void groupsWithMembers(const ActionSession& session, std::vector<Json> candidates, std::set<std::string> wanted,
                       std::vector<Json> found, std::function<void(std::optional<std::vector<Json>>)> told) {
    if (candidates.empty()) return told(found);
    const Json group = candidates.back();
    candidates.pop_back();
    store_action::read(routes::groupMemberIds, {textOf(group, "id"), session.userId()}, nullptr,
                       [=](const Json* reply) mutable {
                           const auto members = reply ? memberIdsOf(*reply) : std::nullopt;
                           if (!members) return told(std::nullopt);
                           if (*members == wanted) found.push_back(group);
                           groupsWithMembers(session, std::move(candidates), std::move(wanted), std::move(found), told);
                       });
}

}  // namespace

void ContactsStore::lookUpCreateGroup(const Lookup& lookup, Finish finish) {
    const ActionSession session = lookup.session;
    const auto baseline = lookup.entry.baseline();
    std::set<std::string> wanted{std::to_string(integerValue(session.userId()))};
    for (const auto& uid : store_action::idsOf(textOf(lookup.entry.wire(), "fuids")))
        wanted.insert(std::to_string(integerValue(uid)));
    // Without the newest group before the send, a group found cannot be told from an
    // earlier one.
    if (!baseline) return finish(store_action::unknown(session));
    // The user's groups newer than the newest before the send, whose members are the user
    // and the people asked for.
    store_action::read(
        routes::groups, {session.userId()}, nullptr,
        [this, session, baseline, wanted, overtaken = lookup.overtaken, finish](const Json* list) {
            if (!list || !list->is_array()) return finish(store_action::unknown(session));
            std::vector<Json> newer;
            for (const auto& group : *list) {
                const auto id = store_action::numericId(group);
                if (!group.is_object() || !id) return finish(store_action::unknown(session));
                if (*id > *baseline) newer.push_back(group);
            }
            groupsWithMembers(session, newer, wanted, {},
                              [this, session, overtaken, finish](std::optional<std::vector<Json>> found) {
                                  if (!found || found->size() > 1) return finish(store_action::unknown(session));
                                  if (found->empty()) return finish(store_action::notTaken(session));
                                  const Json& group = found->front();
                                  if (!overtaken()) refreshGroups(session);
                                  finish(doneFor(session, {{"forumId", valueFor(group, "id")},
                                                          {"fieldId", valueFor(group, "fieldId")},
                                                          {"name", valueFor(group, "name")}}));
                              });
        });
}

void ContactsStore::operateMembers(const std::string& groupId, const std::string& query, Done done, bool profileToo) {
    store_action::Request request;
    request.item = groupId + " " + query;
    request.url = groups::memberOperateUrl(groupId, me(), query);
    if (request.url.empty()) request.values = {"", ""};
    request.record = {{"groupId", groupId}, {"query", query}, {"profileToo", profileToo}};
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

void ContactsStore::lookUpOperate(const Lookup& lookup, Finish finish) {
    const ActionSession session = lookup.session;
    const Json& record = recordOf(lookup);
    const std::string groupId = textOf(record, "groupId");
    const bool profileToo = valueFor(record, "profileToo") != false;
    const std::string query = textOf(record, "query");
    const MemberOperation operation = memberOperationOf(query);
    if (operation.uids.empty()) return finish(store_action::unknown(session));
    // The members (or the administrators) as the service lists them now: added, all of them
    // are listed; taken away, none of them; anything between tells nothing.
    auto judge = [this, session, groupId, query, operation, profileToo, overtaken = lookup.overtaken,
                  finish](const std::optional<std::set<std::string>>& listed) {
        if (!listed) return finish(store_action::unknown(session));
        std::size_t present = 0;
        for (const auto& uid : operation.uids) present += listed->count(std::to_string(integerValue(uid)));
        const bool all = present == operation.uids.size(), none = present == 0;
        if (!all && !none) return finish(store_action::unknown(session));
        if ((operation.cancel && all) || (!operation.cancel && none)) return finish(store_action::notTaken(session));
        if (!overtaken()) membersChanged(session, groupId, query, profileToo);
        finish(doneFor(session));
    };
    if (!operation.admin) {
        store_action::read(routes::groupMemberIds, {groupId, session.userId()}, nullptr, [judge](const Json* reply) {
            judge(reply ? memberIdsOf(*reply) : std::nullopt);
        });
        return;
    }
    // Administrators are those of a user group's member list, which lists them under
    // "admin" (an empty list when there are none).
    store_action::read(routes::groupMembers, {groupId, "3"}, nullptr, [judge](const Json* reply) {
        judge(reply && reply->is_object() ? memberIdsOf(valueFor(*reply, "admin")) : std::nullopt);
    });
}

void ContactsStore::renameGroup(const std::string& groupId, const std::string& fieldId, const std::string& name,
                                Done done) {
    store_action::Request request;
    request.item = groupId;
    request.values = {groupId, me()};
    request.param = Json{{"name", name}};
    request.record = {{"fieldId", fieldId}, {"wire", {{"name", name}}}};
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
        book->byId[groupId] = group->renamed(name);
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

void ContactsStore::lookUpRename(const Lookup& lookup, Finish finish) {
    const ActionSession session = lookup.session;
    const std::string name = textOf(lookup.entry.wire(), "name");
    lookUpGroupData(session, lookup.entry.item, textOf(recordOf(lookup), "fieldId"),
                    [this, session, groupId = lookup.entry.item, name, overtaken = lookup.overtaken,
                     finish](std::optional<Json> data) {
                        if (!data || data->contains("mesage")) return finish(store_action::unknown(session));
                        if (visibleTextOf(*data, "name") != name) return finish(store_action::notTaken(session));
                        if (!overtaken()) renamed(session, groupId, name);
                        finish(doneFor(session));
                    });
}

void ContactsStore::leaveGroup(const std::string& groupId, const std::string& fieldId, Done done) {
    store_action::Request request;
    request.item = groupId;
    request.values = {groupId, me()};
    request.options.timeout = kContactsSlowTimeout;
    // The reply is read as plain data: only an object whose "success" says no refuses.
    request.options.plainReply = true;
    request.record = {{"fieldId", fieldId}};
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

void ContactsStore::lookUpLeave(const Lookup& lookup, Finish finish) {
    const ActionSession session = lookup.session;
    // A group whose data the user may no longer read was left; one whose data shows still
    // holds the user.
    lookUpGroupData(session, lookup.entry.item, textOf(recordOf(lookup), "fieldId"),
                    [this, session, groupId = lookup.entry.item, overtaken = lookup.overtaken,
                     finish](std::optional<Json> data) {
                        if (!data) return finish(store_action::unknown(session));
                        if (!data->contains("mesage")) return finish(store_action::notTaken(session));
                        if (!overtaken()) groupLeft(session, groupId);
                        finish(doneFor(session));
                    });
}

void ContactsStore::setMessageSetting(const std::string& groupId, const std::string& fieldId, int value, Done done) {
    store_action::Request request;
    request.item = groupId;
    request.values = {me(), groupId, fieldId};
    request.options.timeout = kContactsSlowTimeout;
    request.options.plainReply = true;
    request.options.multipart = [value](HttpMultipartForm& form) { form.appendPart("set", std::to_string(value)); };
    request.record = {{"fieldId", fieldId}, {"wire", {{"set", value}}}};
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

void ContactsStore::lookUpSetting(const Lookup& lookup, Finish finish) {
    const ActionSession session = lookup.session;
    const int value = int(integerValue(valueFor(lookup.entry.wire(), "set")));
    ContactsChange changed{ContactsChange::Kind::GroupSetting};
    changed.groupId = lookup.entry.item;
    changed.setting = value;
    lookUpGroupData(session, lookup.entry.item, textOf(recordOf(lookup), "fieldId"),
                    [this, session, value, changed, overtaken = lookup.overtaken, finish](std::optional<Json> data) {
                        if (!data || data->contains("mesage") || isNoValue(valueFor(*data, "set")))
                            return finish(store_action::unknown(session));
                        if (integerValue(valueFor(*data, "set")) != value) return finish(store_action::notTaken(session));
                        if (!overtaken()) settingChanged(session, changed);
                        finish(doneFor(session));
                    });
}

void ContactsStore::saveNotice(const std::string& groupId, const std::string& fieldId, const std::string& title,
                               const std::string& content,
                               const std::vector<std::pair<std::string, std::string>>& pictures,
                               const std::string& draftId, Done done) {
    store_action::Request request;
    request.item = draftId.empty() ? store_action::newDraftId() : draftId;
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
    request.record = {{"groupId", groupId},
                      {"fieldId", fieldId},
                      {"wire", {{"title", title}, {"content", content}, {"pictures", picturesIn(pictures)}}}};
    store_action::send(
        contacts_actions::saveNotice, std::move(request),
        [this, groupId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!ServiceReply::fromJson(parseJson(plainBody(reply))).succeeded()) return finish(refused(session, reply));
            noticeSaved(session, groupId);
            finish(doneFor(session));
        },
        std::move(done));
}

void ContactsStore::noticeSaved(const ActionSession& session, const std::string& groupId) {
    ContactsChange change{ContactsChange::Kind::NoticeSaved};
    change.groupId = groupId;
    publish(session, std::move(change));
}

void ContactsStore::lookUpSaveNotice(const Lookup& lookup, Finish finish) {
    const ActionSession session = lookup.session;
    const Json wire = lookup.entry.wire();
    const auto baseline = lookup.entry.baseline();
    if (!baseline) return finish(store_action::unknown(session));
    // The group's announcements newer than the newest before the send, with its title, its
    // content as it went and as many pictures.
    readNotices(
        session, textOf(recordOf(lookup), "groupId"), textOf(recordOf(lookup), "fieldId"),
        [baseline](const Json& row) { return store_action::numericId(row).value_or(0) <= *baseline; },
        [this, session, groupId = textOf(recordOf(lookup), "groupId"), wire, baseline, overtaken = lookup.overtaken,
         finish](bool read, const Json& rows) {
            if (!read) return finish(store_action::unknown(session));
            int found = 0;
            for (const auto& row : rows)
                found += store_action::numericId(row).value_or(0) > *baseline && textOf(row, "title") == textOf(wire, "title") &&
                         textOf(row, "content") == textOf(wire, "content") &&
                         picturesOf(row) == integerValue(valueFor(wire, "pictures"));
            if (found > 1) return finish(store_action::unknown(session));
            if (found == 0) return finish(store_action::notTaken(session));
            if (!overtaken()) noticeSaved(session, groupId);
            finish(doneFor(session));
        });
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
    request.item = groupId + " " + noticeId;
    request.values = {me(), groupId, fieldId};
    request.param = Json{{"ids", noticeId}};
    request.record = {{"groupId", groupId}, {"fieldId", fieldId}, {"noticeId", noticeId}};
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

void ContactsStore::lookUpRemoveNotice(const Lookup& lookup, Finish finish) {
    const ActionSession session = lookup.session;
    const Json& record = recordOf(lookup);
    const std::string groupId = textOf(record, "groupId"), noticeId = textOf(record, "noticeId");
    // Still listed: not deleted; read to the list's end without it: deleted.
    readNotices(
        session, groupId, textOf(record, "fieldId"), [noticeId](const Json& row) { return textOf(row, "id") == noticeId; },
        [this, session, groupId, noticeId, overtaken = lookup.overtaken, finish](bool read, const Json& rows) {
            if (!read) return finish(store_action::unknown(session));
            for (const auto& row : rows)
                if (textOf(row, "id") == noticeId) return finish(store_action::notTaken(session));
            if (!overtaken()) noticeRemoved(session, groupId, noticeId);
            finish(doneFor(session));
        });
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

std::shared_ptr<LetterList> letterListOf(std::vector<std::shared_ptr<const Contact>> people) {
    auto list = std::make_shared<LetterList>();
    list->people = std::move(people);
    for (const auto& letter : IndexBar::letters()) {
        const std::string wanted = letterLower(letter);
        int count = 0;
        for (const auto& person : list->people)
            if (letterKey(*person).compare(0, wanted.size(), wanted) == 0) ++count;
        if (count > 0) list->sections.push_back({letter, count});
    }
    return list;
}

}  // namespace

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
    return letterListOf(std::move(ordered));
}

std::shared_ptr<const LetterList> LetterList::ofRows(const Json& rows) {
    std::vector<std::shared_ptr<const Contact>> people;
    if (rows.is_array())
        for (const auto& row : rows)
            if (auto person = Contact::read(row)) people.push_back(std::move(person));
    return letterListOf(std::move(people));
}

Json LetterList::rows() const {
    Json rows = Json::array();
    for (const auto& person : people) rows.push_back(person->json);
    return rows;
}

std::shared_ptr<const Contact> LetterList::at(int section, int row) const {
    if (section < 0 || row < 0) return nullptr;
    std::size_t flat = static_cast<std::size_t>(row);
    for (int s = 0; s < section && static_cast<std::size_t>(s) < sections.size(); ++s)
        flat += static_cast<std::size_t>(sections[static_cast<std::size_t>(s)].count);
    return flat < people.size() ? people[flat] : nullptr;
}

std::vector<std::shared_ptr<const Contact>> LetterList::named(const std::string& text) const {
    std::vector<std::shared_ptr<const Contact>> found;
    for (const auto& person : people)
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
            parameters[kNoticePagingKey] = parameterTextOf(held->at(held->size() - 1)->json, "rescourseId");
    request = sendForSession(
        session, "GET", url, parameters, {},
        [this, groupId, older, done](const ServiceReply& reply) { done(noticesFetched(groupId, reply.json(), !older)); },
        [done](RequestFailure) { done(std::nullopt); });
    return request ? FetchSent::Sent : FetchSent::Offline;
}
