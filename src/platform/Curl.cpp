/*
 * Fills a table of libcurl functions by looking each name up in the shared library, then
 * initialises the library, all on the first call of curlCalls.
 */
#include "platform/Curl.h"

#include "platform/Modules.h"

namespace platform {

namespace {

constexpr const char* kCurlSoname = "libcurl.so.4";

struct LoadedCurl {
    CurlCalls calls;
    bool ok = false;
    std::string why;
};

bool lookUpCurl(LoadedCurl& loaded) {
// Expands to one lookup per name in the list; the first missing symbol ends lookUpCurl, so a table
// counts as usable only when complete.
#define TIRRA_CURL_LOOK_UP(name)                                                                        \
    loaded.calls.name = reinterpret_cast<decltype(loaded.calls.name)>(librarySymbol(kCurlSoname, #name, &loaded.why)); \
    if (!loaded.calls.name) return false;
    TIRRA_CURL_CALLS(TIRRA_CURL_LOOK_UP)
#undef TIRRA_CURL_LOOK_UP
    auto init = reinterpret_cast<decltype(&::curl_global_init)>(librarySymbol(kCurlSoname, "curl_global_init", &loaded.why));
    if (!init || init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        if (init) loaded.why = "libcurl does not initialise";
        return false;
    }
    return true;
}

}  // namespace

const CurlCalls* curlCalls(std::string* why) {
    // Runs once, with other threads waiting for it; a failure is kept too, so later calls answer
    // null without trying again.
    static const LoadedCurl loaded = [] {
        LoadedCurl result;
        result.ok = lookUpCurl(result);
        return result;
    }();
    if (!loaded.ok && why) *why = loaded.why;
    return loaded.ok ? &loaded.calls : nullptr;
}

}  // namespace platform
