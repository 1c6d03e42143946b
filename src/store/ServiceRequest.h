#pragma once

// The one way a request goes to the service, for screens and for the stores that outlive
// them: built from its route of the table (core/Routes.h), with the service's credentials,
// sent once when it changes the service, its reply made into a record on the main thread,
// and its failure told as what is known of it.

#include "core/Records.h"
#include "core/Routes.h"

#include "platform/Values.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class HttpMultipartForm;
class HttpRequestOperation;
struct HttpError;
}  // namespace platform

// What is known of a request that did not bring what its route returns.
enum class RequestFailure {
    NotSent,      // it never left (no network, no address, no connection): nothing happened
    NoReply,      // it left and no reply came (lost, timed out): the service may have acted
    Refused,      // the service answered with an error status
    NotTheReply,  // the answer is not what the route returns (an error page, not JSON, too large)
};

RequestFailure requestFailureOf(const platform::HttpError& error);

// A failure as its handler is told it: what is known of it, and the HTTP status of the answer
// when one came (an error status, or the status of a reply that was not the route's kind or
// was cut short); 0 when none did. It reads as its RequestFailure where only that matters.
struct RequestFailed {
    RequestFailure failure = RequestFailure::NoReply;
    int status = 0;

    RequestFailed(RequestFailure failure, int status = 0) : failure(failure), status(status) {}
    operator RequestFailure() const { return failure; }
};

// How a request runs, whoever sends it.
struct SendOptions {
    // Seconds the request may go without data moving; 0 keeps the usual limit.
    double timeout = 0;
    // The largest reply taken, in bytes (a larger one fails); 0 takes any.
    std::size_t maxBytes = 0;
    // When set, the request goes as a multipart form: the parameters first as text fields,
    // then what this adds (files, voices, further fields), in order.
    std::function<void(platform::HttpMultipartForm& form)> multipart;
    // The reply is taken as the text it is, not as JSON (services that answer "true" or
    // a bare word): the record holds that text as a JSON string.
    bool plainReply = false;
    // Told on the main thread as the request's body goes out: the bytes sent and the body's
    // length.
    std::function<void(long long sent, long long total)> uploadProgress;
    // The action of the send path that sends it (store_action::send sets it): the route
    // policy refuses a request that changes the service without one.
    const void* sentBy = nullptr;
    // Told on the main thread whenever data moves either way (a watchdog of the caller's
    // own sees that a long upload is alive).
    std::function<void()> moved;
};

// A request sent by sendService: true when it went out. cancel() stops it, and nobody is
// told of it any more.
class ServiceRequest {
public:
    ServiceRequest() = default;
    explicit operator bool() const { return state_ != nullptr; }
    void cancel();
    // Sent, not yet answered and not cancelled.
    bool isRunning() const;

    struct State {
        std::weak_ptr<platform::HttpRequestOperation> operation;
        bool settled = false;
    };
    explicit ServiceRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

using ReplyHandler = std::function<void(const ServiceReply& reply)>;
using FailureHandler = std::function<void(const RequestFailed& failed)>;

// Sends `method` to `url` with `param` (the query of a GET, the form of a POST). The reply
// reaches `done` and a failure `failed`, on the main thread, whoever has signed in since:
// the caller decides what a reply of an earlier session still changes. Nothing is sent,
// and neither is told, without an address or while the network is down.
ServiceRequest sendService(const std::string& method, const std::string& url, const platform::Json& param,
                           const SendOptions& options, ReplyHandler done, FailureHandler failed);
// The same for a route of the table, its "%@" places filled with `values`.
ServiceRequest sendService(const Route& route, std::initializer_list<platform::Json> values,
                           const platform::Json& param, const SendOptions& options, ReplyHandler done,
                           FailureHandler failed);
