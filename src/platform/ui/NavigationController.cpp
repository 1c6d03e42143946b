/*
 * Keeps a stack of view controllers and shows the top one's view in a container, with the
 * navigation bar over it. An operation edits stack_ first, rebuilds the bar's items through
 * syncBarItems, and then hands the former top to showTop. That method puts in the new view and
 * leaves the rest of the change, taking out the old view and ending the appearance callbacks, in
 * pending_. finishPending runs this work, either at once or from a timer, and pushes and pops call
 * it first so that they start from a settled state.
 */
#include "platform/ui/NavigationController.h"

#include "platform/RunLoop.h"
#include "platform/ui/ContainerView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

NavigationController::NavigationController() : bar_(std::make_shared<NavigationBar>()) {
    bar_->setBackAction([this] { popViewController(true); });
}

NavigationController::~NavigationController() {
    if (pendingTimer_) pendingTimer_->invalidate();
    // The bar is shared through navigationBarRef() and may outlive this controller, so it is left
    // without items.
    bar_->setItems({});
    // The container can outlive this controller while something still holds it.
    if (isViewLoaded()) static_cast<ContainerView&>(*view()).setLayoutHandler(nullptr);
}

void NavigationController::initWithRootViewController(const std::shared_ptr<ViewController>& root) {
    if (root) setViewControllers({root}, false);
}

NavigationBar& NavigationController::navigationBar() { return *bar_; }

std::shared_ptr<NavigationBar> NavigationController::navigationBarRef() { return bar_; }

void NavigationController::loadView() {
    auto container = std::make_shared<ContainerView>(Window::controllerFrame());
    container->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    container->setLayoutHandler([this] { layoutContent(); });
    // The view is set before any frame is worked out, because contentFrameFor reads the bounds of
    // the loaded view.
    setView(container);
    bar_->setFrame({0, Screen::systemVersion() >= 7.0 ? StatusBar::height : 0, container->bounds().width(),
                    NavigationBar::height});
    container->addSubview(bar_);
    // Controllers pushed before the view was loaded changed only the stack, so the top one's view
    // is put in here. The bar is already a subview by now, as the insertion below it needs.
    if (auto top = topViewController()) {
        auto v = top->view();
        v->setFrame(contentFrameFor(*top));
        container->insertSubviewBelow(v, bar_);
        shownView_ = v;
    }
}

Rect NavigationController::contentFrameFor(const ViewController& controller) {
    Rect b = isViewLoaded() ? view()->bounds() : Window::controllerFrame();
    double barTop = Screen::systemVersion() >= 7.0 ? StatusBar::height : 0;
    double top = barTop + NavigationBar::height;
    // Content starts at 0 under a hidden or see-through bar, otherwise at the bar's lower edge.
    // Before 7.0, a container 480 high with the bar shown gives top 44 and height 436. A container
    // shorter than the bar gives height 0, not a negative one.
    if (barHidden_) top = 0;
    else if (Screen::systemVersion() >= 7.0 && (controller.edgesForExtendedLayout() & RectEdgeTop) &&
             bar_->isTranslucent())
        top = 0;
    return {0, top, b.width(), std::max(0.0, b.height() - top)};
}

void NavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    double barTop = Screen::systemVersion() >= 7.0 ? StatusBar::height : 0;
    bar_->setFrame({0, barTop, view()->bounds().width(), NavigationBar::height});
    bar_->setHidden(barHidden_);
    // Only the view that showTop put in is laid out, and only while it still belongs to the top
    // controller.
    if (auto top = topViewController(); top && shownView_ && top->isViewLoaded() && top->view() == shownView_) {
        top->viewWillLayoutSubviews();
        shownView_->setFrame(contentFrameFor(*top));
        top->viewDidLayoutSubviews();
    }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    (void)animated;
    if (barHidden_ == hidden) return;
    barHidden_ = hidden;
    bar_->setHidden(hidden);
    // Without a loaded view the flag is enough, since loadView asks contentFrameFor, which reads
    // it.
    if (isViewLoaded()) {
        view()->setNeedsLayout();
        layoutContent();
    }
}

StatusBarStyle NavigationController::preferredStatusBarStyle() const {
    return bar_->barStyle() == BarStyle::Black ? StatusBarStyle::LightContent : StatusBarStyle::Default;
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    if (auto p = presentedViewController()) return p;
    return topViewController();
}

std::vector<ViewController*> NavigationController::appearanceChildren() const {
    if (auto top = topViewController()) return {top.get()};
    return {};
}

void NavigationController::childRemoved(ViewController* child) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == child; });
    if (it == stack_.end()) return;
    // Worked out before the erase, which invalidates the iterator. The copy in `keep` holds the
    // child alive for showTop once the stack has let go of it.
    bool wasTop = it + 1 == stack_.end();
    auto keep = *it;
    stack_.erase(it);
    syncBarItems();
    if (wasTop) showTop(keep, false);
}

