/*
 * Keeps a tree of views: their geometry, their links to one another, and the way points, touches
 * and the input focus pass through them. Centre, bounds and transform are the stored values; a
 * frame is computed from them on reading and turned back into them on writing. Setters of
 * animatable values tell the animation engine first, store the value, then mark the view changed,
 * which also moves a counter shared by all views. Adding and removing views run hooks in a fixed
 * order around the link change. Touches that a view leaves alone climb to its controller or
 * superview, and one shared slot names the first responder.
 */
#include "platform/ui/View.h"

#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform {

namespace {
// One counter for all views, so a single comparison tells whether anything changed since it was
// last read. It counts calls rather than real differences: setting an equal corner radius moves it
// too.
std::atomic<unsigned long> generation{1};
// The slot is weak, so being first responder does not keep a view alive; once the view is
// destroyed, the slot reads as empty.
std::weak_ptr<View>& firstResponderSlot() {
    static std::weak_ptr<View> slot;
    return slot;
}

// Works about the centre, so the origin of the bounds plays no part. A 100 x 40 view centred at
// (50, 50) and turned a quarter has corners at 20 across and 50 down from the centre on either
// side, which gives x 30, y 0, width 40, height 100.
Rect boundingBox(const Rect& r, const AffineTransform& t, const Point& center) {
    // Corners relative to the center, transformed, then back around the center.
    double hw = r.width() / 2, hh = r.height() / 2;
    Point corners[4] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (auto& c : corners) {
        Point p = t.apply(c);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {center.x + x0, center.y + y0, x1 - x0, y1 - y0};
}
}  // namespace

View::View() = default;

View::View(const Rect& frame) { setFrame(frame); }

// Subviews that someone else still holds outlive this view. Clearing their plain back pointer
// makes them roots of their own trees instead of leaving it pointing at freed memory; no removal
// hooks run here.
View::~View() {
    for (auto& sub : subviews_) sub->superview_ = nullptr;
}

// Null also while the superview is not yet owned by a shared pointer, as during its constructor,
// or is being destroyed. Code that must see the link even then follows superview_ itself.
std::shared_ptr<View> View::superview() const {
    return superview_ ? superview_->weak_from_this().lock() : nullptr;
}

bool View::accessibilityPerformEscape() {
    if (!escapeAction_) return false;
    // The layer may take itself down, and its owner drop it, while it closes.
    auto keep = weak_from_this().lock();
    // Called through a copy, because the action may replace or clear escapeAction_, which would
    // destroy the function while it runs.
    auto action = escapeAction_;
    action();
    return true;
}

unsigned long View::displayGeneration() { return generation.load(); }

void View::markChanged() {
    needsDisplay_ = true;
    ++generation;
}

// Depends on the centre and size only, so moving the origin of the bounds shifts the content but
// not the view.
Rect View::untransformedFrame() const {
    return {center_.x - bounds_.width() / 2, center_.y - bounds_.height() / 2, bounds_.width(), bounds_.height()};
}

Rect View::frame() const {
    if (transform_.isIdentity()) return untransformedFrame();
    return boundingBox(bounds_, transform_, center_);
}

Rect ViewPresentation::frame() const {
    if (transform.isIdentity())
        return {center.x - bounds.width() / 2, center.y - bounds.height() / 2, bounds.width(), bounds.height()};
    return boundingBox(bounds, transform, center);
}

// Starts from the model values in the field order of ViewPresentation, then lets the engine write
// over those being animated. The view itself is not altered.
ViewPresentation View::presentation() const {
    ViewPresentation shown{center_, bounds_, transform_, alpha_, backgroundColor_};
    if (!animations_.empty()) AnimationEngine::present(animations_, shown);
    return shown;
}

bool View::hasAnimations() const {
    return std::any_of(animations_.begin(), animations_.end(), [](const auto& a) { return a.isActive(); });
}

// Must run before the new value is stored: at this point the view still holds the old one for the
// engine to read.
void View::propertyWillChange(AnimatableProperty property) {
    // A still view outside an animation block pays for one test.
    if (!animations_.empty() || AnimationEngine::isCollecting()) AnimationEngine::propertyWillChange(*this, property);
}

bool View::isSettledAt(const Point& center, const Size& size) const {
    // Inside an animation block, or while one runs, setting a value again is not nothing.
    return animations_.empty() && !AnimationEngine::isCollecting() && center == center_ && size == bounds_.size;
}

void View::setFrame(const Rect& frame) {
    // A list places each row it shows again whenever it scrolls: a frame set again is no
    // change to draw.
    if (transform_.isIdentity() && isSettledAt({frame.midX(), frame.midY()}, frame.size)) return;
    // Both properties are announced before either is written, since one frame can change centre
    // and size together. Without a transform, {10, 20, 100, 50} becomes centre (60, 45) and size
    // 100 x 50, and the origin of the bounds stays.
    propertyWillChange(AnimatableProperty::Center);
    propertyWillChange(AnimatableProperty::Bounds);
    Size old = bounds_.size;
    if (transform_.isIdentity()) {
        bounds_.size = frame.size;
        center_ = {frame.midX(), frame.midY()};
    } else {
        // With a transform, setting the frame moves the view; the size stays.
        center_ = {frame.midX(), frame.midY()};
    }
    // A mere move leaves the subviews alone. The new size must already be stored here, because
    // resizeSubviews takes the difference between it and the old one.
    if (!(old == bounds_.size)) {
        resizeSubviews(old);
        setNeedsLayout();
    }
    markChanged();
}

// The centre stays, so a new size grows or shrinks the view on both sides: 100 wide at x 0 becomes
// 120 wide at x -10. A new origin alone redraws but neither resizes the subviews nor asks for
// layout.
void View::setBounds(const Rect& bounds) {
    if (bounds.origin == bounds_.origin && isSettledAt(center_, bounds.size)) return;
    propertyWillChange(AnimatableProperty::Bounds);
    Size old = bounds_.size;
    bounds_ = bounds;
    if (!(old == bounds_.size)) {
        resizeSubviews(old);
        setNeedsLayout();
    }
    markChanged();
}

void View::setCenter(const Point& center) {
    if (isSettledAt(center, bounds_.size)) return;
    propertyWillChange(AnimatableProperty::Center);
    center_ = center;
    markChanged();
}

void View::setTransform(const AffineTransform& transform) {
    propertyWillChange(AnimatableProperty::Transform);
    transform_ = transform;
    markChanged();
}

void View::resizeSubviews(const Size& oldSize) {
    // Growing from 0 x 0 is the first sizing, not a resize; sharing out that whole difference
    // would inflate subviews placed before their superview had a size.
    if (!autoresizesSubviews_ || (oldSize.width == 0 && oldSize.height == 0)) return;
    double dw = bounds_.width() - oldSize.width, dh = bounds_.height() - oldSize.height;
    for (auto& sub : subviews_) {
        unsigned m = sub->autoresizingMask_;
        if (m == AutoresizingNone) continue;
        Rect f = sub->untransformedFrame();
        auto distribute = [](double delta, bool a, bool b, bool c, double& pos, double& len) {
            int parts = int(a) + int(b) + int(c);
            if (parts == 0) return;
            // The change is split evenly among the flexible parts, whatever their present lengths.
            // If the superview widens by 30 and the left margin and width are flexible, each gets
            // 15: x 10, width 80 becomes x 25, width 95. The share of a flexible right or bottom
            // margin needs no storing.
            double share = delta / parts;
            if (a) pos += share;
            if (b) len += share;
        };
        double x = f.x(), w = f.width(), y = f.y(), h = f.height();
        distribute(dw, m & AutoresizingFlexibleLeftMargin, m & AutoresizingFlexibleWidth,
                   m & AutoresizingFlexibleRightMargin, x, w);
        distribute(dh, m & AutoresizingFlexibleTopMargin, m & AutoresizingFlexibleHeight,
                   m & AutoresizingFlexibleBottomMargin, y, h);
        // Goes through setFrame so that a subview whose size changes resizes its own subviews in
        // turn. Shrinking past nothing stops at 0 instead of giving a negative length.
        sub->setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
    }
}

// ---- Tree

void View::attach(const std::shared_ptr<View>& view, size_t index) {
    if (!view || view.get() == this) return;
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        size_t from = static_cast<size_t>(it - subviews_.begin());
        subviews_.erase(it);
        // The index was counted with the view still in the list, so taking it out moves later
        // places down by one. In [A, B, C], putting A above C asks for 3, which becomes 2 and
        // gives [B, C, A]. No move hooks run for a reorder.
        if (index > from) --index;
        subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), view);
        markChanged();
        return;
    }
    auto keep = view;  // removing from the old superview must not destroy it
    view->removeFromSuperview();
    view->willMoveToSuperview(this);
    // The index is clamped again at this point because the removal and the hook before it may have
    // changed the list.
    subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), view);
    view->superview_ = this;
    didAddSubview(view.get());
    view->didMoveToSuperview();
    // Comes after the link is set, so that window() called from the hooks finds the new root.
    view->notifyMovedToWindow();
    markChanged();
}

