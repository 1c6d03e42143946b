#include "notices/NoticeStore.h"

#include "core/ListMerge.h"
#include "core/Records.h"

#include "notices/NoticeShared.h"
#include "parts/ReceiverSections.h"
#include "core/InternationalControl.h"

#include "platform/JsonText.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <set>

using namespace platform;

namespace {

constexpr const char* kPublishNewNoti = "publishNewNoti";
constexpr const char* kReloadTimer = "reloadTimer";
constexpr double kPublishTimeout = 30;
constexpr double kRemoveTimeout = 30;
// The course events a page of the notification centre holds as a lookup reads it.
constexpr int kEventPage = 10;
// The notices a page of a receiver's notices holds.
constexpr int kNoticePage = 15;

// The ids of `joined` as a list for a change.
Json idList(const std::string& joined) {
    Json list = Json::array();
    for (const auto& id : store_action::idsOf(joined)) list.push_back(id);
    return list;
}

// A notice's publish answer: a reply with text that does not say it was refused.
bool publishedReply(const ServiceReply& reply) {
    const std::string body = reply.json().is_string() ? trimmed(reply.json().get<std::string>()) : std::string();
    if (body.empty() || body == "null") return false;
    const ServiceReply answer = ServiceReply::fromJson(platform::parseJson(body));
    return !(answer.hasSuccess() && !answer.succeeded());
}

// The new notice's id a publish's answer names ("" when none).
std::string publishedId(const ServiceReply& reply) {
    if (!reply.json().is_string()) return "";
    const auto id = store_action::numericId(platform::parseJson(trimmed(reply.json().get<std::string>())));
    return id ? std::to_string(*id) : std::string();
}

store_action::ListQuery courseEventsOf(const std::string& userId) {
    store_action::ListQuery query;
    query.route = &routes::courseNotifications;
    query.values = {userId};
    query.limit = kEventPage;
    query.pageKey = "page";
    return query;
}

// A receiver's notices, newest first (a page's number is part of the address).
store_action::ListQuery noticesOf(bool admin, const std::string& userId, const std::string& receiver) {
    store_action::ListQuery query;
    query.route = admin ? &routes::schoolNotices : &routes::classNotices;
    query.values = {userId, receiver};
    query.limit = kNoticePage;
    query.pageInAddress = true;
    return query;
}

// A new list of a screen over `rows`, held with the others: the records no open list shows
// any longer are let go.
template <class List>
std::shared_ptr<List> heldList(typename List::Rows& rows, std::vector<std::weak_ptr<List>>& lists,
                               std::shared_ptr<List> list) {
    std::erase_if(lists, [](const auto& list) { return list.expired(); });
    std::set<std::string> held;
    for (const auto& weak : lists)
        if (auto list = weak.lock()) held.insert(list->ids().begin(), list->ids().end());
    std::erase_if(rows, [&held](const auto& row) { return !held.count(row.first); });
    lists.push_back(list);
    return list;
}

// Takes a page into a list whose rows are `listed` and ids `ids` (the first page becomes the
// list, a further one comes after its rows), read by the one list merge, each row made once
// into its record in `records` (by `read` when given). Nothing when the reply is no page; a
// page without rows leaves the list as it is (the same page is asked again later), and a row
// without an id names nothing while the page still counts as full or not by what the service
// sent. How many rows the reply held.
template <class Record>
std::optional<std::size_t> takePage(const Json& listed, const Json& reply, bool firstPage,
                                    typename RecordList<Record>::Rows& records, std::vector<std::string>& ids,
                                    const ListShape& shape = {}, std::function<Record(const Json&)> read = {}) {
    const auto page = listmerge::take(listed, reply, shape, firstPage);
    if (!page) return std::nullopt;
    if (page->received == 0) return 0;
    std::vector<std::string> taken;
    for (const auto& row : page->rows) {
        auto record = std::make_shared<const Record>(read ? read(row) : Record::fromJson(row));
        taken.push_back(record->id);
        records[record->id] = std::move(record);
    }
    ids = std::move(taken);
    return page->received;
}

// Reads a list of a screen: `take` reads the reply into the list while the list lives and
// its user is still signed in (a reply that comes after the user changed is no one's), and
// `loaded` hears what it took; a request that failed is told as nothing.
template <class List>
NoticeStore::PageSent readList(const std::shared_ptr<List>& list, const Route& route, const std::string& url,
                               const Json& parameters,
                               std::function<std::optional<std::size_t>(List& list, const Json& reply)> take,
                               NoticeStore::NoticesLoaded loaded, ServiceRequest* sent) {
    if (url.empty()) return NoticeStore::PageSent::NoAddress;
    const ActionSession session;
    std::weak_ptr<List> weak = list;
    auto told = std::make_shared<NoticeStore::NoticesLoaded>(std::move(loaded));
    ServiceRequest request = sendForSession(
        session, std::string(route.method), url, parameters, {},
        [weak, told, take](const ServiceReply& reply) {
            if (auto held = weak.lock()) (*told)(take(*held, reply.json()));
        },
        [weak, told](RequestFailure) {
            if (weak.lock()) (*told)(std::nullopt);
        });
    if (!request) return NoticeStore::PageSent::Offline;
    if (sent) *sent = request;
    return NoticeStore::PageSent::Sent;
}

using Lookup = store_action::Lookup;
using Finish = store_action::Finish;

}  // namespace

