#include "platform/ui/UiDriver.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewController.h"

#include <cstdio>
#include <sstream>

namespace platform {

namespace {
void collect(const std::shared_ptr<View>& v, const UiDriver::Predicate& pred, std::vector<std::shared_ptr<View>>& out) {
    if (v->isHidden() || v->alpha() <= 0) return;
    if (pred(*v)) out.push_back(v);
    for (auto& sub : v->subviews()) collect(sub, pred, out);
}

// The touch reached `view` when it landed on it, inside it, or on the view that owns it
// (a label inside a button takes no touches itself: the button gets them).
bool reached(const std::shared_ptr<View>& hit, const View& view) {
    return hit && (hit->isDescendantOf(&view) || view.isDescendantOf(hit.get()));
}

void dumpTree(const View& v, int depth, std::ostringstream& out) {
    Rect f = v.frame();
    char buf[160];
    std::snprintf(buf, sizeof buf, "(%g %g; %g %g)", f.x(), f.y(), f.width(), f.height());
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << v.className() << ' ' << buf;
    if (v.tag()) out << " tag=" << v.tag();
    if (v.isHidden()) out << " hidden";
    if (!v.displayedText().empty()) out << " \"" << v.displayedText() << '"';
    if (!v.accessibilityLabel().empty()) out << " label=" << v.accessibilityLabel();
    out << '\n';
    for (auto& sub : v.subviews()) dumpTree(*sub, depth + 1, out);
}
}  // namespace

UiDriver::UiDriver(std::shared_ptr<Window> window) : window_(std::move(window)) {
    AlertView::clearVisible();
    ActionSheet::clearVisible();
    TouchDispatcher::shared().reset();
    MenuController::shared().reset();
    if (auto fr = View::firstResponder()) fr->resignFirstResponder();
    Keyboard::shared().reset();
    if (!window_) window_ = std::make_shared<Window>();
    window_->makeKeyWindow();
}

UiDriver::~UiDriver() {
    MenuController::shared().reset();
    AlertView::clearVisible();
    ActionSheet::clearVisible();
    TouchDispatcher::shared().reset();
    Keyboard::shared().reset();
}

void UiDriver::show(const std::shared_ptr<ViewController>& controller) {
    window_->setRootViewController(controller);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
}

bool UiDriver::isOnScreen(const View& view) {
    if (!view.window()) return false;
    for (const View* v = &view; v; v = v->superview().get())
        if (v->isHidden() || v->alpha() <= 0) return false;
    return true;
}

std::vector<std::shared_ptr<View>> UiDriver::findAll(const Predicate& predicate) const {
    window_->layoutIfNeeded();
    std::vector<std::shared_ptr<View>> out;
    collect(window_, predicate, out);
    return out;
}

std::shared_ptr<View> UiDriver::find(const Predicate& predicate) const {
    auto all = findAll(predicate);
    // The front-most: the last in tree order.
    return all.empty() ? nullptr : all.back();
}

std::shared_ptr<View> UiDriver::byClass(const std::string& className) const {
    return find([&](const View& v) { return v.className() == className; });
}

std::shared_ptr<View> UiDriver::byTag(int tag) const {
    return find([&](const View& v) { return v.tag() == tag; });
}

std::shared_ptr<View> UiDriver::byText(const std::string& text) const {
    return find([&](const View& v) { return v.displayedText() == text; });
}

std::shared_ptr<View> UiDriver::byTextContaining(const std::string& text) const {
    return find([&](const View& v) { return v.displayedText().find(text) != std::string::npos; });
}

std::shared_ptr<View> UiDriver::byPlaceholder(const std::string& placeholder) const {
    return find([&](const View& v) {
        auto* field = dynamic_cast<const TextField*>(&v);
        return field && field->placeholder() == placeholder;
    });
}

std::shared_ptr<View> UiDriver::byAccessibilityLabel(const std::string& label) const {
    return find([&](const View& v) { return v.accessibilityLabel() == label; });
}

std::shared_ptr<View> UiDriver::byAccessibilityValue(const std::string& value) const {
    return find([&](const View& v) { return v.accessibilityValue() == value; });
}

std::vector<std::string> UiDriver::visibleTexts() const {
    std::vector<std::string> out;
    for (auto& v : findAll([](const View& v) { return !v.displayedText().empty(); })) out.push_back(v->displayedText());
    return out;
}

std::string UiDriver::dump() const {
    window_->layoutIfNeeded();
    std::ostringstream out;
    dumpTree(*window_, 0, out);
    return out.str();
}

Point UiDriver::centerOf(const View& view) const {
    Rect b = view.bounds();
    return view.convertPointTo({b.midX(), b.midY()}, nullptr);
}

bool UiDriver::tapPoint(const Point& point) {
    int id = nextTouch_++;
    window_->touchBegan(point, id);
    auto hit = TouchDispatcher::shared().viewForTouch(id);
    window_->touchEnded(point, id);
    pump();
    return static_cast<bool>(hit);
}

bool UiDriver::tap(const std::shared_ptr<View>& view) {
    if (!view || !isOnScreen(*view)) return false;
    window_->layoutIfNeeded();
    Point p = centerOf(*view);
    int id = nextTouch_++;
    window_->touchBegan(p, id);
    auto hit = TouchDispatcher::shared().viewForTouch(id);
    window_->touchEnded(p, id);
    pump();
    return reached(hit, *view);
}

bool UiDriver::tapText(const std::string& text) { return tap(byText(text)); }

Rect UiDriver::visibleRectOf(const View& view) const {
    if (!isOnScreen(view) || view.window() != window_.get()) return {};
    window_->layoutIfNeeded();
    Rect shown = view.convertRectTo(view.bounds(), nullptr);
    // A view of no size still has a point a finger can land on.
    if (shown.isEmpty()) shown = {shown.midX() - 0.5, shown.midY() - 0.5, 1, 1};
    shown = shown.intersection(window_->bounds());
    for (auto v = view.superview(); v && !shown.isEmpty(); v = v->superview())
        if (v->clipsToBounds()) shown = shown.intersection(v->convertRectTo(v->bounds(), nullptr));
    return shown;
}

const View* UiDriver::screenOf(const View& view) {
    const View* v = &view;
    for (auto parent = v->superview(); parent; parent = parent->superview()) {
        if (parent->asWindow()) return v;
        v = parent.get();
    }
    return nullptr;
}

UiDriver::Landing UiDriver::touchLikeAFinger(const std::shared_ptr<View>& view, double holdSeconds) {
    if (!view) return Landing::NotShowing;
    Rect shown = visibleRectOf(*view);
    if (shown.isEmpty()) return Landing::NotShowing;
    Point p{shown.midX(), shown.midY()};
    auto hit = window_->viewAtPoint(p);
    const View* hitScreen = hit ? screenOf(*hit) : nullptr;
    if (hitScreen && hitScreen != screenOf(*view)) return Landing::Covered;
    int id = nextTouch_++;
    window_->touchBegan(p, id);
    if (holdSeconds > 0) advance(holdSeconds);
    window_->touchEnded(p, id);
    pump();
    return Landing::Touched;
}

bool UiDriver::longPress(const std::shared_ptr<View>& view, double seconds) {
    if (!view || !isOnScreen(*view)) return false;
    window_->layoutIfNeeded();
    Point p = centerOf(*view);
    int id = nextTouch_++;
    window_->touchBegan(p, id);
    auto hit = TouchDispatcher::shared().viewForTouch(id);
    advance(seconds);
    window_->touchEnded(p, id);
    pump();
    return reached(hit, *view);
}

int UiDriver::drag(const Point& from, const Point& to, int steps, double stepSeconds, bool release) {
    int id = beginTouch(from);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        advance(stepSeconds);
        double t = static_cast<double>(i) / steps;
        moveTouch(id, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    if (release) endTouch(id);
    return id;
}

namespace {
// The two fingers of a pinch or turn: opposite each other about the centre.
std::pair<Point, Point> uiDriverFingerPair(const Point& center, double halfSpread, double angle) {
    const double dx = std::cos(angle) * halfSpread, dy = std::sin(angle) * halfSpread;
    return {{center.x - dx, center.y - dy}, {center.x + dx, center.y + dy}};
}
}  // namespace

void UiDriver::pinch(const Point& center, double scale, double spread, int steps) {
    steps = std::max(1, steps);
    auto [a, b] = uiDriverFingerPair(center, spread / 2, 0);
    const int first = beginTouch(a), second = beginTouch(b);
    for (int i = 1; i <= steps; ++i) {
        advance(0.016);
        const double half = spread / 2 * (1 + (scale - 1) * double(i) / steps);
        auto [p, q] = uiDriverFingerPair(center, half, 0);
        moveTouch(first, p);
        moveTouch(second, q);
    }
    endTouch(first);
    endTouch(second);
}

void UiDriver::rotate(const Point& center, double radians, double spread, int steps) {
    steps = std::max(1, steps);
    auto [a, b] = uiDriverFingerPair(center, spread / 2, 0);
    const int first = beginTouch(a), second = beginTouch(b);
    for (int i = 1; i <= steps; ++i) {
        advance(0.016);
        auto [p, q] = uiDriverFingerPair(center, spread / 2, radians * double(i) / steps);
        moveTouch(first, p);
        moveTouch(second, q);
    }
    endTouch(first);
    endTouch(second);
}

int UiDriver::beginTouch(const Point& point) {
    int id = nextTouch_++;
    fingers_[id] = point;
    window_->touchBegan(point, id);
    return id;
}

void UiDriver::moveTouch(int touchId, const Point& point) {
    fingers_[touchId] = point;
    window_->touchMoved(point, touchId);
}

void UiDriver::endTouch(int touchId) {
    auto it = fingers_.find(touchId);
    if (it == fingers_.end()) return;
    Point p = it->second;
    fingers_.erase(it);
    window_->touchEnded(p, touchId);
    pump();
}

bool UiDriver::type(const std::string& text) {
    bool ok = Keyboard::type(text);
    pump();
    return ok;
}

bool UiDriver::pressAlertDefaultButton() {
    auto a = alert();
    if (!a || a->numberOfButtons() <= 0) return false;
    return pressAlertButton(a->numberOfButtons() - 1);
}

bool UiDriver::page(bool forward) {
    auto pagers = findAll([this](const View& v) {
        auto* scroll = dynamic_cast<const ScrollView*>(&v);
        return scroll && scroll->isPagingEnabled() && scroll->isScrollEnabled() &&
               scroll->contentSize().width > scroll->bounds().width() + 1 && !visibleRectOf(v).isEmpty();
    });
    if (pagers.empty()) return false;
    auto pager = pagers.back();
    Rect shown = visibleRectOf(*pager);
    // Covered by another screen (an alert, the keyboard): no swipe reaches it.
    if (auto hit = window_->viewAtPoint({shown.midX(), shown.midY()}); !hit || screenOf(*hit) != screenOf(*pager))
        return false;
    const double reach = shown.width() * 0.35;
    const Point from{shown.midX() + (forward ? reach : -reach), shown.midY()};
    const Point to{shown.midX() - (forward ? reach : -reach), shown.midY()};
    drag(from, to, 6, 0.016);
    settle();
    return true;
}

namespace {
// Whether `view` or a view inside it is still moving (an animation not yet ended).
bool stillMoving(const View& view) {
    if (view.hasAnimations()) return true;
    for (const auto& sub : view.subviews())
        if (stillMoving(*sub)) return true;
    return false;
}

// The words on a button that closes the layer it sits in.
bool closesLayer(const View& v) {
    for (std::string_view word : {"关闭", "取消", "返回", "跳过", "Close", "Cancel", "\u00d7", "\u2715"})
        if (v.accessibilityLabel() == word || v.displayedText() == word) return true;
    return false;
}
}  // namespace

// The front-most view inside `layer` that closes on escape and that a finger on it reaches
// (not one of a screen lying under another); null when there is none.
std::shared_ptr<View> UiDriver::escapableIn(const std::shared_ptr<View>& layer) const {
    std::vector<std::shared_ptr<View>> found;
    collect(layer, [](const View& v) { return v.hasAccessibilityEscapeAction(); }, found);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const Rect shown = visibleRectOf(**it);
        if (shown.isEmpty()) continue;
        auto hit = window_->viewAtPoint({shown.midX(), shown.midY()});
        if (hit && (hit == *it || hit->isDescendantOf(it->get()))) return *it;
    }
    return nullptr;
}

std::shared_ptr<View> UiDriver::searchCancelButton() const {
    auto bars = findAll([](const View& v) { return dynamic_cast<const SearchBar*>(&v) != nullptr; });
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        auto* bar = static_cast<SearchBar*>(it->get());
        if (visibleRectOf(*bar).isEmpty()) continue;
        auto fingerReaches = [this](const std::shared_ptr<View>& v) {
            const Rect shown = visibleRectOf(*v);
            return !shown.isEmpty() && reached(window_->viewAtPoint({shown.midX(), shown.midY()}), *v);
        };
        if (bar->showsCancelButton())
            if (auto own = bar->cancelButton(); own && fingerReaches(own)) return own;
        // A screen's own 取消 beside the bar, on its row.
        const Rect row = bar->convertRectTo(bar->bounds(), nullptr);
        auto cancels = findAll([](const View& v) {
            return dynamic_cast<const Control*>(&v) && (v.accessibilityLabel() == "取消" || v.displayedText() == "取消");
        });
        for (auto c = cancels.rbegin(); c != cancels.rend(); ++c) {
            const Rect shown = visibleRectOf(**c);
            if (!shown.isEmpty() && shown.midY() >= row.minY() && shown.midY() <= row.maxY() && fingerReaches(*c))
                return *c;
        }
    }
    return nullptr;
}

