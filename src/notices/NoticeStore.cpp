#include "notices/NoticeStore.h"

#include "core/ListMerge.h"
#include "core/Records.h"

#include "notices/NoticeShared.h"
#include "parts/ReceiverSections.h"

#include "platform/JsonText.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <set>

using namespace platform;

namespace {

constexpr const char* kPublishNewNoti = "publishNewNoti";
constexpr const char* kReloadTimer = "reloadTimer";
constexpr double kPublishTimeout = 30;
constexpr double kRemoveTimeout = 30;
// The course events a page of the notification centre holds, and how far a lookup reads.
constexpr int kEventPage = 10;
constexpr int kEventPagesLookedAt = 30;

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

store_action::ListQuery courseEventsOf(const std::string& userId) {
    store_action::ListQuery query;
    query.route = &routes::courseNotifications;
    query.values = {userId};
    query.limit = kEventPage;
    query.maxPages = kEventPagesLookedAt;
    query.pageKey = "page";
    return query;
}

// The first page of a receiver's notices (its page is part of the address).
store_action::ListQuery noticesOf(bool admin, const std::string& userId, const std::string& receiver) {
    store_action::ListQuery query;
    query.route = admin ? &routes::schoolNotices : &routes::classNotices;
    query.values = {userId, receiver, 1};
    query.maxPages = 1;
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

namespace notice_actions {

using store_action::Action;
const Action remind("notices", "remind", routes::noticeRemind,
                    [](const Lookup& l, Finish f) { NoticeStore::shared().lookUpRemind(l, f); });
// Every notice's lookup reads its first receiver's newest notices: their newest id before
// the send is its baseline.
const Action publishClass(
    "notices", "publish", routes::classNoticePublish,
    [](const Lookup& l, Finish f) { NoticeStore::shared().lookUpPublish(l, f); },
    [](const ActionSession& session, const store_action::Entry& entry, std::function<void(Json)> told) {
        store_action::newestId(noticesOf(false, session.userId(), textOf(entry.record, "receiver")), told);
    });
const Action publishSchool(
    "notices", "publish school", routes::schoolNoticePublish,
    [](const Lookup& l, Finish f) { NoticeStore::shared().lookUpPublish(l, f); },
    [](const ActionSession& session, const store_action::Entry& entry, std::function<void(Json)> told) {
        store_action::newestId(noticesOf(true, session.userId(), textOf(entry.record, "receiver")), told);
    });
const Action removeEvent("notices", "remove event", routes::courseNotificationRemove,
                         [](const Lookup& l, Finish f) { NoticeStore::shared().lookUpRemoveEvent(l, f); });

}  // namespace notice_actions

NoticeStore& NoticeStore::shared() {
    static NoticeStore store;
    return store;
}

bool NoticeStore::running(const std::string& action, const std::string& itemId) const {
    if (action == "remind") return store_action::onItsWay(notice_actions::remind, itemId);
    if (action == "publish")
        return store_action::onItsWay(notice_actions::publishClass, itemId) ||
               store_action::onItsWay(notice_actions::publishSchool, itemId);
    if (action == "remove event") return store_action::onItsWay(notice_actions::removeEvent, itemId);
    return false;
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
                if (entry.is_object()) list->push_back(NoticeReceiver::fromJson(entry));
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
    send(
        notice_actions::remind, std::move(request),
        [this, noticeId, fields](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            StoreOutcome told = reminded(session, noticeId, fields, true);
            told.reply = reply.json();
            finish(told);
        },
        std::move(done));
}

void NoticeStore::lookUpRemind(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const std::string noticeId = lookup.entry.item;
    const std::string kind = textOf(lookup.entry.wire(), "kind"), uids = textOf(lookup.entry.wire(), "uids");
    const Json fields{{"kind", kind}, {"uids", idList(uids)}};
    const std::vector<std::string> ids = idsOf(uids);
    const std::set<std::string> wanted(ids.begin(), ids.end());
    if (wanted.empty()) return finish(unknown(lookup.session));
    // The read status names how each unread receiver was last reminded: every one still
    // unread by this kind, it went; none, it did not.
    read(routes::noticeReaders, {noticeId}, nullptr, [this, lookup, noticeId, fields, wanted, kind, finish](const Json* reply) {
        const Json& unread = reply ? valueFor(*reply, "unread") : Json();
        if (!unread.is_array()) return finish(unknown(lookup.session));
        std::size_t byKind = 0, otherwise = 0;
        for (const auto& receiver : unread) {
            if (!wanted.count(textOf(receiver, "uid"))) continue;
            if (textOf(receiver, "smsType") == kind) ++byKind;
            else ++otherwise;
        }
        if (otherwise == 0) return finish(reminded(lookup.session, noticeId, fields, !lookup.overtaken()));
        if (byKind == 0) return finish(notTaken(lookup.session));
        finish(unknown(lookup.session));
    });
}

// ---- Publishing

StoreOutcome NoticeStore::published(const ActionSession& session, const Json& fields, bool apply) {
    if (apply) {
        publishChange(session, {NoticeChange::Kind::Published, "", fields});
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
    request.item = draft.id.empty() ? newDraftId() : draft.id;
    request.values = {signedInUserId()};
    request.param = draft.parameters;
    request.options.timeout = kPublishTimeout;
    request.options.multipart = draft.parts;
    request.options.plainReply = true;
    // The list of the first receiver (a class, or an administrator's receiver group) is
    // where a published notice shows first.
    request.record = {{"receiver", draft.receivers.substr(0, draft.receivers.find(','))},
                      {"fields", fields},
                      {"wire", {{"title", draft.title}}}};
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
            finish(told);
        },
        std::move(done));
}

void NoticeStore::lookUpPublish(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const Json fields = valueFor(lookup.entry.record, "fields");
    const bool admin = valueFor(fields, "admin") == true;
    const std::string title = textOf(lookup.entry.wire(), "title");
    const std::string userId = lookup.session.userId();
    // The user's notice newer than the newest before the send, under its title. A receiver
    // that is a person has no list to ask: nothing can tell then.
    findNewer(noticesOf(admin, userId, textOf(lookup.entry.record, "receiver")), lookup.entry.baseline(),
              [title, userId](const Json& notice) {
                  return textOf(notice, "title") == title && textOf(notice, "uid") == userId;
              },
              [this, lookup, fields, finish](const Found& found) {
                  if (found.kind == StoreOutcome::Kind::NotSent) return finish(notTaken(lookup.session));
                  if (found.kind != StoreOutcome::Kind::Done) return finish(unknown(lookup.session));
                  finish(published(lookup.session, fields, !lookup.overtaken()));
              });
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

void NoticeStore::lookUpRemoveEvent(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const std::string eventId = lookup.entry.item;
    // Removed when the user's events no longer list it.
    findInPages(courseEventsOf(lookup.session.userId()), [eventId](const Json& row) { return textOf(row, "id") == eventId; },
                [this, lookup, eventId, finish](bool read, const Json* row) {
                    if (!read) return finish(unknown(lookup.session));
                    if (row) return finish(notTaken(lookup.session));
                    if (!lookup.overtaken()) eventRemoved(lookup.session, eventId);
                    finish(outcome(StoreOutcome::Kind::Done, lookup.session));
                });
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