namespace {

using store_action::Read;

// The read status of a notice as a reminder's lookup reads it: every receiver named by a uid.
void readReminded(const Lookup& lookup, std::function<void(Read)> told) {
    store_action::read(routes::noticeReaders, {lookup.entry.item}, nullptr, [told](const Json* reply) {
        Read read;
        const auto named = [](const Json& list) {
            return list.is_array() && std::all_of(list.begin(), list.end(), [](const Json& receiver) {
                       return receiver.is_object() && !visibleTextOf(receiver, "uid").empty();
                   });
        };
        read.whole = reply && reply->is_object() && named(valueFor(*reply, "unread")) &&
                     (!reply->contains("read") || named((*reply)["read"]));
        if (read.whole) read.item = *reply;
        told(std::move(read));
    });
}

// How each receiver was last reminded ("" for not yet), by uid: an unread receiver names it
// ("smsType"); one who has read the notice since tells nothing (null), nor does a kind that
// is there without a value.
Json projectReminded(const Json& status) {
    Json reminded = Json::object();
    for (const auto& receiver : valueFor(status, "read")) reminded[visibleTextOf(receiver, "uid")] = nullptr;
    for (const auto& receiver : valueFor(status, "unread")) {
        const Json& kind = valueFor(receiver, "smsType");
        reminded[visibleTextOf(receiver, "uid")] =
            !receiver.contains("smsType") ? Json("") : isNoValue(kind) ? Json() : Json(textOf(kind));
    }
    return reminded;
}

// A notice of its receiver's list as a publish's lookup compares it: its author and title.
Json projectNotice(const Json& row) {
    const auto orNull = [](const Json& value) { return isNoValue(value) ? Json() : value; };
    return Json{{"uid", orNull(valueFor(row, "uid"))}, {"title", orNull(valueFor(row, "title"))}};
}

}  // namespace

