/*
 * Runs whole screens in a UiDriver window and checks what users and screens notice: appearance
 * callbacks, bar layout, modal chains, tabs, alerts, memory warnings, going back and the pixels
 * drawn. The logging screens write into one log held by the fixture, so a test clears it, acts,
 * and compares the order of entries across screens. An animated transition sends its first
 * callbacks at once and the rest when the driver's clock has moved, so tests advance or settle
 * before checking the end state. A second fixture built on the first repeats one check for a push
 * and for a presentation.
 */
#include "support/AppTest.h"

#include "platform/Application.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A screen that writes down its appearance callbacks.
class LoggingScreen : public ViewController {
public:
    // The log is borrowed, not owned: several screens share the fixture's vector, which has to
    // outlive them. The name in front of each entry tells the screens apart.
    LoggingScreen(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void viewDidLoad() override { log_->push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }
    void didReceiveMemoryWarning() override { log_->push_back(name_ + ".memoryWarning"); }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class ControllersTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Screen::mainScreen().reset();
        driver_ = std::make_unique<UiDriver>();
    }
    void TearDown() override {
        // The driver goes before the base class tears down and while log_ still exists, since
        // screens it holds may write to the log as they go.
        driver_.reset();
        AppTest::TearDown();
    }
    std::shared_ptr<LoggingScreen> screen(const std::string& name) { return std::make_shared<LoggingScreen>(name, &log_); }
    // The button keeps the bare pointer to the counter, so the counter must live as long as the
    // button can be tapped. The target is added, not set: a caller may add another, and both run
    // on a tap.
    std::shared_ptr<Button> addButton(ViewController& c, const std::string& title, Rect frame, int* taps) {
        auto b = Button::buttonWithType(ButtonType::System);
        b->setTitle(title);
        b->setFrame(frame);
        b->addTarget(ControlEventTouchUpInside, [taps](Control&) { ++*taps; });
        c.view()->addSubview(b);
        return b;
    }
    std::vector<std::string> log_;
    std::unique_ptr<UiDriver> driver_;
};

TEST_F(ControllersTest, ViewLoadsOnceOnFirstAccessAndRootAppearsWhenWindowShows) {
    auto a = screen("a");
    EXPECT_FALSE(a->isViewLoaded());
    driver_->show(a);
    // The second access must not load again; a repeat would show as another "a.load" in the log.
    a->view();
    EXPECT_EQ(log_, (std::vector<std::string>{"a.load", "a.willAppear", "a.didAppear"}));
    EXPECT_EQ(a->view()->frame(), Screen::mainScreen().bounds());
}

// Memory running short reaches the app's delegate and every screen, on screen or not; the
// platform raises it by itself each time the process's resident memory passes its bound.
TEST_F(ControllersTest, EveryScreenHearsAMemoryWarningWhichThePlatformRaisesWhenMemoryPassesItsBound) {
    struct Delegate : ApplicationDelegate {
        int warnings = 0;
        bool didFinishLaunching(const nlohmann::json&) override { return true; }
        void didReceiveMemoryWarning() override { ++warnings; }
    };
    auto delegate = std::make_shared<Delegate>();
    Application::shared().setDelegate(delegate);
    auto shown = screen("shown"), aside = screen("aside");
    driver_->show(shown);
    // Asking for the view loads it without putting it in the window, which makes this the screen
    // that is not on show. The log is cleared afterwards so that only the warnings are compared.
    aside->view();
    log_.clear();
    Application::shared().memoryWarning();
    EXPECT_EQ(delegate->warnings, 1);
    // Sorted because the order in which screens hear the warning is not part of the rule being
    // checked.
    std::sort(log_.begin(), log_.end());
    EXPECT_EQ(log_, (std::vector<std::string>{"aside.memoryWarning", "shown.memoryWarning"}));

    // The bound lies 64 MB above what the process holds now; 128 MB more, touched, pass it
    // once, however long they stay; given back and taken again, they pass it once more.
    log_.clear();
    const std::size_t before = Application::residentMemoryBytes();
    ASSERT_GT(before, 0u);
    Application::shared().watchMemory(before + (64u << 20), 1.0);
    // The block is filled with a non-zero byte so that its pages are really in memory. Pages that
    // are only reserved need not count as resident, and the bound might not be passed.
    auto takeMemory = [] {
        auto block = std::make_unique<char[]>(128u << 20);
        std::fill_n(block.get(), 128u << 20, char(1));
        return block;
    };
    // The first look finds memory still under the bound, so the count stays at the one warning
    // raised by hand above.
    advance(1);
    EXPECT_EQ(delegate->warnings, 1);
    auto held = takeMemory();
    advance(1);
    EXPECT_EQ(delegate->warnings, 2);
    // One warning reached two screens, so the log holds two entries.
    EXPECT_EQ(log_.size(), 2u);
    // Two more looks with the memory still held add nothing: the warning marks the passing of the
    // bound, not the time spent above it.
    advance(2);
    EXPECT_EQ(delegate->warnings, 2);
    held.reset();
    // The clock must move while the block is released, so that a look finds memory below the
    // bound. Taking the block again straight away would seem like one unbroken stay above it.
    advance(1);
    held = takeMemory();
    advance(1);
    EXPECT_EQ(delegate->warnings, 3);
    held.reset();
    // The application is shared by the tests, so the watch is stopped and the delegate taken off
    // before this test's objects go.
    Application::shared().stopWatchingMemory();
    Application::shared().setDelegate(nullptr);
}

