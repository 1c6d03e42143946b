#include "platform/ui/Renderer.h"

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Files.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PixelMemory.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {
void drawShadow(GraphicsContext& context, const View& view, const Rect& bounds) {
    const Shadow& s = view.shadow();
    if (s.opacity <= 0) return;
    // A soft edge made of a few widening, fading outlines: close enough to a blur for a
    // screen this size, and cheap.
    int steps = std::max(1, static_cast<int>(s.radius));
    Rect base = bounds.offsetBy(s.offset.width, s.offset.height);
    for (int i = steps; i >= 1; --i) {
        double grow = i * 0.5;
        context.setFillColor(s.color.withAlpha(s.color.a * s.opacity / (steps + 1)));
        context.fillRoundedRect(base.insetBy(-grow, -grow), view.cornerRadius() + grow);
    }
    context.setFillColor(s.color.withAlpha(s.color.a * s.opacity));
    context.fillRoundedRect(base, view.cornerRadius());
}

// Whether a view, as it is drawn now, fills all of its frame with an opaque colour.
bool fillsItsFrameOpaque(const View& view, const ViewPresentation& shown) {
    return !view.isHidden() && view.cornerRadius() <= 0 && shown.alpha >= 1 && shown.backgroundColor.a >= 1 &&
           shown.transform.isIdentity();
}

// Whether `frame` reaches from `box`'s left edge to its right edge.
bool spansWidth(const Rect& frame, const Rect& box) { return frame.minX() <= box.minX() && frame.maxX() >= box.maxX(); }

// The part of a view's content it shows: its bounds, scrolled to the nearest whole pixel.
// Content scrolled by a part of a pixel would blur every edge in it and leave each of its
// rows to blend with the one under it, as a fling's offsets do; the screen shows a scrolled
// layer on whole pixels.
Rect scrolledContent(const GraphicsContext& context, const Rect& bounds) {
    if (bounds.x() == 0 && bounds.y() == 0) return bounds;
    return {context.nearestWholePixels(bounds.origin), bounds.size};
}

using Rows = std::vector<std::pair<double, double>>;  // [top, bottom) pairs, top to bottom

// The rows of `box` (a view's bounds, in the coordinates its subviews are placed in) that
// subviews paint over pixel for pixel with an opaque colour: the view's own background
// would be painted over there, at the cost of a fill. A subview covers the rows it spans
// when it is as wide as the box and opaque, and a clear one (a container) the rows its own
// subviews cover in turn. Where a covering subview begins or ends inside a pixel, that pixel
// blends with what lies under it: only the whole rows of pixels between count. `shift` is
// where the box's top lies in the context's current space.
Rows coveredRows(const GraphicsContext& context, const View& view, const Rect& box, double shift = 0, int depth = 0) {
    Rows rows;
    if (context.alpha() < 1) return rows;
    for (const auto& sub : view.subviews()) {
        if (sub->isHidden()) continue;
        const ViewPresentation shown = sub->presentation();
        const Rect frame = shown.frame();
        if (!spansWidth(frame, box) || frame.maxY() <= box.minY() || frame.minY() >= box.maxY()) continue;
        Rows parts;
        if (fillsItsFrameOpaque(*sub, shown)) {
            parts.emplace_back(frame.minY(), frame.maxY());
        } else if (depth < 3 && shown.backgroundColor.isClear() && sub->cornerRadius() <= 0 && shown.alpha >= 1 &&
                   shown.transform.isIdentity() && !sub->subviews().empty()) {
            const Rect content = scrolledContent(context, shown.bounds);
            const double down = frame.minY() - content.minY();  // its bounds' y to the box's
            for (const auto& [top, bottom] :
                 coveredRows(context, *sub, content, shift + frame.minY() - box.minY(), depth + 1))
                parts.emplace_back(top + down, bottom + down);
        }
        for (auto [top, bottom] : parts) {
            top = std::max(top, box.minY());
            bottom = std::min(bottom, box.maxY());
            double from = shift + top - box.minY(), to = shift + bottom - box.minY();
            if (bottom <= top || !context.wholePixelRowsWithin(from, to)) continue;
            // The box's own edges need no rounding: nothing of its background lies beyond them.
            if (top > box.minY()) top = from - shift + box.minY();
            if (bottom < box.maxY()) bottom = to - shift + box.minY();
            if (bottom > top) rows.emplace_back(top, bottom);
        }
    }
    std::sort(rows.begin(), rows.end());
    Rows merged;
    for (const auto& row : rows) {
        if (!merged.empty() && row.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, row.second);
        else
            merged.push_back(row);
    }
    return merged;
}

// The rows of `box` that no subview covers (see coveredRows): what the view's own
// background still has to fill.
Rows uncoveredRows(const GraphicsContext& context, const View& view, const Rect& box) {
    Rows gaps;
    double reached = box.minY();
    for (const auto& [top, bottom] : coveredRows(context, view, box)) {
        if (top > reached) gaps.emplace_back(reached, top);
        reached = std::max(reached, bottom);
    }
    if (reached < box.maxY()) gaps.emplace_back(reached, box.maxY());
    return gaps;
}

// ---- Kept pictures of views that rasterize (View::setRasterizes)

// What a view with everything in it allows: whether any of it changed since it was last
// drawn (or is being animated), and whether any of it may draw outside the view's bounds
// where nothing in it clips.
struct Survey {
    bool changed = false;
    bool reachesOut = false;
};

void survey(const View& view, Point at, bool clipped, const Size& size, Survey& found);

// Surveys the subviews of `view`, whose frame's origin lies at `at` in the coordinates of
// the view surveyed, whose bounds are `size` big.
void surveySubviews(const View& view, Point at, bool clipped, const Size& size, Survey& found) {
    clipped = clipped || view.clipsToBounds();
    const Point content = view.bounds().origin;
    for (const auto& sub : view.subviews()) {
        const Rect frame = sub->frame();
        survey(*sub, {at.x + frame.x() - content.x, at.y + frame.y() - content.y}, clipped, size, found);
    }
}

// `view` (at `at`, as above) and everything in it.
void survey(const View& view, Point at, bool clipped, const Size& size, Survey& found) {
    if (view.needsDisplay() || view.hasAnimations()) found.changed = true;
    if (view.isHidden()) return;
    const Size own = view.bounds().size;
    constexpr double slack = 1e-6;
    if (!clipped && (!view.transform().isIdentity() || view.shadow().opacity > 0 || at.x < -slack ||
                     at.y < -slack || at.x + own.width > size.width + slack || at.y + own.height > size.height + slack))
        found.reachesOut = true;
    if (found.changed && found.reachesOut) return;
    surveySubviews(view, at, clipped, size, found);
}

// A view kept as a picture: its own shadow is drawn apart, and its frame is the picture's.
Survey surveyOf(const View& view, const Size& size) {
    Survey found;
    if (view.needsDisplay() || view.hasAnimations()) found.changed = true;
    surveySubviews(view, {0, 0}, false, size, found);
    return found;
}

// Marks `view` and everything in it drawn, hidden ones too: what a kept picture shows.
void settle(View& view) {
    view.clearNeedsDisplay();
    for (const auto& sub : view.subviews()) settle(*sub);
}

// How many pictures a frame makes at the most: a list that scrolls brings in a row or two.
constexpr int kMadePerFrame = 2;

struct KeptPicture {
    std::weak_ptr<View> view;
    PixelBlock memory;
    std::unique_ptr<ImageGraphicsContext> pixels;  // none while the view is drawn straight
    double scale = 0;
    Point phase;
    int width = 0, height = 0;
    unsigned long usedIn = 0, changedIn = 0;  // frames
};

// The pictures kept for the frame being drawn. A picture not painted in a frame is let go
// at its end: a row that scrolled away, a screen covered by another.
struct KeptPictures {
    std::unordered_map<const View*, KeptPicture> byView;
    // The memory of pictures let go, a few kept for the next ones: a list that scrolls lets
    // a picture go and makes another in most frames, and memory handed on saves faulting
    // in fresh pages for each.
    std::vector<PixelBlock> spare;
    unsigned long frame = 2;
    int drawing = 0;  // frames being drawn, one inside another
    int madeThisFrame = 0;
};

// Keeps the memory of a picture let go for a next one, up to a few megabytes.
void keepSpare(KeptPictures& kept, KeptPicture& picture) {
    picture.pixels.reset();
    if (!picture.memory.data()) return;
    size_t spareBytes = picture.memory.size();
    for (const auto& memory : kept.spare) spareBytes += memory.size();
    if (spareBytes <= 4 << 20) kept.spare.push_back(std::move(picture.memory));
}

// Memory of at least `size` bytes: the smallest spare that holds it, or new.
PixelBlock takeMemory(KeptPictures& kept, size_t size) {
    auto best = kept.spare.end();
    for (auto it = kept.spare.begin(); it != kept.spare.end(); ++it)
        if (it->size() >= size && (best == kept.spare.end() || it->size() < best->size())) best = it;
    if (best == kept.spare.end()) return PixelBlock(size);
    PixelBlock memory = std::move(*best);
    kept.spare.erase(best);
    return memory;
}

KeptPictures& keptPictures() {
    thread_local KeptPictures kept;
    return kept;
}
}  // namespace

