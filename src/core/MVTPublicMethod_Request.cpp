// Requests and network state of MVTPublicMethod.
#include "core/MVTPublicMethod.h"

#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/Values.h"

#include <cctype>
#include <cstdio>

std::optional<platform::UrlRequest> MVTPublicMethod::requestWithMethod(const std::string& method,
                                                                       const std::string& url,
                                                                       const nlohmann::json& param) {
    // The address is tested first, so an empty one costs no reading of the network state and logs
    // nothing.
    if (url.empty() || !connectedToNetwork()) return std::nullopt;
    // A new client per request keeps requests independent of each other.
    platform::HttpClient client(url);
    // The credentials go onto the client before it builds the request; set afterwards they could
    // not reach a request already made.
    client.setAuthorizationHeaderWithUsername(kServiceUser, kServicePassword);
    platform::UrlRequest request = client.requestWithMethod(method, url, param);
    request.setTimeoutInterval(kRequestTimeout);
    return request;
}

std::shared_ptr<platform::HttpClient> MVTPublicMethod::clientWithUrl(const std::string& url) {
    if (url.empty() || !connectedToNetwork()) return nullptr;
    auto client = platform::HttpClient::clientWithBaseURL(url);
    client->setAuthorizationHeaderWithUsername(kServiceUser, kServicePassword);
    return client;
}

bool MVTPublicMethod::connectedToNetwork() {
    platform::ReachabilityState state = platform::Reachability::current();
    if (!state.readable) {
        platform::logText("Error. Could not recover network reachability flags");
        return false;
    }
    // A route that still needs a connection to be set up counts as offline here, while
    // iSEnableWIFI() and iSEnable3G() do not look at that flag. netWorkConnectType() can therefore
    // answer 1 or 2 while this answers false.
    return state.reachable && !state.connectionRequired;
}

bool MVTPublicMethod::iSEnableWIFI() {
    platform::ReachabilityState state = platform::Reachability::current();
    return state.readable && state.reachable && state.wifi;
}

bool MVTPublicMethod::iSEnable3G() {
    platform::ReachabilityState state = platform::Reachability::current();
    return state.readable && state.reachable;
}

int MVTPublicMethod::netWorkConnectType() {
    // WiFi has to be asked first, because iSEnable3G() is true for any reachable network, WiFi
    // included. Each question takes its own reading of the state.
    if (iSEnableWIFI()) return 1;
    if (iSEnable3G()) return 2;
    return 0;
}

// Works in two passes. "a中" first becomes "a%u4E2D", then "a%25u4E2D", and the tag follows. A "%"
// in the text is itself escaped to "%u0025" and ends as "%25u0025". A character beyond U+FFFF is
// two UTF-16 units and so gives two escapes.
std::string MVTPublicMethod::encodeURLWhenChinese(const std::string& text) {
    if (text.empty()) return {};
    std::string escaped;
    for (char16_t unit : platform::toUtf16(text)) {
        // The range test comes before isalnum(), which is only defined for unsigned char values
        // and EOF.
        bool plain = unit < 0x80 && (std::isalnum(static_cast<unsigned char>(unit)) || unit == '-' ||
                                     unit == '.' || unit == '_' || unit == '~');
        if (plain) {
            escaped += static_cast<char>(unit);
        } else {
            // Room for "%u", four digits and the terminating NUL, 7 bytes in all; a UTF-16 unit
            // never needs more than four digits.
            char code[8];
            std::snprintf(code, sizeof code, "%%u%04X", static_cast<unsigned>(unit));
            escaped += code;
        }
    }
    // Escaping for the URL leaves only the "%" marks to do.
    std::string result;
    for (char c : escaped) result += c == '%' ? std::string("%25") : std::string(1, c);
    return result + "&_app_encoding_tag_=1";
}
