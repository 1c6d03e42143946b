/*
 * Draws shapes, text and pictures in points through cairo. Fill, stroke, line width and alpha live
 * in state_, beside cairo's own state, and save() and restore() move both stacks together. Cairo
 * does not know this alpha, so it is multiplied in when a source is set or painted. Where the
 * matrix just scales and moves, text and pictures are placed on whole device pixels; otherwise
 * they take the general cairo route. ImageGraphicsContext gives the same drawing calls a pixel
 * surface of their own, and its clear() brings it back to the starting state for another frame.
 */
#include "platform/ui/GraphicsContext.h"

#include "platform/ui/PangoText.h"
#include "platform/ui/ScaledPaint.h"
#include "platform/ui/TextPictures.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {
// The drawing's current matrix into `m`, when it only scales (up the page and to the right)
// and moves: nothing turned, slanted or mirrored.
bool straightMatrix(cairo_t* cr, cairo_matrix_t& m) {
    // The matrix is filled in even when the answer is false.
    cairo_get_matrix(cr, &m);
    return m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0;
}
}  // namespace

// The cairo context is borrowed: the base class neither references nor destroys it. Offscreen
// contexts pass null and set cr_ in their own constructors.
GraphicsContext::GraphicsContext(cairo_t* cr) : cr_(cr) {}

GraphicsContext::~GraphicsContext() = default;

// Each save() needs its restore(): an unmatched cairo_restore puts the cairo context into an error
// state, after which it ignores further drawing.
void GraphicsContext::save() {
    cairo_save(cr_);
    saved_.push_back(state_);
}

void GraphicsContext::restore() {
    cairo_restore(cr_);
    if (!saved_.empty()) {
        state_ = saved_.back();
        saved_.pop_back();
    }
}

void GraphicsContext::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }
void GraphicsContext::scale(double sx, double sy) { cairo_scale(cr_, sx, sy); }
void GraphicsContext::rotate(double radians) { cairo_rotate(cr_, radians); }

void GraphicsContext::concat(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // Points drawn afterwards go through t first and then through the matrix that was in force.
    cairo_transform(cr_, &m);
}

bool GraphicsContext::wholePixelRowsWithin(double& top, double& bottom) const {
    cairo_matrix_t m;
    if (!straightMatrix(cr_, m)) return false;
    // The band shrinks inwards to full device rows; the tolerance keeps an edge that misses a row
    // by rounding error alone. At scale 2 with no offset, 10.3 to 20.3 is 20.6 to 40.6 in pixels,
    // so rows 21 to 40, answered as 10.5 to 20.
    const double first = std::ceil(m.yy * top + m.y0 - 1e-6), last = std::floor(m.yy * bottom + m.y0 + 1e-6);
    // With no full row inside, top and bottom keep the caller's values.
    if (last <= first) return false;
    top = (first - m.y0) / m.yy;
    bottom = (last - m.y0) / m.yy;
    return true;
}

Point GraphicsContext::nearestWholePixels(Point offset) const {
    cairo_matrix_t m;
    if (!straightMatrix(cr_, m)) return offset;
    // This rounds a distance, not a place, so the matrix's own offset plays no part. At scale 1.5
    // an offset of 1 is 1.5 pixels, rounded to 2 and answered as 1.333.
    return {std::round(offset.x * m.xx) / m.xx, std::round(offset.y * m.yy) / m.yy};
}

std::optional<GraphicsContext::PixelGrid> GraphicsContext::pixelGrid() const {
    cairo_matrix_t m;
    // The grid has a single scale, so both axes must have exactly the same one.
    if (!straightMatrix(cr_, m) || m.xx != m.yy) return std::nullopt;
    return PixelGrid{{m.x0, m.y0}, m.xx};
}

