#include "platform/ui/PangoText.h"

#include "platform/Values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <unordered_map>

namespace platform::pangotext {

namespace {
constexpr double kNoLimit = 1e6;

// A space or a line end: where Pango may wrap, so a run ends.
bool endsRun(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
// The first byte of a character (not one of its continuation bytes).
bool startsCharacter(unsigned char c) { return (c & 0xC0) != 0x80; }
}

std::recursive_mutex& lock() {
    static std::recursive_mutex m;
    return m;
}

PangoContext* newContext() {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* c = pango_font_map_create_context(map);
    // The context holds its font map.
    g_object_unref(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(c, 72);
    return c;
}

PangoContext* sharedContext() {
    static PangoContext* context = newContext();
    return context;
}

PangoFontDescription* newDescription(const Font& font) {
    PangoFontDescription* d = pango_font_description_from_string(font.description().c_str());
    // Sizes are in points, and a point is one unit of our drawing space.
    pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
    return d;
}

const PangoFontDescription* description(const Font& font) {
    static std::map<std::string, PangoFontDescription*> cache;
    std::string key = font.description() + "@" + std::to_string(font.pointSize());
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    PangoFontDescription* d = newDescription(font);
    cache[key] = d;
    return d;
}

void LongRunBreaker::append(std::string& out, char byte) {
    const auto c = static_cast<unsigned char>(byte);
    if (endsRun(c)) {
        run_ = 0;
    } else if (startsCharacter(c) && ++run_ > kLongRun && (run_ - kLongRun) % kLongRunStep == 1) {
        // Before the first byte of a character, never inside one.
        out += kZeroWidthSpace;
    }
    out += byte;
}

std::string breakingLongRuns(const std::string& text) {
    // Most texts have no such run: they are handed on as they are.
    int run = 0;
    bool found = false;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (endsRun(c)) run = 0;
        else if (startsCharacter(c) && ++run > kLongRun) {
            found = true;
            break;
        }
    }
    if (!found) return text;
    std::string out;
    out.reserve(text.size() + text.size() / kLongRunStep * 3);
    LongRunBreaker breaker;
    for (const char byte : text) breaker.append(out, byte);
    return out;
}

void configure(PangoLayout* layout, const std::string& text, const Font& font, double width, LineBreakMode mode,
               int numberOfLines, TextAlignment alignment, double maxHeight, bool breakLongRuns) {
    configure(layout, text, description(font), width, mode, numberOfLines, alignment, maxHeight, breakLongRuns,
              font.hasEvenLines() ? font.laidLineHeight() : 0);
}

namespace {

// Every line `lineHeight` tall: each run's extent is its font's ascent and descent, so a run
// in a fallback font of other proportions (Noto CJK's are taller and sit lower) would make
// its line taller and the next one lower. Each run is raised or lowered so that its extent
// centres where the primary font's does, and every run's extent is then made that height.
void evenOutLines(PangoLayout* layout, double lineHeight) {
    // The primary font's own line, as Font measures it: where its extent centres.
    PangoLayout* primary = pango_layout_new(pango_layout_get_context(layout));
    pango_layout_set_font_description(primary, pango_layout_get_font_description(layout));
    pango_layout_set_text(primary, "Ag", -1);
    PangoRectangle line;
    pango_layout_get_extents(primary, nullptr, &line);
    const int centre = pango_layout_get_baseline(primary) - (line.y + line.height / 2);
    g_object_unref(primary);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_line_height_new_absolute(int(std::lround(lineHeight * PANGO_SCALE))));
    // Each run's extent as its font gives it, against its line's baseline.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iter, nullptr, &logical);
        const int rise = centre - (pango_layout_iter_get_baseline(iter) - (logical.y + logical.height / 2));
        if (std::abs(rise) < PANGO_SCALE / 64) continue;
        PangoAttribute* shift = pango_attr_rise_new(rise);
        shift->start_index = guint(run->item->offset);
        shift->end_index = guint(run->item->offset + run->item->length);
        pango_attr_list_insert(attributes, shift);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
}

}  // namespace

void configure(PangoLayout* layout, const std::string& text, const PangoFontDescription* font, double width,
               LineBreakMode mode, int numberOfLines, TextAlignment alignment, double maxHeight, bool breakLongRuns,
               double evenLineHeight) {
    // Callers pass huge numbers (a float's maximum) for "no limit"; pango takes ints.
    if (!(width < kNoLimit)) width = 0;
    if (!(maxHeight < kNoLimit)) maxHeight = 0;
    const std::string& bounded = text.size() > kShownTextLimit ? laidOutText(text) : text;
    if (breakLongRuns) {
        const std::string shown = breakingLongRuns(bounded);
        pango_layout_set_text(layout, shown.c_str(), int(shown.size()));
    } else {
        pango_layout_set_text(layout, bounded.c_str(), int(bounded.size()));
    }
    pango_layout_set_font_description(layout, font);
    // A single clipped line is not wrapped: it runs on and is cut at the edge.
    bool oneClippedLine = mode == LineBreakMode::Clip && numberOfLines == 1;
    pango_layout_set_width(layout, width > 0 && !oneClippedLine ? int(width * PANGO_SCALE) : -1);
    pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    if (width > 0 && (numberOfLines > 0 || maxHeight > 0)) {
        if (mode == LineBreakMode::TruncateTail) ellipsize = PANGO_ELLIPSIZE_END;
        else if (mode == LineBreakMode::TruncateHead) ellipsize = PANGO_ELLIPSIZE_START;
        else if (mode == LineBreakMode::TruncateMiddle) ellipsize = PANGO_ELLIPSIZE_MIDDLE;
    }
    // A negative height limits the layout to that many lines when ellipsizing, a positive
    // one to the lines that fit.
    int height = -1;
    if (ellipsize != PANGO_ELLIPSIZE_NONE && numberOfLines > 0) {
        height = -numberOfLines;
    } else if (ellipsize != PANGO_ELLIPSIZE_NONE) {
        // Pango guesses from the lines before whether one more fits the height, and a
        // taller line ahead (Chinese before Latin) makes it cut a line that does fit: a text
        // whose lines all fit is laid out whole, and only a longer one is cut.
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
        pango_layout_set_height(layout, -1);
        PangoRectangle whole;
        pango_layout_get_extents(layout, nullptr, &whole);
        if (int64_t(whole.y) + whole.height <= int64_t(maxHeight * PANGO_SCALE)) ellipsize = PANGO_ELLIPSIZE_NONE;
        else height = int(maxHeight * PANGO_SCALE);
    }
    pango_layout_set_ellipsize(layout, ellipsize);
    pango_layout_set_height(layout, height);
    PangoAlignment a = PANGO_ALIGN_LEFT;
    if (alignment == TextAlignment::Center) a = PANGO_ALIGN_CENTER;
    else if (alignment == TextAlignment::Right) a = PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, a);
    pango_layout_set_justify(layout, alignment == TextAlignment::Justified);
    if (evenLineHeight > 0) evenOutLines(layout, evenLineHeight);
}

