/*
 * Decides whether a finished reply is acceptable JSON and passes the parsed value to the success
 * handler. examineResponse stores the value in json_, and reportSuccess later reads it from there
 * without a lock, so the examination must be complete before success is reported. A returned
 * HttpError means the reply is rejected.
 */
#include "platform/HttpJsonRequestOperation.h"

#include "platform/JsonText.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// "Text/HTML ; charset=utf-8" -> "text/html"
std::string mediaType(const std::string& contentType) {
    // Without a ';' find gives npos, and substr then takes the whole text.
    std::string type = contentType.substr(0, contentType.find(';'));
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    type.erase(type.begin(), std::find_if(type.begin(), type.end(), notSpace));
    type.erase(std::find_if(type.rbegin(), type.rend(), notSpace).base(), type.end());
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
}

}  // namespace

std::shared_ptr<HttpJsonRequestOperation> HttpJsonRequestOperation::JSONRequestOperationWithRequest(
    UrlRequest request, JsonSuccess success, Failure failure) {
    auto operation = std::make_shared<HttpJsonRequestOperation>(std::move(request));
    operation->setJsonCompletionBlock(std::move(success), std::move(failure));
    return operation;
}

void HttpJsonRequestOperation::setJsonCompletionBlock(JsonSuccess success, Failure failure) {
    jsonSuccess_ = std::move(success);
    // The base class gets only the failure handler; success goes through the reportSuccess
    // override, which can add the parsed value.
    setCompletionBlockWithSuccess(nullptr, std::move(failure));
}

const std::set<std::string>& HttpJsonRequestOperation::acceptableContentTypes() {
    // Never destroyed: an answer can still be examined on the network thread while the
    // program's statics are being torn down.
    static const auto* types = new std::set<std::string>{"application/json", "text/json", "text/javascript", "text/html"};
    return *types;
}

std::optional<HttpError> HttpJsonRequestOperation::examineResponse(const HttpResponse& response) {
    std::string type = mediaType(response.header("Content-Type"));
    if (!acceptableContentTypes().count(type))
        return HttpError{HttpError::Kind::BadContentType, response.statusCode,
                         "unexpected content type \"" + type + "\""};
    const std::string& body = response.body;
    // all_of is true for an empty range, so a body of zero bytes takes this branch too and never
    // reaches the parser.
    if (std::all_of(body.begin(), body.end(), [](unsigned char c) { return std::isspace(c); })) {
        json_ = nullptr;
        return std::nullopt;
    }
    json_ = platform::parseJson(body);
    if (json_.is_discarded()) {
        // Replaces the parser's discarded marker, so responseJSON never exposes it.
        json_ = nullptr;
        return HttpError{HttpError::Kind::BadJson, response.statusCode, "reply is not JSON"};
    }
    return std::nullopt;
}

void HttpJsonRequestOperation::reportSuccess() {
    if (jsonSuccess_) jsonSuccess_(*this, json_);
}

void HttpJsonRequestOperation::releaseHandlers() {
    // A handler that captured a shared_ptr to this operation would keep it alive; clearing it
    // breaks that cycle.
    jsonSuccess_ = nullptr;
    HttpRequestOperation::releaseHandlers();
}

}  // namespace platform