void GraphicsContext::paintLayer(const ImageGraphicsContext& layer, int x, int y, bool opaque) {
    cairo_save(cr_);
    // With the identity matrix x and y are device pixels and the layer is copied pixel for pixel.
    // The clip stays in force, since cairo keeps it in device space.
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, layer.pixels(), x, y);
    if (opaque && state_.alpha >= 1) {
        // Replacing reaches as far as the shape filled: only the layer's own pixels.
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr_, x, y, cairo_image_surface_get_width(layer.pixels()),
                        cairo_image_surface_get_height(layer.pixels()));
        cairo_fill(cr_);
    } else if (state_.alpha >= 1) {
        cairo_paint(cr_);
    } else {
        cairo_paint_with_alpha(cr_, state_.alpha);
    }
    cairo_restore(cr_);
}

bool GraphicsContext::isOnWholePixels(const Rect& rect) const {
    cairo_matrix_t m;
    if (!straightMatrix(cr_, m)) return false;
    // Edges are tested in device pixels: at scale 1.5 with no offset, 2 lands on pixel 3 and
    // passes, while 1 lands on 1.5 and does not.
    auto whole = [](double device) { return std::abs(device - std::round(device)) < 1e-6; };
    return whole(m.xx * rect.minX() + m.x0) && whole(m.xx * rect.maxX() + m.x0) && whole(m.yy * rect.minY() + m.y0) &&
           whole(m.yy * rect.maxY() + m.y0);
}

void GraphicsContext::clipToRect(const Rect& rect) {
    // Drops a path the caller may have been building, which would otherwise become part of the
    // clip. cairo_clip intersects with the clip in force, so the area can shrink but not grow
    // until restore().
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr_);
}

void GraphicsContext::clipToRoundedRect(const Rect& rect, double radius) {
    cairo_new_path(cr_);
    roundedRectPath(rect, radius);
    cairo_clip(cr_);
}

void GraphicsContext::setSource(const Color& color) {
    // A colour with alpha 0.5 drawn at a state alpha of 0.5 goes on at 0.25.
    cairo_set_source_rgba(cr_, color.r, color.g, color.b, color.a * state_.alpha);
}

void GraphicsContext::roundedRectPath(const Rect& rect, double radius) {
    // The corners may not overlap: a 40 by 20 rectangle asked for radius 15 gets 10, which makes
    // its short sides half circles. A radius of zero or less gives square corners.
    double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (r <= 0) {
        cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
        return;
    }
    double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
    constexpr double pi = std::numbers::pi;
    // Without a new sub-path cairo would join the current point to the first arc with a line. The
    // arcs run clockwise on screen from the top right corner, and cairo adds the straight sides
    // between them.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x1 - r, y0 + r, r, -pi / 2, 0);
    cairo_arc(cr_, x1 - r, y1 - r, r, 0, pi / 2);
    cairo_arc(cr_, x0 + r, y1 - r, r, pi / 2, pi);
    cairo_arc(cr_, x0 + r, y0 + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr_);
}

void GraphicsContext::fillRect(const Rect& rect) { fillRect(rect, state_.fill); }

void GraphicsContext::fillRect(const Rect& rect, const Color& color) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    setSource(color);
    cairo_fill(cr_);
}

void GraphicsContext::strokeRect(const Rect& rect) {
    cairo_new_path(cr_);
    double h = state_.lineWidth / 2;
    cairo_rectangle(cr_, rect.x() + h, rect.y() + h, rect.width() - 2 * h, rect.height() - 2 * h);
    setSource(state_.stroke);
    cairo_set_line_width(cr_, state_.lineWidth);
    cairo_stroke(cr_);
}

