#pragma once

// How a picture is painted scaled (internal to the view layer): what a drawing does and what
// a kept scaled-down copy is made with, so that the two give the same pixels.

#include <cairo.h>

namespace platform {

// Paints `picture` from the current origin scaled by (sx, sy): a good filter, and the edges
// padded rather than faded into what is around.
inline void paintScaled(cairo_t* cr, cairo_surface_t* picture, double sx, double sy, double alpha = 1) {
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, alpha);
}

}  // namespace platform