namespace notice_actions {

using store_action::Action;
using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;

namespace {

// A late outcome goes to the store and its screens; an unknown past the bound is offered in
// the store's words, as a late "not taken" is when no screen waits for it any more.
constexpr auto later = &store_action::storeLater<NoticeStore>;
Offer offer() { return store_action::storeOffer<NoticeStore>(); }

// A notice's voice is kept beside the journal while its outcome is open: past the bound it
// can go again as it went.
Offer publishOffer() {
    Offer kept = offer();
    kept.keepsFiles = true;
    return kept;
}

// A notice: its first receiver's notices newer than the newest before the send, by the user
// and under its title.
Check publishCheck(bool admin) {
    return Check{.baseline =
                     [admin](const ActionSession& session, const Entry& entry, std::function<void(Json)> told) {
                         store_action::newestId(noticesOf(admin, session.userId(), textOf(entry.record, "receiver")), told);
                     },
                 .read =
                     [admin](const Lookup& l, auto told) {
                         store_action::readNewer(noticesOf(admin, l.session.userId(), textOf(l.entry.record, "receiver")),
                                                 l.entry, told);
                     },
                 .project = &projectNotice,
                 .list = [](const Entry& e) { return "notices of " + textOf(e.record, "receiver"); },
                 .applied = [](const Lookup& l, const Json&, auto told) { NoticeStore::shared().publishFound(l, told); }};
}

}  // namespace

// A reminder: the read status names each unread receiver reminded by the kind asked for.
const Action remind("notices", "remind", routes::noticeRemind, Proof::State,
                    Check{.read = &readReminded,
                          .project = &projectReminded,
                          .applied = [](const Lookup& l, const Json&, auto told) { NoticeStore::shared().remindFound(l, told); }},
                    later, offer());
const Action publishClass("notices", "publish", routes::classNoticePublish, Proof::NewRow, publishCheck(false), later,
                          publishOffer());
const Action publishSchool("notices", "publish school", routes::schoolNoticePublish, Proof::NewRow, publishCheck(true),
                           later, publishOffer());
// A course event removed: the user's events, read to their end (they come in no order of
// their ids), no longer list it.
const Action removeEvent(
    "notices", "remove event", routes::courseNotificationRemove, Proof::Gone,
    Check{.read = [](const Lookup& l, auto told) { store_action::readToItsEnd(courseEventsOf(l.session.userId()), told); },
          .applied = [](const Lookup& l, const Json&, auto told) { NoticeStore::shared().removeFound(l, told); }},
    later, offer());

}  // namespace notice_actions

NoticeStore& NoticeStore::shared() {
    static NoticeStore store;
    return store;
}

bool NoticeStore::reminding(const std::string& noticeId) const {
    return store_action::onItsWay(notice_actions::remind, noticeId);
}

bool NoticeStore::removingEvent(const std::string& eventId) const {
    return store_action::onItsWay(notice_actions::removeEvent, eventId);
}

void NoticeStore::publishChange(const ActionSession& session, NoticeChange change) {
    // What it would show belongs to the user it was sent for.
    if (session.current()) changes_.publish(change);
}

// ---- Reminders

std::shared_ptr<const NoticeReceivers> NoticeStore::takeReceivers(const std::string& noticeId, const Json& reply) {
    if (!reply.is_object() || reply.empty()) return nullptr;
    NoticeReceivers taken;
    for (const auto& [key, list] : {std::pair{"read", &taken.read}, std::pair{"unread", &taken.unread}})
        if (reply.contains(key) && reply[key].is_array())
            for (const auto& entry : reply[key])
                // A receiver row without an id is nobody to tick or remind.
                if (NoticeReceiver receiver = NoticeReceiver::fromJson(entry); !receiver.person.uid.empty())
                    list->push_back(std::move(receiver));
    std::erase_if(receivers_, [](const auto& held) { return held.second.expired(); });
    // One read status per notice: every screen that holds it sees the fresh one.
    if (auto held = receivers_[noticeId].lock()) {
        *held = std::move(taken);
        return held;
    }
    auto made = std::make_shared<NoticeReceivers>(std::move(taken));
    receivers_[noticeId] = made;
    return made;
}

NoticeStore::PageSent NoticeStore::loadReceivers(const std::string& noticeId,
                                                 std::function<void(const ReceiversRead&)> told, ServiceRequest* sent) {
    const ActionSession session;
    if (routes::noticeReaders.url({noticeId}).empty()) return PageSent::NoAddress;
    auto tell = std::make_shared<std::function<void(const ReceiversRead&)>>(std::move(told));
    // A reply that comes after the user changed is no one's.
    ServiceRequest request = sendForSession(
        session, routes::noticeReaders, {noticeId}, Json(), {},
        [this, noticeId, tell](const ServiceReply& reply) { (*tell)({true, takeReceivers(noticeId, reply.json())}); },
        [tell](RequestFailure) { (*tell)({}); });
    if (!request) return PageSent::Offline;
    if (sent) *sent = request;
    return PageSent::Sent;
}

