/*
 * Draws a text layout once into an offscreen cairo surface and hands the same picture back for
 * later requests with the same key. A request is looked up in a hash map that points into a list
 * ordered by last use; a miss measures the ink, draws it and drops entries from the list's tail
 * until the new one fits. The cache is shared by the whole process and has no lock of its own, so
 * callers hold pangotext::lock() throughout.
 */
#include "platform/ui/TextPictures.h"

#include "platform/ui/PangoText.h"

#include <cairo.h>
#include <hb-ot.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <string_view>
#include <unordered_map>

namespace platform::textpictures {

using pangotext::appendBytes;

namespace {

// Holds the surface without freeing it: dropLast() does that, so an entry must leave the list
// through there.
struct Kept {
    std::string key;
    Picture picture;
    std::size_t bytes = 0;
};

// The map's keys are views into the key strings of the list's own nodes. That works because
// std::list never moves a node, even when it is spliced to the front.
struct Cache {
    std::list<Kept> order;  // the most recently drawn first
    std::unordered_map<std::string_view, std::list<Kept>::iterator> byKey;
    std::size_t bytes = 0;

    void dropLast() {
        Kept& last = order.back();
        bytes -= last.bytes;
        if (last.picture.surface) cairo_surface_destroy(last.picture.surface);
        // Erased before pop_back(), which frees the string this map key looks at.
        byKey.erase(last.key);
        order.pop_back();
    }
};

Cache& cache() {
    static auto* kept = new Cache;  // outlives drawings made while the program ends
    return *kept;
}

// Whether a font the layout uses draws glyphs of its own colours (layers, bitmaps or SVG).
bool hasColourGlyphs(PangoLayout* layout) {
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next)
        for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next) {
            PangoFont* font = static_cast<PangoGlyphItem*>(run->data)->item->analysis.font;
            hb_font_t* shaping = font ? pango_font_get_hb_font(font) : nullptr;
            hb_face_t* face = shaping ? hb_font_get_face(shaping) : nullptr;
            if (face && (hb_ot_color_has_layers(face) || hb_ot_color_has_png(face) || hb_ot_color_has_svg(face)))
                return true;
        }
    return false;
}

}  // namespace

const Picture* pictureOf(const std::string& layoutKey, PangoLayout* layout, const Rect& clip, const Color& colour,
                         double xScale, double yScale) {
    std::string key;
    key.reserve(layoutKey.size() + 6 * sizeof(double));
    // Scale and colour are part of the key, so a change in either makes a new picture.
    appendBytes(key, xScale);
    appendBytes(key, yScale);
    appendBytes(key, colour.r);
    appendBytes(key, colour.g);
    appendBytes(key, colour.b);
    appendBytes(key, colour.a);
    key += layoutKey;
    Cache& kept = cache();
    if (auto found = kept.byKey.find(key); found != kept.byKey.end()) {
        // Moves the node to the front without copying it, so the iterator in the map stays good.
        kept.order.splice(kept.order.begin(), kept.order, found->second);
        return &found->second->picture;
    }

    // The pixels the glyphs can touch (their ink, a pixel more for a glyph put on the nearest
    // whole one and its soft edge), within the clip.
    PangoRectangle ink;
    // Extents come in Pango units, PANGO_SCALE (1024) to a point: an ink.x of 1536 is 1.5 points.
    pango_layout_get_extents(layout, &ink, nullptr);
    const double inkLeft = double(ink.x) / PANGO_SCALE, inkTop = double(ink.y) / PANGO_SCALE;
    const double inkRight = inkLeft + double(ink.width) / PANGO_SCALE;
    const double inkBottom = inkTop + double(ink.height) / PANGO_SCALE;
    auto below = [](double v) { return int(std::floor(std::max(v, -1e6))); };
    auto above = [](double v) { return int(std::ceil(std::min(v, 1e6))); };
    // At a scale of 2, ink from 1.3 to 10.2 points gives floor(2.6) - 2 = 0 and ceil(20.4) + 2 =
    // 23; a clip ending at 8 points cuts the right edge to 16.
    const int left = std::max(below(inkLeft * xScale) - 2, below(clip.minX() * xScale));
    const int right = std::min(above(inkRight * xScale) + 2, above(clip.maxX() * xScale));
    const int top = std::max(below(inkTop * yScale) - 2, below(clip.minY() * yScale));
    const int bottom = std::min(above(inkBottom * yScale) + 2, above(clip.maxY() * yScale));
    Picture picture{nullptr, left, top, false};
    std::size_t bytes = 0;
    // With no ink in the clip the picture keeps a null surface and 0 bytes, yet is still cached,
    // so the next lookup need not measure again.
    if (right > left && bottom > top && ink.width > 0 && ink.height > 0) {
        const int width = right - left, height = bottom - top;
        if (std::size_t(width) * std::size_t(height) > kLargestPixels) return nullptr;
        picture.mask = !hasColourGlyphs(layout);
        const cairo_format_t format = picture.mask ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32;
        // Counted by stride, since cairo pads rows: 23 pixels take 24 bytes in A8 and 92 in
        // ARGB32.
        bytes = std::size_t(cairo_format_stride_for_width(format, width)) * std::size_t(height);
        picture.surface = cairo_image_surface_create(format, width, height);
        if (cairo_surface_status(picture.surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(picture.surface);
            return nullptr;
        }
        // Drawn as onto the screen, with the layout's origin on a whole pixel.
        cairo_t* cr = cairo_create(picture.surface);
        // Translated before scaling, so left and top count in device pixels.
        cairo_translate(cr, -left, -top);
        cairo_scale(cr, xScale, yScale);
        cairo_rectangle(cr, clip.x(), clip.y(), clip.width(), clip.height());
        cairo_clip(cr);
        // A mask holds how much of each pixel the glyphs cover, whatever their colour.
        if (picture.mask)
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
        else
            cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout(cr, layout);
        cairo_destroy(cr);
        cairo_surface_flush(picture.surface);
    }
    // Room is made before the insertion. The largest picture, 2^18 pixels of 4 bytes, is 1 MiB
    // against a budget of 2, so one always fits.
    while (!kept.order.empty() && (kept.bytes + bytes > kBudgetBytes || kept.order.size() >= kKeptTexts))
        kept.dropLast();
    kept.order.push_front(Kept{std::move(key), picture, bytes});
    // Keyed by the string now in the list; the local key has been moved from.
    kept.byKey.emplace(kept.order.front().key, kept.order.begin());
    kept.bytes += bytes;
    return &kept.order.front().picture;
}

// Pixel memory alone, without keys or list nodes.
std::size_t keptBytes() { return cache().bytes; }

}  // namespace platform::textpictures
