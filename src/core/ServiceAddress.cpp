#include "core/ServiceAddress.h"

#include "core/MVTAccount.h"
#include "core/ServiceId.h"

#include "platform/ui/HtmlTextView.h"

#include <cstdlib>

#ifndef TIRRA_DEFAULT_BASE_URL
#define TIRRA_DEFAULT_BASE_URL "http://127.0.0.1:8860/"
#endif

std::string ServiceAddress::baseUrl() {
    const char* configured = std::getenv("TIRRA_BASE_URL");
    std::string base = configured && *configured ? configured : TIRRA_DEFAULT_BASE_URL;
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

std::string ServiceAddress::servicePrefix() { return baseUrl() + "services/norvo/"; }

std::string ServiceAddress::serviceRoute(std::string_view format, std::initializer_list<nlohmann::json> values) {
    const auto path = routePath(format, values);
    return path ? servicePrefix() + *path : std::string();
}

std::string ServiceAddress::avatarUrl(const std::string& userId, bool serviceDefault) {
    const auto segment = pathSegment(userId);
    if (!segment) return "";
    return baseUrl() + "account/" + *segment + (serviceDefault ? "/avatar" : "/avatar?default=false");
}

std::string ServiceAddress::resourceThumbnailUrl(const std::string& resourceId, const std::string& size,
                                                 const std::string& token) {
    const auto segment = pathSegment(resourceId);
    if (!segment) return "";
    return baseUrl() + "resource/view/img_thumb/" + *segment + "?size=" + size + "&token=" + token;
}

std::string ServiceAddress::resourceDownloadUrl(const std::string& resourceId, const std::string& token) {
    const auto segment = pathSegment(resourceId);
    if (!segment) return "";
    return baseUrl() + "resource/" + *segment + "/download?token=" + token;
}

namespace {

// Pictures in the markup of posts, comments and notices are fetched from the service and
// its file server only. Registered when the program starts, before any view is made, so
// every screen and test that reaches the service's addresses has the rule.
const bool kMarkupPicturesRegistered = [] {
    platform::setMarkupPictureOrigins([] {
        std::vector<std::string> origins{ServiceAddress::baseUrl()};
        if (auto files = MVTAccount::sharedInstance().vfsUrl(); files && !files->empty()) origins.push_back(*files);
        return origins;
    });
    return true;
}();

}  // namespace