void GraphicsContext::clearRect(const Rect& rect) {
    cairo_save(cr_);
    // Makes the area transparent whatever the fill colour and alpha are. The save around it keeps
    // the operator from reaching later drawing.
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void GraphicsContext::fillRoundedRect(const Rect& rect, double radius) {
    cairo_new_path(cr_);
    roundedRectPath(rect, radius);
    setSource(state_.fill);
    cairo_fill(cr_);
}

void GraphicsContext::strokeRoundedRect(const Rect& rect, double radius) {
    cairo_new_path(cr_);
    double h = state_.lineWidth / 2;
    roundedRectPath(rect.insetBy(h, h), std::max(0.0, radius - h));
    setSource(state_.stroke);
    cairo_set_line_width(cr_, state_.lineWidth);
    cairo_stroke(cr_);
}

namespace {
void ellipsePath(cairo_t* cr, const Rect& rect) {
    if (rect.isEmpty()) return;
    // The scale turns a unit circle into the ellipse and is undone before the stroke, so the line
    // keeps an even width. The path outlives the restore, as cairo does not count it as saved
    // state.
    cairo_save(cr);
    cairo_translate(cr, rect.midX(), rect.midY());
    cairo_scale(cr, rect.width() / 2, rect.height() / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
}
}  // namespace

void GraphicsContext::fillEllipse(const Rect& rect) {
    cairo_new_path(cr_);
    ellipsePath(cr_, rect);
    setSource(state_.fill);
    cairo_fill(cr_);
}

void GraphicsContext::strokeEllipse(const Rect& rect) {
    cairo_new_path(cr_);
    ellipsePath(cr_, rect);
    setSource(state_.stroke);
    cairo_set_line_width(cr_, state_.lineWidth);
    cairo_stroke(cr_);
}

void GraphicsContext::drawLine(Point from, Point to) {
    cairo_new_path(cr_);
    cairo_move_to(cr_, from.x, from.y);
    cairo_line_to(cr_, to.x, to.y);
    setSource(state_.stroke);
    cairo_set_line_width(cr_, state_.lineWidth);
    cairo_stroke(cr_);
}

void GraphicsContext::beginPath() { cairo_new_path(cr_); }
void GraphicsContext::moveTo(Point p) { cairo_move_to(cr_, p.x, p.y); }
void GraphicsContext::lineTo(Point p) { cairo_line_to(cr_, p.x, p.y); }
void GraphicsContext::curveTo(Point c1, Point c2, Point e) { cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, e.x, e.y); }
void GraphicsContext::arc(Point c, double radius, double a0, double a1, bool clockwise) {
    // y points down, so cairo's positive direction is clockwise on screen.
    if (clockwise) cairo_arc(cr_, c.x, c.y, radius, a0, a1);
    else cairo_arc_negative(cr_, c.x, c.y, radius, a0, a1);
}
void GraphicsContext::addRect(const Rect& r) { cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height()); }
void GraphicsContext::addRoundedRect(const Rect& r, double radius) { roundedRectPath(r, radius); }
void GraphicsContext::closePath() { cairo_close_path(cr_); }

void GraphicsContext::fillPath() {
    setSource(state_.fill);
    // cairo_fill uses the path up, so outlining the same shape afterwards means building it again.
    cairo_fill(cr_);
}

void GraphicsContext::strokePath() {
    setSource(state_.stroke);
    cairo_set_line_width(cr_, state_.lineWidth);
    cairo_stroke(cr_);
}