void Renderer::drawView(GraphicsContext& context, View& view) {
    if (view.isHidden()) return;
    drawShown(context, view, view.presentation());
}

void Renderer::drawShown(GraphicsContext& context, View& view, const ViewPresentation& shown) {
    if (view.isHidden() || shown.alpha < 0.01) return;
    const Rect bounds = shown.bounds;
    context.save();
    context.translate(shown.center.x, shown.center.y);
    if (!shown.transform.isIdentity()) context.concat(shown.transform);
    context.translate(-bounds.width() / 2, -bounds.height() / 2);
    context.setAlpha(context.alpha() * shown.alpha);

    // Background, shadow and border live in the view's frame; content scrolls with bounds.
    const Rect box{0, 0, bounds.width(), bounds.height()};
    drawShadow(context, view, box);
    if (!view.rasterizes() || !drawKept(context, view, shown, box)) {
        drawWithin(context, view, shown, box);
        if (view.rasterizes()) settle(view);
    }
    view.clearNeedsDisplay();
    context.restore();
}

void Renderer::drawWithin(GraphicsContext& context, View& view, const ViewPresentation& shown, const Rect& box) {
    const Rect content = scrolledContent(context, shown.bounds);
    // A picture that covers the view edge to edge hides its background.
    const bool paintedOver = content.origin.x == 0 && content.origin.y == 0 && view.cornerRadius() <= 0 &&
                             context.alpha() >= 1 && view.paintsAllOfItsBounds() && context.isOnWholePixels(box);
    if (!shown.backgroundColor.isClear() && !paintedOver) {
        const Rows uncovered = uncoveredRows(context, view, content);
        context.setFillColor(shown.backgroundColor);
        if (view.cornerRadius() > 0 && !uncovered.empty())
            context.fillRoundedRect(box, view.cornerRadius());
        else if (view.cornerRadius() <= 0)
            for (const auto& [top, bottom] : uncovered)
                context.fillRect({0, top - content.minY(), box.width(), bottom - top});
    }

    context.save();
    if (view.clipsToBounds()) {
        if (view.cornerRadius() > 0)
            context.clipToRoundedRect(box, view.cornerRadius());
        else
            context.clipToRect(box);
    }
    context.translate(-content.x(), -content.y());
    view.draw(context, content);
    // Copy: drawing must not be disturbed by a view that changes its subviews.
    auto subviews = view.subviews();
    for (auto& sub : subviews) {
        if (sub->isHidden()) continue;
        ViewPresentation subShown = sub->presentation();
        if (view.clipsToBounds() && !subShown.frame().intersects(content)) continue;
        drawShown(context, *sub, subShown);
    }
    context.restore();

    if (view.borderWidth() > 0 && !view.borderColor().isClear()) {
        // Drawn inside the frame, as a layer border is.
        context.setStrokeColor(view.borderColor());
        context.setLineWidth(view.borderWidth());
        context.strokeRoundedRect(box, view.cornerRadius());
    }
}

