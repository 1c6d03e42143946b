// The movie player on generated clips and a manual clock: a clip plays picture by picture
// to its end, shows its colour, pauses, goes back to the start after stop and plays again;
// a stream that never answers times out; broken input ends with an error and no crash.
// Clips as phones and other tools make them (ffmpeg at test time) play upright, whatever
// their codec, depth, frame timing or length, and sound alone plays to its end.

#include "support/FfmpegClips.h"
#include "support/MovieWriter.h"
#include "support/ServiceFixture.h"

#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/SoundContext.h"
#include "platform/media/MovieControlsView.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using platform::MoviePlaybackState;
using platform::MoviePlayerController;

class TimeoutDelegate : public platform::MoviePlayerDelegate {
public:
    void movieTimedOut() override { ++timeouts; }
    int timeouts = 0;
};

class MoviePlayerTest : public testing_support::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        finishToken = platform::NotificationCenter::defaultCenter().addObserver(
            MoviePlayerController::kPlaybackDidFinishNotification,
            [this](const platform::Notification& note) { finishes.push_back(note.userInfo); });
        stateToken = platform::NotificationCenter::defaultCenter().addObserver(
            MoviePlayerController::kPlaybackStateDidChangeNotification, [this](const platform::Notification& note) {
                auto* sender = std::any_cast<MoviePlayerController*>(note.sender);
                states.push_back(int(sender->playbackState()));
            });
    }
    void TearDown() override {
        player.reset();
        finishToken.reset();
        stateToken.reset();
        ServiceTest::TearDown();
    }

    fs::path clip(const std::string& name, testing_support::MovieSpec spec) {
        const fs::path path = home_ / name;
        EXPECT_TRUE(testing_support::writeMovie(path, spec));
        return path;
    }
    std::shared_ptr<MoviePlayerController> makePlayer(const std::string& url) {
        player = MoviePlayerController::make({0, 0, 320, 200});
        player->setContentURL(url);
        return player;
    }
    // Moves time one picture at a time and waits for each picture (or the end), so that
    // every picture is shown however slowly the decoder runs.
    bool playToEnd(double step, int maxSteps) {
        for (int i = 0; i < maxSteps && finishes.empty(); ++i) {
            const long shown = player->picturesShown();
            advance(step);
            if (!platform::RunLoop::main().runUntil(
                    [&] { return player->picturesShown() > shown || !finishes.empty(); }, 10))
                return false;
        }
        return !finishes.empty();
    }
    platform::Color centreColour() {
        auto picture = platform::Renderer::render(*player->view(), {320, 200}, 1);
        return picture->colorAt(160, 80);
    }

    std::shared_ptr<MoviePlayerController> player;
    std::vector<nlohmann::json> finishes;
    std::vector<int> states;
    platform::ObserverToken finishToken, stateToken;
};

TEST_F(MoviePlayerTest, TwoSecondClipPlaysEveryPictureToTheEndInItsColour) {
    testing_support::MovieSpec spec;
    spec.container = "mp4";
    spec.seconds = 2;
    spec.color = std::array<std::uint8_t, 3>{200, 40, 40};
    spec.sound = true;
    makePlayer(clip("red.mp4", spec).string());
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return player->picturesShown() == 1; }));
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
    const auto colour = centreColour();
    EXPECT_NEAR(colour.r, 200 / 255.0, 0.06);
    EXPECT_NEAR(colour.g, 40 / 255.0, 0.06);
    EXPECT_NEAR(colour.b, 40 / 255.0, 0.06);
    EXPECT_NEAR(player->duration(), 2.0, 0.1);

    ASSERT_TRUE(playToEnd(0.04, 200));
    EXPECT_EQ(player->picturesShown(), 50);
    EXPECT_EQ(finishes.front()[MoviePlayerController::kFinishReasonKey], 0);
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    EXPECT_NEAR(player->currentPlaybackTime(), 1.96, 0.01);

    // Played again, it starts over.
    finishes.clear();
    player->play();
    ASSERT_TRUE(playToEnd(0.04, 200));
    EXPECT_EQ(player->picturesShown(), 100);
}

// A movie's sound plays in the process's one sound context, the one the voice player holds
// while it is started: OpenAL makes 8.5 MB of voices with each context.
TEST_F(MoviePlayerTest, AMoviesSoundPlaysInTheSoundContextAlreadyOpen) {
    auto held = platform::SoundContext::acquire();
    ASSERT_TRUE(held);
    testing_support::MovieSpec spec;
    spec.container = "mp4";
    spec.seconds = 1;
    spec.sound = true;
    makePlayer(clip("sound.mp4", spec).string());
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return player->picturesShown() == 1; }));
    EXPECT_EQ(held.use_count(), 2);
    player.reset();
    EXPECT_EQ(held.use_count(), 1);
}

