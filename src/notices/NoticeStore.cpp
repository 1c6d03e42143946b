#include "notices/NoticeStore.h"

#include "core/ListMerge.h"
#include "core/Records.h"

#include "notices/NoticeShared.h"
#include "parts/ReceiverSections.h"

#include "platform/NotificationCenter.h"

#include <algorithm>
#include <set>

using namespace platform;

namespace {

constexpr const char* kPublishNewNoti = "publishNewNoti";
constexpr const char* kReloadTimer = "reloadTimer";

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

// The rules of the notices' pages: a page without rows leaves the list as it is (the same
// page is asked again later), and a row without an id names nothing while the page still
// counts as full or not by what the service sent.
PageRules keepingOnEmpty(ListShape shape, bool firstPage) {
    return PageRules{std::move(shape), firstPage ? pages::Placement::Renew : pages::Placement::After};
}

}  // namespace

NoticeStore& NoticeStore::shared() {
    static NoticeStore store;
    return store;
}

void NoticeStore::publishChange(const ActionSession& session, NoticeChange change) {
    // What it would show belongs to the user it was sent for.
    if (session.current()) changes_.publish(change);
}

// ---- The read status of a notice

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

std::shared_ptr<const NoticeReceivers> NoticeStore::heldReceivers(const std::string& noticeId) const {
    const auto held = receivers_.find(noticeId);
    return held == receivers_.end() ? nullptr : held->second.lock();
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

// ---- The notification centre

std::shared_ptr<CourseEventList> NoticeStore::makeEventList() { 
    return heldList(events_, eventLists_, std::shared_ptr<CourseEventList>(new CourseEventList(events_)));
}

PageResult NoticeStore::takeEvents(CourseEventList& list, const Json& reply, bool firstPage) {
    return pages::merge(list, list.ids_, events_, reply, keepingOnEmpty({}, firstPage));
}

std::shared_ptr<const CourseEvent> NoticeStore::event(const std::string& eventId) const {
    const auto held = events_.find(eventId);
    return held == events_.end() ? nullptr : held->second;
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
    NoticeChange change{NoticeChange::Kind::CourseEventRemoved, eventId};
    for (const auto& weak : eventLists_)
        if (auto list = weak.lock(); list && std::erase(list->ids_, eventId) > 0)
            change.moved.emplace_back(list.get(), ListChange::all());
    events_.erase(eventId);
    publishChange(session, change);
}

// ---- The lists of notices

std::shared_ptr<NoticeList> NoticeStore::makeNoticeList() { 
    return heldList(notices_, noticeLists_, std::shared_ptr<NoticeList>(new NoticeList(notices_)));
}

PageResult NoticeStore::takeNotices(NoticeList& list, const Json& reply, bool firstPage) {
    return pages::merge(list, list.ids_, notices_, reply, keepingOnEmpty({}, firstPage));
}

// ---- The classes of the notice lists

std::shared_ptr<NoticeClassList> NoticeStore::makeClassList() {
    return heldList(classes_, classLists_, std::shared_ptr<NoticeClassList>(new NoticeClassList(classes_)));
}

PageResult NoticeStore::takeClasses(NoticeClassList& list, const Json& reply) {
    // A list without rows: the user has no classes now.
    return pages::merge(list, list.ids_, classes_, reply, PageRules{});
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

PageResult NoticeStore::takeThreads(ChannelThreadList& list, const Json& reply, bool firstPage) {
    return pages::merge(list, list.ids_, threads_, reply, keepingOnEmpty(ListShape::byId("tid"), firstPage));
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

PageResult NoticeStore::takeReceiverGroups(ReceiverGroupList& list, const Json& reply) {
    // Only the usable groups of a list of them, each named by its id, in section order.
    const auto page = listmerge::page(reply, ListShape{});
    if (!page) return {};
    std::vector<std::string> ids;
    for (const auto& item : sortedReceiverGroups(page->rows)) {
        auto group = std::make_shared<const NoticeClass>(NoticeClass::fromJson(item));
        ids.push_back(group->id);
        groups_[group->id] = std::move(group);
    }
    list.ids_ = std::move(ids);
    // How many usable groups it held; the list is drawn again whole.
    return PageResult{true, list.ids_.size(), ListChange::all()};
}

// ---- The campus news

std::shared_ptr<NewsItemList> NoticeStore::makeNewsList() {
    return heldList(news_, newsLists_, std::shared_ptr<NewsItemList>(new NewsItemList(news_)));
}

PageResult NoticeStore::takeNews(NewsItemList& list, const Json& reply, bool articles) {
    // Channels are named by their id, articles (the rows under "list") by their link.
    const Json& listed = articles && reply.is_object() ? valueFor(reply, "list") : reply;
    const std::string idKey = articles ? "link" : "id";
    return pages::merge<NewsItem>(list, list.ids_, news_, listed, keepingOnEmpty(ListShape::byId(idKey), true),
                                  [&idKey](const Json& row) { return NewsItem::fromJson(row, idKey); });
}
