#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/PixelMemory.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

struct _cairo;
struct _cairo_surface;

namespace platform {

class ImageGraphicsContext;

// What views draw through: a cairo context in points. Fill and stroke colours, line width
// and alpha are part of the saved state.
class GraphicsContext {
public:
    // Draws on `cr` (borrowed), whose user space is already in points.
    explicit GraphicsContext(_cairo* cr);
    virtual ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    _cairo* cairo() const { return cr_; }

    void save();
    void restore();
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& transform);
    // Narrows `top` and `bottom` (current coordinates) to the lines between rows of pixels
    // nearest inside them: what lies between covers its rows of pixels whole, and no pixel
    // is shared with what is painted above or below. False when no whole row lies between,
    // or when the drawing is turned, slanted or mirrored.
    bool wholePixelRowsWithin(double& top, double& bottom) const;
    // `offset` (current coordinates) rounded to a whole number of pixels each way, with
    // nothing turned, slanted or mirrored; else `offset` as it is.
    Point nearestWholePixels(Point offset) const;
    // Whether each edge of `rect` (current coordinates) falls between two rows or columns of
    // pixels, with nothing turned, slanted or mirrored.
    bool isOnWholePixels(const Rect& rect) const;

    // Where the current coordinates' origin lies among the device's pixels, and how many
    // pixels a point spans: only when the drawing is scaled alike both ways and moved.
    struct PixelGrid {
        Point origin;
        double scale = 1;
    };
    std::optional<PixelGrid> pixelGrid() const;
    // Paints the pixels of `layer` one for one with its top-left corner on device pixel
    // (`x`, `y`), through the clip, at the current alpha. `opaque`: every pixel of the
    // layer is, and replaces what lies under it, which is cheaper than blending.
    void paintLayer(const ImageGraphicsContext& layer, int x, int y, bool opaque = false);

    void clipToRect(const Rect& rect);
    void clipToRoundedRect(const Rect& rect, double radius);

    void setFillColor(const Color& color) { state_.fill = color; }
    void setStrokeColor(const Color& color) { state_.stroke = color; }
    void setLineWidth(double width) { state_.lineWidth = width; }
    // Multiplies everything drawn from now on (until restore).
    void setAlpha(double alpha) { state_.alpha = alpha; }
    double alpha() const { return state_.alpha; }

    void fillRect(const Rect& rect);
    void fillRect(const Rect& rect, const Color& color);
    void strokeRect(const Rect& rect);
    void clearRect(const Rect& rect);
    void fillRoundedRect(const Rect& rect, double radius);
    void strokeRoundedRect(const Rect& rect, double radius);
    void fillEllipse(const Rect& rect);
    void strokeEllipse(const Rect& rect);
    void drawLine(Point from, Point to);

    // Paths: build with move/line/curve/arc, then fill or stroke (which clears the path).
    void beginPath();
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point c1, Point c2, Point end);
    void arc(Point center, double radius, double startAngle, double endAngle, bool clockwise = true);
    void addRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, double radius);
    void closePath();
    void fillPath();
    void strokePath();

    // Text in `rect`, wrapped and truncated as a label would, from the rect's top. Answers
    // the size used. `breakLongRuns`: pangotext::kLongRun (off where an edited text's byte
    // offsets must stay its own).
    Size drawText(const std::string& text, const Rect& rect, const Font& font, const Color& color,
                  TextAlignment alignment = TextAlignment::Left, LineBreakMode mode = LineBreakMode::WordWrap,
                  int numberOfLines = 0, bool breakLongRuns = true);
    // A single line with its top-left at `point`.
    Size drawTextAt(const std::string& text, Point point, const Font& font, const Color& color);

    // The picture placed in `rect` by `mode`; a stretchable picture stretches between its
    // caps. Drawn at the current alpha times `alpha`.
    void drawImage(const Image& image, const Rect& rect, ContentMode mode = ContentMode::ScaleToFill,
                   double alpha = 1);

    // Where `mode` puts content of `content` size inside `bounds`.
    static Rect rectForContentMode(Size content, const Rect& bounds, ContentMode mode);

protected:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double lineWidth = 1;
        double alpha = 1;
    };
    void setSource(const Color& color);
    void roundedRectPath(const Rect& rect, double radius);

    _cairo* cr_;
    State state_;
    std::vector<State> saved_;
};

// An offscreen picture to draw into: `size` points at `scale` pixels per point, clear
// (or white when opaque). image() answers what has been drawn so far.
class ImageGraphicsContext : public GraphicsContext {
public:
    // `life`: a kept picture (a window's frame, drawn into again and again) has its pixels
    // mapped and faulted in at once (platform/ui/PixelMemory.h).
    ImageGraphicsContext(Size size, double scale = 1, bool opaque = false, PixelLife life = PixelLife::Brief);
    // Draws into memory of the caller's (`width` x `height` 32-bit pixels, `stride` bytes a
    // row, which must outlive the context), as it holds it: a display's own pixels, which
    // a frame is then drawn into without a copy. Not cleared.
    ImageGraphicsContext(unsigned char* memory, int width, int height, int stride, Size size, double scale,
                         bool opaque);
    // A clear layer of `width` x `height` pixels at `scale` pixels per point, whose points
    // start `origin` pixels in from its top-left corner: part of a larger drawing, drawn
    // apart on the same grid of pixels to be painted into it (GraphicsContext::paintLayer).
    // In `memory` of the caller's (`stride` bytes a row, outliving the context) if given.
    // An `opaque` one is not cleared: what is drawn on it paints every pixel over.
    ImageGraphicsContext(int width, int height, double scale, Point origin, unsigned char* memory = nullptr,
                         int stride = 0, bool opaque = false);
    ~ImageGraphicsContext() override;
    ImageRef image() const;
    // Starts the picture over (clear or white, as made) with a fresh drawing state, keeping
    // its pixels' memory: what a window's frame loop draws into, so that a frame does not
    // allocate a screen-sized picture. Without `fill` the pixels stay as they are, for a
    // caller that paints every one of them anyway.
    void clear(bool fill = true);
    // The pixels drawn so far, without a copy; valid until the next drawing or clear().
    _cairo_surface* pixels() const;
    Size size() const { return size_; }
    double contextScale() const { return scale_; }
    bool isOpaque() const { return opaque_; }

private:
    _cairo_surface* surface_;
    Size size_;
    double scale_;
    bool opaque_;
    Point origin_;  // in pixels
};

std::unique_ptr<ImageGraphicsContext> makeImageContext(Size size, double scale = 1, bool opaque = false,
                                                       PixelLife life = PixelLife::Brief);

}  // namespace platform
