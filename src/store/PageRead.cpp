/*
 * Sends one page request and turns its end, a reply, a failure or a change of user, into a
 * PageResult for the caller, as long as the list still lives.
 */
#include "store/PageRead.h"

#include <memory>
#include <utility>

using platform::Json;

namespace pages {

Sent send(std::weak_ptr<const void> list, const PageAsk& ask, std::function<PageResult(const Json& reply)> take,
          Told told, ServiceRequest* sent) {
    if (ask.url.empty()) return Sent::NoAddress;
    const ActionSession session;
    // Shared, because the reply, failure and sign-out callbacks each hold the same teller.
    auto tell = std::make_shared<Told>(std::move(told));
    // The list, while it lives, hears that nothing was taken.
    auto untaken = [list, tell](PageResult page) {
        if (list.lock() && *tell) (*tell)(page);
    };
    // Left empty unless the ask wants it, so an overtaken reply is otherwise told to nobody.
    std::function<void()> earlier;
    if (ask.toldAfterSignOut)
        earlier = [untaken] {
            PageResult overtaken;
            overtaken.overtaken = true;
            untaken(overtaken);
        };
    ServiceRequest request = sendForSession(
        session, std::string(ask.route->method), ask.url, ask.parameters, ask.options,
        [list, tell, take = std::move(take)](const ServiceReply& reply) {
            if (!list.lock()) return;
            PageResult page = take(reply.json());
            // Set after `take`, whose returned result would otherwise replace it.
            page.noBody = reply.json().is_null();
            if (*tell) (*tell)(page);
        },
        [untaken](RequestFailure) {
            PageResult failed;
            failed.failed = true;
            untaken(failed);
        },
        std::move(earlier));
    if (!request) return Sent::Offline;
    // Written only for a request that went out; on NoAddress or Offline the caller's handle keeps
    // its earlier value.
    if (sent) *sent = request;
    return Sent::Sent;
}

}  // namespace pages