Extent visibleExtent(PangoLayout* layout, int numberOfLines, double maxHeight) {
    Extent e;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int index = 0;
    do {
        if (numberOfLines > 0 && index >= numberOfLines) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        double bottom = (double(logical.y) + logical.height) / PANGO_SCALE;
        if (maxHeight > 0 && maxHeight < kNoLimit && index > 0 && bottom > maxHeight + 0.01) break;
        e.height = bottom;
        // Widths from x 0, so alignment inside a fixed width does not change the answer.
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle lineLogical;
        pango_layout_line_get_extents(line, nullptr, &lineLogical);
        e.width = std::max(e.width, double(lineLogical.width) / PANGO_SCALE);
        ++index;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    e.lines = index;
    return e;
}

std::string layoutKey(const std::string& text, const Font& font, double width, LineBreakMode mode, int numberOfLines,
                      TextAlignment alignment, double maxHeight) {
    // Only the part of a long text that is laid out is keyed by.
    const std::string bounded = text.size() > kShownTextLimit ? laidOutText(text) : std::string();
    const std::string& shown = bounded.empty() ? text : bounded;
    std::string key;
    key.reserve(shown.size() + font.fontName().size() + 48);
    appendBytes(key, font.pointSize());
    appendBytes(key, width);
    appendBytes(key, maxHeight);
    appendBytes(key, numberOfLines);
    key += char(mode);
    key += char(alignment);
    key += char(font.isBold());
    key += char(font.isItalic());
    key += char(font.hasEvenLines());
    appendBytes(key, font.fontName().size());
    key += font.fontName();
    key += shown;
    return key;
}

LaidOut laidOut(const std::string& text, const Font& font, double width, LineBreakMode mode, int numberOfLines,
                TextAlignment alignment, double maxHeight, bool breakLongRuns) {
    // The last texts drawn, the most recent first. Enough for every label of a few screens.
    constexpr size_t kKept = 600;
    struct Kept {
        std::string key;
        LaidOut laidOut;
    };
    static std::list<Kept> order;
    static std::unordered_map<std::string_view, std::list<Kept>::iterator> byKey;
    std::string key = layoutKey(text, font, width, mode, numberOfLines, alignment, maxHeight);
    key += char(breakLongRuns);
    if (auto found = byKey.find(key); found != byKey.end()) {
        order.splice(order.begin(), order, found->second);
        return found->second->laidOut;
    }
    PangoLayout* layout = pango_layout_new(sharedContext());
    configure(layout, text, font, width, mode, numberOfLines, alignment, maxHeight, breakLongRuns);
    const Extent extent = visibleExtent(layout, numberOfLines, maxHeight);
    if (order.size() >= kKept) {
        byKey.erase(order.back().key);
        g_object_unref(order.back().laidOut.layout);
        order.pop_back();
    }
    order.push_front(Kept{std::move(key), LaidOut{layout, extent}});
    order.front().laidOut.key = &order.front().key;
    byKey.emplace(order.front().key, order.begin());
    return order.front().laidOut;
}

}  // namespace platform::pangotext