void View::addSubview(const std::shared_ptr<View>& view) { attach(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) { attach(view, index); }

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    attach(view, it == subviews_.end() ? 0 : static_cast<size_t>(it - subviews_.begin()));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    attach(view, it == subviews_.end() ? subviews_.size() : static_cast<size_t>(it - subviews_.begin()) + 1);
}

void View::removeFromSuperview() {
    View* parent = superview_;
    if (!parent) return;
    // Holds the view through the rest of the method, as the parent's list may own the last
    // reference. The view must therefore be owned by a shared pointer.
    auto self = shared_from_this();
    // Focus is given up while the view is still linked: the descendant test climbs the superview
    // pointers, and a responder that resigns can still reach its window.
    if (isFirstResponder() || (firstResponder() && firstResponder()->isDescendantOf(this))) {
        if (auto fr = firstResponder()) fr->resignFirstResponder();
    }
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    auto& list = parent->subviews_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    superview_ = nullptr;
    didMoveToSuperview();
    notifyMovedToWindow();
    parent->markChanged();
}

void View::removeAllSubviews() {
    removeSubviewsWhere([](const View&) { return true; });
}

void View::removeSubviewsWhere(const std::function<bool(const View&)>& test) {
    const std::vector<std::shared_ptr<View>> children = subviews_;
    // Removing one child may already have taken out or moved a later one; the parent check passes
    // over those. Subviews added meanwhile are not in the copy and stay.
    for (const auto& child : children)
        if (child->superview_ == this && test(*child)) child->removeFromSuperview();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.push_back(view);
    markChanged();
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), view);
    markChanged();
}

