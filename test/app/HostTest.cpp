#include "ComposingField.h"
#include "DisplayCycle.h"
#include "FramePacer.h"
#include "FrameTimes.h"
#include "HostOptions.h"
#include "ScriptRunner.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/HttpRequestOperation.h"
#include "platform/UrlRequest.h"
#include "platform/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/AppTest.h"
#include "sample_service/SampleService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <sstream>

using namespace platform;

namespace {

TEST(HostOptionsTest, CommandLines) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        std::string errorPart;
    };
    const Case cases[] = {
        {{"tirra"}, true, ""},
        {{"tirra", "--headless", "--script", "s.txt", "--size", "375x667"}, true, ""},
        {{"tirra", "--base-url", "http://127.0.0.1:9/x"}, true, ""},
        {{"tirra", "--script", "s.txt"}, true, ""},  // in the window
        {{"tirra", "--frame-stats"}, true, ""},
        {{"tirra", "--size", "big"}, false, "--size"},
        {{"tirra", "--size", "10x10"}, false, "--size"},
        {{"tirra", "--home"}, false, "needs a value"},
        {{"tirra", "--base-url", "ftp://x/"}, false, "http"},
        {{"tirra", "--frobnicate"}, false, "unknown option"},
        {{"tirra", "--dump", "d.json"}, true, ""},
        {{"tirra", "--headless", "--dump", "d.json"}, false, "--dump is for the window"},
        {{"tirra", "--scale", "1.5"}, true, ""},
        {{"tirra", "--scale", "0"}, false, "--scale"},
        {{"tirra", "--scale", "2x"}, false, "--scale"},
        {{"tirra", "--scale"}, false, "needs a value"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto o = HostOptions::parse(int(c.args.size()), c.args.data(), error);
        EXPECT_EQ(o.has_value(), c.ok) << c.args.back();
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
    std::string error;
    const char* args[] = {"tirra", "--base-url", "http://h:1/x", "--size", "375x667"};
    auto o = HostOptions::parse(5, args, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->baseUrl, "http://h:1/x/");
    EXPECT_EQ(o->width, 375);
    EXPECT_EQ(o->height, 667);
}

// The window follows the desktop's scale: the one asked for, else the desktop's own as GTK
// reads it (GDK_SCALE, else Xft.dpi of the X resources), else a 96-dpi desktop's.
TEST(HostOptionsTest, TheDesktopsScaleComesFromTheOptionTheVariablesOrTheResources) {
    const std::string dpi192 = "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n";
    struct Case {
        const char* what;
        double option;
        const char *tirra, *gdk;
        std::string resources;
        double scale;
    } cases[] = {
        {"nothing said", 0, nullptr, nullptr, "", 1},
        {"a 192-dpi desktop", 0, nullptr, nullptr, dpi192, 2},
        {"a 144-dpi desktop", 0, nullptr, nullptr, "Xft.dpi: 144", 1.5},
        {"GDK_SCALE over the resources", 0, nullptr, "3", dpi192, 3},
        {"TIRRA_SCALE over GDK_SCALE", 0, "1.25", "2", dpi192, 1.25},
        {"the option over everything", 1.5, "3", "2", dpi192, 1.5},
        {"a variable that is no number", 0, "big", nullptr, dpi192, 2},
        {"a variable out of reason", 0, "40", "0", "", 1},
        {"a resource of another name", 0, nullptr, nullptr, "Xft.dpix: 192\nXcursor.size: 48", 1},
        {"a dpi out of reason", 0, nullptr, nullptr, "Xft.dpi: 0", 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(HostOptions::desktopScale(c.option, c.tirra, c.gdk, c.resources), c.scale) << c.what;
}

class FramePacerTest : public testing_support::AppTest {};

TEST_F(FramePacerTest, DrawsAfterChangesAndOnEveryTurnWhileAnimationsRun) {
    FramePacer pacer;
    auto view = std::make_shared<View>(Rect{0, 0, 10, 10});
    EXPECT_TRUE(pacer.needsFrame());  // the first frame
    EXPECT_FALSE(pacer.needsFrame());
    view->setAlpha(0.5);
    EXPECT_TRUE(pacer.needsFrame());
    EXPECT_FALSE(pacer.needsFrame());
    pacer.invalidate();
    EXPECT_TRUE(pacer.needsFrame());

    animate(1.0, [&] { view->setAlpha(1); });
    for (int turn = 0; turn < 5; ++turn) {
        EXPECT_TRUE(pacer.needsFrame()) << turn;
        advance(0.1);
    }
    advance(1.0);  // it ends
    EXPECT_TRUE(pacer.needsFrame());  // where it stopped
    EXPECT_FALSE(pacer.needsFrame());

    // A delayed slide: nothing to draw while it waits, frames once it moves.
    animate(0.5, [&] { view->setAlpha(0.2); }, {}, 1.0);
    pacer.needsFrame();
    advance(0.5);
    EXPECT_FALSE(pacer.needsFrame());
    advance(0.6);
    EXPECT_TRUE(pacer.needsFrame());
    advance(0.1);
    EXPECT_TRUE(pacer.needsFrame());
}

class DisplayCycleTest : public testing_support::AppTest {};

// In a window the frame is drawn straight into the display's memory: only there, within its
// rows, and into new memory in full once the display makes it anew.
TEST_F(DisplayCycleTest, DrawsIntoTheDisplaysMemoryAndAllAnewIntoReplacedMemory) {
    auto window = std::make_shared<Window>(Screen::mainScreen().bounds());
    window->setBackgroundColor(Color::whiteColor());
    auto red = std::make_shared<View>(Rect{10, 30, 20, 20});
    red->setBackgroundColor(Color::red());
    window->addSubview(red);
    int presented = 0;
    DisplayCycle cycle(window, [&](ImageGraphicsContext&) { ++presented; });
    cycle.setPixelsPerPoint(1);
    const int width = int(Screen::mainScreen().bounds().width()), height = int(Screen::mainScreen().bounds().height());
    const int words = width + 16;  // a display's rows can be longer than the picture
    const uint32_t untouched = 0x12345678;
    std::vector<uint32_t> first(size_t(words) * size_t(height), untouched), second = first;
    auto colourAt = [&](const std::vector<uint32_t>& memory, int x, int y) {
        return memory[size_t(y) * size_t(words) + size_t(x)] & 0xffffff;
    };
    DisplayCycle::Pixels target{reinterpret_cast<unsigned char*>(first.data()), width, height, words * 4, 1};
    cycle.drawInto([&] { return target; });

    ASSERT_TRUE(cycle.turn());
    EXPECT_EQ(colourAt(first, 20, 40), 0xff0000u);
    EXPECT_EQ(colourAt(first, 5, 100), 0xffffffu);
    EXPECT_EQ(colourAt(first, width - 1, height - 1), 0xffffffu);
    EXPECT_EQ(first[size_t(width)], untouched);  // past the first row's picture
    EXPECT_FALSE(cycle.turn());                  // nothing changed

    std::fill(first.begin(), first.end(), 0u);
    target = {reinterpret_cast<unsigned char*>(second.data()), width, height, words * 4, 2};
    cycle.invalidate();
    ASSERT_TRUE(cycle.turn());
    EXPECT_EQ(colourAt(second, 20, 40), 0xff0000u);
    EXPECT_EQ(colourAt(second, width - 1, height - 1), 0xffffffu);
    EXPECT_EQ(std::count(first.begin(), first.end(), 0u), ptrdiff_t(first.size()));  // the old memory is left alone
    EXPECT_EQ(presented, 2);
}

TEST(FrameTimesTest, PercentilesMaximumAndBucketsOfKnownTimes) {
    std::vector<double> oneToHundred;
    for (int i = 100; i >= 1; --i) oneToHundred.push_back(i);  // given out of order
    struct Case {
        const char* name;
        std::vector<double> times;
        double p50, p99, max;
        // Counts of the buckets 0-1, 1-2, 2-3, 3-4, 4-6, 6-8, 8-12, 12-16.7, 16.7-33.3, 33.3 up.
        std::vector<size_t> buckets;
    };
    const Case cases[] = {
        {"none", {}, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one", {5}, 5, 5, 5, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"nearest rank, unsorted", {9, 1, 3, 2}, 2, 9, 9, {0, 1, 1, 1, 0, 0, 1, 0, 0, 0}},
        {"an edge opens the next bucket", {0.5, 1, 4, 8, 33.3, 200}, 4, 200, 200, {1, 1, 0, 0, 1, 0, 1, 0, 0, 2}},
        {"a hundred frames", oneToHundred, 50, 99, 100, {0, 1, 1, 1, 2, 2, 4, 5, 17, 67}},
        {"one slow frame in a hundred stays out of p99", [] {
             std::vector<double> t(99, 2.5);
             t.push_back(40);
             return t;
         }(), 2.5, 2.5, 40, {0, 0, 99, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        FrameTimes times;
        for (double t : c.times) times.add(t);
        EXPECT_EQ(times.count(), c.times.size()) << c.name;
        EXPECT_DOUBLE_EQ(times.percentile(50), c.p50) << c.name;
        EXPECT_DOUBLE_EQ(times.percentile(99), c.p99) << c.name;
        EXPECT_DOUBLE_EQ(times.max(), c.max) << c.name;
        EXPECT_EQ(times.histogram(), c.buckets) << c.name;
    }
}

TEST(FrameTimesTest, PrintsTheSummaryAndABarForEachBucket) {
    FrameTimes times;
    for (double t : {1.5, 1.5, 2.5, 7.0}) times.add(t);
    std::ostringstream out;
    times.print(out, "feed");
    const std::string text = out.str();
    EXPECT_NE(text.find("feed: 4 frames, p50 1.50 ms, p99 7.00 ms, max 7.00 ms"), std::string::npos) << text;
    // The fullest bucket has the full bar; the others in proportion.
    EXPECT_NE(text.find("  1.0 -   2.0 ms      2 " + std::string(40, '#') + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  2.0 -   3.0 ms      1 " + std::string(20, '#') + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  8.0 -  12.0 ms      0 \n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), long(FrameTimes::bucketEdges().size() + 2)) << text;
}

class ScriptTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        driver = std::make_unique<UiDriver>();
        auto screen = std::make_shared<ViewController>();
        driver->show(screen);
        auto root = screen->view();
        button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({20, 100, 200, 44});
        button->setTitle("登录");
        button->setTag(77);
        button->addTarget(ControlEventTouchUpInside, [this](Control&) { ++taps; });
        root->addSubview(button);
        field = std::make_shared<TextField>(Rect{20, 160, 200, 30});
        field->setPlaceholder("请输入用户名");
        root->addSubview(field);
        cover = std::make_shared<Label>(Rect{20, 300, 200, 40});
        cover->setText("被遮住的");
        root->addSubview(cover);
        // Another screen lies over it.
        auto lid = std::make_shared<View>(Rect{0, 290, 320, 60});
        lid->setBackgroundColor(Color::whiteColor());
        driver->window().addOverlayView(lid);
        // A tab: its title lies over the lower part of its button and takes no touches.
        auto tab = Button::buttonWithType(ButtonType::Custom);
        tab->setFrame({40, 400, 40, 49});
        tab->addTarget(ControlEventTouchUpInside, [this](Control&) { ++tabTaps; });
        root->addSubview(tab);
        auto title = std::make_shared<Label>(Rect{29, 429, 62, 16});
        title->setText("我");
        root->addSubview(title);
        // Texts that do not show: below the screen, and scrolled out of a clipping box.
        auto below = std::make_shared<Label>(Rect{20, 600, 200, 20});
        below->setText("屏幕下面");
        root->addSubview(below);
        auto box = std::make_shared<View>(Rect{20, 460, 200, 40});
        box->setClipsToBounds(true);
        auto clipped = std::make_shared<Label>(Rect{0, 50, 200, 20});
        clipped->setText("裁掉的");
        box->addSubview(clipped);
        root->addSubview(box);
    }
    void TearDown() override {
        driver.reset();
        AppTest::TearDown();
    }
    int run(const std::string& script) {
        ScriptRunner runner(*driver, messages);
        return runner.runText(script);
    }

    std::unique_ptr<UiDriver> driver;
    std::shared_ptr<Button> button;
    std::shared_ptr<TextField> field;
    std::shared_ptr<Label> cover;
    std::ostringstream messages;
    int taps = 0, tabTaps = 0;
};

TEST_F(ScriptTest, TapsByTextAndTagAndTypesIntoTheFocusedField) {
    EXPECT_EQ(run("# a comment\n\ntap 登录\ntap #77\ntap 请输入用户名\ntype teacher1\nexpect 登录\n"), 0)
        << messages.str();
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(field->text(), "teacher1");
}

TEST_F(ScriptTest, ATapLandsWhereTheTextShowsAndReachesTheViewThere) {
    // The title takes no touches: the finger on it presses the button under it.
    EXPECT_EQ(run("tap 我\n"), 0) << messages.str();
    EXPECT_EQ(tabTaps, 1);
    // A field half under the screen's bottom edge is touched in the part that shows.
    field->setFrame({20, 560, 200, 30});
    EXPECT_EQ(run("tap 请输入用户名\n"), 0) << messages.str();
    EXPECT_TRUE(field->isFirstResponder());
}

TEST_F(ScriptTest, KeysReturnAndBackspaceGoToTheFocusedField) {
    int returns = 0;
    struct Delegate : TextFieldDelegate {
        int* count;
        bool textFieldShouldReturn(TextField&) override {
            ++*count;
            return true;
        }
    };
    auto delegate = std::make_shared<Delegate>();
    delegate->count = &returns;
    field->setDelegate(delegate);
    field->setFrame({20, 60, 200, 30});  // above the keyboard
    EXPECT_EQ(run("tap 请输入用户名\ntype 实验x\nkey backspace\nkey return\n"), 0) << messages.str();
    EXPECT_EQ(field->text(), "实验");
    EXPECT_EQ(returns, 1);
}

TEST_F(ScriptTest, BackgroundAndForegroundMoveTheAppThroughItsLifecycle) {
    struct Recorder : ApplicationDelegate {
        std::vector<std::string> calls;
        bool didFinishLaunching(const nlohmann::json&) override { return true; }
        void didBecomeActive() override { calls.push_back("active"); }
        void willResignActive() override { calls.push_back("resign"); }
        void didEnterBackground() override { calls.push_back("background"); }
        void willEnterForeground() override { calls.push_back("foreground"); }
    };
    auto recorder = std::make_shared<Recorder>();
    Application::shared().setDelegate(recorder);
    Application::shared().launch();
    recorder->calls.clear();
    EXPECT_EQ(run("background\n"), 0) << messages.str();
    EXPECT_EQ(Application::shared().applicationState(), ApplicationState::Background);
    EXPECT_EQ(run("foreground\n"), 0) << messages.str();
    EXPECT_EQ(Application::shared().applicationState(), ApplicationState::Active);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"resign", "background", "foreground", "active"}));
    Application::shared().reset();
}

// A list laid out again just as the finger comes (its reply handled on that turn) puts the
// text on a new row: the tap lands on the row that shows it then.
TEST_F(ScriptTest, ATapFollowsItsTextToTheViewThatShowsItWhenTheFingerLands) {
    auto old = Button::buttonWithType(ButtonType::Custom);
    old->setFrame({20, 200, 200, 40});
    old->setTitle("读书小组");
    button->superview()->addSubview(old);
    int newTaps = 0;
    auto fresh = Button::buttonWithType(ButtonType::Custom);
    fresh->setFrame({20, 240, 200, 40});
    fresh->setTitle("读书小组");
    fresh->addTarget(ControlEventTouchUpInside, [&](Control&) { ++newTaps; });
    RunLoop::main().post([&] {
        old->removeFromSuperview();
        button->superview()->addSubview(fresh);
    });
    EXPECT_EQ(run("tap 读书小组\n"), 0) << messages.str();
    EXPECT_EQ(newTaps, 1);
}

TEST_F(ScriptTest, FailuresStopWithTheirExitCodes) {
    struct Case {
        std::string script;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"expect 没有这个字\ntap 登录\n", 1, "expected to see"},
        {"jump 3\n", 2, "unknown command"},
        {"tap 不存在\n", 2, "nothing to tap"},
        {"tap 被遮住的\n", 2, "under another screen"},
        {"tap 屏幕下面\n", 2, "nothing to tap"},
        {"longpress 裁掉的\n", 2, "nothing to tap"},
        {"key return\n", 2, "nothing is focused"},
        {"key escape\n", 2, "key wants return or backspace"},
        {"background now\n", 2, "takes nothing more"},
        {"alert 0\n", 2, "no alert"},
        {"wait soon\n", 2, "wait wants seconds"},
        {"drag 1 2 3\n", 2, "drag wants"},
        {"type abc\n", 2, "nothing is focused"},
        {"frames\n", 2, "frames wants reset or print TITLE"},
        {"frames print\n", 2, "frames wants reset or print TITLE"},
    };
    for (const auto& c : cases) {
        messages.str("");
        EXPECT_EQ(run(c.script), c.code) << c.script;
        EXPECT_NE(messages.str().find(c.message), std::string::npos) << messages.str();
    }
    EXPECT_EQ(taps, 0);  // the failed expect stopped the script before its tap
}

TEST_F(ScriptTest, WaitforWaitsForATextThatComesLaterAndGivesUpOnOneThatNeverDoes) {
    // A reply that lands after three seconds, as a sign-in on a busy machine may.
    auto late = std::make_shared<Label>(Rect{20, 200, 200, 20});
    RunLoop::main().performAfter(3, [&] {
        late->setText("稍后出现");
        button->superview()->addSubview(late);
    });
    EXPECT_EQ(run("waitfor 稍后出现\ntap 登录\n"), 0) << messages.str();
    EXPECT_EQ(taps, 1);
    messages.str("");
    EXPECT_EQ(run("waitfor 从不出现\ntap 登录\n"), 1);
    EXPECT_NE(messages.str().find("waited in vain to see"), std::string::npos) << messages.str();
    EXPECT_EQ(taps, 1);
}

// What shows only after a reply is waited for by that reply: "waitreply" waits for the next
// answer of its route that it has not waited for yet, however slow; a route never answered
// ends the script as a failed expectation does.
TEST_F(ScriptTest, WaitreplyWaitsForEachAnswerOfItsRouteOnce) {
    sample_service::SampleService service;
    service.route("GET", "services/norvo/user/%@/new/count", [](const sample_service::RecordedRequest&) {
        auto reply = sample_service::Reply::json({{"success", 1}});
        reply.delay = 0.5;
        return reply;
    });
    ASSERT_TRUE(service.start());
    ScriptRunner runner(*driver, messages);
    auto ask = [&] {
        HttpRequestOperation::operationWithRequest(UrlRequest(service.baseUrl() + "services/norvo/user/1001/new/count?feedId=4"),
                                                   {}, {})
            ->start();
    };
    ask();
    EXPECT_EQ(runner.runText("waitreply services/norvo/user/%@/new/count\n"), 0) << messages.str();
    EXPECT_EQ(runner.runText("waitreply services/norvo/user/%@/new/count\n"), 1);
    EXPECT_NE(messages.str().find("waited in vain for an answer to services/norvo/user/%@/new/count"), std::string::npos)
        << messages.str();
    ask();
    EXPECT_EQ(runner.runText("waitreply services/norvo/user/%@/new/count\n"), 0) << messages.str();
    // Another route's answers do not count for it.
    ask();
    EXPECT_EQ(runner.runText("waitreply services/norvo/user/%@/new\n"), 1);
    messages.str("");
    EXPECT_EQ(runner.runText("waitreply\n"), 2);
    EXPECT_NE(messages.str().find("waitreply wants a route"), std::string::npos) << messages.str();
}

// A row that a reply still on its way brings is tapped once it comes, however slow the
// machine; with nothing on its way, a text that does not show fails the tap at once.
TEST_F(ScriptTest, ATapWaitsForTheTextThatAReplyOnItsWayBrings) {
    sample_service::SampleService service;
    service.route("GET", "services/norvo/user/%@/new/count", [](const sample_service::RecordedRequest&) {
        auto reply = sample_service::Reply::json({{"success", 1}});
        reply.delay = 1.5;
        return reply;
    });
    ASSERT_TRUE(service.start());
    int rowTaps = 0;
    auto row = Button::buttonWithType(ButtonType::Custom);
    row->setFrame({20, 200, 200, 40});
    row->setTitle("回复带来的一行");
    row->addTarget(ControlEventTouchUpInside, [&](Control&) { ++rowTaps; });
    auto parent = button->superview();
    HttpRequestOperation::operationWithRequest(UrlRequest(service.baseUrl() + "services/norvo/user/1001/new/count"),
                                               [&](const auto&...) { parent->addSubview(row); },
                                               [&](const auto&...) { parent->addSubview(row); })
        ->start();
    ScriptRunner runner(*driver, messages);
    EXPECT_EQ(runner.runText("tap 回复带来的一行\n"), 0) << messages.str();
    EXPECT_EQ(rowTaps, 1);
}

TEST_F(ScriptTest, FramesPrintsWhatWasRecordedSinceTheLastResetOrPrint) {
    FrameTimes times;
    ScriptRunner runner(*driver, messages);
    runner.setFrameTimes(&times);
    times.add(30);
    ASSERT_EQ(runner.runText("frames reset\n"), 0) << messages.str();
    times.add(2);
    times.add(3);
    ASSERT_EQ(runner.runText("frames print the list\nframes print again\n"), 0) << messages.str();
    const std::string text = messages.str();
    EXPECT_NE(text.find("the list: 2 frames, p50 2.00 ms, p99 3.00 ms, max 3.00 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("again: 0 frames"), std::string::npos) << text;
}

TEST_F(ScriptTest, QuitStopsAndAlertButtonsArePressedByIndex) {
    long pressed = -1;
    struct Delegate : AlertViewDelegate {
        long* out;
        void alertViewClickedButtonAtIndex(AlertView&, long index) override { *out = index; }
    };
    auto delegate = std::make_shared<Delegate>();
    delegate->out = &pressed;
    button->addTarget(ControlEventTouchUpInside,
                      [&](Control&) { AlertView::make("提示", "确定要退出吗", delegate, "取消", {"退出"})->show(); });
    EXPECT_EQ(run("tap 登录\nalert 1\nquit\ntap 不存在\n"), 0) << messages.str();
    EXPECT_EQ(pressed, 1);
}

TEST_F(ScriptTest, ScreenshotAndDumpWriteTheirFiles) {
    auto png = home_ / "shot.png";
    auto json = home_ / "tree.json";
    button->setBackgroundColor(Color::rgb255(0, 122, 255));
    field->setFrame({20, 60, 200, 30});  // above the keyboard
    EXPECT_EQ(run("tap 请输入用户名\nscreenshot " + png.string() + "\ndump " + json.string() + "\n"), 0)
        << messages.str();
    auto bytes = readFile(png);
    ASSERT_TRUE(bytes);
    auto image = Image::imageWithData(*bytes);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixelWidth(), 640);
    // The blue button, the white lid over the covered label, the keyboard's grey left of
    // its first key.
    auto near = [&](Point p, int r, int g, int b) {
        Color c = image->colorAt(int(p.x * 2), int(p.y * 2));
        return std::abs(c.r * 255 - r) + std::abs(c.g * 255 - g) + std::abs(c.b * 255 - b) < 12;
    };
    EXPECT_TRUE(near({24, 104}, 0, 122, 255));
    EXPECT_TRUE(near({5, 320}, 255, 255, 255));
    EXPECT_TRUE(near({1, 568 - 216 + 30}, 209, 213, 219));
    auto tree = nlohmann::json::parse(*readFile(json));
    EXPECT_EQ(tree["class"], "Window");
    EXPECT_NE(tree.dump().find("请输入用户名"), std::string::npos);
    EXPECT_NE(tree.dump().find("\"tag\":77"), std::string::npos);
    // The keyboard lists its keys, the Return key last.
    const nlohmann::json* keys = nullptr;
    std::function<void(const nlohmann::json&)> look = [&](const nlohmann::json& node) {
        if (node.contains("keys")) keys = &node["keys"];
        if (node.contains("subviews"))
            for (const auto& sub : node["subviews"]) look(sub);
    };
    look(tree);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->back()["title"], "return");
    // A folder that cannot exist: its parent is a plain file.
    ASSERT_TRUE(writeFileAtomically(home_ / "plain", "x"));
    EXPECT_EQ(run("screenshot " + (home_ / "plain" / "y.png").string() + "\n"), 2);
}

}  // namespace

// The input the desktop's input method composes in, as the window host follows it: the
// input taking the keys, never a password; left by every road an input leaves the screen,
// whether or not anything takes its place.
namespace {

class ComposingFieldTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        driver = std::make_unique<UiDriver>();
        screen = std::make_shared<ViewController>();
        driver->show(screen);
    }
    void TearDown() override {
        ActionSheet::clearVisible();
        driver.reset();
        AppTest::TearDown();
    }
    std::shared_ptr<TextField> addField(double y, bool secure = false) {
        auto field = std::make_shared<TextField>(Rect(20, y, 280, 30));
        field->setSecureTextEntry(secure);
        screen->view()->addSubview(field);
        return field;
    }
    std::unique_ptr<UiDriver> driver;
    std::shared_ptr<ViewController> screen;
};

