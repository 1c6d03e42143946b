#pragma once

// libcurl, reached through a table of the calls the HTTP engine and the URL resolution make:
// the app does not link it, so curl and the two dozen libraries under it (TLS, Kerberos,
// LDAP, SSH, IDN) load with the first request, on the network thread, and not with the
// program before its first frame.

// The calls go through the table, not the type-checking macros curl puts over some of them.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <string>

namespace platform {

#define TIRRA_CURL_CALLS(X) \
    X(curl_easy_init)       \
    X(curl_easy_setopt)     \
    X(curl_easy_getinfo)    \
    X(curl_easy_cleanup)    \
    X(curl_easy_strerror)   \
    X(curl_multi_init)      \
    X(curl_multi_setopt)    \
    X(curl_multi_add_handle) \
    X(curl_multi_remove_handle) \
    X(curl_multi_perform)   \
    X(curl_multi_info_read) \
    X(curl_multi_poll)      \
    X(curl_multi_wakeup)    \
    X(curl_multi_cleanup)   \
    X(curl_slist_append)    \
    X(curl_slist_free_all)  \
    X(curl_url)             \
    X(curl_url_set)         \
    X(curl_url_get)         \
    X(curl_url_cleanup)     \
    X(curl_free)

struct CurlCalls {
#define TIRRA_CURL_POINTER(name) decltype(&::name) name = nullptr;
    TIRRA_CURL_CALLS(TIRRA_CURL_POINTER)
#undef TIRRA_CURL_POINTER
};

// The calls, libcurl loaded and initialised on the first use (thread-safe); null when it
// cannot be loaded, with `why` (when given) saying so.
const CurlCalls* curlCalls(std::string* why = nullptr);

}  // namespace platform