// A view counts as its own descendant, which lets the focus checks cover the view itself along
// with what it holds. A null ancestor gives false.
bool View::isDescendantOf(const View* ancestor) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == ancestor) return true;
    return false;
}

// Only the root is asked, so a tree whose root is not a window gives null.
Window* View::window() const {
    auto* root = const_cast<View*>(this);
    while (root->superview_) root = root->superview_;
    return root->asWindow();
}

// Runs parent first, on leaving as well as on arriving, and also when the tree joined is in no
// window. An override should look at window() to learn which it is.
void View::notifyMovedToWindow() {
    didMoveToWindow();
    // Copy: a subclass may change its subviews when it arrives in a window.
    auto children = subviews_;
    for (auto& sub : children) sub->notifyMovedToWindow();
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Views start with tag 0, so a search for 0 usually ends at the first view asked.
    if (tag_ == tag) return shared_from_this();
    for (auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

// ---- Appearance

void View::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    // A hidden view must not keep the focus, whether it or something inside holds it. Showing the
    // view again does not give it back.
    if (hidden && firstResponder() && firstResponder()->isDescendantOf(this)) firstResponder()->resignFirstResponder();
    markChanged();
}

void View::setAlpha(double alpha) {
    propertyWillChange(AnimatableProperty::Alpha);
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    markChanged();
}

void View::setBackgroundColor(const Color& color) {
    propertyWillChange(AnimatableProperty::BackgroundColor);
    backgroundColor_ = color;
    markChanged();
}

void View::setClipsToBounds(bool clips) {
    clipsToBounds_ = clips;
    markChanged();
}

void View::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    markChanged();
}