TEST_F(ControllersTest, TappingAButtonByTitleRunsItsActionButNotWhenAnAlertCoversIt) {
    auto a = screen("a");
    driver_->show(a);
    int taps = 0;
    addButton(*a, "Send", {20, 200, 100, 44}, &taps);
    EXPECT_TRUE(driver_->tapText("Send"));
    EXPECT_EQ(taps, 1);

    auto alert = AlertView::make("Title", "Message", {}, "OK");
    alert->show();
    // The button was the last view added, so it is the last subview. It is tapped as a view this
    // time, which shows that the refusal comes from the alert lying over it and not from a failed
    // search by title.
    auto button = a->view()->subviews().back();
    EXPECT_FALSE(driver_->tap(button));
    EXPECT_EQ(taps, 1);
    // With no other buttons given, "OK" is the alert's only button and has index 0.
    EXPECT_TRUE(driver_->pressAlertButton(0));
    EXPECT_TRUE(driver_->tap(button));
    EXPECT_EQ(taps, 2);
}

TEST_F(ControllersTest, PushAndPopCallAppearanceInOrderAndMoveTheBar) {
    auto root = screen("root");
    root->setTitle("Home");
    auto nav = std::make_shared<NavigationController>();
    nav->initWithRootViewController(root);
    driver_->show(nav);
    // Drops the root's own load and appearance, so the next comparison sees the push alone.
    log_.clear();

    auto next = screen("next");
    next->setTitle("Detail");
    nav->pushViewController(next, true);
    EXPECT_EQ(nav->topViewController(), next);
    EXPECT_EQ(next->navigationController(), nav.get());
    // The screen is loaded by the push, and both "will" callbacks run before the call returns. The
    // "did" callbacks wait for the transition to end.
    EXPECT_EQ(log_, (std::vector<std::string>{"next.load", "root.willDisappear", "next.willAppear"}));
    driver_->advance(ViewController::transitionDuration);
    EXPECT_EQ(log_, (std::vector<std::string>{"next.load", "root.willDisappear", "next.willAppear",
                                              "root.didDisappear", "next.didAppear"}));
    EXPECT_FALSE(root->view()->window());
    EXPECT_EQ(nav->navigationBar().backButtonTitle(), "Home");
    EXPECT_TRUE(driver_->byText("Detail"));

    // The back button pops, through a real tap.
    log_.clear();
    // An animated pop splits its callbacks as the push did; settle lets the transition run out
    // before the full order is compared.
    ASSERT_TRUE(driver_->tap(nav->navigationBar().backButtonShown()));
    driver_->settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(log_, (std::vector<std::string>{"next.willDisappear", "root.willAppear", "next.didDisappear",
                                              "root.didAppear"}));
    EXPECT_EQ(next->navigationController(), nullptr);
    // The root cannot be popped: with one screen on the stack the answer is null.
    EXPECT_EQ(nav->popViewController(false), nullptr);
}

TEST_F(ControllersTest, ContentStartsBelowTheBarOnlyWhenTheScreenAsksOnVersion7) {
    auto root = screen("root");
    auto nav = std::make_shared<NavigationController>();
    nav->initWithRootViewController(root);
    driver_->show(nav);
    // The bar's 44 points start under the 20 points of status bar, so it ends at 64, which is
    // where content lying below the bar has to start.
    EXPECT_EQ(nav->navigationBar().frame(), Rect(0, 20, 320, 44));
    EXPECT_EQ(root->view()->frame().y(), 0);  // under the translucent bar

    auto below = screen("below");
    below->setEdgesForExtendedLayout(RectEdgeNone);
    nav->pushViewController(below, false);
    // The screen extends under no edge, so it loses the 64 points on top: 568 - 64 = 504 points
    // remain.
    EXPECT_EQ(below->view()->frame(), Rect(0, 64, 320, 568 - 64));

    // A hidden bar gives back its space and that of the status bar as well. The new frame is
    // checked after the run loop has turned once.
    nav->setNavigationBarHidden(true);
    driver_->pump();
    EXPECT_EQ(below->view()->frame(), Rect(0, 0, 320, 568));
}

TEST_F(ControllersTest, PopToRootAndPopToViewControllerAnswerThePoppedScreens) {
    auto nav = std::make_shared<NavigationController>();
    auto a = screen("a"), b = screen("b"), c = screen("c"), d = screen("d");
    nav->initWithRootViewController(a);
    driver_->show(nav);
    nav->pushViewController(b, false);
    nav->pushViewController(c, false);
    nav->pushViewController(d, false);
    // The target itself stays on the stack. From a, b, c, d popping to b answers c and d in stack
    // order, lowest first, not in the order a user would close them.
    auto popped = nav->popToViewController(b.get(), false);
    ASSERT_EQ(popped.size(), 2u);
    EXPECT_EQ(popped[0], c);
    EXPECT_EQ(popped[1], d);
    EXPECT_EQ(nav->topViewController(), b);
    // A popped screen loses its parent, so the same object can be pushed again, as the next line
    // does.
    EXPECT_EQ(c->parentViewController(), nullptr);
    nav->pushViewController(c, false);
    // The stack is a, b, c again, so two screens come off.
    EXPECT_EQ(nav->popToRootViewController(false).size(), 2u);
    EXPECT_EQ(nav->topViewController(), a);
    EXPECT_TRUE(a->isVisible());
}