Size GraphicsContext::drawText(const std::string& text, const Rect& rect, const Font& font, const Color& color,
                               TextAlignment alignment, LineBreakMode mode, int numberOfLines, bool breakLongRuns) {
    if (text.empty()) return {};
    // Held until the function returns, because the layout, its key and the kept picture are used
    // right up to the end of the drawing.
    std::lock_guard guard(pangotext::lock());
    const auto [layout, extent, key] =
        pangotext::laidOut(text, font, rect.width(), mode, numberOfLines, alignment, rect.height(), breakLongRuns);
    // The answered size is rounded up to whole points, 40.2 to 41, while the clip below works from
    // the exact extent.
    const Size size{std::ceil(extent.width), std::ceil(extent.height)};
    // Lines that do not fit are not drawn: clip below the last visible one.
    const Rect clip{-1, -1, rect.width() > 0 ? rect.width() + 2 : 1e6, extent.height + 1};
    // Unturned, the text's kept picture is copied to the whole pixel nearest its origin.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0) {
        // A null answer leads to the general route below. A picture without a surface means there
        // is nothing to paint, and just the size is answered.
        if (const auto* picture = textpictures::pictureOf(*key, layout, clip, color, m.xx, m.yy)) {
            if (picture->surface) {
                cairo_save(cr_);
                cairo_identity_matrix(cr_);
                // The origin is rounded in device pixels before the picture's own offset is added:
                // at scale 2, an x of 10.3 is 20.6 and lands on 21.
                const double x = std::round(m.xx * rect.x() + m.x0) + picture->left;
                const double y = std::round(m.yy * rect.y() + m.y0) + picture->top;
                // A mask holds coverage, so the colour and the alpha come from the source set
                // here. Other pictures are painted in the colours they hold.
                if (picture->mask) {
                    setSource(color);
                    cairo_mask_surface(cr_, picture->surface, x, y);
                } else {
                    cairo_set_source_surface(cr_, picture->surface, x, y);
                    cairo_paint_with_alpha(cr_, state_.alpha);
                }
                cairo_restore(cr_);
            }
            return size;
        }
    }
    cairo_save(cr_);
    cairo_new_path(cr_);
    // The clip rectangle is relative to the text's origin, hence the shift by rect.
    cairo_rectangle(cr_, rect.x() + clip.x(), rect.y() + clip.y(), clip.width(), clip.height());
    cairo_clip(cr_);
    setSource(color);
    cairo_move_to(cr_, rect.x(), rect.y());
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
    return size;
}

Size GraphicsContext::drawTextAt(const std::string& text, Point point, const Font& font, const Color& color) {
    // The zero width makes drawText() use its clip of a million points, so the text is not cut off
    // at the right.
    return drawText(text, Rect(point.x, point.y, 0, 0), font, color, TextAlignment::Left, LineBreakMode::Clip, 1);
}

Rect GraphicsContext::rectForContentMode(Size content, const Rect& b, ContentMode mode) {
    double w = content.width, h = content.height;
    switch (mode) {
    case ContentMode::ScaleToFill: return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // Content without a size has no proportions to keep, and the divisions below would be by
        // zero.
        if (w <= 0 || h <= 0) return b;
        double sx = b.width() / w, sy = b.height() / h;
        // Content of 100 by 50 in a 200 by 200 box has factors 2 and 4. Fit takes 2 and gives 200
        // by 100, centred at y 50; fill takes 4 and gives 400 by 200, reaching 100 past each side
        // of the box.
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return {b.midX() - w * s / 2, b.midY() - h * s / 2, w * s, h * s};
    }
    // From here on the content keeps its own size and may stick out of the box; nothing is scaled
    // or cut.
    case ContentMode::Center: return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    case ContentMode::Top: return {b.midX() - w / 2, b.minY(), w, h};
    case ContentMode::Bottom: return {b.midX() - w / 2, b.maxY() - h, w, h};
    case ContentMode::Left: return {b.minX(), b.midY() - h / 2, w, h};
    case ContentMode::Right: return {b.maxX() - w, b.midY() - h / 2, w, h};
    case ContentMode::TopLeft: return {b.minX(), b.minY(), w, h};
    case ContentMode::TopRight: return {b.maxX() - w, b.minY(), w, h};
    case ContentMode::BottomLeft: return {b.minX(), b.maxY() - h, w, h};
    case ContentMode::BottomRight: return {b.maxX() - w, b.maxY() - h, w, h};
    }
    return b;
}

