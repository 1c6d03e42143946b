#include "core/ServiceAddress.h"

#include "core/MVTAccount.h"
#include "core/Routes.h"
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

std::string ServiceAddress::avatarUrl(const std::string& userId, bool serviceDefault) {
    const std::string url = routes::avatar.url({userId});
    return url.empty() || serviceDefault ? url : url + "?default=false";
}

std::string ServiceAddress::resourceThumbnailUrl(const std::string& resourceId, const std::string& size,
                                                 const std::string& token) {
    const std::string url = routes::resourceThumbnail.url({resourceId});
    return url.empty() ? url : url + "?size=" + size + "&token=" + token;
}

std::string ServiceAddress::resourceDownloadUrl(const std::string& resourceId, const std::string& token) {
    const std::string url = routes::resourceDownload.url({resourceId});
    return url.empty() ? url : url + "?token=" + token;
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
