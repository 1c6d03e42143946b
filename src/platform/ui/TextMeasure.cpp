/*
 * Measures text by laying it out with Pango and keeps the results under a key made from the text,
 * font and limits. TextMeasure works on one shared context and cache under pangotext::lock, while
 * each TextMeasurer owns its context, font descriptions and sizes and takes no lock here, so one
 * instance must not be used by two threads at once. Both go through layOut.
 */
#include "platform/ui/TextMeasure.h"

#include "platform/ui/PangoText.h"

#include "platform/Values.h"

#include <cmath>
#include <unordered_map>

namespace platform {

namespace {
struct CacheEntry {
    Size size;
    int lines;
};
// Callers must hold pangotext::lock while they use the returned map.
std::unordered_map<std::string, CacheEntry>& measureCache() {
    static std::unordered_map<std::string, CacheEntry> c;
    return c;
}
// On reaching this many entries a cache is emptied whole; no order of use is tracked.
constexpr size_t kCacheLimit = 20000;

// Lays the text out in the context and answers its rounded size.
CacheEntry layOut(PangoContext* context, const std::string& text, const PangoFontDescription* font, double maxWidth,
                  LineBreakMode mode, int lines, double maxHeight, double evenLineHeight) {
    PangoLayout* layout = pango_layout_new(context);
    pangotext::configure(layout, text, font, maxWidth, mode, lines, TextAlignment::Left, maxHeight, true,
                         evenLineHeight);
    auto extent = pangotext::visibleExtent(layout, lines, maxHeight);
    g_object_unref(layout);
    // Rounds up so the text fits, with a little slack for floating-point noise: 20.3 gives 21, but
    // 20.0000001 stays 20.
    double w = std::ceil(extent.width - 1e-6);
    // Keeps the answer within the rounded-up limit: an extent of 52 under a limit of 50.5 gives
    // 51.
    if (maxWidth > 0) w = std::min(w, std::ceil(maxWidth));
    return CacheEntry{{w, std::ceil(extent.height - 1e-6)}, extent.lines};
}

CacheEntry measure(const std::string& text, const Font& font, double maxWidth, LineBreakMode mode, int lines,
                   double maxHeight) {
    // Only the part of a long text that is laid out is measured, and keyed by.
    std::string key = pangotext::layoutKey(text, font, maxWidth, mode, lines, TextAlignment::Left, maxHeight);
    // Held through the layout as well as the lookup, since the context is shared too.
    std::lock_guard guard(pangotext::lock());
    auto& c = measureCache();
    if (auto it = c.find(key); it != c.end()) return it->second;
    const CacheEntry e =
        layOut(pangotext::sharedContext(), text, pangotext::description(font), maxWidth, mode, lines, maxHeight,
               font.hasEvenLines() ? font.laidLineHeight() : 0);
    if (c.size() >= kCacheLimit) c.clear();
    c.emplace(std::move(key), e);
    return e;
}
}  // namespace

// Owns raw Pango objects, which the destructor has to release by hand.
struct TextMeasurer::State {
    PangoContext* context = pangotext::newContext();
    std::unordered_map<std::string, PangoFontDescription*> fonts;
    std::unordered_map<std::string, Size> sizes;
    ~State() {
        for (auto& [key, font] : fonts) pango_font_description_free(font);
        g_object_unref(context);
    }
};

TextMeasurer::TextMeasurer() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr can delete State only where the type is complete.
TextMeasurer::~TextMeasurer() = default;

Size TextMeasurer::size(const std::string& text, const Font& font, double maxWidth, LineBreakMode mode) {
    if (text.empty()) return {0, 0};
    // Written as a negation so that NaN also counts as no limit, like infinity and huge numbers.
    if (!(maxWidth < 1e6)) maxWidth = 0;
    std::string key = pangotext::layoutKey(text, font, maxWidth, mode, 0, TextAlignment::Left, 0);
    if (auto it = state_->sizes.find(key); it != state_->sizes.end()) return it->second;
    // A reference to the map's slot: a new key yields null, and the description made next is
    // stored there for later calls.
    PangoFontDescription*& description = state_->fonts[font.description() + "@" + std::to_string(font.pointSize())];
    if (!description) description = pangotext::newDescription(font);
    const Size size = layOut(state_->context, text, description, maxWidth, mode, 0, 0,
                             font.hasEvenLines() ? font.laidLineHeight() : 0)
                          .size;
    if (state_->sizes.size() >= kCacheLimit) state_->sizes.clear();
    state_->sizes.emplace(std::move(key), size);
    return size;
}

Size TextMeasure::size(const std::string& text, const Font& font, double maxWidth, LineBreakMode mode,
                       int numberOfLines, double maxHeight) {
    if (text.empty()) return {0, 0};
    if (!(maxWidth < 1e6)) maxWidth = 0;  // "no limit" given as a huge number
    if (!(maxHeight < 1e6)) maxHeight = 0;
    return measure(text, font, maxWidth, mode, numberOfLines, maxHeight).size;
}

int TextMeasure::lineCount(const std::string& text, const Font& font, double maxWidth, LineBreakMode mode) {
    if (text.empty()) return 0;
    return measure(text, font, maxWidth, mode, 0, 0).lines;
}

// Empties the shared cache only; sizes kept by a TextMeasurer stay.
void TextMeasure::clearCache() {
    std::lock_guard guard(pangotext::lock());
    measureCache().clear();
}

void TextMeasure::prepareFonts() {
    std::lock_guard guard(pangotext::lock());
    // Called for what it sets up; the returned context is not needed here.
    pangotext::sharedContext();
}

}  // namespace platform
