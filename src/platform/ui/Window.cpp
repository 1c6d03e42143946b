/*
 * Stacks a window's views with the root at the back, presented views above it and overlays in
 * front, and passes host touches to the shared TouchDispatcher. One weak slot serves all windows
 * and names the key one. The visible_ flag ties two calls together: a root set before
 * makeKeyAndVisible gets no appearance calls until that method sends them, while a root set
 * afterwards gets them at once. Since the key slot and the touch methods use shared_from_this, a
 * window must already be owned by a shared_ptr when they run.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewController.h"

#include <algorithm>

namespace platform {

namespace {
// Weak, so being key does not keep a window alive; once the window is destroyed, lock() gives null
// and there is no key window.
std::weak_ptr<Window>& keySlot() {
    static std::weak_ptr<Window> slot;
    return slot;
}
}  // namespace

Window::Window() : View(Screen::mainScreen().bounds()) {}

Window::Window(const Rect& frame) : View(frame) {}

Window::~Window() = default;

Rect Window::controllerFrame() {
    if (Screen::systemVersion() >= 7.0) return Screen::mainScreen().bounds();
    Rect screen = Screen::mainScreen().bounds();
    return {0, StatusBar::height, screen.width(), screen.height() - StatusBar::height};
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    if (controller == root_) return;
    // This copy keeps the old controller alive until the method ends, even when root_ held the
    // last reference.
    auto old = root_;
    if (old && visible_) old->beginAppearanceTransition(false, false);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    // What the old root presented goes with it: those views sit in the window itself.
    for (auto p = old ? old->presentedViewController() : nullptr; p; p = p->presentedViewController())
        if (p->isViewLoaded()) p->view()->removeFromSuperview();
    if (old && visible_) old->endAppearanceTransition();
    root_ = controller;
    if (!controller) return;
    auto v = controller->view();
    Rect f = controllerFrame();
    // controllerFrame() is in screen coordinates but a subview's frame is relative to the window:
    // with both at y 20, the view lands at y 0.
    v->setFrame(f.offsetBy(-frame().x(), -frame().y()));
    if (visible_) controller->beginAppearanceTransition(true, false);
    insertSubview(v, 0);
    if (visible_) controller->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    // A repeated call only makes the window key again; the root is not told twice that it appears.
    if (visible_) return;
    visible_ = true;
    setHidden(false);
    if (root_) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

void Window::makeKeyWindow() { keySlot() = std::static_pointer_cast<Window>(shared_from_this()); }

bool Window::isKeyWindow() const { return keySlot().lock().get() == this; }

Window* Window::keyWindow() { return keySlot().lock().get(); }

std::shared_ptr<Window> Window::keyWindowRef() { return keySlot().lock(); }

void Window::addControllerView(const std::shared_ptr<View>& view) {
    // Below the first overlay that is still in the window.
    for (size_t i = 0; i < subviews().size(); ++i) {
        if (isOverlay(subviews()[i].get())) {
            insertSubview(view, i);
            return;
        }
    }
    addSubview(view);
}

void Window::addOverlayView(const std::shared_ptr<View>& view) {
    // Drops dead entries, overlays that have left this window and the view itself, so adding it
    // again moves it to the end without a duplicate.
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                   [&](const std::weak_ptr<View>& w) {
                                       auto v = w.lock();
                                       return !v || v == view || v->superview().get() != this;
                                   }),
                    overlays_.end());
    // Listed before it is added, so that didAddSubview already sees an overlay and leaves the
    // order alone.
    overlays_.push_back(view);
    addSubview(view);
}

bool Window::isOverlay(const View* view) const {
    for (auto& w : overlays_)
        if (w.lock().get() == view) return true;
    return false;
}

void Window::didAddSubview(View* subview) {
    if (!isOverlay(subview)) raiseOverlays();
}

// Raising in list order keeps the newest overlay on top: [O1, O2, V] becomes [O2, V, O1], then [V,
// O1, O2]. The flag stops a nested call from restarting the loop.
void Window::raiseOverlays() {
    if (raising_) return;
    raising_ = true;
    for (auto& w : overlays_) {
        auto v = w.lock();
        if (v && v->superview().get() == this) bringSubviewToFront(v);
    }
    raising_ = false;
}

void Window::touchBegan(const Point& point, int touchId) {
    // Holds the window until dispatch returns, in case a touch handler releases its last other
    // owner.
    auto self = shared_from_this();
    layoutIfNeeded();
    TouchDispatcher::shared().touchBegan(*this, point, touchId);
}

void Window::touchMoved(const Point& point, int touchId) {
    auto self = shared_from_this();
    layoutIfNeeded();
    TouchDispatcher::shared().touchMoved(*this, point, touchId);
}

void Window::touchEnded(const Point& point, int touchId) {
    auto self = shared_from_this();
    layoutIfNeeded();
    TouchDispatcher::shared().touchEnded(*this, point, touchId);
}

void Window::touchCancelled(int touchId) {
    auto self = shared_from_this();
    TouchDispatcher::shared().touchCancelled(*this, touchId);
}

bool Window::touchHeld(int touchId) {
    auto self = shared_from_this();
    return TouchDispatcher::shared().touchHeld(touchId);
}

std::shared_ptr<View> Window::viewAtPoint(const Point& point) {
    layoutIfNeeded();
    return hitTest(point);
}

}  // namespace platform
