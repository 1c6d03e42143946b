#include "notices/NoticeReads.h"

#include "core/Records.h"
#include "core/Routes.h"

#include "notices/NoticeShared.h"

using namespace platform;

namespace {

// Reads a list of a screen: `take` reads the reply into the list while the list lives and
// its user is still signed in (a reply that comes after the user changed is no one's), and
// `loaded` hears what it took; a request that failed is told as nothing.
template <class List>
NoticeReads::PageSent readList(const std::shared_ptr<List>& list, const Route& route, const std::string& url,
                               const Json& parameters,
                               std::function<std::optional<std::size_t>(List& list, const Json& reply)> take,
                               NoticeReads::NoticesLoaded loaded, ServiceRequest* sent) {
    if (url.empty()) return NoticeReads::PageSent::NoAddress;
    const ActionSession session;
    std::weak_ptr<List> weak = list;
    auto told = std::make_shared<NoticeReads::NoticesLoaded>(std::move(loaded));
    ServiceRequest request = sendForSession(
        session, std::string(route.method), url, parameters, {},
        [weak, told, take](const ServiceReply& reply) {
            if (auto held = weak.lock()) (*told)(take(*held, reply.json()));
        },
        [weak, told](RequestFailure) {
            if (weak.lock()) (*told)(std::nullopt);
        });
    if (!request) return NoticeReads::PageSent::Offline;
    if (sent) *sent = request;
    return NoticeReads::PageSent::Sent;
}

}  // namespace

// ---- The read status of a notice

NoticeReads::PageSent NoticeReads::loadReceivers(const std::string& noticeId,
                                                 std::function<void(const ReceiversRead&)> told, ServiceRequest* sent) {
    const ActionSession session;
    if (routes::noticeReaders.url({noticeId}).empty()) return PageSent::NoAddress;
    auto tell = std::make_shared<std::function<void(const ReceiversRead&)>>(std::move(told));
    // A reply that comes after the user changed is no one's.
    ServiceRequest request = sendForSession(
        session, routes::noticeReaders, {noticeId}, Json(), {},
        [noticeId, tell](const ServiceReply& reply) {
            (*tell)({true, NoticeStore::shared().takeReceivers(noticeId, reply.json())});
        },
        [tell](RequestFailure) { (*tell)({}); });
    if (!request) return PageSent::Offline;
    if (sent) *sent = request;
    return PageSent::Sent;
}

// ---- The notification centre

NoticeReads::PageSent NoticeReads::loadEvents(const std::shared_ptr<CourseEventList>& list, int page, int limit,
                                             NoticesLoaded loaded, ServiceRequest* sent) {
    return readList<CourseEventList>(
        list, routes::courseNotifications, routes::courseNotifications.url({ActionSession().userId()}),
        Json{{"page", std::to_string(page)}, {"limit", std::to_string(limit)}},
        [page](CourseEventList& held, const Json& reply) { return NoticeStore::shared().takeEvents(held, reply, page == 1); },
        std::move(loaded), sent);
}

// ---- The lists of notices

NoticeReads::PageSent NoticeReads::loadNotices(const std::shared_ptr<NoticeList>& list, const std::string& receiver,
                                               int page, NoticesLoaded loaded, ServiceRequest* sent) {
    const Route& route = notices::isAdmin() ? routes::schoolNotices : routes::classNotices;
    return readList<NoticeList>(
        list, route, route.url({ActionSession().userId(), receiver, page}), Json(),
        [firstPage = page == 1](NoticeList& held, const Json& reply) {
            return NoticeStore::shared().takeNotices(held, reply, firstPage);
        },
        std::move(loaded), sent);
}

// ---- The classes of the notice lists

NoticeReads::PageSent NoticeReads::loadClasses(const std::shared_ptr<NoticeClassList>& list, NoticesLoaded loaded,
                                               ServiceRequest* sent) {
    const Route& route = notices::isAdmin() ? routes::schoolNoticeReceivers : routes::teacherClasses;
    return readList<NoticeClassList>(
        list, route, route.url({ActionSession().userId()}), Json(),
        [](NoticeClassList& held, const Json& reply) { return NoticeStore::shared().takeClasses(held, reply); },
        std::move(loaded), sent);
}

// ---- The channels' threads

NoticeReads::PageSent NoticeReads::loadThreads(const std::shared_ptr<ChannelThreadList>& list, bool teacherChannel,
                                               int page, NoticesLoaded loaded, ServiceRequest* sent) {
    const Json parameters = {{"limit", std::to_string(kThreadPage)},
                             {"page", std::to_string(page)},
                             {"type", teacherChannel ? "teacher" : "parent"}};
    return readList<ChannelThreadList>(
        list, routes::channels, routes::channels.url({ActionSession().userId()}), parameters,
        [firstPage = page == 1](ChannelThreadList& held, const Json& reply) {
            return NoticeStore::shared().takeThreads(held, reply, firstPage);
        },
        std::move(loaded), sent);
}

// ---- The administrator's receiver groups

NoticeReads::PageSent NoticeReads::loadReceiverGroups(const std::shared_ptr<ReceiverGroupList>& list,
                                                      NoticesLoaded loaded, ServiceRequest* sent) {
    return readList<ReceiverGroupList>(
        list, routes::schoolNoticeReceivers, routes::schoolNoticeReceivers.url({ActionSession().userId()}), Json(),
        [](ReceiverGroupList& held, const Json& reply) { return NoticeStore::shared().takeReceiverGroups(held, reply); },
        std::move(loaded), sent);
}

// ---- The campus news

NoticeReads::PageSent NoticeReads::loadNews(const std::shared_ptr<NewsItemList>& list,
                                            const std::optional<std::string>& channelId, NoticesLoaded loaded,
                                            ServiceRequest* sent) {
    const bool articles = channelId.has_value();
    // The channel id comes from the service: escaped, it stays one segment of the path, and
    // one that cannot be a segment asks nothing.
    const Route& route = articles ? routes::subscriptionArticles : routes::subscriptions;
    const std::string url = articles ? route.url({*channelId}) : route.url({ActionSession().userId()});
    return readList<NewsItemList>(
        list, route, url, Json(),
        [articles](NewsItemList& held, const Json& reply) { return NoticeStore::shared().takeNews(held, reply, articles); },
        std::move(loaded), sent);
}
