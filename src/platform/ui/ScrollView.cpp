/*
 * Scrolls by moving the origin of the view's own bounds: drags, wheel turns, flings, animations
 * and zooms go through applyOffset to setBounds, which tells the delegate. A pan or a wheel opens
 * a drag; endDragging closes it and picks a page turn, a deceleration or rest. One timer,
 * motionTimer_, drives both animation and deceleration, so starting one replaces the other, and a
 * landing finger stops either. While that timer, tracking_, dragging_ or zooming_ is set, changes
 * of content size and inset leave the offset alone.
 */
#include "platform/ui/ScrollView.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace platform {

// The scroll view's pan: also tells the scroll view when a finger lands and lifts, so a
// touch stops a moving scroll at once.
class ScrollPanRecognizer : public PanGestureRecognizer {
public:
    explicit ScrollPanRecognizer(ScrollView* owner) : owner_(owner) {}

protected:
    void touchesBegan(const Touches& touches) override {
        // Equal sizes mean that no finger was down before this batch; a second finger landing
        // later gives 2 against 1 and is not reported.
        if (touches_.size() == touches.size()) owner_->fingerDown();
        PanGestureRecognizer::touchesBegan(touches);
    }
    void touchesEnded(const Touches& touches) override {
        // The pan goes first, so that a motion started by the end of its drag is already there
        // when fingerUp looks, and is left alone.
        PanGestureRecognizer::touchesEnded(touches);
        if (touches_.size() == touches.size()) owner_->fingerUp();
    }
    void touchesCancelled(const Touches& touches) override {
        PanGestureRecognizer::touchesCancelled(touches);
        if (touches_.size() == touches.size()) owner_->fingerUp();
    }

private:
    // Not owning: the scroll view holds this recognizer through pan_, and an owning pointer back
    // would keep both alive.
    ScrollView* owner_;
};

namespace {
// Only how often a motion is stepped; the steps read the clock, so a late tick moves the content
// further and does not slow it.
constexpr double kStep = 1.0 / 60;
constexpr double kScrollAnimationDuration = 0.3;
constexpr double kPagingVelocity = 300;   // points per second that turn a page on release
// In points per second: a slower release leaves the content where it is, unless it stands past an
// edge.
constexpr double kMinimumFlingVelocity = 20;
// Below this speed an axis of a fling is taken as stopped; the decay alone would never reach zero.
constexpr double kStopVelocity = 5;
// How long a wheel stays still before the drag its turns made ends: longer than the pause
// between the notches of one spin, short enough that the list settles at once after it.
constexpr double kWheelRest = 0.3;

// Past an edge the content follows half of the finger's (or the wheel's) way.
double stretched(double v, double lo, double hi, bool bounces) {
    // With `lo` 0 a finger position of -40 shows the content at -20 when it bounces, and at 0 when
    // it does not.
    if (v < lo) return bounces ? lo - (lo - v) / 2 : lo;
    if (v > hi) return bounces ? hi + (v - hi) / 2 : hi;
    return v;
}
// Where the finger would be for content stretched to `v`.
double unstretched(double v, double lo, double hi) {
    // Undoes the halving of stretched: -20 with `lo` 0 goes back to -40.
    if (v < lo) return lo - (lo - v) * 2;
    if (v > hi) return hi + (v - hi) * 2;
    return v;
}
}  // namespace

ScrollView::ScrollView() { setup(); }

ScrollView::ScrollView(const Rect& frame) : View(frame) { setup(); }

ScrollView::~ScrollView() {
    if (motionTimer_) motionTimer_->invalidate();
    if (wheelTimer_) wheelTimer_->invalidate();
}