TEST_F(MoviePlayerTest, PauseHoldsThePictureAndStopGoesBackToTheStart) {
    makePlayer(clip("moving.mov", {}).string());
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return player->picturesShown() == 1; }));
    for (int i = 0; i < 5; ++i) {
        const long shown = player->picturesShown();
        advance(0.04);
        ASSERT_TRUE(pumpUntil([&] { return player->picturesShown() > shown; }));
    }
    player->pause();
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Paused);
    const double held = player->currentPlaybackTime();
    advance(0.5);
    platform::RunLoop::main().pump();
    EXPECT_EQ(player->picturesShown(), 6);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), held);

    player->stop();
    EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), 0);
    EXPECT_TRUE(finishes.empty());
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));
}

// Full screen is left by the control that entered it, which then reads as the way back,
// also after the handset turned while the player filled the screen; going back (a
// desktop's Escape) leaves the full screen alone too.
TEST_F(MoviePlayerTest, FullScreenIsLeftByItsOwnButtonAfterATurnToo) {
    auto window = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
    window->makeKeyAndVisible();
    auto page = std::make_shared<platform::View>(window->bounds());
    window->addSubview(page);
    makePlayer(clip("moving.mov", {}).string());
    page->addSubview(player->view());
    auto controls = platform::MovieControlsView::make(player, platform::MovieControlsStyle::EmbeddedFullscreen);
    controls->attach();
    platform::UiDriver driver(window);
    driver.pump();

    struct Leaving {
        bool turned, byGoingBack;
    };
    for (const auto [turned, byGoingBack] : {Leaving{false, false}, Leaving{true, false}, Leaving{false, true}}) {
        SCOPED_TRACE(turned ? "turned while full" : "not turned");
        SCOPED_TRACE(byGoingBack ? "by going back" : "by its button");
        auto enter = driver.byAccessibilityLabel(platform::MovieControlsView::kEnterFullscreenLabel);
        ASSERT_TRUE(enter);
        ASSERT_EQ(driver.touchLikeAFinger(enter), platform::UiDriver::Landing::Touched);
        driver.pump();
        ASSERT_TRUE(player->isFullscreen());
        EXPECT_EQ(player->view()->superview(), std::static_pointer_cast<platform::View>(window));
        // A turned handset lays the controls out anew in its own look.
        if (turned) controls->manageInterfaceForArea(window->bounds().size, false);
        auto exit = driver.byAccessibilityLabel(platform::MovieControlsView::kExitFullscreenLabel);
        ASSERT_TRUE(exit) << driver.dump();
        if (byGoingBack) ASSERT_TRUE(driver.goBack());
        else ASSERT_EQ(driver.touchLikeAFinger(exit), platform::UiDriver::Landing::Touched);
        driver.pump();
        EXPECT_FALSE(player->isFullscreen());
        EXPECT_EQ(player->view()->superview(), page);
        EXPECT_TRUE(driver.byAccessibilityLabel(platform::MovieControlsView::kEnterFullscreenLabel));
    }
}

TEST_F(MoviePlayerTest, StreamPlaysOverHttpWithTheControlsCountingDown) {
    testing_support::MovieSpec spec;
    spec.container = "mp4";
    const fs::path path = clip("stream.mp4", spec);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    service().setReply("GET", "/micro/play", sample_service::Reply::text(bytes.str(), "video/mp4"));
    makePlayer(baseUrl() + "micro/play?id=5&token=T");
    player->setMovieSourceType(platform::MovieSourceType::Streaming);
    auto controls = platform::MovieControlsView::make(player, platform::MovieControlsStyle::EmbeddedFullscreen);
    controls->setTimeRemainingDecrements(true);
    controls->attach();
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return player->picturesShown() == 1; }));
    EXPECT_EQ(controls->timeLabel()->text(), "-0:01");
    EXPECT_EQ(controls->bar()->frame(), (platform::Rect{0, 200 - controls->kEmbeddedBarHeight, 320,
                                                         controls->kEmbeddedBarHeight}));
    ASSERT_TRUE(playToEnd(0.04, 100));
    EXPECT_EQ(player->picturesShown(), 25);
    EXPECT_EQ(controls->timeLabel()->text(), "-0:00");
}