StoreOutcome NoticeStore::reminded(const ActionSession& session, const std::string& noticeId, const Json& fields,
                                   bool apply) {
    if (apply && session.current()) {
        // The unread receivers reminded now show how.
        const auto held = receivers_.find(noticeId);
        if (auto receivers = held == receivers_.end() ? nullptr : held->second.lock()) {
            const std::string kind = textOf(fields, "kind");
            const Json& uids = valueFor(fields, "uids");
            for (auto& receiver : receivers->unread) {
                if (std::find(uids.begin(), uids.end(), Json(receiver.person.uid)) == uids.end()) continue;
                receiver.reminded = kind;
                if (receiver.raw.is_object()) receiver.raw["smsType"] = kind;
            }
        }
        publishChange(session, {NoticeChange::Kind::Reminded, noticeId});
    }
    return store_action::outcome(StoreOutcome::Kind::Done, session, fields);
}

void NoticeStore::remind(const std::string& noticeId, const std::string& kind, const std::string& uids, Done done) {
    using namespace store_action;
    const Json fields{{"kind", kind}, {"uids", idList(uids)}};
    Request request;
    request.item = noticeId;
    request.values = {noticeId, kind};
    request.param = {{"uids", uids}};
    // Whatever the service answers, the reminder went.
    request.options.plainReply = true;
    request.record = {{"wire", {{"kind", kind}, {"uids", uids}}}};
    // The read status then names each of them reminded by this kind. One it names so already
    // (reminded the same way before) cannot show this reminder: it is not compared. What it
    // named before is known only from the read status this store holds.
    const auto held = receivers_.find(noticeId);
    const auto shown = held == receivers_.end() ? nullptr : held->second.lock();
    Json asked = Json::object(), before = Json::object();
    for (const auto& uid : idsOf(uids)) {
        std::optional<std::string> was;
        if (shown)
            for (const auto& receiver : shown->unread)
                if (receiver.person.uid == uid) was = receiver.reminded;
        if (was == kind) continue;
        asked[uid] = kind;
        if (was) before[uid] = *was;
    }
    request.asked = asked;
    if (!before.empty()) request.before = before;
    send(
        notice_actions::remind, std::move(request),
        [this, noticeId, fields](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            StoreOutcome told = reminded(session, noticeId, fields, true);
            told.reply = reply.json();
            finish(told);
        },
        std::move(done));
}

void NoticeStore::tellReminded() {
    platform::AlertView::make(localized("提示"), localized("发送成功"), {}, localized("确定"))->show();
}

void NoticeStore::remindFound(const Lookup& lookup, std::function<void(Json)> told) {
    const Json& wire = lookup.entry.wire();
    const Json fields{{"kind", textOf(wire, "kind")}, {"uids", idList(textOf(wire, "uids"))}};
    told(reminded(lookup.session, lookup.entry.item, fields, true).fields);
}

// ---- Publishing

StoreOutcome NoticeStore::published(const ActionSession& session, const Json& fields, bool apply) {
    if (apply) {
        publishChange(session, {NoticeChange::Kind::Published, ""});
        if (session.current()) {
            auto& center = NotificationCenter::defaultCenter();
            center.postNotification(kPublishNewNoti);
            center.postNotification(kReloadTimer);
        }
    }
    return store_action::outcome(StoreOutcome::Kind::Done, session, fields);
}

