#pragma once

#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

// Where the remote service lives. The base address is compiled in (the build's
// TIRRA_DEFAULT_BASE_URL) and the environment variable TIRRA_BASE_URL replaces it, so the
// tests and the demo can point the app at the local sample service. It always ends in "/".
// The routes under it are the table's (core/Routes.h): JSON services under servicePrefix(),
// resources and pages under baseUrl().
class ServiceAddress {
public:
    ServiceAddress() = delete;

    static std::string baseUrl();
    // The format "%@services/norvo/" filled with the base address.
    static std::string servicePrefix();
    // "<base>account/<user id>/avatar", with "?default=false" unless the service's default
    // picture is wanted; "" for a user id that cannot be one path segment (no request).
    static std::string avatarUrl(const std::string& userId, bool serviceDefault = false);
    // "<base>resource/view/img_thumb/<id>?size=<size>&token=<token>" and
    // "<base>resource/<id>/download?token=<token>": a resource's thumbnail and its bytes.
    // "" for an id that cannot be one path segment: a request to it fails at once, as one
    // for a missing resource does, and nothing leaves.
    static std::string resourceThumbnailUrl(const std::string& resourceId, const std::string& size,
                                            const std::string& token);
    static std::string resourceDownloadUrl(const std::string& resourceId, const std::string& token);
};