// Each road by which an edited input leaves: after it, the input held is another than the
// target (none), so the method is told the field was left, and nothing it still commits
// or shows goes anywhere. The input may be gone by then: its screen took it along.
TEST_F(ComposingFieldTest, AnInputLeftByAnyRoadIsLeftEvenWithNothingInItsPlace) {
    struct Road {
        const char* what;
        std::function<void(std::shared_ptr<TextField>&)> leave;
    };
    const Road roads[] = {
        {"its screen replaced, and the input gone with it",
         [this](std::shared_ptr<TextField>& field) {
             driver->show(std::make_shared<ViewController>());
             screen.reset();
             field.reset();
         }},
        {"taken off the screen and let go",
         [](std::shared_ptr<TextField>& field) {
             field->removeFromSuperview();
             field.reset();
         }},
        {"editing ended (a back arrow, Return)",
         [](std::shared_ptr<TextField>& field) { field->resignFirstResponder(); }},
        {"a sheet over it",
         [](std::shared_ptr<TextField>&) {
             ActionSheet::make("", {}, "取消", "", {"拍照"})->showInView(nullptr);
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        if (!screen) {
            screen = std::make_shared<ViewController>();
            driver->show(screen);
        }
        ActionSheet::clearVisible();
        auto field = addField(100);
        ASSERT_TRUE(driver->tap(field));
        ComposingField composing;
        ASSERT_EQ(ComposingField::target(), field);
        EXPECT_TRUE(composing.isOther(field));
        composing.hold(ComposingField::target());
        EXPECT_FALSE(composing.isOther(ComposingField::target()));
        EXPECT_TRUE(composing.takesText());

        road.leave(field);
        driver->pump();
        EXPECT_EQ(ComposingField::target(), nullptr);
        EXPECT_TRUE(composing.isOther(ComposingField::target())) << "the input left is still taken for edited";
        EXPECT_FALSE(composing.takesText()) << "a commit would still be typed";
    }
}

// An alert's own field is composed in while it shows; the alert closed by either button or
// by Return takes the field along, and the method with it, whatever lies beneath.
TEST_F(ComposingFieldTest, AnAlertsFieldIsLeftWhenTheAlertCloses) {
    struct Closing {
        const char* what;
        std::function<void(AlertView&)> close;
    };
    const Closing closings[] = {
        {"确定", [this](AlertView& alert) { driver->tap(alert.buttons()[1]); }},
        {"取消", [this](AlertView& alert) { driver->tap(alert.buttons()[0]); }},
        {"Return", [this](AlertView&) { driver->pressAlertDefaultButton(); }},
    };
    auto beneath = addField(100);
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.what);
        ASSERT_TRUE(driver->tap(beneath));
        auto alert = AlertView::make("修改群名称", "", {}, "取消", {"确定"});
        alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
        alert->show();
        driver->pump();
        auto field = alert->textFieldAtIndex(0);
        ASSERT_TRUE(field);
        ASSERT_TRUE(driver->tap(field));
        ComposingField composing;
        ASSERT_EQ(ComposingField::target(), field);
        composing.hold(ComposingField::target());
        closing.close(*alert);
        driver->pump();
        ASSERT_TRUE(AlertView::visibleAlerts().empty());
        EXPECT_NE(ComposingField::target(), field);
        EXPECT_TRUE(composing.isOther(ComposingField::target())) << "the alert's field is still taken for edited";
        EXPECT_FALSE(composing.takesText()) << "a commit would still be typed";
    }
}

// A password is never composed in, whichever input was edited before it; an input that
// shows read-only text is none either.
TEST_F(ComposingFieldTest, APasswordOrAReadOnlyTextIsNeverComposedIn) {
    auto name = addField(100);
    auto password = addField(150, true);
    auto shown = std::make_shared<TextView>(Rect(20, 200, 280, 60));
    shown->setEditable(false);
    screen->view()->addSubview(shown);
    ComposingField composing;
    ASSERT_TRUE(driver->tap(name));
    composing.hold(ComposingField::target());
    ASSERT_TRUE(driver->tap(password));
    ASSERT_TRUE(password->isFirstResponder());
    EXPECT_EQ(ComposingField::target(), nullptr);
    EXPECT_TRUE(composing.isOther(ComposingField::target()));
    EXPECT_FALSE(composing.takesText()) << "the method's text would go while the password is edited";
    shown->becomeFirstResponder();
    EXPECT_EQ(ComposingField::target(), nullptr);
}

}  // namespace
