// The explorer itself, on a few screens made to fail: each kind of fault is reported with
// the path that led to it, a crash prints its path, and sound screens pass.

#include "Explorer.h"

#include "support/AppTest.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/ViewController.h"

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

using namespace platform;
using ::testing::HasSubstr;

namespace {

// A screen with buttons down its middle, each doing what it is given. Every number is a
// screen of its own kind.
template <int Kind>
class Page : public ViewController {
public:
    using Action = std::function<void(ViewController&)>;
    Page(std::string title, std::vector<std::pair<std::string, Action>> buttons) : buttons_(std::move(buttons)) {
        setTitle(title);
    }
    void viewDidLoad() override {
        double y = 80;
        for (const auto& [title, action] : buttons_) {
            auto button = Button::buttonWithType(ButtonType::System);
            button->setTitle(title);
            button->setFrame({60, y, 200, 44});
            Action run = action;
            button->addTarget(ControlEventTouchUpInside, [this, run](Control&) { run(*this); });
            view()->addSubview(button);
            y += 60;
        }
    }

private:
    std::vector<std::pair<std::string, Action>> buttons_;
};

void push(ViewController& from, std::shared_ptr<ViewController> screen) {
    from.navigationController()->pushViewController(std::move(screen), true);
}

class ExplorerSelfTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Screen::mainScreen().reset();
        driver_ = std::make_unique<UiDriver>();
    }
    void TearDown() override {
        driver_.reset();
        AppTest::TearDown();
    }

    // Walks from `root` inside a navigation stack; answers the faults.
    std::vector<std::string> walk(std::shared_ptr<ViewController> root) {
        auto stack = std::make_shared<NavigationController>();
        stack->initWithRootViewController(root);
        driver_->show(stack);
        driver_->settle();
        explorer::Explorer explorer(*driver_, [] { return false; });
        explorer.walkFront("start");
        figures_ = explorer.figures();
        return explorer.faults();
    }

    std::unique_ptr<UiDriver> driver_;
    explorer::Figures figures_;
};

TEST_F(ExplorerSelfTest, EachFaultIsReportedWithThePathToIt) {
    auto root = std::make_shared<Page<0>>(
        "start",
        std::vector<std::pair<std::string, Page<0>::Action>>{
            // A pushed screen that hides its back button and offers nothing else.
            {"dead end",
             [](ViewController& from) {
                 auto end = std::make_shared<Page<1>>("end", std::vector<std::pair<std::string, Page<1>::Action>>{});
                 end->navigationItem().setHidesBackButton(true);
                 push(from, end);
             }},
            // A screen that shows the service's reply as it came.
            {"raw",
             [](ViewController& from) {
                 auto raw = std::make_shared<Page<2>>("raw", std::vector<std::pair<std::string, Page<2>::Action>>{});
                 auto label = std::make_shared<Label>(Rect(10, 300, 300, 40));
                 label->setText(R"({"success":0,"message":"no such route"})");
                 raw->view()->addSubview(label);
                 push(from, raw);
             }},
            {"picture", [](ViewController&) { Image::imageNamed("no-such-picture-anywhere"); }},
            // One event that keeps the main thread computing.
            {"slow",
             [](ViewController&) {
                 timespec start{}, now{};
                 clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
                 volatile unsigned long spin = 0;
                 do {
                     for (int i = 0; i < 100000; ++i) spin = spin + 1;
                     clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
                 } while (double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9 < 2.3);
             }},
            // A sound screen: in and back out.
            {"sound",
             [](ViewController& from) {
                 push(from, std::make_shared<Page<3>>("sound", std::vector<std::pair<std::string, Page<3>::Action>>{
                                                                       {"nothing", [](ViewController&) {}}}));
             }},
        });
    const auto faults = walk(root);

    ASSERT_EQ(faults.size(), 4u) << ::testing::PrintToString(faults);
    EXPECT_THAT(faults[0], HasSubstr("has no way back"));
    EXPECT_THAT(faults[0], HasSubstr("path: start > tap \"dead end\""));
    EXPECT_THAT(faults[1], HasSubstr("a raw service reply shows as text"));
    EXPECT_THAT(faults[1], HasSubstr("path: start > tap \"raw\""));
    EXPECT_THAT(faults[2], HasSubstr("missing picture resource"));
    EXPECT_THAT(faults[2], HasSubstr("path: start > tap \"picture\""));
    EXPECT_THAT(faults[3], HasSubstr("the main thread was held"));
    EXPECT_THAT(faults[3], HasSubstr("path: start > tap \"slow\""));
    // Every screen was reached, the sound one walked through.
    EXPECT_EQ(figures_.screens, 4u);
    EXPECT_GE(figures_.controls, 6u);
}

TEST_F(ExplorerSelfTest, ACrashPrintsThePathThatLedToIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto root = std::make_shared<Page<0>>(
        "start", std::vector<std::pair<std::string, Page<0>::Action>>{
                     {"first",
                      [](ViewController& from) {
                          push(from, std::make_shared<Page<4>>(
                                            "first", std::vector<std::pair<std::string, Page<4>::Action>>{
                                                         {"crash", [](ViewController&) {
                                                              // Raised rather than a write through a null
                                                              // pointer, which the sanitized build reports
                                                              // itself before any signal.
                                                              std::raise(SIGSEGV);
                                                          }}}));
                      }},
                 });
    EXPECT_DEATH(walk(root), "the app crashed \\(signal 11.*\n  start > tap \"first\".* > tap \"crash\"");
}

}  // namespace