void NavigationController::syncBarItems() {
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& c : stack_) items.push_back(c->navigationItemRef());
    bar_->setItems(std::move(items));
}

void NavigationController::finishPending() {
    if (pendingTimer_) {
        pendingTimer_->invalidate();
        pendingTimer_.reset();
    }
    if (pending_) {
        // The work is moved out before it runs, so a callback that pushes or pops again finds
        // nothing pending and cannot run it twice.
        auto run = std::move(pending_);
        pending_ = nullptr;
        run();
    }
}

// Expects stack_ to be changed already, with `from` as the top before the change. Popping B off
// [A, B] arrives here with `from` B and finds `to` A. Either may be null, when the stack was or
// becomes empty.
void NavigationController::showTop(const std::shared_ptr<ViewController>& from, bool animated) {
    auto to = topViewController();
    bool visible = isVisible();
    if (!isViewLoaded()) {
        // Nothing on screen yet: the stack alone changed. Screens that left go now.
        if (from && std::find(stack_.begin(), stack_.end(), from) == stack_.end()) from->removeFromParentViewController();
        return;
    }
    // The same top stays when only controllers below it changed, so its view and appearance are
    // left alone.
    if (from == to) return;
    if (to) {
        auto v = to->view();
        v->setFrame(contentFrameFor(*to));
        view()->insertSubviewBelow(v, bar_);
        shownView_ = v;
    } else {
        shownView_.reset();
    }
    if (visible) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    // The closure holds this controller and both screens alive until finishPending runs it. It
    // also keeps `visible` as it was at the start, so each begun appearance transition gets its
    // matching end even if visibility changes meanwhile.
    pending_ = [self, from, to, visible] {
        if (from && from->isViewLoaded() && (!to || from->view() != to->view()) &&
            from->view()->superview() == self->view())
            from->view()->removeFromSuperview();
        if (visible) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
        // After a push `from` is still on the stack and stays a child; after a pop it is not, and
        // is let go here. The parent check skips a screen that has already been detached or taken
        // in elsewhere.
        if (from && std::find(self->stack_.begin(), self->stack_.end(), from) == self->stack_.end() &&
            from->parentViewController() == self.get())
            from->removeFromParentViewController();
    };
    if (animated && visible) {
        // The timer's callback holds only a weak reference, so the timer itself does not keep the
        // controller alive.
        std::weak_ptr<NavigationController> weak = self;
        pendingTimer_ = RunLoop::main().performAfter(transitionDuration, [weak] {
            if (auto nav = weak.lock()) nav->finishPending();
        });
    } else {
        finishPending();
    }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    // A null controller, one already on the stack, or one that has a parent or is being presented
    // is ignored. These checks come before finishPending, so a refused push does not cut a running
    // transition short.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
    if (controller->parentViewController() || controller->presentingViewController()) return;
    finishPending();
    auto from = topViewController();
    addChildViewController(controller);
    stack_.push_back(controller);
    syncBarItems();
    showTop(from, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    finishPending();
    if (stack_.size() < 2) return nullptr;
    auto from = stack_.back();
    stack_.pop_back();
    syncBarItems();
    showTop(from, animated);
    return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(ViewController* controller,
                                                                                     bool animated) {
    finishPending();
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == controller; });
    // Nothing is popped when the controller is not on the stack or is already on top. For [A, B,
    // C, D] popped to B, the result is {C, D}: C leaves its parent at once, D through showTop.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    auto from = stack_.back();
    stack_.erase(it + 1, stack_.end());
    // The screens between leave at once; the top one after the transition.
    for (auto& c : popped)
        if (c != from) c->removeFromParentViewController();
    syncBarItems();
    showTop(from, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    // front() must not be called on an empty stack.
    if (stack_.empty()) return {};
    return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                                              bool animated) {
    finishPending();
    // The old top is noted before the stack is cleared, as showTop needs it. Going from [A, B, C]
    // to [A, D] keeps A as a child, adds D, removes B in the loop below and leaves C to showTop.
    auto from = topViewController();
    auto old = stack_;
    stack_.clear();
    for (auto& c : controllers) {
        // Nulls and repeats are skipped, so a controller stands on the stack at most once.
        if (!c || std::find(stack_.begin(), stack_.end(), c) != stack_.end()) continue;
        if (c->parentViewController() != this) addChildViewController(c);
        stack_.push_back(c);
    }
    for (auto& c : old)
        if (c != from && std::find(stack_.begin(), stack_.end(), c) == stack_.end()) c->removeFromParentViewController();
    syncBarItems();
    showTop(from, animated);
}

}  // namespace platform
