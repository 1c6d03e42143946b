/*
 * Builds a query fragment whose digest covers the id, the current time and a fixed salt, with the
 * time and its tail repeated in clear.
 */
#include "shell/ResourceToken.h"

#include "core/MyMD5.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace shell {

namespace {
constexpr const char* kTokenSalt = "?<>{}|{}><?";
}  // namespace

std::string getTokenWith(const std::string& id) {
    char millis[64];
    std::snprintf(millis, sizeof millis, "%f", platform::now() * 1000.0);
    // "1700000000123.456055" is cut to "1700000000123", and the tail from index 8 is "00123".
    std::string timestamp = std::string(millis).substr(0, 13);
    std::string random = timestamp.size() > 8 ? timestamp.substr(8) : std::string();

    std::string digest = MyMD5::md5(random + id + timestamp + kTokenSalt);
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return digest + "&timestamp=" + timestamp + "&random=" + random;
}

}  // namespace shell