void View::setBorderWidth(double width) {
    borderWidth_ = width;
    markChanged();
}

void View::setBorderColor(const Color& color) {
    borderColor_ = color;
    markChanged();
}

void View::setShadow(const Shadow& shadow) {
    shadow_ = shadow;
    markChanged();
}

void View::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    markChanged();
}

// ---- Layout

void View::setNeedsLayout() {
    // Only records the request; the work waits for layoutIfNeeded. Superviews need no mark,
    // because that walk goes down the whole tree whether or not a view on the way is flagged.
    needsLayout_ = true;
    ++generation;
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the call, so a request made during layoutSubviews survives for the next
        // pass. The children follow afterwards, once their superview has placed them.
        needsLayout_ = false;
        layoutSubviews();
    }
    auto children = subviews_;
    for (auto& sub : children) sub->layoutIfNeeded();
}

// The default answers the present size, so sizeToFit changes nothing on an untransformed view
// unless a subclass measures its content.
Size View::sizeThatFits(const Size&) const { return bounds_.size; }

void View::sizeToFit() {
    Size s = sizeThatFits(bounds_.size);
    Rect f = untransformedFrame();
    setFrame({f.x(), f.y(), s.width, s.height});
}

// ---- Drawing

void View::draw(GraphicsContext& context, const Rect& rect) {
    // The hook is run from this base method, so an override of draw() reaches it by calling
    // View::draw().
    if (drawHook_) drawHook_(context, rect);
}

void View::setDrawHook(std::function<void(GraphicsContext&, const Rect&)> hook) {
    drawHook_ = std::move(hook);
    markChanged();
}

void View::setNeedsDisplay() { markChanged(); }

// ---- Hit testing and coordinates

bool View::pointInside(const Point& point) const { return bounds_.contains(point); }

std::shared_ptr<View> View::hitTest(const Point& point) {
    // Refusing here shuts out the whole subtree: a button in a hidden, disabled or nearly
    // transparent view cannot be hit, whatever its own settings.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    if (!pointInside(point)) return nullptr;
    // The last subview is drawn in front, so the search runs backwards and the first hit wins.
    // Children are reached only for points inside this view, even when they stick out of it and
    // are not clipped.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto& sub = *it;
        Point local = sub->convertPointFrom(point, this);
        if (auto hit = sub->hitTest(local)) return hit;
    }
    return shared_from_this();
}

namespace {
// From this view's coordinates to its superview's.
Point toSuper(const View& v, const Point& p) {
    // The transform acts about the middle of the bounds, so the point is first measured from
    // there. With bounds origin (0, 50), size 100 x 200, centre (60, 110) and no transform, (10,
    // 60) lies (-40, -90) from the middle and lands at (20, 20).
    Rect b = v.bounds();
    Point rel{p.x - b.x() - b.width() / 2, p.y - b.y() - b.height() / 2};
    Point t = v.transform().apply(rel);
    return {t.x + v.center().x, t.y + v.center().y};
}
// Undoes toSuper step by step in reverse: off the centre, back through the transform, then onto
// the bounds.
Point fromSuper(const View& v, const Point& p) {
    Rect b = v.bounds();
    Point rel{p.x - v.center().x, p.y - v.center().y};
    Point t = v.transform().inverted().apply(rel);
    return {t.x + b.x() + b.width() / 2, t.y + b.y() + b.height() / 2};
}
// To the coordinates of the root of the tree.
Point toRoot(const View* v, Point p) {
    // Stops at the view without a superview, so the result is in that root's own bounds and its
    // centre and transform are not applied.
    for (; v && v->superviewPointer(); v = v->superviewPointer()) p = toSuper(*v, p);
    return p;
}
Point fromRoot(const View* v, Point p) {
    // Collected from the view upwards but applied from the top down, as each step needs a point in
    // the coordinates of the level above.
    std::vector<const View*> chain;
    for (; v && v->superviewPointer(); v = v->superviewPointer()) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = fromSuper(**it, p);
    return p;
}
}  // namespace