TEST_F(ControllersTest, RightBarItemWithCustomViewIsTappable) {
    auto root = screen("root");
    auto nav = std::make_shared<NavigationController>();
    nav->initWithRootViewController(root);
    driver_->show(nav);
    int taps = 0;
    auto b = Button::buttonWithType(ButtonType::Custom);
    b->setFrame({0, 0, 44, 40});
    b->setTitle("Edit");
    b->addTarget(ControlEventTouchUpInside, [&](Control&) { ++taps; });
    root->navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(b));
    EXPECT_TRUE(driver_->tapText("Edit"));
    EXPECT_EQ(taps, 1);
    // A null target converts to window coordinates. Past 200 of the 320 points of width, the
    // custom view stands on the right side of the bar.
    EXPECT_GT(b->convertPointTo({0, 0}, nullptr).x, 200);
}

TEST_F(ControllersTest, PresentAndDismissModallyWithCompletionAfterTheTransition) {
    auto root = screen("root");
    driver_->show(root);
    log_.clear();
    auto modal = screen("modal");
    modal->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    bool presented = false;
    root->presentViewController(modal, true, [&] { presented = true; });
    // An animated presentation sets the links between the two screens at once, while the
    // completion waits for the end of the transition.
    EXPECT_FALSE(presented);
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root.get());
    driver_->advance(ViewController::transitionDuration);
    EXPECT_TRUE(presented);
    // The order differs from a push: here the arriving screen's callbacks come before those of the
    // screen it covers.
    EXPECT_EQ(log_, (std::vector<std::string>{"modal.load", "modal.willAppear", "root.willDisappear",
                                              "modal.didAppear", "root.didDisappear"}));
    EXPECT_EQ(modal->modalTransitionStyle(), ModalTransitionStyle::CrossDissolve);

    // A second presentation while one is shown is refused.
    auto other = screen("other");
    // The refusal is silent: the call returns normally and the first modal stays in place.
    root->presentViewController(other, false);
    EXPECT_EQ(root->presentedViewController(), modal);

    // The presented screen dismisses itself; the link goes when the transition ends.
    log_.clear();
    bool dismissed = false;
    modal->dismissViewController(false, [&] { dismissed = true; });
    // Without animation the whole dismissal, with its completion, is done before the call returns,
    // so nothing advances the clock here.
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
    EXPECT_FALSE(modal->view()->window());
    EXPECT_EQ(log_, (std::vector<std::string>{"modal.willDisappear", "root.willAppear", "modal.didDisappear",
                                              "root.didAppear"}));
}

TEST_F(ControllersTest, DismissingAChainTakesTheScreensAboveAlong) {
    auto root = screen("root");
    driver_->show(root);
    auto nav = std::make_shared<NavigationController>();
    auto first = screen("first");
    nav->initWithRootViewController(first);
    root->presentViewController(nav, false);
    // The navigation controller is what was presented, yet a screen inside it also answers root as
    // its presenter.
    EXPECT_EQ(first->presentingViewController(), root.get());
    auto second = screen("second");
    first->presentViewController(second, false);
    // Root is asked to dismiss, not the front screen. Both layers above it go: the navigation
    // controller and the screen presented from inside it.
    root->dismissViewController(false);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentedViewController(), nullptr);
    EXPECT_FALSE(second->view()->window());
    EXPECT_FALSE(nav->view()->window());
    EXPECT_TRUE(root->isVisible());
}

// Refuses a tab by its title and records the accepted ones. It reads the index from the tab
// controller inside the callback, so a recorded 1 also shows that the selection had already
// changed when the delegate was told.
class SelectionDelegate : public TabBarControllerDelegate {
public:
    bool shouldSelectViewController(TabBarController&, ViewController& c) override { return c.title() != "Locked"; }
    void didSelectViewController(TabBarController& t, ViewController&) override { selections.push_back(t.selectedIndex()); }
    std::vector<long> selections;
};

TEST_F(ControllersTest, TabBarSelectsByTapAndAsksItsDelegate) {
    auto tabs = std::make_shared<TabBarController>();
    auto a = screen("a"), b = screen("b"), c = screen("c");
    a->setTitle("One");
    b->setTitle("Two");
    c->setTitle("Locked");
    tabs->setViewControllers({a, b, c});
    auto delegate = std::make_shared<SelectionDelegate>();
    tabs->setDelegate(delegate);
    driver_->show(tabs);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(a->tabBarController(), tabs.get());
    // The tab bar takes 49 points at the bottom, which leaves 519 for the screen.
    EXPECT_EQ(a->view()->frame().height(), 568 - 49);

    log_.clear();
    EXPECT_TRUE(driver_->tap(tabs->tabBar().buttons()[1]));
    EXPECT_EQ(tabs->selectedViewController(), b);
    EXPECT_EQ(delegate->selections, std::vector<long>{1});
    // The second screen is loaded by its first selection, not when the tabs are set. A tab change
    // has no transition to wait for, so all the callbacks are in the log straight after the tap.
    EXPECT_EQ(log_, (std::vector<std::string>{"b.load", "a.willDisappear", "b.willAppear", "a.didDisappear",
                                              "b.didAppear"}));
    // The tap counts as delivered although the delegate refuses the tab; the refusal shows only in
    // the index, which stays at 1.
    EXPECT_TRUE(driver_->tap(tabs->tabBar().buttons()[2]));
    EXPECT_EQ(tabs->selectedIndex(), 1);

    // A hidden bar gives the whole height to the screens.
    tabs->tabBar().setHidden(true);
    // Selecting the first tab again lays its screen out afresh, now without the bar: 568 points
    // instead of 519.
    tabs->setSelectedIndex(0);
    EXPECT_EQ(a->view()->frame().height(), 568);
}

