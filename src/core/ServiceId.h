#pragma once
#include "core/Routes.h"

#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// Ids that come from the service (resource ids, module ids, message ids...) name cache
// files in the documents folder. Only an id made of ASCII letters, digits, "-" and "_"
// (1 to 128 characters) may do so: anything else ("/..", a dot, a space, an empty text)
// names no file, and the caller treats it as not cached and caches nothing.
bool isPlainServiceId(std::string_view id);

// A value from the service (or typed) made one segment of a request path, such as the id in
// "resource/<id>/download": its "%@" text, percent-escaped (so "?", "#", "%" and spaces stay
// inside the segment). A value that cannot be exactly one segment gives nothing, and the
// request is not sent: missing, null, the empty text, the texts "<null>" and "(null)" that
// stand for null, "." and "..", a text holding "/" or "\" (servers read an escaped slash as
// a slash), control characters, or more than kLongestPathSegment bytes.
inline constexpr std::size_t kLongestPathSegment = 256;
std::optional<std::string> pathSegment(const std::string& text);
inline std::optional<std::string> pathSegment(const char* text) { return pathSegment(std::string(text)); }
std::optional<std::string> pathSegment(const nlohmann::json& value);

// A route with its "%@" places filled, in order, by values made path segments as above:
// routes::friendApply.path({me, uid}). Nothing when any value cannot be one segment
// or the values do not match the places.
std::optional<std::string> routePath(std::string_view format, std::initializer_list<nlohmann::json> values);
// The format with its "%@" places filled, in order, by the texts `segment` makes of the
// values; nothing when one cannot be made or the values do not match the places.
template <class Value, class Segment>
std::optional<std::string> fillRoute(std::string_view format, std::initializer_list<Value> values, Segment segment) {
    std::string path;
    auto value = values.begin();
    for (std::size_t from = 0;;) {
        const std::size_t at = format.find("%@", from);
        if (at == std::string_view::npos) {
            path += format.substr(from);
            break;
        }
        if (value == values.end()) return std::nullopt;
        const std::optional<std::string> filled = segment(*value++);
        if (!filled) return std::nullopt;
        path += format.substr(from, at - from);
        path += *filled;
        from = at + 2;
    }
    if (value != values.end()) return std::nullopt;
    return path;
}
