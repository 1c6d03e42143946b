#include "platform/Markup.h"

#include "platform/Values.h"

#include <libxml/HTMLparser.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

namespace {

// "&", "<" and ">" as entities, and the quotes too when `quotes` is set.
std::string escaped(const std::string& text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += quotes ? "&quot;" : "\""; break;
            case '\'': out += quotes ? "&#39;" : "'"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string escapeHtml(const std::string& text) { return escaped(text, true); }

namespace {

// The code point an entity's name (what lies between "&" and ";") stands for, if any.
std::optional<char32_t> entityCodePoint(std::string_view name) {
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        // No NUL, no half of a surrogate pair, nothing past Unicode.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
        return static_cast<char32_t>(value);
    }
    // HTML's table of names, and "&apos;", which pages use though HTML 4 has it not.
    if (name == "apos") return U'\'';
    const std::string text(name);
    if (const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(text.c_str())))
        return static_cast<char32_t>(entity->value);
    return std::nullopt;
}

}  // namespace

std::string decodeEntities(const std::string& text) {
    std::size_t amp = text.find('&');
    if (amp == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // Entities are short: a ";" further away ends no entity.
    constexpr std::size_t kLongestName = 32;
    for (; amp != std::string::npos; amp = text.find('&', from)) {
        out.append(text, from, amp - from);
        const std::size_t semicolon = text.find(';', amp + 1);
        const auto codePoint = semicolon != std::string::npos && semicolon - amp - 1 <= kLongestName
                                   ? entityCodePoint(std::string_view(text).substr(amp + 1, semicolon - amp - 1))
                                   : std::nullopt;
        if (!codePoint) {
            out += '&';
            from = amp + 1;
            continue;
        }
        appendUtf8(out, *codePoint);
        from = semicolon + 1;
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string escapeTypedText(const std::string& text) { return escaped(text, false); }

std::string shownMarkup(const std::string& markup) {
    if (markup.size() <= kShownTextLimit) return markup;
    std::string cut = laidOutText(markup);
    cut.resize(cut.size() - std::string("\u2026").size());
    // A tag or an entity left open at the cut is left out whole.
    const std::size_t tag = cut.rfind('<'), entity = cut.rfind('&');
    if (tag != std::string::npos && cut.find('>', tag) == std::string::npos) cut.resize(tag);
    if (entity != std::string::npos && entity < cut.size() && cut.find(';', entity) == std::string::npos)
        cut.resize(entity);
    return cut + "\u2026";
}

void replaceEvery(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace platform