// Goes by way of the root, which the two views must share for the result to mean anything. A null
// view leaves the point in root coordinates.
Point View::convertPointTo(const Point& point, const View* view) const {
    Point root = toRoot(this, point);
    return view ? fromRoot(view, root) : root;
}

Point View::convertPointFrom(const Point& point, const View* view) const {
    Point root = view ? toRoot(view, point) : point;
    return fromRoot(this, root);
}

Rect View::convertRectTo(const Rect& rect, const View* view) const {
    Point a = convertPointTo(rect.origin, view);
    Point b = convertPointTo({rect.maxX(), rect.maxY()}, view);
    // A mirroring transform can swap the two corners: left 10 and right 60 arriving at 90 and 40
    // still give x 40 and width 50.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Rect View::convertRectFrom(const Rect& rect, const View* view) const {
    Point a = convertPointFrom(rect.origin, view);
    Point b = convertPointFrom({rect.maxX(), rect.maxY()}, view);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// ---- Touches

Responder* View::nextResponder() const {
    // The controller comes before the superview, so it can handle what its root view leaves over.
    // The touch methods below choose in the same order.
    if (controllerResponder_) return controllerResponder_;
    return superview_;
}

// The default handles nothing and passes the touches one step up; an override that does not call
// it ends the climb. At a root without a controller they are dropped.
void View::touchesBegan(const Touches& touches) {
    if (controllerResponder_) controllerResponder_->touchesBegan(touches);
    else if (superview_) superview_->touchesBegan(touches);
}
void View::touchesMoved(const Touches& touches) {
    if (controllerResponder_) controllerResponder_->touchesMoved(touches);
    else if (superview_) superview_->touchesMoved(touches);
}
void View::touchesEnded(const Touches& touches) {
    if (controllerResponder_) controllerResponder_->touchesEnded(touches);
    else if (superview_) superview_->touchesEnded(touches);
}
void View::touchesCancelled(const Touches& touches) {
    if (controllerResponder_) controllerResponder_->touchesCancelled(touches);
    else if (superview_) superview_->touchesCancelled(touches);
}
bool View::touchesHeld(const Touches& touches) {
    if (controllerResponder_) return controllerResponder_->touchesHeld(touches);
    return superview_ && superview_->touchesHeld(touches);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // Adding a recognizer again moves it to the end of the list instead of listing it twice.
    removeGestureRecognizer(recognizer);
    gestures_.push_back(recognizer);
    recognizer->attachToView(this);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(gestures_.begin(), gestures_.end(), recognizer);
    if (it == gestures_.end()) return;
    (*it)->attachToView(nullptr);
    // Erased last, since the list may hold the final reference and the recognizer must still exist
    // to be told it is detached.
    gestures_.erase(it);
}

// ---- Responder

std::shared_ptr<View> View::firstResponder() { return firstResponderSlot().lock(); }

bool View::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto current = firstResponder();
    if (current.get() == this) return true;
    // The present holder resigns first and may refuse; then the slot is untouched and this view
    // does not get the focus.
    if (current && !current->resignFirstResponder()) return false;
    firstResponderSlot() = weak_from_this();
    markChanged();
    return true;
}

bool View::resignFirstResponder() {
    // Clears the slot only when this view holds it, so a stray call cannot take the focus from
    // another view. An override returns false to refuse.
    if (firstResponder().get() == this) {
        firstResponderSlot().reset();
        markChanged();
    }
    return true;
}

bool View::isFirstResponder() const { return firstResponder().get() == this; }

bool View::endEditing(bool) {
    auto fr = firstResponder();
    // Passes on a refusal by the responder. With no first responder inside this view there is
    // nothing to end, which counts as success.
    if (fr && fr->isDescendantOf(this)) return fr->resignFirstResponder();
    return true;
}

}  // namespace platform