void NoticeStore::publish(const NoticeDraft& draft, Done done) {
    using namespace store_action;
    const Json fields{{"title", draft.title}, {"admin", draft.admin}};
    Request request;
    request.item = kNoticeItem;
    request.values = {signedInUserId()};
    request.param = draft.parameters;
    request.options.timeout = kPublishTimeout;
    request.options.multipart = draft.parts;
    request.options.plainReply = true;
    // The list of the first receiver (a class, or an administrator's receiver group) is
    // where a published notice shows first, by its author and under its title.
    const std::string receiver = draft.receivers.substr(0, draft.receivers.find(','));
    request.record = {{"receiver", receiver},
                      {"receivers", draft.receivers},
                      {"parameters", draft.parameters},
                      {"fields", fields}};
    request.expect = {{"uid", signedInUserId()}, {"title", draft.title}};
    send(
        draft.admin ? notice_actions::publishSchool : notice_actions::publishClass, std::move(request),
        [this, fields](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!publishedReply(reply)) {
                StoreOutcome told = outcome(StoreOutcome::Kind::Refused, session);
                told.reply = reply.json();
                return finish(told);
            }
            StoreOutcome told = published(session, fields, true);
            told.reply = reply.json();
            told.result = publishedId(reply);
            finish(told);
        },
        std::move(done));
}

void NoticeStore::publishFound(const Lookup& lookup, std::function<void(Json)> told) {
    told(published(lookup.session, valueFor(lookup.entry.record, "fields"), true).fields);
}

// ---- The notification centre

std::shared_ptr<CourseEventList> NoticeStore::makeEventList() { 
    return heldList(events_, eventLists_, std::shared_ptr<CourseEventList>(new CourseEventList(events_)));
}

std::optional<std::size_t> NoticeStore::takeEvents(CourseEventList& list, const Json& reply, bool firstPage) {
    return takePage<CourseEvent>(list.rows(), reply, firstPage, events_, list.ids_);
}

NoticeStore::PageSent NoticeStore::loadEvents(const std::shared_ptr<CourseEventList>& list, int page, int limit,
                                             NoticesLoaded loaded, ServiceRequest* sent) {
    return readList<CourseEventList>(
        list, routes::courseNotifications, routes::courseNotifications.url({ActionSession().userId()}),
        Json{{"page", std::to_string(page)}, {"limit", std::to_string(limit)}},
        [this, page](CourseEventList& held, const Json& reply) { return takeEvents(held, reply, page == 1); },
        std::move(loaded), sent);
}

void NoticeStore::eventOpened(const std::string& eventId) {
    const auto held = events_.find(eventId);
    if (held == events_.end() || held->second->read) return;
    CourseEvent opened = *held->second;
    opened.read = true;
    if (opened.raw.is_object()) opened.raw["readed"] = "1";
    held->second = std::make_shared<const CourseEvent>(std::move(opened));
}

void NoticeStore::eventRemoved(const ActionSession& session, const std::string& eventId) {
    if (!session.current()) return;
    for (const auto& weak : eventLists_)
        if (auto list = weak.lock()) std::erase(list->ids_, eventId);
    events_.erase(eventId);
    publishChange(session, {NoticeChange::Kind::CourseEventRemoved, eventId});
}

void NoticeStore::removeCourseEvent(const std::string& eventId, Done done) {
    using namespace store_action;
    Request request;
    request.item = eventId;
    request.values = {signedInUserId()};
    request.param = {{"ids", std::to_string(integerValue(eventId))}};
    request.options.timeout = kRemoveTimeout;
    // Any answer of the service is a removal.
    request.options.plainReply = true;
    const auto held = events_.find(eventId);
    request.record = {{"title", held == events_.end() ? std::string() : held->second->title}};
    send(
        notice_actions::removeEvent, std::move(request),
        [this, eventId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            eventRemoved(session, eventId);
            StoreOutcome told = outcome(StoreOutcome::Kind::Done, session);
            told.reply = reply.json();
            finish(told);
        },
        std::move(done));
}

void NoticeStore::removeFound(const Lookup& lookup, std::function<void(Json)> told) {
    eventRemoved(lookup.session, lookup.entry.item);
    told(Json::object());
}

// ---- Outcomes that come late, and those that stay unknown

void NoticeStore::settledLater(const ActionSession& session, const store_action::Entry& entry,
                               const StoreOutcome& outcome) {
    // What the service took was applied as the lookup found it; the screen that sent it
    // and is still open hears how it ended.
    if (outcome.unknown()) return;
    if (outcome.done() && outcome.current && entry.action == notice_actions::remind.name()) tellReminded();
    NoticeChange settled{NoticeChange::Kind::Settled, entry.item};
    settled.done = outcome.done();
    publishChange(session, std::move(settled));
}

