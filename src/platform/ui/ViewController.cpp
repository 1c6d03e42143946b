/*
 * Runs a screen's life: the view made on demand, the appearance callbacks, nesting in containers
 * and modal presentation. Ownership goes downwards: children_ and presented_ are shared pointers,
 * while parent_ and presenting_ are bare back pointers that are cleared when the link ends.
 * Presenting and dismissing work in two halves. The first half changes the links and begins the
 * appearance changes; the second waits in pendingTransition_ of the presented screen and runs at
 * once, from a timer, or early when the next transition needs its place. Several methods call
 * shared_from_this, so a shared_ptr must already own the screen.
 */
#include "platform/ui/ViewController.h"

#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

// The navigation item is made here because navigationItem() dereferences it unchecked.
ViewController::ViewController() : navigationItem_(std::make_shared<NavigationItem>()) {
    // The weak reference is taken when the warning arrives, not here: during construction no
    // shared_ptr owns the screen yet, so a lock would give nothing.
    memoryWarningToken_ = NotificationCenter::defaultCenter().addObserver(
        kApplicationDidReceiveMemoryWarningNotification, [this](const Notification&) {
            // Kept alive while it answers: a screen may let go of what holds it.
            if (auto self = weak_from_this().lock()) self->didReceiveMemoryWarning();
        });
}

// Children, the presented screen and the view may be held elsewhere and outlive this screen, so
// their bare pointers back to it are cleared.
ViewController::~ViewController() {
    for (auto& child : children_) child->parent_ = nullptr;
    if (presented_) presented_->presenting_ = nullptr;
    if (transitionTimer_) transitionTimer_->invalidate();
    if (view_) view_->setViewController(nullptr, nullptr);
}

// ---- The view