void ScrollView::setup() {
    setClipsToBounds(true);
    pan_ = std::make_shared<ScrollPanRecognizer>(this);
    pan_->setAction([this](GestureRecognizer&) { handlePan(); });
    pan_->setShouldBegin([this](GestureRecognizer&) {
        if (!scrollEnabled_) return false;
        // The stronger direction decides which axis must be able to scroll, so a sideways pan does
        // not begin on content that only moves up and down. A tie counts as vertical.
        Point t = pan_->translationInView(this);
        if (std::fabs(t.x) > std::fabs(t.y)) return canScrollHorizontally();
        return canScrollVertically();
    });
    // Pan and pinch each allow only the other alongside, so two fingers can move and zoom the
    // content at once.
    pan_->setShouldRecognizeSimultaneously(
        [this](GestureRecognizer&, GestureRecognizer& other) { return &other == pinch_.get(); });
    addGestureRecognizer(pan_);
    pinch_ = std::make_shared<PinchGestureRecognizer>();
    pinch_->setAction([this](GestureRecognizer&) { handlePinch(); });
    // A pinch needs both a real zoom range and a view from the delegate to scale.
    pinch_->setShouldBegin([this](GestureRecognizer&) { return maximumZoomScale_ > minimumZoomScale_ && zoomView(); });
    pinch_->setShouldRecognizeSimultaneously(
        [this](GestureRecognizer&, GestureRecognizer& other) { return &other == pan_.get(); });
    addGestureRecognizer(pinch_);
}

void ScrollView::setContentSize(const Size& size) {
    contentSize_ = size;
    visibleRectDidChange();
    adjustOffsetIfNeeded();
    markChanged();
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
    contentInset_ = inset;
    adjustOffsetIfNeeded();
    markChanged();
}

void ScrollView::adjustOffsetIfNeeded() {
    // At rest the content stays within its range: a smaller inset or content slides it
    // back. While a finger or a motion moves it, the motion decides.
    if (tracking_ || dragging_ || motionTimer_ || zooming_) return;
    Point o = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
    applyOffset({std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)});
}

void ScrollView::setScrollEnabled(bool on) {
    scrollEnabled_ = on;
    // A wheel's drag does not come from pan_, so it is closed on its own; that also clears
    // dragging_, and the pan below is then left as it is.
    if (!on && wheeling_) endWheel();
    if (!on && dragging_) {
        // Switching scrolling off ends the drag in progress.
        pan_->setEnabled(false);
        // Enabled again at once, because the should-begin check already refuses pans while
        // scrolling is off.
        pan_->setEnabled(true);
    }
}

void ScrollView::setCanCancelContentTouches(bool on) {
    canCancelContentTouches_ = on;
    pan_->setCancelsTouchesInView(on);
}

