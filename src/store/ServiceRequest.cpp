/*
 * Builds a request, starts it and sees that it is told at most once. The reply handler, the
 * failure handler and the returned ServiceRequest share one State; whichever comes first, a reply,
 * a failure or cancel, sets settled, and the others then do nothing. Platform errors become a
 * RequestFailure, which says whether the service may have acted.
 */
#include "store/ServiceRequest.h"

#include "core/MVTPublicMethod.h"

#include "platform/HttpClient.h"
#include "platform/HttpJsonRequestOperation.h"
#include "platform/HttpRequestOperation.h"

#include <optional>

using namespace platform;

RequestFailure requestFailureOf(const HttpError& error) {
    switch (error.kind) {
    case HttpError::Kind::BadUrl: return RequestFailure::NotSent;
    case HttpError::Kind::Network:
    // A timeout before the service was reached counts as not sent; after it, the service may have
    // acted, so it is NoReply.
    case HttpError::Kind::Timeout: return error.reachedService ? RequestFailure::NoReply : RequestFailure::NotSent;
    // Split at 500: a 404 gives Refused, a 503 gives NotTheReply.
    case HttpError::Kind::HttpStatus:
        // A 5xx is the service's own failure page, not an answer of the route's kind.
        return error.statusCode >= 500 ? RequestFailure::NotTheReply : RequestFailure::Refused;
    case HttpError::Kind::TooLarge:
    case HttpError::Kind::BadContentType:
    case HttpError::Kind::BadJson: return RequestFailure::NotTheReply;
    case HttpError::Kind::File: return RequestFailure::NoReply;
    }
    return RequestFailure::NoReply;
}

void ServiceRequest::cancel() {
    if (!state_ || state_->settled) return;
    // Marked before the operation is cancelled, so a failure that cancelling may bring finds it
    // settled and tells nobody.
    state_->settled = true;
    if (auto operation = state_->operation.lock()) operation->cancel();
}

bool ServiceRequest::isRunning() const { return state_ && !state_->settled; }

ServiceRequest sendService(const std::string& method, const std::string& url, const Json& param,
                           const SendOptions& options, ReplyHandler done, FailureHandler failed) {
    // The empty ServiceRequest tests false and no handler will be called, so the caller must deal
    // with it at once, as go in SendToTheWire.cpp does by deleting its journal entry.
    if (url.empty()) return {};
    std::optional<UrlRequest> request;
    if (options.multipart) {
        if (auto client = MVTPublicMethod::clientWithUrl(url))
            request = client->multipartFormRequestWithMethod(method, url, param, options.multipart);
    } else {
        request = MVTPublicMethod::requestWithMethod(method, url, param);
    }
    if (!request) return {};
    if (options.timeout > 0) request->setTimeoutInterval(options.timeout);
    request->setSentBy(options.sentBy);
    auto state = std::make_shared<ServiceRequest::State>();
    // Whatever way it ends, the request is settled first: a later cancel leaves it be.
    auto answered = [state, done = std::move(done)](const Json& reply) {
        if (state->settled) return;
        state->settled = true;
        if (done) done(ServiceReply::fromJson(reply));
    };
    auto failure = [state, failed = std::move(failed)](HttpRequestOperation&, const HttpError& error) {
        if (state->settled) return;
        state->settled = true;
        // The status travels beside the kind, since NotTheReply alone does not tell a 503 from a
        // body that is not JSON.
        if (failed) failed(RequestFailed(requestFailureOf(error), error.statusCode));
    };
    std::shared_ptr<HttpRequestOperation> operation;
    if (options.plainReply)
        operation = HttpRequestOperation::operationWithRequest(
            std::move(*request), [answered](HttpRequestOperation&, const std::string& body) { answered(Json(body)); },
            failure);
    else
        operation = HttpJsonRequestOperation::JSONRequestOperationWithRequest(
            std::move(*request), [answered](HttpJsonRequestOperation&, const Json& reply) { answered(reply); },
            failure);
    // Limits and progress blocks are set before start, so they hold from the first byte.
    if (options.maxBytes > 0) operation->setMaxResponseBytes(options.maxBytes);
    if (options.uploadProgress || options.moved) {
        operation->setUploadProgressBlock(
            [progress = options.uploadProgress, moved = options.moved](long long sent, long long total) {
                if (moved) moved();
                if (progress) progress(sent, total);
            });
        if (options.moved) operation->setDownloadProgressBlock([moved = options.moved](long long, long long) { moved(); });
    }
    // Held weakly: the operation's handlers hold the state, and a strong pointer back would keep
    // both alive in a ring.
    state->operation = operation;
    operation->start();
    return ServiceRequest(state);
}

ServiceRequest sendService(const Route& route, std::initializer_list<Json> values, const Json& param,
                           const SendOptions& options, ReplyHandler done, FailureHandler failed) {
    return sendService(std::string(route.method), route.url(values), param, options, std::move(done),
                       std::move(failed));
}
