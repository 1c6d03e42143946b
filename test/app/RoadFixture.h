#pragma once

// A road through the whole app, driven the way a user drives it through the automation
// scripts: the real application delegate, headless, against the sample service. A fresh
// home, a new account record, no alerts, the screens in Chinese; start() launches the app
// as the headless host does and puts a driver on its window, run() plays a script.

#include "DisplayCycle.h"
#include "HostOptions.h"
#include "ScriptRunner.h"
#include "core/MVTAccount.h"
#include "files/MVTDownLoadViewController.h"
#include "files/MVTFilesManagersViewController.h"
#include "core/InternationalControl.h"
#include "top/MVTAppDelegate.h"
#include "top/MyTabBarController.h"
#include "store/StoreAction.h"
#include "support/ServiceFixture.h"

#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/HttpRequestOperation.h"
#include "platform/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/Window.h"

#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// The sample service's own files: a resource (data/resources) and a class or group file
// (data/files); empty when missing.
inline std::string sampleFile(const std::string& name) {
    return platform::readFile(sample_service::SampleService::defaultDataDirectory() / "resources" / name).value_or("");
}
inline std::string sampleLibraryFile(const std::string& name) {
    return platform::readFile(sample_service::SampleService::defaultDataDirectory() / "files" / name).value_or("");
}

class RoadTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Every picture a road shows is one of the application's own: a missing one fails it.
        platform::setLogSink([this](const std::string& line) {
            if (line.find("missing picture resource") == std::string::npos) return;
            std::lock_guard guard(missingMutex_);
            missingPictures_.push_back(line);
        });
        platform::Screen::mainScreen().reset();
        platform::Application::shared().reset();
        platform::AlertView::clearVisible();
        MVTAccount::resetSharedInstanceForTests();
        // The screens in Chinese, whatever the machine's language.
        InternationalControl::setUserlanguage(InternationalControl::kChinese, false);
        HostOptions::followInterfaceLanguage();
        // The sample service offers the build's own version: no update alert.
        MVTAppDelegate::setBundleShortVersionString("");
        app = MVTAppDelegate::sharedAppDelegate();
        platform::Application::shared().setDelegate(app);
    }
    void TearDown() override {
        cycle.reset();
        driver.reset();
        platform::AlertView::clearVisible();
        if (app->window()) app->window()->setRootViewController(nullptr);
        platform::Application::shared().reset();
        platform::Keyboard::shared().setLanguageSource(nullptr);
        platform::setLogSink(nullptr);
        for (const auto& line : missingPictures_) ADD_FAILURE() << line;
        ServiceTest::TearDown();
    }

    // A launch of the app as the headless host makes it, with a driver on its window.
    void start() {
        platform::Application::shared().terminate();
        platform::Application::shared().reset();
        beforeLaunch();
        platform::Application::shared().setDelegate(app);
        platform::Application::shared().launch();
        driver = std::make_unique<platform::UiDriver>(platform::Window::keyWindowRef());
        // The headless host's display cycle: laid out and drawn on every turn, as in a window.
        cycle.reset();
        cycle = std::make_unique<DisplayCycle>(platform::Window::keyWindowRef());
        // Nobody looks at these frames: one pixel a point draws every view alike at a
        // quarter of the cost, which the long walks feel.
        cycle->setPixelsPerPoint(1);
        driver->pump();
    }
    // What a road needs done between the quit and the next launch.
    virtual void beforeLaunch() {}
    // The program ends: nothing it had in flight is heard of again, what it stored stays.
    void quit() {
        platform::Application::shared().terminate();
        platform::HttpRequestOperation::cancelAllOperations();
        store_action::forgetForTests();
        // The transfer manager lives as long as the process: its queue ends with it.
        MVTDownLoadViewController::resetForTesting();
        MVTAppDelegate::forgetSharedForTests();
        app = MVTAppDelegate::sharedAppDelegate();
    }

    int run(const std::string& script) {
        ScriptRunner runner(*driver, messages);
        return runner.runText(script);
    }
    // Drags the list until the condition holds (a finger's flick at a time).
    bool dragUntil(const std::string& drag, const std::function<bool()>& condition) {
        for (int i = 0; i < 40 && !condition(); ++i) {
            if (run(drag) != 0) return false;
            // The page the drag asked for is answered before the finger moves on.
            if (!waitForReplies()) return false;
            driver->advance(0.5);
            driver->settle();
        }
        return condition();
    }
    // What an item of the publish menu does (0 text, 2 album, 3 mood): no control on screen
    // opens the menu, so a road goes in where its item would.
    void publishItem(int item) {
        tabBar()->whichMenuClickedWith(std::to_string(item));
        driver->settle();
    }
    std::shared_ptr<MyTabBarController> tabBar() const {
        return std::dynamic_pointer_cast<MyTabBarController>(app->window()->rootViewController());
    }
    // A fresh launch signed in through the login screen's fields, on the tab bar.
    void signIn(const std::string& user, const std::string& password) {
        start();
        ASSERT_EQ(run("tap 用户名/邮箱/手机号\ntype " + user + "\ntap 密 码\ntype " + password + "\ntap 登录\n"), 0)
            << messages.str();
        ASSERT_TRUE(pumpUntil([this] { return tabBar() != nullptr; }));
        driver->settle();
    }
    // Signs the teacher in and opens 班级文件 from 发现 as a finger does: the list, once its
    // first page has loaded (nothing when it did not).
    std::shared_ptr<MVTFilesManagersViewController> openClassFilesAsTeacher() {
        signIn("teacher", "teacher123");
        std::shared_ptr<MVTFilesManagersViewController> files;
        EXPECT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 班级文件\nwaitfor 下载\n"), 0) << messages.str();
        EXPECT_TRUE(waitFor([&] {
            files = onPresentedTop<MVTFilesManagersViewController>();
            return files && !files->allDataArray().empty() && !files->refreshing();
        })) << messages.str();
        return files && !files->allDataArray().empty() ? files : nullptr;
    }
    // The screen on top of the navigation stack the tab bar presented (an Apps screen).
    template <class Screen>
    std::shared_ptr<Screen> onPresentedTop() const {
        auto tabs = tabBar();
        auto presented = tabs ? tabs->presentedViewController() : nullptr;
        auto stack = presented ? presented->asNavigationController() : nullptr;
        return stack ? std::dynamic_pointer_cast<Screen>(stack->topViewController()) : nullptr;
    }
    // The navigation stack that the first screen of the selected tab presented (a chat
    // opened from the message centre), and the screen on its top.
    std::shared_ptr<platform::NavigationController> presentedOverTab() const {
        auto tabs = tabBar();
        auto stack = tabs ? tabs->selectedViewController() : nullptr;
        auto first = stack && stack->asNavigationController() && !stack->asNavigationController()->viewControllers().empty()
                         ? stack->asNavigationController()->viewControllers().front()
                         : nullptr;
        auto presented = first ? first->presentedViewController() : nullptr;
        return presented ? std::dynamic_pointer_cast<platform::NavigationController>(presented) : nullptr;
    }
    template <class Screen>
    std::shared_ptr<Screen> onTabPresentedTop() const {
        auto stack = presentedOverTab();
        return stack ? std::dynamic_pointer_cast<Screen>(stack->topViewController()) : nullptr;
    }
    // The top screen of the stack presented last, over the tab bar or over any screen of
    // the selected tab.
    template <class Screen>
    std::shared_ptr<Screen> shownTop() const {
        auto tabs = tabBar();
        if (!tabs) return nullptr;
        std::shared_ptr<platform::ViewController> shown;
        for (auto at = tabs->presentedViewController(); at; at = at->presentedViewController()) shown = at;
        if (!shown)
            if (auto stack = tabs->selectedViewController())
                for (auto at = stack->presentedViewController(); at; at = at->presentedViewController()) shown = at;
        auto stack = shown ? shown->asNavigationController() : nullptr;
        return stack ? std::dynamic_pointer_cast<Screen>(stack->topViewController()) : nullptr;
    }
    // Turns the run loop, moving its clock on a little each turn (screens leave after
    // short delays and transitions), until the condition holds.
    bool waitFor(const std::function<bool()>& condition) {
        const bool ok = waitUntil(condition);
        driver->settle();
        return ok;
    }
    // Drags the list under a finger, a third of its height at a time and held still before
    // it lifts (so the list does not fly on), until the control that `control` names shows
    // whole where a finger on its middle lands on it (no bar or row over it), and taps it
    // there. Rows come up from below until the control was seen in the list's upper half;
    // from then on they go down while it lies there or is gone above. False when it does
    // not come within `drags` drags.
    bool tapOnceReachable(const platform::View& list, const std::function<std::shared_ptr<platform::View>()>& control,
                          int drags = 40) {
        const platform::Rect area = driver->visibleRectOf(list);
        bool above = false;
        for (int i = 0; i <= drags; ++i) {
            driver->settle();
            auto target = control();
            const platform::Rect shown = target ? driver->visibleRectOf(*target) : platform::Rect();
            if (!shown.isEmpty()) {
                const platform::Rect whole = target->convertRectTo(target->bounds(), nullptr);
                auto hit = driver->window().viewAtPoint({whole.midX(), whole.midY()});
                if (shown.height() >= whole.height() - 0.5 && shown.width() >= whole.width() - 0.5 && hit &&
                    (hit == target || hit->isDescendantOf(target.get())))
                    return driver->tap(target);
                above = shown.midY() < area.midY();
            }
            const double reach = area.height() / 3 * (above ? -1 : 1);
            const int finger = driver->drag({area.midX(), area.midY() + reach / 2}, {area.midX(), area.midY() - reach / 2},
                                            10, 0.016, false);
            driver->advance(0.5);
            driver->endTouch(finger);
        }
        return false;
    }
    // The script line that writes a picture of the window to shots/<name>.png in the home.
    std::string shot(const std::string& name) const {
        return "screenshot " + (home_ / "shots" / (name + ".png")).string() + "\n";
    }

    std::shared_ptr<MVTAppDelegate> app;
    std::unique_ptr<platform::UiDriver> driver;
    std::unique_ptr<DisplayCycle> cycle;
    std::ostringstream messages;

private:
    std::mutex missingMutex_;
    std::vector<std::string> missingPictures_;
};

}  // namespace testing_support