TEST_F(ControllersTest, PreVersion7ScreensStartBelowTheStatusBar) {
    Screen::setSystemVersion(6.1);
    auto root = screen("root");
    auto nav = std::make_shared<NavigationController>();
    nav->initWithRootViewController(root);
    driver_->show(nav);
    // The whole navigation controller is moved below the status bar, 568 - 20 = 548 points high.
    // Its bar therefore starts at 0 inside it, and the content gets 548 - 44 = 504 points below
    // the bar.
    EXPECT_EQ(nav->view()->frame(), Rect(0, 20, 320, 548));
    EXPECT_EQ(nav->navigationBar().frame().y(), 0);
    EXPECT_EQ(root->view()->frame(), Rect(0, 44, 320, 504));
}

// The answer is a plain flag that the test can flip while the screen is showing.
class HiddenBarScreen : public ViewController {
public:
    bool prefersStatusBarHidden() const override { return hide; }
    bool hide = false;
};

TEST_F(ControllersTest, StatusBarAppearanceUpdateReadsTheFrontScreen) {
    auto nav = std::make_shared<NavigationController>();
    auto top = std::make_shared<HiddenBarScreen>();
    nav->initWithRootViewController(top);
    driver_->show(nav);
    top->hide = true;
    // The update is asked for by a screen inside a navigation controller, which shows that the
    // question gets through the container to the screen on top. Both directions are checked,
    // hiding and showing again.
    top->setNeedsStatusBarAppearanceUpdate();
    EXPECT_TRUE(StatusBar::shared().isHidden());
    top->hide = false;
    top->setNeedsStatusBarAppearanceUpdate();
    EXPECT_FALSE(StatusBar::shared().isHidden());
}

// A screen that closes the keyboard when a touch ends anywhere outside its fields.
class TouchScreen : public ViewController {
public:
    // Counts the touch, closes the keyboard and then passes the touch on to the base class, so
    // that the usual handling still takes place.
    void touchesEnded(const Touches& touches) override {
        ++ended;
        view()->endEditing(true);
        ViewController::touchesEnded(touches);
    }
    int ended = 0;
};

TEST_F(ControllersTest, UnhandledTouchesReachTheScreenThroughItsView) {
    auto s = std::make_shared<TouchScreen>();
    auto nav = std::make_shared<NavigationController>();
    nav->initWithRootViewController(s);
    driver_->show(nav);
    auto field = std::make_shared<TextField>(Rect(20, 100, 200, 30));
    auto panel = std::make_shared<View>(Rect(0, 200, 320, 100));
    s->view()->addSubview(field);
    s->view()->addSubview(panel);
    driver_->tap(field);
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(driver_->tap(panel));
    // The count is one, not two: the tap on the field was handled by the field and did not reach
    // the screen, while the plain panel let its tap through.
    EXPECT_EQ(s->ended, 1);
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(ControllersTest, LeftItemOrHiddenBackButtonTakesThePlaceOfTheBackButton) {
    auto nav = std::make_shared<NavigationController>();
    auto root = screen("root");
    root->setTitle("Home");
    nav->initWithRootViewController(root);
    driver_->show(nav);
    // The root has nothing below it to go back to, so no back button is shown.
    EXPECT_FALSE(nav->navigationBar().backButtonShown());
    auto next = screen("next");
    nav->pushViewController(next, false);
    EXPECT_TRUE(nav->navigationBar().backButtonShown());
    // Changing the item of the screen on top shows in the bar at once, with no push or run loop
    // turn in between.
    next->navigationItem().setHidesBackButton(true);
    EXPECT_FALSE(nav->navigationBar().backButtonShown());
    next->navigationItem().setHidesBackButton(false);
    int backs = 0;
    next->navigationItem().setLeftBarButtonItem(BarButtonItem::withTitle("返回", [&](BarButtonItem&) { ++backs; }));
    EXPECT_FALSE(nav->navigationBar().backButtonShown());
    EXPECT_TRUE(driver_->tapText("返回"));
    EXPECT_EQ(backs, 1);
    // A left item runs only its own handler; the tap on it does not pop the screen.
    EXPECT_EQ(nav->topViewController(), next);
    // The item below names the back button: its back item, else its title, else "Back".
    nav->pushViewController(screen("third"), false);
    // The screen below has neither a back item nor a title, which leaves the default.
    EXPECT_EQ(nav->navigationBar().backButtonTitle(), "Back");
    nav->popToRootViewController(false);
    // The root has the title "Home" as well, so this checks that the back item goes before the
    // title.
    root->navigationItem().setBackBarButtonItem(BarButtonItem::withTitle("上一页"));
    nav->pushViewController(screen("again"), false);
    EXPECT_EQ(nav->navigationBar().backButtonTitle(), "上一页");
}

TEST_F(ControllersTest, LongPressHoldsTheFingerForRunLoopTime) {
    auto a = screen("a");
    driver_->show(a);
    auto target = std::make_shared<View>(Rect(50, 200, 200, 100));
    a->view()->addSubview(target);
    int began = 0;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        // The handler can be called for other states of the same press, so only the beginning is
        // counted.
        if (g.state() == GestureState::Began) ++began;
    });
    press->setMinimumPressDuration(0.3);
    target->addGestureRecognizer(press);
    // Held for 0.2 s, short of the 0.3 s asked for, the press does not begin; the 0.5 s hold below
    // passes the limit and begins once.
    EXPECT_TRUE(driver_->longPress(target, 0.2));
    EXPECT_EQ(began, 0);
    EXPECT_TRUE(driver_->longPress(target, 0.5));
    EXPECT_EQ(began, 1);
}

