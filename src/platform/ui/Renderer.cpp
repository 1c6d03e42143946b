#include "platform/ui/Renderer.h"

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Files.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"

#include <algorithm>
#include <cmath>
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
    const Rect content = scrolledContent(context, bounds);
    drawShadow(context, view, box);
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
    view.clearNeedsDisplay();
    context.restore();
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
    frame.clear(!rootCovers);
    if (!frame.isOpaque() && !rootCovers) frame.fillRect(whole, Color::whiteColor());
    root.layoutIfNeeded();
    drawView(frame, root);
    if (root.asWindow() && !StatusBar::shared().isHidden()) drawStatusBar(frame, frame.size().width);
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
