/*
 * Keeps a request's header list and body consistent. Header reads, presence tests and writes share
 * one case-insensitive name comparison, and each body setter clears the other source, so the
 * length comes from whichever was set last.
 */
#include "platform/UrlRequest.h"

#include "platform/HttpBodyStream.h"

#include <algorithm>
#include <cctype>

namespace platform {

bool sameHeaderName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

void UrlRequest::setHttpBody(std::string body) {
    body_ = std::move(body);
    bodyStream_.reset();
}

void UrlRequest::setHttpBodyStream(std::shared_ptr<const HttpBodyStream> stream) {
    bodyStream_ = std::move(stream);
    body_.clear();
}

std::uintmax_t UrlRequest::httpBodyLength() const { return bodyStream_ ? bodyStream_->size() : body_.size(); }

std::string UrlRequest::valueForHttpHeaderField(const std::string& field) const {
    for (const auto& [name, value] : headers_)
        if (sameHeaderName(name, field)) return value;
    return {};
}

bool UrlRequest::hasHttpHeaderField(const std::string& field) const {
    return std::any_of(headers_.begin(), headers_.end(),
                       [&](const auto& header) { return sameHeaderName(header.first, field); });
}

void UrlRequest::setValue(const std::string& value, const std::string& field) {
    // Erasing first leaves one entry per name: setting "accept" after "Accept" keeps one field, in
    // the new spelling, at the end of the list.
    std::erase_if(headers_, [&](const auto& header) { return sameHeaderName(header.first, field); });
    if (!value.empty()) headers_.emplace_back(field, value);
}

bool UrlRequest::changesService() const {
    // The mark can only add: a POST still counts as a change after setChangesService(false).
    return changesService_ || (method_ != "GET" && method_ != "HEAD" && method_ != "OPTIONS");
}

}  // namespace platform