TEST_F(ControllersTest, ACustomBarCanReplaceTheTabBar) {
    auto tabs = std::make_shared<TabBarController>();
    auto a = screen("a"), b = screen("b");
    tabs->setViewControllers({a, b});
    driver_->show(tabs);
    // The bar is taken out of the view tree, not hidden. The selected screen then gets the full
    // 568 points, as the height check at the end confirms.
    tabs->tabBar().removeFromSuperview();
    // The custom bar starts at 520 and is 64 high, so its lower part hangs below the window's 568.
    // The button's centre, at 520 + 24.5 = 544.5, is still on the screen and can be tapped.
    auto custom = std::make_shared<View>(Rect(0, 568 - 48, 320, 64));
    tabs->view()->addSubview(custom);
    int taps = 0;
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({100, 0, 50, 49});
    button->setTag(1);
    button->addTarget(ControlEventTouchUpInside, [&](Control& c) {
        ++taps;
        // The tag serves as the tab index, so the tag of 1 set above selects the second screen.
        tabs->setSelectedIndex(c.tag());
    });
    custom->addSubview(button);
    EXPECT_TRUE(driver_->tap(button));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tabs->selectedViewController(), b);
    EXPECT_EQ(b->view()->frame().height(), 568);
    // The custom bar stays above the selected screen.
    EXPECT_TRUE(driver_->tap(button));
    EXPECT_EQ(taps, 2);
}

TEST_F(ControllersTest, ABarTitleAlertAndFieldDrawIntoTheScreenshot) {
    auto root = screen("root");
    root->setTitle("Home");
    auto nav = std::make_shared<NavigationController>();
    nav->initWithRootViewController(root);
    // A dark bar under a white title gives the strong contrast the pixel search below relies on.
    nav->navigationBar().setBarStyle(BarStyle::Black);
    TitleTextAttributes white;
    white.textColor = Color::whiteColor();
    nav->navigationBar().setTitleTextAttributes(white);
    driver_->show(nav);
    auto field = std::make_shared<TextField>(Rect(20, 100, 280, 30));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setText("text");
    root->view()->addSubview(field);
    // Taken before the alert is shown, as the picture to compare the dimmed one with.
    auto plain = Renderer::renderScreen(driver_->window());
    ASSERT_TRUE(plain);
    // White title pixels on the black bar.
    auto title = nav->navigationBar().titleViewShown();
    Rect t = title->convertRectTo(title->bounds(), nullptr);
    bool whitePixel = false;
    // The title's rectangle is in points and colorAt takes pixels, so the bounds are multiplied by
    // the picture's scale: at a scale of 2, x = 150 points is pixel 300.
    double scale = plain->scale();
    // Stops at the first white pixel, since one is enough to show that the title was drawn. Both
    // red and blue have to be high, so a strongly coloured pixel does not pass for white.
    for (int x = int(t.minX() * scale); x < int(t.maxX() * scale) && !whitePixel; ++x)
        for (int y = int(t.minY() * scale); y < int(t.maxY() * scale) && !whitePixel; ++y)
            whitePixel = plain->colorAt(x, y).r > 0.9 && plain->colorAt(x, y).b > 0.9;
    EXPECT_TRUE(whitePixel);

    auto alert = AlertView::make("Title", "Message", {}, "OK");
    alert->show();
    auto dimmed = Renderer::renderScreen(driver_->window());
    ASSERT_TRUE(dimmed);
    // The alert dims what lies under it.
    EXPECT_LT(dimmed->colorAt(10, 600).r, plain->colorAt(10, 600).r);
}


TEST_F(ControllersTest, ANewRootTakesAwayTheScreensTheOldOnePresented) {
    auto root = screen("root");
    driver_->show(root);
    auto nav = std::make_shared<NavigationController>();
    nav->initWithRootViewController(screen("modal"));
    root->presentViewController(nav, false);
    // A weak pointer watches the view without keeping it alive, and the test's own hold on the
    // navigation controller is dropped next. What happens to them then depends on the window and
    // the old root alone.
    std::weak_ptr<View> navView = nav->view();
    nav.reset();

    auto next = screen("next");
    driver_->window().setRootViewController(next);
    // The test lets go of the old root only after the window has its new one, so the change itself
    // happens while the old root still exists.
    root.reset();
    // Nothing the old root presented stays in the window: a container left behind would
    // lay itself out for a navigation controller that is gone.
    auto left = navView.lock();
    // The view may already be gone, which is fine. If something still holds it, it must be out of
    // the window and must come through a layout with its controller gone.
    if (left) {
        EXPECT_EQ(left->window(), nullptr);
        left->setNeedsLayout();
        left->layoutIfNeeded();
    }
    // The new root's view is the only one left in the window; a second subview would be a remnant
    // of the presentation.
    ASSERT_EQ(driver_->window().subviews().size(), 1u);
    EXPECT_EQ(driver_->window().subviews().front(), next->view());
}

