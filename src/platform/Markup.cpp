#include "platform/Markup.h"

#include "platform/Values.h"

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

std::string escapeTypedText(const std::string& text) { return escaped(text, false); }

std::string shownMarkup(const std::string& markup) {
    if (markup.size() <= kShownTextLimit) return markup;
    std::string cut = shownText(markup, kShownTextLimit);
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
