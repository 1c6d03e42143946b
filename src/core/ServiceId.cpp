/*
 * Decides which outside values may become file names or parts of a request path. routePath gives
 * each value to the JSON pathSegment, which makes it text for the string overload. One refused
 * value leaves the whole route without a path.
 */
#include "core/ServiceId.h"

#include "platform/UrlEncoding.h"
#include "platform/Values.h"

#include <nlohmann/json.hpp>

bool isPlainServiceId(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    for (char c : id) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-' && c != '_') return false;
    }
    return true;
}

std::optional<std::string> pathSegment(const std::string& text) {
    // The limit counts bytes before escaping, so the returned segment can be longer.
    if (text.empty() || text.size() > kLongestPathSegment || text == "." || text == ".." || text == "<null>" ||
        text == "(null)")
        return std::nullopt;
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and refused as control
    // characters.
    for (unsigned char c : text)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return std::nullopt;
    return platform::percentEscape(text);
}

std::optional<std::string> pathSegment(const nlohmann::json& value) {
    if (value.is_null() || value.is_object() || value.is_array() || value.is_discarded()) return std::nullopt;
    return pathSegment(platform::textOf(value));
}

std::optional<std::string> routePath(std::string_view format, std::initializer_list<nlohmann::json> values) {
    return fillRoute(format, values, [](const nlohmann::json& value) { return pathSegment(value); });
}