// The photo picker marks each chosen tile with a tick and says how many are chosen under
// its title.
TEST_F(ControllersTest, ThePhotoPickerTicksChosenTilesAndCountsThem) {
    std::vector<std::filesystem::path> photos;
    for (int i = 0; i < 3; ++i) {
        photos.push_back(home_ / ("red" + std::to_string(i) + ".png"));
        // Plain red pictures make the later colour checks simple: blue can come only from the
        // tick, not from the photo.
        std::ofstream(photos.back(), std::ios::binary) << Image::imageWithColor(Color::red(), {200, 200})->pngData();
    }
    ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, photos);
    auto root = screen("root");
    driver_->show(root);
    auto picker = std::make_shared<AssetsPickerController>();
    root->presentViewController(picker, false);
    driver_->settle();
    EXPECT_TRUE(driver_->byText("相机胶卷"));
    EXPECT_FALSE(driver_->byTextContaining("已选择"));
    // Tiles are found by tags counted from 1. The first and third are chosen, and the second is
    // left as the one that must stay unmarked.
    ASSERT_TRUE(driver_->tap(driver_->byTag(1)));
    ASSERT_TRUE(driver_->tap(driver_->byTag(3)));
    driver_->settle();
    EXPECT_TRUE(driver_->byText("已选择 2 张照片"));

    auto shot = Renderer::renderScreen(driver_->window());
    // The tile's top right corner: the blue of the tick on the chosen ones, the photo's red otherwise.
    for (int tag : {1, 2, 3}) {
        const Rect tile = driver_->visibleRectOf(*driver_->byTag(tag));
        // The tile's rectangle is in window points, and the factor 2 turns points into pixels. For
        // a tile whose right edge is at 100 and top at 80, the sample is taken at point (85, 89),
        // pixel (170, 178).
        const Color corner = shot->colorAt(int((tile.maxX() - 15) * 2), int((tile.y() + 9) * 2));
        // High blue with low red is the tick; the bare red photo has these the other way round.
        const bool blue = corner.b > 0.8 && corner.r < 0.3;
        EXPECT_EQ(blue, tag != 2) << tag;
        // The middle is sampled as well, so that a tint laid over the whole of a chosen tile would
        // be noticed.
        const Color middle = shot->colorAt(int(tile.midX() * 2), int(tile.midY() * 2));
        EXPECT_GT(middle.r, 0.95) << "a chosen photo shows as it is, " << tag;
    }
    // The picture files belong to the picker class, not to this picker, and would otherwise still
    // be there for later tests.
    ImagePickerController::resetSources();
}

}  // namespace