namespace {
// Paints the part `src` (pixels) of the surface into `dst` (points). The part is cut out
// as its own surface so that stretching it does not blend in its neighbours.
void paintPart(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh, const Rect& dst,
               double alpha) {
    // Also protects the divisions by sw and sh below. Nine-part pictures come here with empty
    // parts when a cap is zero or the middle has no room.
    if (sw <= 0 || sh <= 0 || dst.width() <= 0 || dst.height() <= 0) return;
    bool whole = sx == 0 && sy == 0 && sw == cairo_image_surface_get_width(surface) &&
                 sh == cairo_image_surface_get_height(surface);
    // Both branches answer a reference this function owns, so the one destroy at the end is right
    // for either.
    cairo_surface_t* part = whole ? cairo_surface_reference(surface)
                                  : cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    cairo_translate(cr, dst.x(), dst.y());
    // The factors turn source pixels into points: 10 pixels over a destination 20 wide are scaled
    // by 2.
    paintScaled(cr, part, dst.width() / sw, dst.height() / sh, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(part);
}

// A picture drawn where the drawing is not turned goes on whole pixels of the target, at most
// half a pixel from where the scaled drawing would fall: at its own size as it is, not
// blurred between pixels; at another its kept scaled copy where it has one, else scaled as
// that copy is made. False where that does not apply.
bool paintOnWholePixels(cairo_t* cr, const Image& image, const Rect& dst, double alpha) {
    cairo_matrix_t m;
    if (!straightMatrix(cr, m)) return false;
    const double x = m.xx * dst.x() + m.x0, y = m.yy * dst.y() + m.y0;
    const double width = m.xx * dst.width(), height = m.yy * dst.height();
    // Bounds the sizes before they become ints; written as a negation so that NaN is turned away
    // as well.
    if (!(width < 1e6 && height < 1e6)) return false;
    const int pixelsWide = int(std::lround(width)), pixelsHigh = int(std::lround(height));
    // Less than half a pixel rounds to nothing; the caller then draws it through paintPart()
    // instead, so it leaves a faint trace rather than vanishing.
    if (pixelsWide < 1 || pixelsHigh < 1) return false;
    const bool ownSize = pixelsWide == image.pixelWidth() && pixelsHigh == image.pixelHeight();
    // Either way the reference is released after painting. scaledSurface() may answer null, and
    // the else branch below then scales the picture on the spot.
    cairo_surface_t* picture = ownSize ? cairo_surface_reference(image.surface())
                                       : image.scaledSurface(pixelsWide, pixelsHigh);
    const double left = std::round(x), top = std::round(y);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    // Whole pixels throughout, so that the picture goes over unblended at its edges and fast.
    cairo_rectangle(cr, left, top, pixelsWide, pixelsHigh);
    cairo_clip(cr);
    if (picture) {
        cairo_set_source_surface(cr, picture, left, top);
        cairo_paint_with_alpha(cr, alpha);
        cairo_surface_destroy(picture);
    } else {
        cairo_translate(cr, left, top);
        // The factors come from the rounded pixel size, so the result fills the clip exactly.
        paintScaled(cr, image.surface(), double(pixelsWide) / image.pixelWidth(),
                    double(pixelsHigh) / image.pixelHeight(), alpha);
    }
    cairo_restore(cr);
    return true;
}
}  // namespace

void GraphicsContext::drawImage(const Image& image, const Rect& rect, ContentMode mode, double alpha) {
    double a = alpha * state_.alpha;
    double s = image.scale();
    cairo_surface_t* surface = image.surface();
    // A picture of one colour, stretched or not, shows that colour where it is drawn: a fill
    // gives the same pixels as scaling it, at a fraction of the cost.
    if (uint32_t pixel; image.isOneColour(pixel)) {
        // A stretchable picture covers the whole rectangle whatever the content mode, as the
        // nine-part drawing below does.
        const Rect dst = image.isStretchable() ? rect : rectForContentMode(image.size(), rect, mode);
        const double opacity = (pixel >> 24) / 255.0;
        // A fully transparent pixel has to leave here, since channel() divides by the opacity.
        if (opacity <= 0 || dst.width() <= 0 || dst.height() <= 0) return;
        // The pixel's colours are already multiplied by its alpha, while cairo expects them plain.
        // For 0x80400000 the red is 64/255 and the alpha 128/255, which gives 0.5.
        auto channel = [&](int shift) { return ((pixel >> shift) & 0xff) / 255.0 / opacity; };
        cairo_save(cr_);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, dst.x(), dst.y(), dst.width(), dst.height());
        cairo_set_source_rgba(cr_, channel(16), channel(8), channel(0), opacity * a);
        cairo_fill(cr_);
        cairo_restore(cr_);
        return;
    }
    if (!image.isStretchable()) {
        Rect dst = rectForContentMode(image.size(), rect, mode);
        if (!paintOnWholePixels(cr_, image, dst, a))
            paintPart(cr_, surface, 0, 0, image.pixelWidth(), image.pixelHeight(), dst, a);
        return;
    }
    // Nine parts: caps keep their size (shrunk only when the rect is smaller than both).
    const EdgeInsets& c = image.capInsets();
    Size size = image.size();
    double l = c.left, r = c.right, t = c.top, b = c.bottom;
    // Left and right caps of 20 in a width of 30 are scaled by 0.75 to 15 each. The middle then
    // has no width and paintPart() skips it.
    if (l + r > rect.width() && l + r > 0) {
        double k = rect.width() / (l + r);
        l *= k;
        r *= k;
    }
    if (t + b > rect.height() && t + b > 0) {
        double k = rect.height() / (t + b);
        t *= k;
        b *= k;
    }
    // Source edges are in pixels and use the full caps, so shrunken caps are squeezed rather than
    // cut. A picture 50 points wide with caps of 10 at scale 2 has edges 0, 20, 80 and 100.
    double srcX[4] = {0, c.left * s, (size.width - c.right) * s, size.width * s};
    double srcY[4] = {0, c.top * s, (size.height - c.bottom) * s, size.height * s};
    double dstX[4] = {rect.minX(), rect.minX() + l, rect.maxX() - r, rect.maxX()};
    double dstY[4] = {rect.minY(), rect.minY() + t, rect.maxY() - b, rect.maxY()};
    // Where the drawing is not turned the parts meet on whole pixels of the target: parts
    // clipped at a fraction of a pixel each cover the pixel they share in part, and what lies
    // beneath shows through as a light seam (at 1.5 times, or at a place between pixels).
    if (cairo_matrix_t m; straightMatrix(cr_, m)) {
        // Neighbouring parts share one rounded edge, so they leave no gap and do not overlap. At
        // scale 1.5 with no offset, 11 is 16.5 pixels, rounded to 17 and turned back into 11.333
        // points.
        for (double& x : dstX) x = (std::round(m.xx * x + m.x0) - m.x0) / m.xx;
        for (double& y : dstY) y = (std::round(m.yy * y + m.y0) - m.y0) / m.yy;
    }
    // i runs over the rows and j over the columns. Corners keep their cap size, edges stretch
    // along one axis and the middle along both.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            paintPart(cr_, surface, srcX[j], srcY[i], srcX[j + 1] - srcX[j], srcY[i + 1] - srcY[i],
                      Rect(dstX[j], dstY[i], dstX[j + 1] - dstX[j], dstY[i + 1] - dstY[i]), a);
}