bool UiDriver::closeTopLayer() {
    // The screens' own views: the root's and those of the screens presented over it.
    std::vector<const View*> screens;
    for (auto shown = window_->rootViewController(); shown; shown = shown->presentedViewController())
        if (shown->isViewLoaded()) screens.push_back(shown->view().get());
    // From the top of the window down to the front screen: the first layer showing closes.
    // A layer is a view that closes on escape (a drop-down, a bar or a pager a screen laid
    // over itself), an overlay, or any other view put straight on the window over the
    // screens (a full-screen viewer, a cover); the keyboard, the menu and the status bar
    // are none.
    const auto subviews = window_->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const auto& layer = *it;
        if (layer->isHidden() || layer->alpha() <= 0) continue;
        if (layer == Keyboard::shared().view() || layer->className() == "StatusBar") continue;
        if (auto escapable = escapableIn(layer)) return escapable->accessibilityPerformEscape();
        const bool isScreen = std::find(screens.begin(), screens.end(), layer.get()) != screens.end();
        if (isScreen) return false;
        if (!layer->isUserInteractionEnabled()) continue;
        Rect shown = visibleRectOf(*layer);
        // A strip such as a network banner is not a layer over the screen.
        if (shown.width() * shown.height() < window_->bounds().width() * window_->bounds().height() / 3) continue;
        // A layer still moving may take no touch until it has come to rest (a viewer listens
        // for the tap that closes it once it has zoomed in, a drop-down on its way out only
        // lets what lies under it have the touches once it has gone): the touch waits for
        // it, as a finger would, rather than be lost.
        for (double waited = 0; waited < kLayerMovingLimit && stillMoving(*layer); waited += kLayerMovingStep)
            advance(kLayerMovingStep);
        // It went away meanwhile: Escape is for what lay under it.
        if (!isOnScreen(*layer)) continue;
        shown = visibleRectOf(*layer);
        std::vector<std::shared_ptr<View>> buttons;
        collect(layer, [this](const View& v) { return closesLayer(v) && !visibleRectOf(v).isEmpty(); }, buttons);
        if (!buttons.empty()) return touchLikeAFinger(buttons.back()) == Landing::Touched;
        // No such button: a tap on the layer's own background (outside what it shows).
        for (Point p : {Point{shown.minX() + 4, shown.minY() + 24}, Point{shown.midX(), shown.maxY() - 4},
                        Point{shown.minX() + 4, shown.maxY() - 4}, Point{shown.midX(), shown.midY()}}) {
            if (window_->viewAtPoint(p) != layer) continue;
            tapPoint(p);
            return true;
        }
        return tapPoint({shown.midX(), shown.midY()});
    }
    return false;
}