TEST_F(MoviePlayerTest, StreamThatNeverAnswersTimesOutAfterTwentySeconds) {
    service().setReply("GET", "/micro/play", sample_service::Reply::held());
    auto delegate = std::make_shared<TimeoutDelegate>();
    makePlayer(baseUrl() + "micro/play?id=5&token=T");
    player->setDelegate(delegate);
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest("/micro/play").has_value(); }));
    advance(19.9);
    EXPECT_EQ(delegate->timeouts, 0);
    advance(0.2);
    EXPECT_EQ(delegate->timeouts, 1);
    EXPECT_FALSE(player->isPlayable());
    EXPECT_EQ(player->view()->picture(), nullptr);
    player->stop();  // interrupts the open that still waits
}

TEST_F(MoviePlayerTest, BrokenInputEndsWithAnErrorAndKeepsNothing) {
    testing_support::MovieSpec spec;
    spec.container = "mp4";
    spec.seconds = 2;
    const fs::path whole = clip("whole.mp4", spec);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"cut.mp4", bytes.substr(0, bytes.size() / 3)},
        {"text.mp4", "this is no movie at all\n"},
        {"empty.mp4", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(home_ / c.name, std::ios::binary) << c.content;
        finishes.clear();
        makePlayer((home_ / c.name).string());
        player->play();
        // A cut file plays what it holds, then ends; the others end at once with an error.
        for (int i = 0; i < 200 && finishes.empty(); ++i) {
            advance(0.04);
            platform::RunLoop::main().runUntil([&] { return !finishes.empty(); }, 0.05);
        }
        ASSERT_EQ(finishes.size(), 1u);
        EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
        if (c.content.size() < 100) {
            EXPECT_EQ(finishes.front()[MoviePlayerController::kFinishReasonKey], 1);
            EXPECT_EQ(player->picturesShown(), 0);
        } else {
            EXPECT_LT(player->picturesShown(), 50);
        }
    }
    // A missing file too.
    finishes.clear();
    makePlayer((home_ / "missing.mp4").string());
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return !finishes.empty(); }));
    EXPECT_EQ(finishes.front()[MoviePlayerController::kFinishReasonKey], 1);
}

}  // namespace

namespace {

TEST_F(MoviePlayerTest, SampleServiceClipPlaysToItsEnd) {
    makePlayer(baseUrl() + "micro/play?id=960001&token=T");
    player->setMovieSourceType(platform::MovieSourceType::Streaming);
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return player->picturesShown() == 1; }));
    EXPECT_NEAR(player->duration(), 3.0, 0.1);
    ASSERT_TRUE(playToEnd(0.04, 200));
    EXPECT_EQ(player->picturesShown(), 75);
    EXPECT_EQ(finishes.front()[MoviePlayerController::kFinishReasonKey], 0);
}

}  // namespace