// ---- Offscreen

ImageGraphicsContext::ImageGraphicsContext(Size size, double scale, bool opaque, PixelLife life)
    : GraphicsContext(nullptr), size_(size), scale_(scale > 0 ? scale : 1), opaque_(opaque) {
    // Rounded up so that a partly covered last pixel has room: 10.2 points at scale 1.5 need 16
    // pixels. Cairo gets at least one pixel each way, even for an empty size.
    int w = std::max(1, int(std::ceil(size.width * scale_))), h = std::max(1, int(std::ceil(size.height * scale_)));
    surface_ = makePixelSurface(w, h, life);
    // Drawing on a surface cairo could not make does nothing, as on any cairo error surface.
    if (!surface_) surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // The base class was given null, so the context must exist before clear(), which works through
    // it.
    cr_ = cairo_create(surface_);
    clear();
}

ImageGraphicsContext::ImageGraphicsContext(unsigned char* memory, int width, int height, int stride, Size size,
                                           double scale, bool opaque)
    : GraphicsContext(nullptr), size_(size), scale_(scale > 0 ? scale : 1), opaque_(opaque) {
    // Cairo neither copies nor frees this memory: it stays the caller's and must outlive the
    // context. The stride has to be one cairo accepts for this format.
    surface_ = cairo_image_surface_create_for_data(memory, CAIRO_FORMAT_ARGB32, std::max(1, width),
                                                   std::max(1, height), stride);
    cr_ = cairo_create(surface_);
    // Sets up the matrix and state but leaves the pixels already in the memory as they are.
    clear(false);
}

