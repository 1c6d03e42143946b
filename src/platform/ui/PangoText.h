#pragma once

// Shared pango plumbing for TextMeasure and GraphicsContext (internal to the view layer).

#include "platform/ui/TextMeasure.h"

#include <pango/pangocairo.h>

#include <cstring>
#include <mutex>
#include <string>

namespace platform::pangotext {

// Pango's font map is not safe to share across threads: every use holds this lock.
std::recursive_mutex& lock();
// A context on our own font map, with fixed font options (no hinting, fractional metrics),
// so that measuring and drawing agree and do not depend on the display.
PangoContext* sharedContext();
// A new context on a font map of its own, with the options of sharedContext(): for one
// thread that measures apart from the screens, without lock().
PangoContext* newContext();
// Cached description for a font (owned by the cache).
const PangoFontDescription* description(const Font& font);
// A new description for a font (the caller frees it), for use without lock().
PangoFontDescription* newDescription(const Font& font);
// A run of more than kLongRun characters without a space or a line end is no word anyone
// reads (a link, a key pressed down): Pango, finding no place to wrap it, measures what is
// left of it again for every line it fills, seconds for a few thousand characters. Such a
// run gets a place to wrap that shows nothing (a zero-width space) every kLongRunStep
// characters past kLongRun; shorter words are laid out as they are. Only for what is
// shown: the byte offsets of an edited text must stay its own.
inline constexpr int kLongRun = 128;
inline constexpr int kLongRunStep = 8;
inline constexpr const char* kZeroWidthSpace = "\u200B";
// Appends a text byte by byte, putting those places in (for a text built in pieces).
class LongRunBreaker {
public:
    void append(std::string& out, char byte);
    // Something that breaks a run came between (a picture, a line of its own).
    void reset() { run_ = 0; }

private:
    int run_ = 0;
};
// The text with those places put in (the text itself when it has no such run).
std::string breakingLongRuns(const std::string& text);

// Text, font, wrapping, truncation and alignment as the views ask for them. A truncating
// mode puts its ellipsis in the last line shown: the line limit, else the last line that
// fits in maxHeight; with neither, nothing is cut. `breakLongRuns`: see kLongRun.
void configure(PangoLayout* layout, const std::string& text, const Font& font, double width, LineBreakMode mode,
               int numberOfLines, TextAlignment alignment, double maxHeight = 0, bool breakLongRuns = true);
// The same with the font's description given (newDescription); `evenLineHeight` (points,
// 0 for none): every line that tall, its runs in any font on one baseline (Font::withEvenLines).
void configure(PangoLayout* layout, const std::string& text, const PangoFontDescription* font, double width,
               LineBreakMode mode, int numberOfLines, TextAlignment alignment, double maxHeight = 0,
               bool breakLongRuns = true, double evenLineHeight = 0);
// The lines that are shown (limited by count and height) and their extent in points.
struct Extent {
    int lines = 0;
    double width = 0;
    double height = 0;
};
Extent visibleExtent(PangoLayout* layout, int numberOfLines, double maxHeight);

// A text laid out as configure() lays it out, and its visible extent, kept between frames:
// a list that scrolls draws the same labels frame after frame, and laying a text out
// (shaping it) costs more than drawing it. The layout is the cache's and lives until the
// lock is let go; the caller holds lock(). `key` is its layoutKey(), kept as long.
struct LaidOut {
    PangoLayout* layout = nullptr;
    Extent extent;
    const std::string* key = nullptr;
};
LaidOut laidOut(const std::string& text, const Font& font, double width, LineBreakMode mode, int numberOfLines,
                TextAlignment alignment, double maxHeight, bool breakLongRuns = true);
// Appends the bytes of `value` to a cache key.
template <typename T>
void appendBytes(std::string& key, const T& value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    key.append(bytes, sizeof(T));
}
// A key for the text in that font and frame, cheap to build: what a cache of laid-out or
// measured texts is keyed by. Of a long text only the part that is laid out counts.
std::string layoutKey(const std::string& text, const Font& font, double width, LineBreakMode mode, int numberOfLines,
                      TextAlignment alignment, double maxHeight);

}  // namespace platform::pangotext