std::string NoticeStore::describe(const store_action::Entry& entry) {
    using store_action::inWords;
    const Json& record = entry.record;
    if (entry.action == notice_actions::remind.name())
        return localized(textOf(entry.wire(), "kind") == "mobile" ? "短信提醒未读的人" : "私信提醒未读的人");
    if (entry.action == notice_actions::removeEvent.name())
        return inWords("删除消息“%@”", "删除一条消息", visibleTextOf(record, "title"));
    return inWords("通知“%@”", "一条通知", visibleTextOf(valueFor(record, "fields"), "title"));
}

void NoticeStore::sendAgain(const store_action::Entry& entry, Done done) {
    const Json& record = entry.record;
    if (entry.action == notice_actions::remind.name())
        return remind(entry.item, textOf(entry.wire(), "kind"), textOf(entry.wire(), "uids"), std::move(done));
    if (entry.action == notice_actions::removeEvent.name()) return removeCourseEvent(entry.item, std::move(done));
    NoticeDraft draft;
    const Json& fields = valueFor(record, "fields");
    draft.admin = valueFor(fields, "admin") == true;
    draft.title = visibleTextOf(fields, "title");
    draft.receivers = visibleTextOf(record, "receivers");
    draft.parts = store_action::keptPartsOf(entry);
    draft.parameters = valueFor(record, "parameters");
    publish(draft, std::move(done));
}

// ---- The lists of notices

std::shared_ptr<NoticeList> NoticeStore::makeNoticeList() { 
    return heldList(notices_, noticeLists_, std::shared_ptr<NoticeList>(new NoticeList(notices_)));
}

std::optional<std::size_t> NoticeStore::takeNotices(NoticeList& list, const Json& reply, bool firstPage) {
    return takePage<Notice>(list.rows(), reply, firstPage, notices_, list.ids_);
}

NoticeStore::PageSent NoticeStore::loadNotices(const std::shared_ptr<NoticeList>& list, const std::string& receiver,
                                               int page, NoticesLoaded loaded, ServiceRequest* sent) {
    const Route& route = notices::isAdmin() ? routes::schoolNotices : routes::classNotices;
    return readList<NoticeList>(
        list, route, route.url({ActionSession().userId(), receiver, page}), Json(),
        [this, firstPage = page == 1](NoticeList& held, const Json& reply) { return takeNotices(held, reply, firstPage); },
        std::move(loaded), sent);
}

// ---- The classes of the notice lists

std::shared_ptr<NoticeClassList> NoticeStore::makeClassList() {
    return heldList(classes_, classLists_, std::shared_ptr<NoticeClassList>(new NoticeClassList(classes_)));
}

NoticeStore::PageSent NoticeStore::loadClasses(const std::shared_ptr<NoticeClassList>& list, NoticesLoaded loaded,
                                               ServiceRequest* sent) {
    const Route& route = notices::isAdmin() ? routes::schoolNoticeReceivers : routes::teacherClasses;
    return readList<NoticeClassList>(
        list, route, route.url({ActionSession().userId()}), Json(),
        [this](NoticeClassList& held, const Json& reply) {
            const auto received = takePage<NoticeClass>(held.rows(), reply, true, classes_, held.ids_);
            // A list without rows: the user has no classes now.
            if (received == std::size_t(0)) held.ids_.clear();
            return received;
        },
        std::move(loaded), sent);
}

void NoticeStore::classOpened(const std::string& classId) {
    const auto held = classes_.find(classId);
    if (held == classes_.end()) return;
    held->second = std::make_shared<const NoticeClass>(held->second->opened());
}

// ---- The channels' threads

std::shared_ptr<ChannelThreadList> NoticeStore::makeThreadList() {
    return heldList(threads_, threadLists_, std::shared_ptr<ChannelThreadList>(new ChannelThreadList(threads_)));
}