bool UiDriver::goBack() {
    if (MenuController::shared().isMenuVisible()) {
        MenuController::shared().setMenuVisible(false);
        return true;
    }
    if (auto a = alert(); a && a->cancelButtonIndex() >= 0) return pressAlertButton(a->cancelButtonIndex());
    if (auto s = sheet(); s && s->cancelButtonIndex() >= 0) return pressSheetButton(s->cancelButtonIndex());
    // A search with its 取消 shown closes (its keyboard with it).
    if (auto cancel = searchCancelButton(); cancel && touchLikeAFinger(cancel) == Landing::Touched) return true;
    if (auto responder = View::firstResponder(); responder && dynamic_cast<TextInput*>(responder.get())) {
        // The input lies in a layer that closes on escape (a comment bar over the screen):
        // the layer closes, and the keyboard with it.
        for (auto v = responder->superview(); v; v = v->superview())
            if (v->hasAccessibilityEscapeAction() && !visibleRectOf(*v).isEmpty()) return v->accessibilityPerformEscape();
        // Its keyboard is up, or down for a physical one.
        const bool keyboard = Keyboard::shared().isVisible() || Keyboard::shared().isLoweredUnderInput();
        if (keyboard && responder->resignFirstResponder()) {
            pump();
            return true;
        }
    }
    if (closeTopLayer()) return true;
    // The front screen: up the presented chain from the root, then into the containers.
    std::shared_ptr<ViewController> front = window_->rootViewController();
    NavigationController* nav = nullptr;
    while (front) {
        if (auto shown = front->presentedViewController(); shown && !shown->isBeingDismissed()) {
            front = shown;
            nav = nullptr;
        } else if (auto* tabs = front->asTabBarController()) {
            front = tabs->selectedViewController();
        } else if (auto* stack = front->asNavigationController()) {
            nav = stack;
            front = stack->topViewController();
        } else {
            break;
        }
    }
    if (nav && !nav->isNavigationBarHidden()) {
        auto& bar = nav->navigationBar();
        auto button = bar.leftViewShown() ? bar.leftViewShown() : bar.backButtonShown();
        if (button && touchLikeAFinger(button) == Landing::Touched) return true;
    }
    auto labelled = findAll([this](const View& v) {
        return (v.accessibilityLabel() == "返回" || v.displayedText() == "返回") && !visibleRectOf(v).isEmpty();
    });
    if (!labelled.empty() && touchLikeAFinger(labelled.back()) == Landing::Touched) return true;
    // A presented screen with no bar of its own (a picker) closes through its own cancel
    // or close button.
    if (front && front->presentingViewController() && front->isViewLoaded()) {
        std::vector<std::shared_ptr<View>> own;
        collect(front->view(),
                [this](const View& v) {
                    return dynamic_cast<const Control*>(&v) && closesLayer(v) && !visibleRectOf(v).isEmpty();
                },
                own);
        if (!own.empty()) return touchLikeAFinger(own.back()) == Landing::Touched;
    }
    return false;
}

std::shared_ptr<AlertView> UiDriver::alert() const { return AlertView::topAlert(); }

std::shared_ptr<ActionSheet> UiDriver::sheet() const { return ActionSheet::topSheet(); }

bool UiDriver::pressAlertButton(long index) {
    auto a = alert();
    if (!a || index < 0 || index >= a->numberOfButtons()) return false;
    if (a->window()) return tap(a->buttons()[static_cast<size_t>(index)]);
    a->clickButtonAtIndex(index);
    pump();
    return true;
}

bool UiDriver::pressSheetButton(long index) {
    auto s = sheet();
    if (!s || index < 0 || index >= s->numberOfButtons()) return false;
    if (s->window()) return tap(s->buttons()[static_cast<size_t>(index)]);
    s->clickButtonAtIndex(index);
    pump();
    return true;
}

void UiDriver::pump() {
    for (int i = 0; i < 100 && RunLoop::main().pump(); ++i) {
    }
}

void UiDriver::advance(double seconds) {
    RunLoop::main().advance(seconds);
    pump();
}

}  // namespace platform