namespace {

// Screens covered by a push or a full-screen presentation leave the window once the
// transition ends, so a translucent bar shows nothing of the screen below, and come back
// whole when uncovered.
struct CoverCase {
    // The name becomes the last part of the test's name, so it has to consist of letters, digits
    // or underscores.
    const char* name;
    bool present;
};

class CoveredScreensTest : public ControllersTest, public testing::WithParamInterface<CoverCase> {
protected:
    std::shared_ptr<NavigationController> blackStack(const std::shared_ptr<ViewController>& root) {
        auto nav = std::make_shared<NavigationController>();
        nav->initWithRootViewController(root);
        nav->navigationBar().setBarStyle(BarStyle::Black);
        // The bar has to be translucent for the check to mean anything: an opaque one would hide a
        // leftover title underneath it.
        nav->navigationBar().setTranslucent(true);
        TitleTextAttributes white;
        white.textColor = Color::whiteColor();
        nav->navigationBar().setTitleTextAttributes(white);
        return nav;
    }
    std::vector<std::shared_ptr<View>> bars() const {
        // Searches the window by class name and skips hidden bars. A covered stack that stayed in
        // the window would therefore show up as a second bar.
        return driver_->findAll([](const View& v) { return v.className() == "NavigationBar" && !v.isHidden(); });
    }
    // Whether a pixel of `area` (window points) outside `except` stands out from the bar's
    // plain colour at `plain`.
    static bool markIn(Image& shot, Rect area, Rect except, Point plain) {
        double scale = shot.scale();
        // The bar's own colour is read from the picture, not assumed, so the comparison does not
        // depend on how the bar blends with what lies below.
        Color bar = shot.colorAt(int(plain.x * scale), int(plain.y * scale));
        for (int x = int(area.minX() * scale); x < int(area.maxX() * scale); ++x)
            for (int y = int(area.minY() * scale); y < int(area.maxY() * scale); ++y) {
                // The pixel is turned back into points before the test, because the excluded
                // rectangle is in window points too.
                if (except.contains({x / scale, y / scale})) continue;
                Color c = shot.colorAt(x, y);
                // The differences of the three channels are added up. A grey lighter by 0.06 in
                // each gives 0.18 and counts as a mark; one lighter by 0.04 gives 0.12 and does
                // not.
                if (std::abs(c.r - bar.r) + std::abs(c.g - bar.g) + std::abs(c.b - bar.b) > 0.15) return true;
            }
        return false;
    }
};

TEST_P(CoveredScreensTest, TheCoveredScreenLeavesTheWindowAndComesBackWhole) {
    auto list = screen("list");
    // Much longer than the title that will cover it, so that a leftover would stick out on both
    // sides of the new one.
    list->setTitle("消息列表消息列表消息列表");
    auto under = blackStack(list);
    driver_->show(under);
    // Measured now, while the old title is in the window; after the transition the bar it stands
    // in may no longer be there.
    Rect oldTitle = under->navigationBar().titleViewShown()->convertRectTo(
        under->navigationBar().titleViewShown()->bounds(), nullptr);
    auto chat = screen("chat");
    chat->setTitle("李明");
    // The app's screens go back by an arrow of their own, not by the bar's titled back button.
    chat->navigationItem().setHidesBackButton(true);
    std::shared_ptr<NavigationController> over;
    log_.clear();
    if (GetParam().present) {
        // A presented screen needs a stack of its own to have a bar, while a pushed one shares the
        // bar of the stack below. The checks that follow hold for both.
        over = blackStack(chat);
        list->presentViewController(over, true);
    } else {
        under->pushViewController(chat, true);
    }
    // During the transition both screens are in the window.
    EXPECT_TRUE(list->view()->window());
    driver_->advance(ViewController::transitionDuration);
    // Asks for exactly one entry, so a callback sent twice fails just like a missing one.
    auto logged = [&](const std::string& entry) { return std::count(log_.begin(), log_.end(), entry) == 1; };
    EXPECT_TRUE(logged("list.didDisappear") && logged("chat.didAppear"));
    EXPECT_FALSE(list->view()->window());
    EXPECT_TRUE(chat->view()->window());
    ASSERT_EQ(bars().size(), 1u);
    // The cast is unchecked, but bars() has already picked the view by its class name.
    auto bar = std::static_pointer_cast<NavigationBar>(bars().front());
    auto title = bar->titleViewShown();
    EXPECT_EQ(title->displayedText(), "李明");
    EXPECT_FALSE(driver_->byText("消息列表消息列表消息列表"));
    // The bar's pixels hold the new title only: nothing light where the old one stood.
    auto shot = Renderer::renderScreen(driver_->window());
    ASSERT_TRUE(shot);
    Rect newTitle = title->convertRectTo(title->bounds(), nullptr);
    // A point at the left edge, halfway down the bar, which runs from 20 to 64. No title or back
    // button reaches it, so it shows the bare bar.
    const Point plain{5, 42};
    // The negative inset widens the new title by two points on each side, so that the soft edges
    // of its letters are not taken for remains of the old one.
    EXPECT_FALSE(markIn(*shot, oldTitle, newTitle.insetBy(-2, -2), plain));
    // The counterpart of the check before it: the same search does find the new title, so an empty
    // result above is not due to a search that sees nothing.
    EXPECT_TRUE(markIn(*shot, newTitle, Rect(), plain));

    log_.clear();
    // The presented screen asks for its own dismissal from inside its stack, and the whole stack
    // goes with it.
    if (GetParam().present) chat->dismissViewController(true);
    else under->popViewController(true);
    // The uncovered screen is back in the window as soon as the way back begins, so it can be seen
    // during the transition.
    EXPECT_TRUE(list->view()->window());
    driver_->advance(ViewController::transitionDuration);
    EXPECT_TRUE(logged("chat.didDisappear") && logged("list.didAppear"));
    EXPECT_FALSE(chat->view()->window());
    ASSERT_EQ(bars().size(), 1u);
    // The remaining bar has to be the first stack's own object, not merely one that looks the
    // same.
    EXPECT_EQ(bars().front(), under->navigationBarRef());
    EXPECT_TRUE(driver_->byText("消息列表消息列表消息列表"));
    // The layout is compared with what the window and the stack work out now, to show that time
    // spent outside the window did not leave stale frames behind.
    EXPECT_EQ(under->view()->frame(), Window::controllerFrame());
    EXPECT_EQ(list->view()->frame(), under->contentFrameFor(*list));
}

// Runs the test once for each case and names the runs by the case, Push and Presentation, instead
// of by number.
INSTANTIATE_TEST_SUITE_P(Covers, CoveredScreensTest,
                         testing::Values(CoverCase{"Push", false}, CoverCase{"Presentation", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Going back as a desktop's Escape does: an alert's cancel button first, then the front
// screen's own back or cancel button: a pushed screen pops, a presented one closes
// through its cancel item.
TEST_F(ControllersTest, GoingBackPressesCancelThenTheFrontScreensBackOrCancel) {
    auto root = screen("root");
    root->setTitle("Home");
    auto nav = std::make_shared<NavigationController>();
    nav->initWithRootViewController(root);
    driver_->show(nav);
    // A lone root has nothing to go back to and no cancel item, so the call reports that it did
    // nothing.
    EXPECT_FALSE(driver_->goBack());

    auto pushed = screen("pushed");
    nav->pushViewController(pushed, false);
    struct Pressed : AlertViewDelegate {
        void alertViewClickedButtonAtIndex(AlertView&, long index) override { pressed = index; }
        // Starts at -1, which is not a button index, so a press that did not arrive cannot be
        // mistaken for button 0.
        long pressed = -1;
    };
    auto listener = std::make_shared<Pressed>();
    auto alert = AlertView::make("Title", "Message", listener, "Cancel", {"OK"});
    alert->show();
    ASSERT_TRUE(driver_->goBack());
    driver_->settle();
    EXPECT_EQ(listener->pressed, alert->cancelButtonIndex());
    EXPECT_FALSE(alert->isVisible());
    // One call takes one step: the alert is gone, while the screen under it is still on the stack.
    EXPECT_EQ(nav->topViewController(), pushed);

    ASSERT_TRUE(driver_->goBack());
    driver_->settle();
    EXPECT_EQ(nav->topViewController(), root);

    auto modal = screen("modal");
    auto stack = std::make_shared<NavigationController>();
    stack->initWithRootViewController(modal);
    // The handler belongs to an item that the screen itself holds. A strong pointer in it would
    // make the screen keep itself alive.
    std::weak_ptr<ViewController> weakModal = modal;
    modal->navigationItem().setLeftBarButtonItem(BarButtonItem::withTitle("Cancel", [weakModal](BarButtonItem&) {
        if (auto m = weakModal.lock()) m->dismissViewController(true);
    }));
    nav->presentViewController(stack, false);
    // The stack's only screen has no back button, so the left item is what gets pressed, and its
    // handler closes the presentation.
    ASSERT_TRUE(driver_->goBack());
    driver_->settle();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_TRUE(root->isVisible());
}

// Escape takes the topmost layer alone: a view a screen laid over itself that closes on
// escape, then a view put straight on the window over the screens (by its 关闭), and only
// then the screen itself; a presented screen without a bar closes through its own 取消.
TEST_F(ControllersTest, GoingBackClosesTheLayersOverTheFrontScreenOneAtATimeBeforeTheScreen) {
    auto root = screen("root");
    auto nav = std::make_shared<NavigationController>();
    nav->initWithRootViewController(root);
    driver_->show(nav);
    auto pushed = screen("pushed");
    nav->pushViewController(pushed, false);
    driver_->settle();

    // A drop-down over the pushed screen's content.
    auto dropDown = std::make_shared<View>(pushed->view()->bounds());
    int escapes = 0;
    std::weak_ptr<View> weakDropDown = dropDown;
    dropDown->setAccessibilityEscapeAction([&escapes, weakDropDown] {
        ++escapes;
        if (auto d = weakDropDown.lock()) d->removeFromSuperview();
    });
    pushed->view()->addSubview(dropDown);
    // With the test's own reference gone, the view tree alone holds the drop-down, and taking it
    // out of its superview releases it. The cover is handled in the same way below.
    dropDown.reset();
    // A cover on the window itself, over the drop-down, closed by its cross.
    auto cover = std::make_shared<View>(driver_->window().bounds());
    int closes = 0;
    auto cross = Button::buttonWithType(ButtonType::System);
    cross->setTitle("关闭");
    cross->setFrame({260, 30, 44, 44});
    std::weak_ptr<View> weakCover = cover;
    cross->addTarget(ControlEventTouchUpInside, [&closes, weakCover](Control&) {
        ++closes;
        if (auto c = weakCover.lock()) c->removeFromSuperview();
    });
    cover->addSubview(cross);
    driver_->window().addSubview(cover);
    cover.reset();

    ASSERT_TRUE(driver_->goBack());
    // Cover first: its cross was pressed once, while the drop-down's action and the navigation
    // stack are untouched. The next two calls take the drop-down and then the pushed screen.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(escapes, 0);
    EXPECT_EQ(nav->topViewController(), pushed);
    ASSERT_TRUE(driver_->goBack());
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(nav->topViewController(), pushed);
    ASSERT_TRUE(driver_->goBack());
    driver_->settle();
    EXPECT_EQ(nav->topViewController(), root);

    // A screen with no bar, presented over the stack: its own 取消 closes it.
    auto picker = screen("picker");
    int cancels = 0;
    std::weak_ptr<ViewController> weakPicker = picker;
    auto cancel = addButton(*picker, "取消", {240, 20, 80, 44}, &cancels);
    // A second target on the same button: one tap raises the counter and also closes the screen.
    // The weak pointer keeps the button from holding the screen that owns it.
    cancel->addTarget(ControlEventTouchUpInside, [weakPicker](Control&) {
        if (auto p = weakPicker.lock()) p->dismissViewController(false);
    });
    nav->presentViewController(picker, false);
    driver_->settle();
    ASSERT_TRUE(driver_->goBack());
    driver_->settle();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(nav->topViewController(), root);
}

// Return with an alert in front presses its default button: the only one, or the last.
TEST_F(ControllersTest, ReturnPressesTheAlertsOnlyOrLastButton) {
    struct Pressed : AlertViewDelegate {
        void alertViewClickedButtonAtIndex(AlertView&, long index) override { pressed = index; }
        long pressed = -1;
    };
    struct Case {
        std::string cancel;
        std::vector<std::string> others;
        std::string pressedTitle;
    };
    // The cases cover an alert with a single button, one with two and one with three. Wherever
    // there are other buttons, the last of them is expected and not the cancel button.
    for (const Case& c : {Case{"知道了", {}, "知道了"}, Case{"取消", {"确定"}, "确定"},
                          Case{"取消", {"重试", "删除"}, "删除"}}) {
        auto listener = std::make_shared<Pressed>();
        auto alert = AlertView::make("", "message", listener, c.cancel, c.others);
        alert->show();
        ASSERT_TRUE(driver_->pressAlertDefaultButton()) << c.pressedTitle;
        driver_->settle();
        // The delegate gets an index, which is turned back into a title, so the check does not
        // depend on how the alert numbers its buttons.
        EXPECT_EQ(alert->buttonTitleAtIndex(listener->pressed), c.pressedTitle);
        EXPECT_FALSE(alert->isVisible());
    }
    // With all the alerts closed there is nothing for Return to press, and the answer is false.
    EXPECT_FALSE(driver_->pressAlertDefaultButton());
}

}  // namespace