NoticeStore::PageSent NoticeStore::loadThreads(const std::shared_ptr<ChannelThreadList>& list, bool teacherChannel,
                                               int page, NoticesLoaded loaded, ServiceRequest* sent) {
    const Json parameters = {{"limit", std::to_string(kThreadPage)},
                             {"page", std::to_string(page)},
                             {"type", teacherChannel ? "teacher" : "parent"}};
    return readList<ChannelThreadList>(
        list, routes::channels, routes::channels.url({ActionSession().userId()}), parameters,
        [this, firstPage = page == 1](ChannelThreadList& held, const Json& reply) {
            // A page of threads: rows named by their thread id.
            return takePage<ChannelThread>(held.rows(), reply, firstPage, threads_, held.ids_, ListShape::byId("tid"));
        },
        std::move(loaded), sent);
}

// ---- The administrator's receiver groups

std::shared_ptr<ReceiverGroupList> NoticeStore::makeReceiverGroupList() {
    return heldList(groups_, groupLists_, std::shared_ptr<ReceiverGroupList>(new ReceiverGroupList(groups_)));
}

Json NoticeStore::sortedReceiverGroups(const Json& reply) {
    Json items = Json::array();
    for (const auto& entry : reply) {
        if (!entry.is_object()) continue;
        Json item = entry;
        item["firstName"] = receiverSortKey(valueFor(entry, "name"));
        items.push_back(item);
    }
    // Compared without case, so a name starting with a capital stays under its own letter
    // and every section's items stand together in section order.
    std::stable_sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
        return notices::lowerCased(textOf(a, "firstName")) < notices::lowerCased(textOf(b, "firstName"));
    });
    return items;
}

NoticeStore::PageSent NoticeStore::loadReceiverGroups(const std::shared_ptr<ReceiverGroupList>& list,
                                                      NoticesLoaded loaded, ServiceRequest* sent) {
    return readList<ReceiverGroupList>(
        list, routes::schoolNoticeReceivers, routes::schoolNoticeReceivers.url({ActionSession().userId()}), Json(),
        [this](ReceiverGroupList& held, const Json& reply) -> std::optional<std::size_t> {
            // Only the usable groups of a list of them, each named by its id.
            const auto page = listmerge::page(reply, ListShape{});
            if (!page) return std::nullopt;
            std::vector<std::string> ids;
            for (const auto& item : sortedReceiverGroups(page->rows)) {
                auto group = std::make_shared<const NoticeClass>(NoticeClass::fromJson(item));
                ids.push_back(group->id);
                groups_[group->id] = std::move(group);
            }
            held.ids_ = std::move(ids);
            return held.ids_.size();
        },
        std::move(loaded), sent);
}

// ---- The campus news

std::shared_ptr<NewsItemList> NoticeStore::makeNewsList() {
    return heldList(news_, newsLists_, std::shared_ptr<NewsItemList>(new NewsItemList(news_)));
}

NoticeStore::PageSent NoticeStore::loadNews(const std::shared_ptr<NewsItemList>& list,
                                            const std::optional<std::string>& channelId, NoticesLoaded loaded,
                                            ServiceRequest* sent) {
    const bool articles = channelId.has_value();
    // The channel id comes from the service: escaped, it stays one segment of the path, and
    // one that cannot be a segment asks nothing.
    const Route& route = articles ? routes::subscriptionArticles : routes::subscriptions;
    const std::string url = articles ? route.url({*channelId}) : route.url({ActionSession().userId()});
    return readList<NewsItemList>(
        list, route, url, Json(),
        [this, articles](NewsItemList& held, const Json& reply) {
            // Channels are named by their id, articles (the rows under "list") by their link.
            const Json& listed = articles && reply.is_object() ? valueFor(reply, "list") : reply;
            const std::string idKey = articles ? "link" : "id";
            return takePage<NewsItem>(held.rows(), listed, true, news_, held.ids_, ListShape::byId(idKey),
                                      [&idKey](const Json& row) { return NewsItem::fromJson(row, idKey); });
        },
        std::move(loaded), sent);
}