// A top inset of 64 lets the content rest at -64, with the inset's space showing above it.
Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
    Point lo = minimumContentOffset();
    // Content smaller than the view gives the minimum itself, so the maximum is never below it, as
    // std::clamp requires. A height of 1000 with a bottom inset of 20 in a view 568 high gives
    // 452.
    return {std::max(lo.x, contentSize_.width + contentInset_.right - bounds().width()),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

bool ScrollView::canScrollHorizontally() const {
    // Content that fits can still be dragged when it bounces and is set to do so on this axis.
    return scrollEnabled_ && (maximumContentOffset().x > minimumContentOffset().x || (bounces_ && alwaysBounceHorizontal_));
}

bool ScrollView::canScrollVertically() const {
    return scrollEnabled_ && (maximumContentOffset().y > minimumContentOffset().y || (bounces_ && alwaysBounceVertical_));
}

void ScrollView::setBounds(const Rect& b) {
    // The old values are taken before the base call replaces them. A change of size alone alters
    // the visible part but is not reported as a scroll.
    Point old = bounds().origin;
    Size oldSize = bounds().size;
    View::setBounds(b);
    if (!(old == b.origin) || !(oldSize == b.size)) visibleRectDidChange();
    if (!(old == b.origin))
        if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setFrame(const Rect& frame) {
    Size old = bounds().size;
    View::setFrame(frame);
    if (!(old == bounds().size)) visibleRectDidChange();
}

// Does not clamp, because bouncing needs offsets past the edges; a caller that wants the content
// inside clamps first.
void ScrollView::applyOffset(Point offset) {
    if (offset == contentOffset()) return;
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
}

void ScrollView::setContentOffset(const Point& offset, bool animated) {
    // Placing the content by program stops whatever moved it (a fling included).
    if (motionTimer_) stopMotion();
    if (!animated) {
        applyOffset(offset);
        return;
    }
    if (!areAnimationsEnabled()) {
        bool moved = !(offset == contentOffset());
        applyOffset(offset);
        // With animations off the end is still reported, so a delegate that waits for it goes on;
        // a call that moves nothing reports nothing.
        if (moved)
            if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
        return;
    }
    if (offset == contentOffset()) return;
    startAnimation(offset, kScrollAnimationDuration, false);
}

// Moves no further than needed. In a view 500 high at offset 0, a rect from 600 to 700 gives 200,
// which brings its bottom edge just into view.
void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Point o = contentOffset();
    Size s = bounds().size;
    Point target = o;
    if (rect.maxX() > o.x + s.width) target.x = rect.maxX() - s.width;
    // Checked after the far edge so that the near edge wins for a rect larger than the view, which
    // then shows its start.
    if (rect.minX() < target.x) target.x = rect.minX();
    if (rect.maxY() > o.y + s.height) target.y = rect.maxY() - s.height;
    if (rect.minY() < target.y) target.y = rect.minY();
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    target.x = std::clamp(target.x, lo.x, hi.x);
    target.y = std::clamp(target.y, lo.y, hi.y);
    setContentOffset(target, animated);
}

// ---- Dragging

void ScrollView::fingerDown() {
    // A finger takes over from the wheel.
    if (wheeling_) endWheel();
    // Set after endWheel, which clears tracking_ and may start a motion; the next line then stops
    // that motion too.
    tracking_ = true;
    if (motionTimer_) stopMotion();
}

void ScrollView::fingerUp() {
    tracking_ = false;
    if (dragging_ || motionTimer_) return;
    // Caught while bouncing and let go without a drag: settle back inside.
    Point o = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
    Point inside{std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
    // No speed is given, so only the pull back to the edge moves the content.
    if (!(inside == o)) startDeceleration({0, 0});
}

// Cuts a motion short without telling the delegate; the end callbacks come only from
// finishDeceleration and the last animationStep.
void ScrollView::stopMotion() {
    if (motionTimer_) {
        motionTimer_->invalidate();
        motionTimer_.reset();
    }
    decelerating_ = false;
}

void ScrollView::handlePan() {
    GestureState state = pan_->state();
    if (state == GestureState::Began) {
        stopMotion();
        dragging_ = true;
        tracking_ = true;
        dragStart_ = contentOffset();
        Point t = pan_->translationInView(this);
        lockHorizontal_ = lockVertical_ = false;
        if (directionalLock_) {
            // The axis the finger moved less along is held still until the next drag begins.
            if (std::fabs(t.x) > std::fabs(t.y)) lockVertical_ = true;
            else lockHorizontal_ = true;
        }
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    }
    if (state == GestureState::Began || state == GestureState::Changed) {
        if (!dragging_) return;
        Point t = pan_->translationInView(this);
        Point lo = minimumContentOffset(), hi = maximumContentOffset();
        // Counted from where the drag began and not from the last move, so stretching does not add
        // up: a start of 100 and a finger 30 lower give 70.
        Point target = dragStart_;
        if (canScrollHorizontally() && !lockHorizontal_)
            target.x = stretched(dragStart_.x - t.x, lo.x, hi.x, bounces_);
        if (canScrollVertically() && !lockVertical_) target.y = stretched(dragStart_.y - t.y, lo.y, hi.y, bounces_);
        applyOffset(target);
        return;
    }
    if (state != GestureState::Ended && state != GestureState::Cancelled) return;
    if (!dragging_) return;
    Point v = pan_->velocityInView(this);
    // The offset runs against the finger, so the sign turns; an axis that is locked or cannot
    // scroll gets no speed.
    v = {canScrollHorizontally() && !lockHorizontal_ ? -v.x : 0, canScrollVertically() && !lockVertical_ ? -v.y : 0};
    // A cancelled drag does not fling, but endDragging may still settle it on a page or back
    // inside.
    if (state == GestureState::Cancelled) v = {0, 0};
    endDragging(v);
}

// Treats a run of wheel turns as one drag: the first opens it, each restarts the rest timer, and
// endWheel closes it when that fires. Positive `points` lower the offset. The result is true also
// when a finger holds the content and nothing moves.
bool ScrollView::scrollByWheel(double points) {
    if (!canScrollVertically()) return false;
    // A finger on the content holds it.
    if (tracking_ && !wheeling_) return true;
    if (!wheeling_) {
        stopMotion();
        wheeling_ = true;
        dragging_ = true;
        tracking_ = true;
        dragStart_ = contentOffset();
        lockHorizontal_ = lockVertical_ = false;
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
        if (!wheeling_) return true;  // the delegate ended it
    }
    // From where the content stands now (a list may have moved it meanwhile), as a finger
    // would move it.
    const double lo = minimumContentOffset().y, hi = maximumContentOffset().y;
    Point target = contentOffset();
    // At -20 with `lo` 0, 10 more points go from a finger position of -40 to -50, which shows as
    // -25.
    target.y = stretched(unstretched(target.y, lo, hi) - points, lo, hi, bounces_);
    applyOffset(target);
    if (wheelTimer_) wheelTimer_->invalidate();
    // The timer holds the view weakly, so a pending wheel rest does not keep it alive.
    std::weak_ptr<View> weak = weak_from_this();
    wheelTimer_ = RunLoop::main().scheduleTimer(kWheelRest, false, [weak](Timer&) {
        if (auto self = weak.lock()) static_cast<ScrollView*>(self.get())->endWheel();
    });
    return true;
}

void ScrollView::endWheel() {
    if (wheelTimer_) {
        wheelTimer_->invalidate();
        wheelTimer_.reset();
    }
    if (!wheeling_) return;
    // Cleared before endDragging calls the delegate, so that an endWheel reached from there
    // returns early.
    wheeling_ = false;
    if (dragging_) endDragging({0, 0});
}

// Closes a finger's or a wheel's drag, with `v` as the offset's speed. The flags are cleared
// first, so the delegate finds the drag over, and it learns whether a motion follows before that
// motion starts.
void ScrollView::endDragging(Point v) {
    dragging_ = false;
    tracking_ = false;
    Point o = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
    auto d = delegate();
    if (pagingEnabled_) {
        auto settle = [&](double offset, double start, double velocity, double page, double lo, double hi) {
            // A view with no extent on this axis has no pages, and the divisions below need one.
            if (page <= 0) return std::clamp(offset, lo, hi);
            double startPage = std::round(start / page);
            double target;
            // A quick release turns one page from where the drag began, however far it went; a
            // slow one takes the nearest. With pages of 320 and a start at 0, letting go at 100
            // leads to 320 at a speed of 400, and back to 0 at rest.
            if (velocity > kPagingVelocity) target = startPage + 1;
            else if (velocity < -kPagingVelocity) target = startPage - 1;
            else target = std::round(offset / page);
            return std::clamp(target * page, lo, hi);
        };
        Point target{settle(o.x, dragStart_.x, v.x, bounds().width(), lo.x, hi.x),
                     settle(o.y, dragStart_.y, v.y, bounds().height(), lo.y, hi.y)};
        bool moves = !(target == o);
        if (d) d->scrollViewDidEndDragging(*this, moves);
        if (!moves) return;
        decelerating_ = true;
        // Asked for again, since the callback before may have changed the delegate.
        if (auto d2 = delegate()) d2->scrollViewWillBeginDecelerating(*this);
        startAnimation(target, kScrollAnimationDuration, true);
        return;
    }
    // Content left past an edge has to come back even without speed, so it takes the same path as
    // a fling.
    bool outside = o.x < lo.x || o.x > hi.x || o.y < lo.y || o.y > hi.y;
    bool fling = std::hypot(v.x, v.y) > kMinimumFlingVelocity;
    bool decelerate = outside || fling;
    if (d) d->scrollViewDidEndDragging(*this, decelerate);
    if (!decelerate) return;
    decelerating_ = true;
    if (auto d2 = delegate()) d2->scrollViewWillBeginDecelerating(*this);
    startDeceleration(v);
}

void ScrollView::startDeceleration(Point velocity) {
    if (motionTimer_) motionTimer_->invalidate();
    decelerating_ = true;
    velocity_ = velocity;
    lastStep_ = now();
    // Shared with the animations; here it only serves the ten-second limit in decelerationStep.
    animStart_ = lastStep_;
    std::weak_ptr<View> weak = weak_from_this();
    motionTimer_ = RunLoop::main().scheduleTimer(kStep, true, [weak](Timer& t) {
        auto self = weak.lock();
        if (!self) return t.invalidate();
        static_cast<ScrollView*>(self.get())->decelerationStep();
    });
}

// Moves each axis through the clock time since the last step: a spring outside the range, decaying
// speed inside it. The motion ends once both axes rest.
void ScrollView::decelerationStep() {
    double t = now();
    double dt = t - lastStep_;
    lastStep_ = t;
    if (dt <= 0) return;
    Point o = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
    bool resting = true;
    auto axis = [&](double& pos, double& vel, double lo, double hi) {
        double remaining = dt;
        while (remaining > 0) {
            // A long tick is cut into slices of at most 1/240 s, about four for a tick of 1/60,
            // which keeps the spring steady when the run loop is late.
            double h = std::min(remaining, 1.0 / 240);
            remaining -= h;
            if (pos < lo || pos > hi) {
                double edge = pos < lo ? lo : hi;
                if (!bounces_) {
                    pos = edge;
                    vel = 0;
                    continue;
                }
                // A critically damped spring pulls the content back to the edge.
                constexpr double k = 180, c = 26.8;
                double acc = -k * (pos - edge) - c * vel;
                vel += acc * h;
                double next = pos + vel * h;
                // Snaps to the edge when this slice would reach or cross it, or when within half a
                // point and slow, so the content neither swings past nor creeps.
                if ((pos - edge) * (next - edge) <= 0 || (std::fabs(next - edge) < 0.5 && std::fabs(vel) < 20)) {
                    pos = edge;
                    vel = 0;
                } else {
                    pos = next;
                }
            } else {
                // The rate is the share of speed kept per millisecond, hence the power: at 0.998 a
                // slice of 1/240 s keeps about 0.992.
                vel *= std::pow(decelerationRate_, h * 1000);
                pos += vel * h;
                // Without bouncing the edge stops the content here; with it the content runs over
                // and the spring takes hold in the next slice.
                if (!bounces_ && (pos < lo || pos > hi)) {
                    pos = std::clamp(pos, lo, hi);
                    vel = 0;
                }
                if (std::fabs(vel) < kStopVelocity) vel = 0;
            }
        }
        // An axis past its edge is not at rest even at zero speed, since the spring still has to
        // bring it back.
        if (vel != 0 || pos < lo || pos > hi) resting = false;
    };
    axis(o.x, velocity_.x, lo.x, hi.x);
    axis(o.y, velocity_.y, lo.y, hi.y);
    applyOffset(o);
    if (resting || t - animStart_ > 10) {
        // The offset is read again because applyOffset lets the delegate run, and it may have
        // moved the content.
        Point clamped{std::clamp(contentOffset().x, lo.x, hi.x), std::clamp(contentOffset().y, lo.y, hi.y)};
        applyOffset(clamped);
        finishDeceleration();
    }
}

void ScrollView::finishDeceleration() {
    if (motionTimer_) {
        motionTimer_->invalidate();
        motionTimer_.reset();
    }
    if (!decelerating_) return;
    // Timer and flag are cleared before the callback, so a motion the delegate starts there is not
    // undone here.
    decelerating_ = false;
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

// Serves both animated offsets and page turns; `endsDeceleration` picks which end the delegate is
// told of.
void ScrollView::startAnimation(Point target, double duration, bool endsDeceleration) {
    if (motionTimer_) motionTimer_->invalidate();
    animFrom_ = contentOffset();
    animTo_ = target;
    animStart_ = now();
    animDuration_ = duration;
    animEndsDeceleration_ = endsDeceleration;
    std::weak_ptr<View> weak = weak_from_this();
    motionTimer_ = RunLoop::main().scheduleTimer(kStep, true, [weak](Timer& t) {
        auto self = weak.lock();
        if (!self) return t.invalidate();
        static_cast<ScrollView*>(self.get())->animationStep();
    });
}

void ScrollView::animationStep() {
    // A duration of zero counts as finished at once and is not divided by.
    double t = animDuration_ > 0 ? (now() - animStart_) / animDuration_ : 1;
    if (t < 1) {
        double p = animationProgress(AnimationCurve::EaseOut, t);
        applyOffset({animFrom_.x + (animTo_.x - animFrom_.x) * p, animFrom_.y + (animTo_.y - animFrom_.y) * p});
        return;
    }
    motionTimer_->invalidate();
    motionTimer_.reset();
    // Ticks seldom fall exactly on the end of the duration, so the target itself is set last.
    applyOffset(animTo_);
    if (animEndsDeceleration_) {
        // finishDeceleration reports the end only while this flag is set.
        decelerating_ = true;
        finishDeceleration();
    } else if (auto d = delegate()) {
        d->scrollViewDidEndScrollingAnimation(*this);
    }
}

// ---- Zoom

std::shared_ptr<View> ScrollView::zoomView() {
    auto d = delegate();
    return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

void ScrollView::setZoomScale(double scale, bool) {
    auto view = zoomView();
    if (!view) return;
    // The upper bound is raised to the minimum when it lies below it, because std::clamp needs an
    // ordered range.
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    zoomScale_ = scale;
    view->setTransform(AffineTransform::scale(scale, scale));
    // Read after the transform, so it has the scaled size. A 200 x 100 view at scale 2 gets a 400
    // x 200 frame, and a center of (200, 100) puts its corner at the content's origin.
    Rect f = view->frame();
    view->setCenter({f.width() / 2, f.height() / 2});
    contentSize_ = f.size;
    Point o = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
    applyOffset({std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)});
    visibleRectDidChange();
    if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::handlePinch() {
    auto view = zoomView();
    if (!view) return;
    GestureState state = pinch_->state();
    if (state == GestureState::Began) {
        stopMotion();
        pinchStartScale_ = zoomScale_;
        zooming_ = true;
        if (auto d = delegate()) d->scrollViewWillBeginZooming(*this, view.get());
    }
    if (state == GestureState::Began || state == GestureState::Changed) {
        // The content point that was under the fingers when the pinch began stays under
        // them as they spread and move.
        Point c = pinch_->locationInView(this);  // content coordinates
        // Taken before setZoomScale, which may move the offset itself and would spoil the fingers'
        // place on screen.
        Point o = contentOffset();
        Point onScreen{c.x - o.x, c.y - o.y};
        // Kept in unscaled units, so it names the same content point at whatever scale follows.
        if (state == GestureState::Began) pinchAnchor_ = {c.x / zoomScale_, c.y / zoomScale_};
        // The pinch's scale is applied to the scale at its start; applied to the current one it
        // would compound with each move.
        setZoomScale(pinchStartScale_ * pinch_->scale());
        // Read back because setZoomScale may have clamped it.
        double s = zoomScale_;
        // An anchor at 100 under fingers 100 from the view's edge needs offset 0 at scale 1, and 2
        // * 100 - 100 = 100 at scale 2.
        Point target{pinchAnchor_.x * s - onScreen.x, pinchAnchor_.y * s - onScreen.y};
        Point lo = minimumContentOffset(), hi = maximumContentOffset();
        applyOffset({std::clamp(target.x, lo.x, hi.x), std::clamp(target.y, lo.y, hi.y)});
        return;
    }
    if (state == GestureState::Ended || state == GestureState::Cancelled) {
        // Cleared before the delegate is told, so zooming no longer holds back the clamping of a
        // content size or inset it sets there.
        zooming_ = false;
        if (auto d = delegate()) d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
    }
}

}  // namespace platform
