#pragma once

// Texts as drawn, kept between frames (internal to the view layer): a list that scrolls draws
// the same labels frame after frame, and drawing a text glyph by glyph through pango costs
// more than copying its picture.

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <pango/pangocairo.h>

#include <string>

namespace platform::textpictures {

// A text's picture, `left` and `top` device pixels from the point the text is drawn at (its
// layout's origin, on a whole pixel). Mostly the glyphs' coverage alone (`mask`, A8), which
// the text's colour is painted through: a quarter of the memory of the coloured pixels. A
// text in a font of coloured glyphs (emoji) keeps its pixels in colour on clear instead.
// `surface` is null when nothing of the text shows.
struct Picture {
    cairo_surface_t* surface = nullptr;
    int left = 0, top = 0;
    bool mask = false;
};

// The picture of `layout` (laid out as `layoutKey` names it) in `colour`, `xScale` x
// `yScale` device pixels a point, cut to `clip` (points, from the layout's origin), made once
// and kept among the last drawn texts within kBudgetBytes. Its glyphs fall where drawing the
// layout at a whole pixel puts them, so copying the picture there gives the same pixels.
// Null for a picture over kLargestPixels (a long page of text), which is drawn as it is. The
// caller holds pangotext::lock(); the picture lives until the lock is let go.
const Picture* pictureOf(const std::string& layoutKey, PangoLayout* layout, const Rect& clip, const Color& colour,
                         double xScale, double yScale);

constexpr std::size_t kBudgetBytes = 2u << 20;
constexpr std::size_t kKeptTexts = 4000;
constexpr std::size_t kLargestPixels = 1u << 18;
// What the kept pictures hold now (caller holds pangotext::lock()).
std::size_t keptBytes();

}  // namespace platform::textpictures
