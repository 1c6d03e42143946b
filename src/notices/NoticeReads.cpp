/*
 * Turns each request of the notice screens into a route with its arguments, sends it and hands the
 * reply to NoticeStore, which fills the rows. The list reads all pass through readList to
 * pages::read and differ in their route, parameters and store call. loadReceivers fills no list,
 * so it sends by itself through sendForSession. Each function returns at once with how the request
 * went out, while the rows are reported later through the callback.
 */
#include "notices/NoticeReads.h"

#include "core/Records.h"
#include "core/Routes.h"

#include "notices/NoticeShared.h"

using namespace platform;

// ---- The read status of a notice

NoticeReads::PageSent NoticeReads::loadReceivers(const std::string& noticeId,
                                                 std::function<void(const ReceiversRead&)> told, ServiceRequest* sent) {
    // Taken before anything is sent, so the reply is tied to the user who asked.
    const ActionSession session;
    // Tested first, so that an id that gives no address is reported as NoAddress and not mistaken
    // for being offline below.
    if (routes::noticeReaders.url({noticeId}).empty()) return PageSent::NoAddress;
    // The reply and failure handlers both need the callback, which can be moved only once, so they
    // share it through one pointer.
    auto tell = std::make_shared<std::function<void(const ReceiversRead&)>>(std::move(told));
    // A reply that comes after the user changed is no one's.
    ServiceRequest request = sendForSession(
        session, routes::noticeReaders, {noticeId}, Json(), {},
        [noticeId, tell](const ServiceReply& reply) {
            (*tell)({true, NoticeStore::shared().takeReceivers(noticeId, reply.json())});
        },
        [tell](RequestFailure) { (*tell)({}); });
    if (!request) return PageSent::Offline;
    // Written only when a request went out; after NoAddress or Offline the caller's request object
    // is left as it was.
    if (sent) *sent = request;
    return PageSent::Sent;
}

namespace {

// A page of a list of a screen, taken into the store's rows by `take`.
template <class List>
NoticeReads::PageSent readList(const std::shared_ptr<List>& list, const PageAsk& ask,
                               std::function<PageResult(List& list, const Json& reply)> take,
                               NoticeReads::NoticesLoaded loaded, ServiceRequest* sent) {
    // pages::read hands over the list as a shared pointer, while the store's functions take a
    // reference; this wrapper joins the two.
    return pages::read<List>(
        list, ask,
        [take = std::move(take)](const std::shared_ptr<List>& held, const Json& reply) { return take(*held, reply); },
        std::move(loaded), sent);
}

}  // namespace

// ---- The notification centre

NoticeReads::PageSent NoticeReads::loadEvents(const std::shared_ptr<CourseEventList>& list, int page, int limit,
                                             NoticesLoaded loaded, ServiceRequest* sent) {
    // Page and limit travel as text parameters: page 2 of 20 is sent as "2" and "20". The store is
    // told whether it is the first page, true only for page 1.
    return readList<CourseEventList>(
        list,
        PageAsk(routes::courseNotifications, {ActionSession().userId()},
                Json{{"page", std::to_string(page)}, {"limit", std::to_string(limit)}}),
        [page](CourseEventList& held, const Json& reply) { return NoticeStore::shared().takeEvents(held, reply, page == 1); },
        std::move(loaded), sent);
}

// ---- The lists of notices

NoticeReads::PageSent NoticeReads::loadNotices(const std::shared_ptr<NoticeList>& list, const std::string& receiver,
                                               int page, NoticesLoaded loaded, ServiceRequest* sent) {
    // The role picks the route and so what `receiver` means: a receiver group for an
    // administrator, a class otherwise. Here the page number is one of the route's arguments, not
    // a parameter.
    const Route& route = notices::isAdmin() ? routes::schoolNotices : routes::classNotices;
    return readList<NoticeList>(
        list, PageAsk(route, {ActionSession().userId(), receiver, page}),
        [firstPage = page == 1](NoticeList& held, const Json& reply) {
            return NoticeStore::shared().takeNotices(held, reply, firstPage);
        },
        std::move(loaded), sent);
}

// ---- The classes of the notice lists

NoticeReads::PageSent NoticeReads::loadClasses(const std::shared_ptr<NoticeClassList>& list, NoticesLoaded loaded,
                                               ServiceRequest* sent) {
    // No page number is sent. For an administrator this is the same route as in
    // loadReceiverGroups, but takeClasses reads the reply into rows of another kind, so a change
    // to that route touches both.
    const Route& route = notices::isAdmin() ? routes::schoolNoticeReceivers : routes::teacherClasses;
    return readList<NoticeClassList>(
        list, PageAsk(route, {ActionSession().userId()}),
        [](NoticeClassList& held, const Json& reply) { return NoticeStore::shared().takeClasses(held, reply); },
        std::move(loaded), sent);
}

// ---- The channels' threads

NoticeReads::PageSent NoticeReads::loadThreads(const std::shared_ptr<ChannelThreadList>& list, bool teacherChannel,
                                               int page, NoticesLoaded loaded, ServiceRequest* sent) {
    // The flag only chooses the "type" value; both channels share the route, the page size of
    // kThreadPage and the way the reply is taken.
    const Json parameters = {{"limit", std::to_string(kThreadPage)},
                             {"page", std::to_string(page)},
                             {"type", teacherChannel ? "teacher" : "parent"}};
    return readList<ChannelThreadList>(
        list, PageAsk(routes::channels, {ActionSession().userId()}, parameters),
        [firstPage = page == 1](ChannelThreadList& held, const Json& reply) {
            return NoticeStore::shared().takeThreads(held, reply, firstPage);
        },
        std::move(loaded), sent);
}

// ---- The administrator's receiver groups

NoticeReads::PageSent NoticeReads::loadReceiverGroups(const std::shared_ptr<ReceiverGroupList>& list,
                                                      NoticesLoaded loaded, ServiceRequest* sent) {
    // One route for every user here, with no test of the role as in loadClasses.
    return readList<ReceiverGroupList>(
        list, PageAsk(routes::schoolNoticeReceivers, {ActionSession().userId()}),
        [](ReceiverGroupList& held, const Json& reply) { return NoticeStore::shared().takeReceiverGroups(held, reply); },
        std::move(loaded), sent);
}

// ---- The campus news

NoticeReads::PageSent NoticeReads::loadNews(const std::shared_ptr<NewsItemList>& list,
                                            const std::optional<std::string>& channelId, NoticesLoaded loaded,
                                            ServiceRequest* sent) {
    // Whether an id is given decides two things that must agree: the route asked and how takeNews
    // reads the reply. The flag is kept by value because the reply is handled after this call has
    // returned.
    const bool articles = channelId.has_value();
    // The channel id comes from the service: escaped, it stays one segment of the path, and
    // one that cannot be a segment asks nothing.
    const PageAsk ask = articles ? PageAsk(routes::subscriptionArticles, {*channelId})
                                 : PageAsk(routes::subscriptions, {ActionSession().userId()});
    return readList<NewsItemList>(
        list, ask,
        [articles](NewsItemList& held, const Json& reply) { return NoticeStore::shared().takeNews(held, reply, articles); },
        std::move(loaded), sent);
}