namespace {

// Which of red, blue or black a colour is ('r', 'b', 'k'; '?' for anything else).
char colourName(const platform::Color& c) {
    if (c.r > 0.7 && c.g < 0.3 && c.b < 0.3) return 'r';
    if (c.r < 0.3 && c.g < 0.3 && c.b > 0.7) return 'b';
    if (c.r < 0.1 && c.g < 0.1 && c.b < 0.1) return 'k';
    return '?';
}

TEST_F(MoviePlayerTest, PhoneAndToolClipsPlayUprightInTheirShape) {
    // A 160 x 90 picture, red above blue, made as other tools make movies. A display matrix
    // turns it to stand 90 x 160: turned one way red is on the left, the other way on the
    // right (as the ffmpeg tool shows it), and the view shows it between black bars.
    struct Case {
        const char* name;
        std::string codec;
        int rotate;
        const char* layout;  // colours at the left, right, top and bottom of the picture, and the view's side
    };
    const std::string h264 = " -c:v libx264 -pix_fmt yuv420p";
    const Case cases[] = {
        {"phone-portrait.mov", h264, 270, "br??k"},  // as a phone held upright records
        {"turned-left.mp4", h264, 90, "rb??k"},
        {"upside-down.mp4", h264, 180, "??br?"},
        {"hevc.mp4", " -c:v libx265 -x265-params log-level=error -tag:v hvc1", 0, "??rb?"},
        {"ten-bit.mp4", " -c:v libx264 -pix_fmt yuv420p10le", 0, "??rb?"},
        {"ten-bit-hevc.mkv", " -c:v libx265 -x265-params log-level=error -pix_fmt yuv420p10le", 0, "??rb?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = home_ / c.name;
        ASSERT_TRUE(testing_support::ffmpegClip(
            path, testing_support::redOverBlueInput() + testing_support::kRedOverBlue + c.codec, c.rotate));
        finishes.clear();
        makePlayer(path.string());
        player->play();
        ASSERT_TRUE(pumpUntil([&] { return player->picturesShown() == 1; }));
        // Made at the size it shows in the 320 x 200 view at scale 2: its shape kept.
        const auto picture = player->view()->picture();
        ASSERT_TRUE(picture);
        const bool standing = c.rotate == 90 || c.rotate == 270;
        if (standing) {
            EXPECT_EQ(picture->pixelHeight(), 400);
            EXPECT_NEAR(picture->pixelWidth(), 225, 1);
        } else {
            EXPECT_EQ(picture->pixelWidth(), 640);
            EXPECT_EQ(picture->pixelHeight(), 360);
        }
        auto shown = platform::Renderer::render(*player->view(), {320, 200}, 1);
        const std::string layout = {colourName(shown->colorAt(140, 100)), colourName(shown->colorAt(180, 100)),
                                    colourName(shown->colorAt(160, 40)), colourName(shown->colorAt(160, 160)),
                                    colourName(shown->colorAt(30, 100))};
        for (size_t i = 0; i < layout.size(); ++i)
            if (c.layout[i] != '?') {
                EXPECT_EQ(layout[i], c.layout[i]) << "at place " << i << " of " << layout;
            }
        ASSERT_TRUE(playToEnd(0.04, 100));
        EXPECT_EQ(player->picturesShown(), 25);
        EXPECT_EQ(finishes.front()[MoviePlayerController::kFinishReasonKey], 0);
    }
}

TEST_F(MoviePlayerTest, VariableFrameRateClipShowsEachPictureAtItsOwnTime) {
    // Four pictures of every ten at 25 a second: 0, 0.04, 0.08, 0.12, then 0.4, ...
    const fs::path path = home_ / "uneven.mp4";
    ASSERT_TRUE(testing_support::ffmpegClip(
        path, "-f lavfi -i testsrc=s=160x90:r=25:d=1 -vf \"select='lt(mod(n\\,10)\\,4)'\" -fps_mode vfr -c:v libx264"));
    makePlayer(path.string());
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return player->picturesShown() == 1; }));
    const double times[] = {0.04, 0.08, 0.12, 0.4, 0.44, 0.48, 0.52, 0.8, 0.84, 0.88, 0.92};
    double at = 0;
    for (double time : times) {
        SCOPED_TRACE(time);
        const long shown = player->picturesShown();
        // Just before its time the picture before it still shows.
        advance(time - at - 0.01);
        platform::RunLoop::main().runUntil([] { return false; }, 0.05);
        EXPECT_EQ(player->picturesShown(), shown);
        advance(0.01);
        at = time;
        ASSERT_TRUE(pumpUntil([&] { return player->picturesShown() == shown + 1; }));
        EXPECT_NEAR(player->currentPlaybackTime(), time, 0.002);
    }
    advance(0.2);
    ASSERT_TRUE(pumpUntil([&] { return !finishes.empty(); }));
    EXPECT_EQ(player->picturesShown(), 12);
}

TEST_F(MoviePlayerTest, SoundOnlyFilesPlayToTheirEnd) {
    const char* names[] = {"tone.m4a", "tone.mp4", "tone.mp3"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const fs::path path = home_ / name;
        const std::string codec = fs::path(name).extension() == ".mp3" ? "libmp3lame" : "aac";
        ASSERT_TRUE(testing_support::ffmpegClip(path, "-f lavfi -i sine=frequency=440:duration=1.5 -c:a " + codec));
        finishes.clear();
        makePlayer(path.string());
        player->play();
        // A file that cannot be played ends the playback at once: say why rather than wait.
        ASSERT_TRUE(pumpUntil([&] { return player->isPlayable() || !finishes.empty(); }));
        ASSERT_TRUE(player->isPlayable()) << (finishes.empty() ? std::string() : finishes.front().dump());
        EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
        EXPECT_NEAR(player->duration(), 1.5, 0.1);
        // It plays as time passes and ends with its sound, not before.
        for (int i = 0; i < 13; ++i) advance(0.1);
        platform::RunLoop::main().runUntil([&] { return !finishes.empty(); }, 0.2);
        EXPECT_TRUE(finishes.empty());
        EXPECT_NEAR(player->currentPlaybackTime(), 1.3, 0.01);
        for (int i = 0; i < 4 && finishes.empty(); ++i) {
            advance(0.1);
            platform::RunLoop::main().runUntil([&] { return !finishes.empty(); }, 2);
        }
        ASSERT_EQ(finishes.size(), 1u);
        EXPECT_EQ(finishes.front()[MoviePlayerController::kFinishReasonKey], 0);
        EXPECT_EQ(player->picturesShown(), 0);
    }
}

