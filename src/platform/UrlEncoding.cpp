/*
 * Escapes and decodes URL text, builds query strings and resolves a path against a base URL.
 * queryString() passes names and values through percentEscape(). resolveUrl() tries the cheapest
 * answer first: a path with a scheme stands as it is, a plain one is joined by string work, and
 * the rest goes to libcurl. When libcurl is unavailable or refuses the input, the path comes back
 * unchanged.
 */
#include "platform/UrlEncoding.h"

#include "platform/Curl.h"
#include "platform/Values.h"

#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace platform {

namespace {

// The tilde is not in this set, so percentEscape() writes it as %7E.
bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '.';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool hasScheme(const std::string& text) {
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    // A character outside the scheme set ends the search: "mailto:x" has a scheme, "a/b:c" has
    // none because the slash comes first.
    for (size_t i = 1; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c == ':') return true;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// A character that a URL carries as it stands.
bool isPlainUrlCharacter(unsigned char c) {
    return std::isalnum(c) || std::string_view("-._~!$&'()*+,;=:@/?%").find(static_cast<char>(c)) != std::string_view::npos;
}

// No "." or ".." segment and every "%" starts an escape.
bool isPlainUrlPath(std::string_view path) {
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = path[i];
        if (!isPlainUrlCharacter(c)) return false;
        // Both digits must lie inside the text, so a "%" or "%4" at the end is refused.
        if (c == '%' && (i + 2 >= path.size() || !std::isxdigit(static_cast<unsigned char>(path[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(path[i + 2]))))
            return false;
        // Only a dot that opens a segment matters: "a.b" and "/.hidden" pass, "/./" and "/../" do
        // not. A name such as "/..a" is refused too, which merely sends it to curl.
        if (c == '.' && (i == 0 || path[i - 1] == '/') && (i + 1 == path.size() || path[i + 1] == '/' || path[i + 1] == '.'))
            return false;
    }
    return true;
}

// The common case of resolution, joined here as libcurl joins it: a path of plain
// characters, with no dot segments, against an http(s) base with a plain host and port.
// Making a request then does not load curl on the caller's thread (platform/Curl.h); any
// other case (nullopt) goes to curl.
std::optional<std::string> joinPlainPath(const std::string& base, const std::string& path) {
    std::string_view b(base);
    // Length of the scheme prefix, or 0 for anything but lowercase http and https.
    size_t schemeEnd = b.rfind("http://", 0) == 0 ? 7 : b.rfind("https://", 0) == 0 ? 8 : 0;
    // A path that is only a query, ends in an empty one or names another host: curl.
    if (schemeEnd == 0 || path.empty() || path[0] == '?' || path.back() == '?' || path.rfind("//", 0) == 0)
        return std::nullopt;
    // The base's query takes no part in the result, and a "?" must not be taken for part of the
    // host or path.
    b = b.substr(0, b.find('?'));
    size_t pathStart = b.find('/', schemeEnd);
    std::string_view authority = b.substr(schemeEnd, pathStart == std::string_view::npos ? std::string_view::npos : pathStart - schemeEnd);
    std::string_view basePath = pathStart == std::string_view::npos ? std::string_view("/") : b.substr(pathStart);
    const size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    const std::string_view port = colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
    // An address with a user name, or an IPv6 one in brackets, fails these host and port checks
    // and goes to curl.
    if (host.empty() || (colon != std::string_view::npos && (port.empty() || port.size() > 5 || port[0] == '0')))
        return std::nullopt;
    for (unsigned char c : host)
        if (!std::isalnum(c) && c != '.' && c != '-') return std::nullopt;
    for (unsigned char c : port)
        if (!std::isdigit(c)) return std::nullopt;
    // At most five digits get here, so the conversion cannot overflow.
    if (!port.empty() && std::stol(std::string(port)) > 65535) return std::nullopt;
    std::string_view p(path);
    const std::string_view pathPart = p.substr(0, p.find('?'));
    if (!isPlainUrlPath(basePath) || !isPlainUrlPath(pathPart) || !isPlainUrlPath(p.substr(pathPart.size()))) return std::nullopt;
    // A colon in the first segment could read as a scheme.
    if (pathPart.substr(0, pathPart.find('/')).find(':') != std::string_view::npos) return std::nullopt;
    std::string out(b.substr(0, schemeEnd));
    out += authority;
    if (p[0] != '/') out += basePath.substr(0, basePath.rfind('/') + 1);
    out += p;
    return out;
}

}  // namespace

std::string percentEscape(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Works on bytes, so a UTF-8 "é" becomes "%C3%A9"; unsigned char keeps the digit index within
    // 0 to 15.
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string queryString(const nlohmann::json& parameters) {
    // Anything but an object gives an empty string.
    if (!parameters.is_object()) return {};
    std::string out;
    for (const auto& [name, value] : parameters.items()) {
        // Every pair adds at least "=", so an empty string means the first pair.
        if (!out.empty()) out += '&';
        out += percentEscape(name);
        out += '=';
        out += percentEscape(textOf(value));
    }
    return out;
}

std::string percentDecode(const std::string& text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Malformed escapes stay as text: "%41%4" gives "A%4".
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                // Skips the plus rule below, so an escaped "%2B" stays a plus even when
                // plusIsSpace is set.
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::string resolveUrl(const std::string& base, const std::string& path) {
    if (hasScheme(path) || base.empty()) return path;
    if (auto joined = joinPlainPath(base, path)) return *joined;
    const CurlCalls* curl = curlCalls();
    if (!curl) return path;
    std::unique_ptr<CURLU, decltype(curl->curl_url_cleanup)> url(curl->curl_url(), curl->curl_url_cleanup);
    if (!url || curl->curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return path;
    // Setting a relative URL on a handle that already holds one makes libcurl resolve it against
    // the first. An empty path leaves the base.
    if (!path.empty() && curl->curl_url_set(url.get(), CURLUPART_URL, path.c_str(), 0) != CURLUE_OK) return path;
    char* resolved = nullptr;
    if (curl->curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK || !resolved) return path;
    std::string result = resolved;
    // libcurl allocated this string, so its own free releases it, after the copy above.
    curl->curl_free(resolved);
    return result;
}

}  // namespace platform