// Takes its size in pixels, and an origin that says where the drawing's zero point falls, also in
// pixels. At scale 2 with an origin of x -100, a point at x 60 lands on pixel 20, so the surface
// can hold one section of a larger drawing.
ImageGraphicsContext::ImageGraphicsContext(int width, int height, double scale, Point origin, unsigned char* memory,
                                           int stride, bool opaque)
    : GraphicsContext(nullptr),
      size_{width / (scale > 0 ? scale : 1), height / (scale > 0 ? scale : 1)},
      scale_(scale > 0 ? scale : 1),
      opaque_(opaque),
      origin_(origin) {
    width = std::max(1, width);
    height = std::max(1, height);
    surface_ = memory ? cairo_image_surface_create_for_data(memory, CAIRO_FORMAT_ARGB32, width, height, stride)
                      : makePixelSurface(width, height, PixelLife::Brief);
    if (!surface_) surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr_ = cairo_create(surface_);
    // An opaque surface is not filled first, so the drawing has to cover every pixel itself.
    clear(!opaque);
}

void ImageGraphicsContext::clear(bool fill) {
    // Unwind what a drawing left saved, so that frames do not pile up cairo states.
    for (; !saved_.empty(); saved_.pop_back()) cairo_restore(cr_);
    state_ = State{};
    // The clip goes before the fill below, which would otherwise miss the pixels outside it.
    cairo_reset_clip(cr_);
    cairo_new_path(cr_);
    cairo_identity_matrix(cr_);
    if (fill) {
        cairo_save(cr_);
        // Replaces the old pixels; with the default operator, painting a transparent colour would
        // change nothing.
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        if (opaque_)
            cairo_set_source_rgb(cr_, 1, 1, 1);
        else
            cairo_set_source_rgba(cr_, 0, 0, 0, 0);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }
    // Moving before scaling keeps the origin in pixels; the other way round it would be multiplied
    // by the scale.
    cairo_translate(cr_, origin_.x, origin_.y);
    cairo_scale(cr_, scale_, scale_);
}

_cairo_surface* ImageGraphicsContext::pixels() const {
    // Finishes pending drawing, so that the pixel memory may be read directly. The surface still
    // belongs to this context, and the caller must not destroy it.
    cairo_surface_flush(surface_);
    return surface_;
}

ImageGraphicsContext::~ImageGraphicsContext() {
    // Both were made by the constructors, and the base class leaves cr_ alone. Memory handed in by
    // a caller is not freed.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

ImageRef ImageGraphicsContext::image() const {
    cairo_surface_flush(surface_);
    // A copy, so that drawing on afterwards does not change the answered picture.
    int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto image = Image::fromSurface(copy, scale_);
    // Gives up the reference held here, now that the image has been made from the copy.
    cairo_surface_destroy(copy);
    return image;
}

std::unique_ptr<ImageGraphicsContext> makeImageContext(Size size, double scale, bool opaque, PixelLife life) {
    return std::make_unique<ImageGraphicsContext>(size, scale, opaque, life);
}

}  // namespace platform