bool Renderer::drawKept(GraphicsContext& context, View& view, const ViewPresentation& shown, const Rect& box) {
    // Kept pictures are painted one for one: only on an unturned, unfaded drawing.
    if (context.alpha() < 1 || !shown.transform.isIdentity() || view.weak_from_this().expired()) return false;
    const auto grid = context.pixelGrid();
    if (!grid) return false;
    KeptPictures& kept = keptPictures();
    auto found = kept.byView.find(&view);
    // A view that went away may have left its picture under the address of a new one.
    if (found != kept.byView.end() && found->second.view.lock().get() != &view) {
        kept.byView.erase(found);
        found = kept.byView.end();
    }
    const Survey survey = surveyOf(view, box.size);
    if (survey.reachesOut) {
        if (found != kept.byView.end()) kept.byView.erase(found);
        return false;
    }
    // The picture lies on the drawing's own grid of pixels: its corner on a whole pixel,
    // the view's origin the same part of a pixel in from it.
    const double left = std::floor(grid->origin.x + 1e-6), top = std::floor(grid->origin.y + 1e-6);
    const Point phase{grid->origin.x - left, grid->origin.y - top};
    const int width = int(std::ceil(phase.x + box.width() * grid->scale - 1e-6));
    const int height = int(std::ceil(phase.y + box.height() * grid->scale - 1e-6));
    if (width <= 0 || height <= 0 || std::abs(left) > 1e7 || std::abs(top) > 1e7) return false;

    KeptPicture& picture = found != kept.byView.end() ? found->second : kept.byView[&view];
    if (found == kept.byView.end()) picture.view = view.weak_from_this();
    picture.usedIn = kept.frame;
    // A view that paints its frame over in an opaque colour, edge to edge on whole pixels,
    // makes a picture with no pixel to see through: nothing to clear first, nothing to blend.
    const bool opaque = fillsItsFrameOpaque(view, shown) && phase.x == 0 && phase.y == 0 &&
                        width == box.width() * grid->scale && height == box.height() * grid->scale;
    // Where it falls among the pixels, as when it was last drawn.
    const bool inPlace = picture.scale == grid->scale && std::abs(picture.phase.x - phase.x) < 1e-6 &&
                         std::abs(picture.phase.y - phase.y) < 1e-6 && picture.width == width &&
                         picture.height == height;
    const bool fits = picture.pixels && inPlace && picture.pixels->isOpaque() == opaque;
    if (!survey.changed && fits) {
        context.paintLayer(*picture.pixels, int(left), int(top), opaque);
        return true;
    }
    picture.scale = grid->scale;
    picture.phase = phase;
    picture.width = width;
    picture.height = height;
    // A view that changes frame after frame (a spinner, a picture moving, a screen sliding
    // in by parts of a pixel) costs a picture drawn and painted each time for nothing: it
    // is drawn straight until it rests.
    if (survey.changed || !inPlace) {
        const bool restless = picture.changedIn + 1 == kept.frame;
        picture.changedIn = kept.frame;
        if (restless) {
            picture.pixels.reset();
            return false;
        }
    }
    // Rows that come to rest together (a list whose pictures arrived) are kept over a few
    // frames, not all in one: a frame that draws them straight costs no more than before.
    if (kept.madeThisFrame >= kMadePerFrame) {
        picture.pixels.reset();
        return false;
    }
    ++kept.madeThisFrame;
    if (fits) {
        picture.pixels->clear(!opaque);
    } else {
        picture.pixels.reset();
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
        const size_t size = size_t(stride) * size_t(height);
        if (picture.memory.size() < size) {
            keepSpare(kept, picture);
            picture.memory = takeMemory(kept, size);
        }
        picture.pixels = std::make_unique<ImageGraphicsContext>(width, height, grid->scale, phase,
                                                                picture.memory.data(), stride, opaque);
    }
    drawWithin(*picture.pixels, view, shown, box);
    settle(view);
    context.paintLayer(*picture.pixels, int(left), int(top), opaque);
    return true;
}

