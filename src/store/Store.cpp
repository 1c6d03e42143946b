/*
 * Ties requests to the session they were sent for. Both handlers ask session.current() when the
 * answer comes, not when the request goes, so a sign-in in between sends the answer to earlier
 * instead. The route form only fills in the address and passes on to the first.
 */
#include "store/Store.h"

#include "platform/RunLoop.h"

#include <memory>
#include <utility>

using platform::Json;

ServiceRequest sendForSession(const ActionSession& session, const std::string& method, const std::string& url,
                              const Json& param, const SendOptions& options, ReplyHandler done, FailureHandler failed,
                              std::function<void()> earlier) {
    // earlier is copied into both handlers, as either may be the one that needs it; done and
    // failed have one owner each and are moved.
    return sendService(
        method, url, param, options,
        [session, done = std::move(done), earlier](const ServiceReply& reply) {
            if (session.current()) {
                if (done) done(reply);
            } else if (earlier) {
                earlier();
            }
        },
        [session, failed = std::move(failed), earlier](const RequestFailed& failure) {
            if (session.current()) {
                if (failed) failed(failure);
            } else if (earlier) {
                earlier();
            }
        });
}

ServiceRequest sendForSession(const ActionSession& session, const Route& route, std::initializer_list<Json> values,
                              const Json& param, const SendOptions& options, ReplyHandler done, FailureHandler failed,
                              std::function<void()> earlier) {
    return sendForSession(session, std::string(route.method), route.url(values), param, options, std::move(done),
                          std::move(failed), std::move(earlier));
}

ServiceRequest unsentRead(FailureHandler failed) {
    // Settled as a request is: told once, unless cancelled first.
    auto state = std::make_shared<ServiceRequest::State>();
    // Posted, not called here, so the caller already holds the request and can still cancel it. No
    // operation stands behind this state: cancel just marks it settled, and the posted call then
    // returns.
    platform::RunLoop::main().post([state, failed = std::move(failed)] {
        if (state->settled) return;
        state->settled = true;
        if (failed) failed(RequestFailed(RequestFailure::NotSent));
    });
    return ServiceRequest(std::move(state));
}