// The threads of the process (its entries in /proc/self/task).
long threadsOfTheProcess() {
    long count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Keeps the calling thread, and every thread it starts meanwhile, to the first core it may
// run on.
class OneCore {
public:
    OneCore() {
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &one);
                break;
            }
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore() { sched_setaffinity(0, sizeof before_, &before_); }
    bool pinned() const { return pinned_; }

private:
    cpu_set_t before_;
    bool pinned_ = false;
};

// A movie plays and seeks alike whether the process has one core or many; on one core its
// decoding keeps to a thread beside the one that scales its pictures, as threads beyond the
// cores only take turns on the same one.
TEST_F(MoviePlayerTest, SeekingShowsThePictureOfItsTimeOnOneCoreAsOnMany) {
    // One second of red, then one of blue, a key picture every ten.
    const fs::path path = home_ / "red-then-blue.mp4";
    ASSERT_TRUE(testing_support::ffmpegClip(
        path, "-f lavfi -i color=c=red:s=320x180:r=25:d=1 -f lavfi -i color=c=blue:s=320x180:r=25:d=1 "
              "-filter_complex \"[0][1]concat=n=2:v=1\" -c:v libx264 -pix_fmt yuv420p -g 10"));
    for (const bool oneCore : {true, false}) {
        SCOPED_TRACE(oneCore ? "on one core" : "on every core");
        std::optional<OneCore> pinned;
        if (oneCore) {
            pinned.emplace();
            ASSERT_TRUE(pinned->pinned());
        }
        finishes.clear();
        const long threadsBefore = threadsOfTheProcess();
        makePlayer(path.string());
        player->play();
        ASSERT_TRUE(pumpUntil([&] { return player->picturesShown() == 1; }));
        if (oneCore) {
            EXPECT_LE(threadsOfTheProcess() - threadsBefore, 2);
        }
        EXPECT_EQ(colourName(centreColour()), 'r');

        // Forward into the blue second, between two key pictures: the picture of that time.
        player->setCurrentPlaybackTime(1.5);
        ASSERT_TRUE(pumpUntil([&] { return colourName(centreColour()) == 'b'; }));
        EXPECT_NEAR(player->currentPlaybackTime(), 1.5, 0.001);
        // Back into the red one.
        player->setCurrentPlaybackTime(0.3);
        ASSERT_TRUE(pumpUntil([&] { return colourName(centreColour()) == 'r'; }));
        EXPECT_NEAR(player->currentPlaybackTime(), 0.3, 0.001);

        // And on from there to its end, into the blue again.
        ASSERT_TRUE(playToEnd(0.04, 200));
        EXPECT_EQ(finishes.front()[MoviePlayerController::kFinishReasonKey], 0);
        EXPECT_NEAR(player->currentPlaybackTime(), 1.96, 0.01);
        EXPECT_EQ(colourName(centreColour()), 'b');
        player.reset();
    }
}

TEST_F(MoviePlayerTest, ClipCutShortPlaysUpToWhereItEnds) {
    // Files whose index comes first (or that need none) keep their pictures up to the cut.
    struct Case {
        const char* name;
        const char* options;
    };
    const Case cases[] = {{"cut.mp4", " -movflags +faststart"}, {"cut.mkv", ""}, {"cut.ts", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path whole = home_ / (std::string("whole-") + c.name);
        ASSERT_TRUE(testing_support::ffmpegClip(
            whole, "-f lavfi -i testsrc=s=160x90:r=25:d=4 -f lavfi -i sine=duration=4 -c:v libx264 -g 25 -c:a aac" +
                       std::string(c.options)));
        std::ifstream in(whole, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(home_ / c.name, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        finishes.clear();
        makePlayer((home_ / c.name).string());
        player->play();
        ASSERT_TRUE(playToEnd(0.04, 200));
        EXPECT_EQ(finishes.front()[MoviePlayerController::kFinishReasonKey], 0);
        // About half its pictures, the last one near the middle of its time.
        EXPECT_GT(player->picturesShown(), 30);
        EXPECT_LT(player->picturesShown(), 75);
        EXPECT_GT(player->currentPlaybackTime(), 1.2);
    }
}

}  // namespace