std::string Renderer::statusBarClock() {
    // Formatted once a minute, not in every frame: the formatter costs as much as a row.
    thread_local double shownMinute = -1;
    thread_local unsigned shownZone = 0;
    thread_local std::string shown;
    const double minute = std::floor(now() / 60);
    if (minute != shownMinute || localTimeZoneChanges() != shownZone) {
        shown = formatDate(minute * 60, "HH:mm");
        shownMinute = minute;
        shownZone = localTimeZoneChanges();
    }
    return shown;
}

void Renderer::drawStatusBar(GraphicsContext& context, double width) {
    bool light = StatusBar::shared().style() == StatusBarStyle::LightContent;
    Color ink = light ? Color::whiteColor() : Color::black();
    Font font = Font::boldSystemFontOfSize(12);
    std::string time = statusBarClock();
    Size size = TextMeasure::size(time, font);
    context.drawTextAt(time, {(width - size.width) / 2, (20 - size.height) / 2}, font, ink);
    context.drawTextAt("Tirra", {6, (20 - size.height) / 2}, Font::systemFontOfSize(12), ink);
    // Battery.
    Rect battery{width - 32, 6, 22, 9};
    context.setStrokeColor(ink);
    context.setLineWidth(1);
    context.strokeRoundedRect(battery, 2);
    context.setFillColor(ink);
    context.fillRect(battery.insetBy(2, 2));
    context.fillRect({battery.maxX(), 8.5, 1.5, 4});
}

