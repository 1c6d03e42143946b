/*
 * Bounds a text's nesting with a cheap scan before nlohmann's parser builds anything from it.
 */
#include "platform/JsonText.h"

#include <nlohmann/json.hpp>

namespace platform {

bool nestsDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // An escaped character never ends the string: in "a\"[" the bracket is still inside
            // it.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // With a limit of 2, "[[" passes and "[[[" stops at the third bracket.
            if (++depth > limit) return true;
            break;
        case ']':
        case '}':
            // A close with nothing open is the parser's to refuse.
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

nlohmann::json parseJson(std::string_view text) {
    if (nestsDeeperThan(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
    // The false turns exceptions off, so malformed text comes back as a discarded value.
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace platform