std::shared_ptr<View> ViewController::view() {
    // A view given through setView beforehand skips both loadView and viewDidLoad. An override of
    // loadView must not call view() before it has set one, or it would call itself without end.
    if (!view_) {
        loadView();
        // An overridden loadView may leave no view; viewDidLoad still finds one.
        if (!view_) setView(std::make_shared<View>(Window::controllerFrame()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(const std::shared_ptr<View>& view) {
    // The old view is released before the new one is tied, so setting the same view again leaves
    // it tied. The old view stays in whatever superview it has.
    if (view_) view_->setViewController(nullptr, nullptr);
    view_ = view;
    if (view_) view_->setViewController(this, this);
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Window::controllerFrame());
    v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setView(v);
}

void ViewController::setTitle(const std::string& title) {
    title_ = title;
    navigationItem_->setTitle(title);
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
    // The item takes the title as it stands at the first call; setTitle above passes later titles
    // to the navigation item only.
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<TabBarItem>();
        tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

// ---- Appearance

std::vector<ViewController*> ViewController::appearanceChildren() const {
    std::vector<ViewController*> out;
    for (auto& child : children_)
        if (child->isViewLoaded() && view_ && child->view_->isDescendantOf(view_.get())) out.push_back(child.get());
    return out;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        // A repeated call stops here, before the children are told. A change of direction is let
        // through: Appearing, then a call with false, goes to Disappearing, and viewDidAppear is
        // not called for the broken-off appearance.
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
        view();
        // The state changes before the callback, so a callback that asks for the same direction
        // again is ignored.
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (auto* child : appearanceChildren()) child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        // Uses the animated flag kept from the begin call, so both callbacks of a change report
        // the same value.
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (auto* child : appearanceChildren()) child->endAppearanceTransition();
}

// ---- Containment

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this || child->parent_ == this) return;
    auto keep = child;
    child->removeFromParentViewController();
    children_.push_back(child);
    child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
    auto* parent = parent_;
    if (!parent) return;
    // The parent's list may hold the last reference; this one keeps the screen alive until
    // childRemoved returns.
    auto self = shared_from_this();
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    parent_ = nullptr;
    parent->childRemoved(this);
}

// The search starts at the parent, so a navigation controller does not find itself, and it does
// not cross from a presented screen to its presenter.
NavigationController* ViewController::navigationController() const {
    for (auto* up = parent_; up; up = up->parent_)
        if (auto* nav = up->asNavigationController()) return nav;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (auto* up = parent_; up; up = up->parent_)
        if (auto* tab = up->asTabBarController()) return tab;
    return nullptr;
}

// ---- Modal presentation

ViewController* ViewController::presentationRoot() {
    ViewController* root = this;
    while (root->parent_) root = root->parent_;
    return root;
}

ViewController* ViewController::presentingViewController() const {
    if (presenting_) return presenting_;
    // A screen inside a presented container counts as presented by the same screen.
    for (auto* up = parent_; up; up = up->parent_)
        if (up->presenting_) return up->presenting_;
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    const ViewController* root = this;
    while (root->parent_) root = root->parent_;
    return root->presented_;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    // A refused call does not run the completion.
    if (!controller || controller.get() == this || controller->presenting_ || controller->parent_) return;
    // The presentation belongs to the outermost container of this screen.
    auto* root = presentationRoot();
    if (root != this) return root->presentViewController(controller, animated, std::move(completion));
    // A dismissal still running finishes first, so the new screen can take its place.
    if (presented_ && presented_->beingDismissed_ && presented_->pendingTransition_) {
        auto finish = std::move(presented_->pendingTransition_);
        finish();
    }
    // Checked only now because finishing the dismissal above frees the place, yet its completion
    // may already have presented another screen.
    if (presented_) return;
    auto rootRef = root->shared_from_this();
    presented_ = controller;
    controller->presenting_ = this;
    controller->beingPresented_ = true;

    Window* window = root->isViewLoaded() ? root->view_->window() : nullptr;
    if (!window) window = Window::keyWindow();
    auto v = controller->view();
    if (window) {
        // Turns the full-screen frame into the window's coordinates: an origin of (0, 20) in a
        // window that itself starts at (0, 20) becomes (0, 0).
        Rect f = Window::controllerFrame();
        v->setFrame(f.offsetBy(-window->frame().x(), -window->frame().y()));
    }
    controller->beginAppearanceTransition(true, animated);
    rootRef->beginAppearanceTransition(false, animated);
    if (window) window->addControllerView(v);

    // The function holds the controller that stores it, a cycle that keeps both alive until the
    // function is moved out and run.
    controller->pendingTransition_ = [controller, rootRef, completion = std::move(completion)]() {
        controller->transitionTimer_.reset();
        controller->beingPresented_ = false;
        // A full-screen presentation covers its presenter whole: the covered view leaves
        // the window once the new screen is in place (translucent bars would otherwise show
        // the screen below through them) and comes back when the dismissal starts.
        if (rootRef->presented_ == controller && rootRef->isViewLoaded() && controller->isViewLoaded()) {
            View* up = rootRef->view_->superviewPointer();
            // The presenter's view is taken out only if both views lie directly in the same
            // window; elsewhere the new screen may not cover it.
            if (up && up->asWindow() && controller->view_->superviewPointer() == up)
                rootRef->view_->removeFromSuperview();
        }
        controller->endAppearanceTransition();
        rootRef->endAppearanceTransition();
        if (completion) completion();
    };
    if (animated) {
        // The timer finds nothing to do if the function was already run early by a dismissal.
        std::weak_ptr<ViewController> weak = controller;
        controller->transitionTimer_ = RunLoop::main().performAfter(transitionDuration, [weak] {
            auto c = weak.lock();
            if (c && c->pendingTransition_) {
                auto finish = std::move(c->pendingTransition_);
                finish();
            }
        });
    } else {
        // Moved to a local before the call, so the completion can start another transition and
        // store its function without destroying the one that is running.
        auto finish = std::move(controller->pendingTransition_);
        finish();
    }
}

void ViewController::uncover(ViewController& covered, ViewController& leaving) {
    if (!covered.isViewLoaded() || !leaving.isViewLoaded()) return;
    auto v = covered.view_;
    // A view that still has a superview was not taken out and needs no putting back.
    if (v->superviewPointer()) return;
    Window* window = leaving.view_->window();
    if (!window || leaving.view_->superviewPointer() != window) return;
    // Put back where it was: at the bottom of the window, below what lay over it before it
    // was covered (a full-screen movie, a banner) and the screen that covered it, at its
    // full-screen frame (the window may have turned meanwhile). Screens below it left the
    // window when it covered them.
    Rect f = Window::controllerFrame();
    v->setFrame(f.offsetBy(-window->frame().x(), -window->frame().y()));
    window->insertSubview(v, 0);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    auto* root = presentationRoot();
    // With A presenting B and B presenting C, a call on B removes C, a call on C finds nothing
    // presented and removes C itself, and a call on A removes B with C.
    ViewController* presenter = root->presented_ ? root : root->presenting_;
    if (!presenter || !presenter->presented_) return;
    auto target = presenter->presented_;
    if (target->beingDismissed_) return;
    // A presentation still running finishes before it is undone.
    if (target->pendingTransition_) {
        auto finish = std::move(target->pendingTransition_);
        finish();
        if (target->transitionTimer_) target->transitionTimer_->invalidate();
    }
    // Screens presented above the target leave with it, at once.
    if (target->presented_) target->dismissViewController(false);

    auto presenterRef = presenter->shared_from_this();
    // The presenter had no parent when it presented but may have joined a container since, so the
    // appearance calls go to its outermost one.
    auto rootRef = presenter->presentationRoot()->shared_from_this();
    target->beingDismissed_ = true;
    uncover(*rootRef, *target);
    target->beginAppearanceTransition(false, animated);
    rootRef->beginAppearanceTransition(true, animated);
    target->pendingTransition_ = [target, presenterRef, rootRef, completion = std::move(completion)]() {
        target->transitionTimer_.reset();
        if (target->isViewLoaded()) target->view()->removeFromSuperview();
        target->beingDismissed_ = false;
        // The links are cleared before the callbacks and the completion, so these can already
        // present another screen, or this one again. The captured reference keeps the target alive
        // meanwhile.
        if (presenterRef->presented_ == target) presenterRef->presented_.reset();
        target->presenting_ = nullptr;
        target->endAppearanceTransition();
        rootRef->endAppearanceTransition();
        if (completion) completion();
    };
    if (animated) {
        std::weak_ptr<ViewController> weak = target;
        target->transitionTimer_ = RunLoop::main().performAfter(transitionDuration, [weak] {
            auto c = weak.lock();
            if (c && c->pendingTransition_) {
                auto finish = std::move(c->pendingTransition_);
                finish();
            }
        });
    } else {
        auto finish = std::move(target->pendingTransition_);
        finish();
    }
}

// ---- Status bar

void ViewController::setNeedsStatusBarAppearanceUpdate() {
    // The screen in front: from the window's root (or this screen's root) up the
    // presented chain, then into the containers.
    ViewController* front = presentationRoot();
    if (auto* w = Window::keyWindow(); w && w->rootViewController()) front = w->rootViewController().get();
    while (front->presented_ && !front->presented_->beingDismissed_) front = front->presented_.get();
    for (auto* child = front->childViewControllerForStatusBar(); child; child = child->childViewControllerForStatusBar())
        front = child;
    StatusBar::shared().setHidden(front->prefersStatusBarHidden());
}

// ---- Touches: what the root view does not handle ends here.

Responder* ViewController::nextResponder() const { return view_ ? view_->superviewPointer() : nullptr; }

// The four touch methods pass the touch on unchanged; an override that does not call the base
// method ends it there. They read view_ directly, so a touch does not load a view.
void ViewController::touchesBegan(const Touches& touches) {
    if (view_) {
        if (auto up = view_->superview()) up->touchesBegan(touches);
    }
}
void ViewController::touchesMoved(const Touches& touches) {
    if (view_) {
        if (auto up = view_->superview()) up->touchesMoved(touches);
    }
}
void ViewController::touchesEnded(const Touches& touches) {
    if (view_) {
        if (auto up = view_->superview()) up->touchesEnded(touches);
    }
}
void ViewController::touchesCancelled(const Touches& touches) {
    if (view_) {
        if (auto up = view_->superview()) up->touchesCancelled(touches);
    }
}

}  // namespace platform