void Renderer::renderInto(ImageGraphicsContext& frame, View& root) {
    // An opaque frame starts over white already: a second white fill of the whole screen
    // would cost as much as the clear. A root that paints all of the frame itself needs
    // neither.
    const ViewPresentation rootShown = root.presentation();
    const Rect whole{0, 0, frame.size().width, frame.size().height};
    const Rect rootFrame = rootShown.frame();
    const bool rootCovers = fillsItsFrameOpaque(root, rootShown) && spansWidth(rootFrame, whole) &&
                            rootFrame.minY() <= whole.minY() && rootFrame.maxY() >= whole.maxY();
    KeptPictures& kept = keptPictures();
    ++kept.drawing;
    frame.clear(!rootCovers);
    if (!frame.isOpaque() && !rootCovers) frame.fillRect(whole, Color::whiteColor());
    root.layoutIfNeeded();
    drawView(frame, root);
    if (root.asWindow() && !StatusBar::shared().isHidden()) drawStatusBar(frame, frame.size().width);
    if (--kept.drawing == 0) {
        for (auto it = kept.byView.begin(); it != kept.byView.end();) {
            if (it->second.usedIn == kept.frame) {
                ++it;
                continue;
            }
            keepSpare(kept, it->second);
            it = kept.byView.erase(it);
        }
        // A screen with nothing kept (no list) has no use for spare memory either.
        if (kept.byView.empty()) kept.spare.clear();
        ++kept.frame;
        kept.madeThisFrame = 0;
    }
}

ImageRef Renderer::render(View& root, Size size, double scale) {
    auto context = makeImageContext(size, scale, true);
    renderInto(*context, root);
    return context->image();
}

ImageRef Renderer::renderScreen(View& root) {
    Screen& screen = Screen::mainScreen();
    return render(root, screen.bounds().size, screen.scale());
}

bool Renderer::writePNG(View& root, const std::filesystem::path& file) {
    auto image = renderScreen(root);
    if (!image) return false;
    return writeFileAtomically(file, image->pngData());
}

}  // namespace platform
