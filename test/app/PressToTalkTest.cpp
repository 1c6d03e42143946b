// Hold-to-record on the five screens that record voice (the post composer, the notice
// composer, the homework composer, the chat and the detail screen), with a finger on
// each screen's record button: a hold lifted on or off the button, a hold the system
// cancels, a screen left in the middle of a take, and presses that record nothing.
// Each ends kept, refused or thrown away; the recorder always stops, and nothing of a
// take that is not kept stays on disk.
#include "notices/NoticeFixture.h"

#include "chat/MVTChatViewController.h"
#include "composer/AddRecordViewController.h"
#include "core/FileDownload.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "details/MVTDetailsViewController.h"
#include "homework/MVTNHWAddViewController.h"
#include "notices/MVTAddNotViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/AudioRecorder.h"
#include "platform/AudioSession.h"
#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/HttpEngine.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace platform;
using sample_service::Reply;

enum class Outcome { Kept, Refused, Discarded };
enum class Act { LiftOn, LiftSoon, LiftOff, SystemCancel, Leave };

const char* nameOf(Act act) {
    switch (act) {
    case Act::LiftOn: return "held 2.2 s, lifted on the button";
    case Act::LiftSoon: return "held 0.3 s, lifted on the button";
    case Act::LiftOff: return "held 2.2 s, lifted off the button";
    case Act::SystemCancel: return "held 2.2 s, cancelled by the system";
    case Act::Leave: return "held 2.2 s, the screen left";
    }
    return "";
}

// One recording screen as the table sees it.
struct Host {
    virtual ~Host() = default;
    virtual const char* name() const = 0;
    virtual std::shared_ptr<ImageView> button() const = 0;
    virtual std::string take() const = 0;
    virtual std::shared_ptr<MVTAudioRecordAndTransCoding> recorder() const = 0;
    virtual std::shared_ptr<View> screenView() const = 0;
    // What the screen shows once a take is kept.
    virtual bool showsKept() const = 0;
    // What it does with a lift off the button and a system cancel.
    Outcome liftOff = Outcome::Discarded;
    Outcome cancel = Outcome::Discarded;
};

class PressToTalkTest : public testing_support::NoticeTest {
protected:
    void SetUp() override {
        NoticeTest::SetUp();
        AudioRecorder::setInput([] { return makeToneSource(440.0, 0.5); });
        AudioSession::shared().setRecordPermissionGranted(true);
    }
    void TearDown() override {
        download::setStorageFaultTeller(nullptr);
        AudioSession::shared().setRecordPermissionGranted(true);
        AudioRecorder::setInput(nullptr);
        NoticeTest::TearDown();
    }

    struct PostComposer : Host {
        std::shared_ptr<AddRecordViewController> screen;
        PostComposer() { liftOff = cancel = Outcome::Kept; }
        const char* name() const override { return "post composer"; }
        std::shared_ptr<ImageView> button() const override { return screen->vedioImageView; }
        std::string take() const override { return screen->vedioPath; }
        std::shared_ptr<MVTAudioRecordAndTransCoding> recorder() const override { return screen->audioRecord; }
        std::shared_ptr<View> screenView() const override { return screen->view(); }
        bool showsKept() const override { return screen->myvedioView && !screen->myvedioView->isHidden(); }
    };
    struct NoticeComposer : Host {
        std::shared_ptr<MVTAddNotViewController> screen;
        const char* name() const override { return "notice composer"; }
        std::shared_ptr<ImageView> button() const override { return screen->vedioImageView; }
        std::string take() const override { return screen->vedioPath; }
        std::shared_ptr<MVTAudioRecordAndTransCoding> recorder() const override { return screen->audioRecord; }
        std::shared_ptr<View> screenView() const override { return screen->view(); }
        bool showsKept() const override { return screen->myvedioView && !screen->myvedioView->isHidden(); }
    };
    struct HomeworkComposer : Host {
        std::shared_ptr<MVTNHWAddViewController> screen;
        const char* name() const override { return "homework composer"; }
        std::shared_ptr<ImageView> button() const override { return screen->vedioImageView(); }
        std::string take() const override { return screen->vedioPath(); }
        std::shared_ptr<MVTAudioRecordAndTransCoding> recorder() const override { return screen->audioRecord(); }
        std::shared_ptr<View> screenView() const override { return screen->view(); }
        bool showsKept() const override { return !screen->videoBtn()->isHidden(); }
    };
    struct Chat : Host {
        PressToTalkTest* test = nullptr;
        std::shared_ptr<MVTChatViewController> screen;
        Chat() { liftOff = Outcome::Kept; }
        const char* name() const override { return "chat"; }
        std::shared_ptr<ImageView> button() const override { return screen->vedioImageView(); }
        std::string take() const override { return screen->vedioPath(); }
        std::shared_ptr<MVTAudioRecordAndTransCoding> recorder() const override { return screen->audioRecord(); }
        std::shared_ptr<View> screenView() const override { return screen->view(); }
        // A kept take goes out as a voice message.
        bool showsKept() const override { return !test->requestsTo("pm/1001/send/2001").empty(); }
    };
    struct Details : Host {
        PressToTalkTest* test = nullptr;
        std::shared_ptr<MVTDetailsViewController> screen;
        Details() { liftOff = Outcome::Kept; }
        const char* name() const override { return "detail"; }
        std::shared_ptr<ImageView> button() const override { return screen->vedioImageView(); }
        std::string take() const override { return screen->vedioPath(); }
        std::shared_ptr<MVTAudioRecordAndTransCoding> recorder() const override {
            return screen->audioRecord();
        }
        std::shared_ptr<View> screenView() const override { return screen->view(); }
        // A kept take goes out as a voice comment.
        bool showsKept() const override { return !test->requestsTo("user/1001/42/feedcomment").empty(); }
    };

    // The host `index` (0 to 4), open in front with its record button showing.
    std::unique_ptr<Host> open(int index) {
        AlertView::clearVisible();
        service().clearRequests();
        // A fresh window each time, and the input bars in text mode.
        driver = std::make_unique<UiDriver>();
        navigation.reset();
        UserDefaults::standard().setBool(MVTDetailsViewController::kIsTextKey, false);
        UserDefaults::standard().setBool(MVTChatViewController::kIsTextKey, false);
        switch (index) {
        case 0: {
            signIn("teacher");
            auto host = std::make_unique<PostComposer>();
            host->screen = std::make_shared<AddRecordViewController>();
            host->screen->initWithImage(nullptr, false);
            present(host->screen);
            return host;
        }
        case 1: {
            signIn("teacher");
            auto host = std::make_unique<NoticeComposer>();
            host->screen = std::make_shared<MVTAddNotViewController>();
            present(host->screen);
            host->screen->addTableView->reloadData();
            host->screen->addTableView->layoutIfNeeded();
            return host;
        }
        case 2: {
            signIn("student");
            auto host = std::make_unique<HomeworkComposer>();
            host->screen = std::make_shared<MVTNHWAddViewController>();
            host->screen->setHwId("5002");
            showPushed(host->screen);
            return host;
        }
        case 3: {
            signIn("teacher");
            service().setReply("GET", "/services/norvo/pm/1001/conversation/2001", Reply::json(Json::array()));
            auto host = std::make_unique<Chat>();
            host->test = this;
            host->screen = std::make_shared<MVTChatViewController>();
            host->screen->setMyDict(ConversationRow::fromJson(Json{{"uid", "2001"}, {"name", "李明"}}));
            host->screen->setMsgType("person");
            host->screen->setTitle("李明");
            present(host->screen);
            driver->tap(host->screen->vedioBt());
            driver->pump();
            return host;
        }
        default: {
            signIn("teacher");
            auto request = MVTPublicMethod::requestWithMethod("GET", serviceUrl("feed/1001/list/1"), {{"limit", "50"}});
            const Json list = Json::parse(HttpEngine::shared().fetch(*request).body, nullptr, false);
            Json post = nullptr;
            for (const auto& entry : list)
                if (textOf(entry, "id") == "42") post = entry;
            MVTtirraDataBase::insertDynamicWithArr(Json::array({post}), "1001");
            auto host = std::make_unique<Details>();
            host->test = this;
            host->screen = std::make_shared<MVTDetailsViewController>();
            host->screen->setMyDict(Post::fromJson(post));
            host->screen->setModelName("feed");
            host->screen->setModelID("42");
            host->screen->setSelfIndexStr("3");
            host->screen->view()->setAccessibilityHint("feed");
            showPushed(host->screen);
            waitForReplies();
            driver->settle();
            host->screen->toSendCommentForDynamic();
            driver->tap(host->screen->vedioBt());
            driver->pump();
            return host;
        }
        }
    }

    // The screen in its own navigation stack, presented over a plain one as the composers
    // and the chat are.
    void present(const std::shared_ptr<ViewController>& screen) {
        showRoot(std::make_shared<ViewViewController>());
        navigation->presentViewController(myNavigationController::withRoot(screen), false);
        driver->settle();
    }
    // Takes the screen away the way a person leaves it, with the finger still down.
    void leave() {
        ASSERT_TRUE(driver->goBack());
        // The composers ask first.
        if (driver->alert()) driver->pressAlertButton(1);
        driver->settle();
    }
    static std::string wav(const std::string& take) { return MVTPublicMethod::getPathByFileName(take, "wav"); }
    static std::string amr(const std::string& take) { return MVTAudioRecordAndTransCoding::amrPathForName(take); }
    static bool recording(const Host& host) {
        auto recorder = host.recorder();
        return recorder && recorder->recorder() && recorder->recorder()->isRecording();
    }
    // The overlay of the take, in the window.
    static bool overlayShows(const Host& host) {
        for (const auto& sub : host.screenView()->subviews())
            if (sub->viewWithTag(PressToTalk::kRecordingPictureTag) && !sub->isHidden()) return true;
        return false;
    }
    // Lets the take's conversion end and its report reach the screen.
    void converted(const Host& host) {
        if (auto recorder = host.recorder()) pumpUntil([&] { return recorder->isWavToAmrCompleted(); });
        BackgroundQueue::shared().waitIdle();
        driver->pump();
    }
    // The disk faults told, in order.
    std::vector<download::Outcome> told_;
};

TEST_F(PressToTalkTest, EveryHostEndsItsTakesByTheSameRules) {
    const Act acts[] = {Act::LiftOn, Act::LiftSoon, Act::LiftOff, Act::SystemCancel, Act::Leave};
    for (int index = 0; index < 5; ++index) {
        for (Act act : acts) {
            auto host = open(index);
            SCOPED_TRACE(std::string(host->name()) + ": " + nameOf(act));
            ASSERT_TRUE(host->button());
            ASSERT_FALSE(host->button()->isHidden());
            const Point on = driver->centerOf(*host->button());
            const int finger = driver->beginTouch(on);
            ASSERT_TRUE(recording(*host));
            EXPECT_TRUE(overlayShows(*host));
            const std::string take = host->take();
            ASSERT_FALSE(take.empty());

            driver->advance(act == Act::LiftSoon ? 0.3 : 2.2);
            Outcome expected = Outcome::Kept;
            switch (act) {
            case Act::LiftOn:
                driver->endTouch(finger);
                break;
            case Act::LiftSoon:
                driver->endTouch(finger);
                expected = Outcome::Refused;
                break;
            case Act::LiftOff:
                driver->moveTouch(finger, {on.x, on.y - 200});
                driver->endTouch(finger);
                expected = host->liftOff;
                break;
            case Act::SystemCancel:
                driver->window().touchCancelled(finger);
                expected = host->cancel;
                break;
            case Act::Leave:
                leave();
                // Gone with the screen, before the finger lifts.
                EXPECT_FALSE(recording(*host));
                driver->endTouch(finger);
                expected = Outcome::Discarded;
                break;
            }

            // The take has ended, whatever became of it.
            EXPECT_FALSE(recording(*host));
            EXPECT_FALSE(overlayShows(*host));
            const bool keptFiles = std::filesystem::exists(wav(take));
            converted(*host);
            auto alert = AlertView::topAlert();
            const bool refusedAlert = alert && alert->message() == "录音时间过短,请重新录制";
            EXPECT_EQ(refusedAlert, expected == Outcome::Refused);
            if (expected == Outcome::Kept) {
                EXPECT_TRUE(keptFiles);
                EXPECT_TRUE(pumpUntil([&] { return host->showsKept(); }));
            } else {
                driver->settle();
                EXPECT_FALSE(host->showsKept());
                EXPECT_FALSE(std::filesystem::exists(wav(take)));
                EXPECT_FALSE(std::filesystem::exists(amr(take)));
            }
            waitForReplies();
        }
    }
}

// A take the disk will not hold, full or read-only, on every screen that records (the
// homework answer's among them): the disk's fault is told once, in its own words, never as
// a take too short, and nothing of the take is kept.
TEST_F(PressToTalkTest, ATakeTheDiskWillNotHoldIsToldAsTheDisksFaultAndNotAsTooShort) {
    download::setStorageFaultTeller([this](download::Outcome fault) { told_.push_back(fault); });
    const std::filesystem::path takes = std::filesystem::path(MVTPublicMethod::getPathByFileName("x", "wav")).parent_path();
    for (int index = 0; index < 5; ++index) {
        for (int fault : {ENOSPC, EROFS}) {
            auto host = open(index);
            SCOPED_TRACE(std::string(host->name()) + (fault == ENOSPC ? ", full disk" : ", read-only disk"));
            // What the screen itself fetches and keeps (its pictures) is in before the disk fills.
            waitForReplies();
            BackgroundQueue::shared().waitIdle();
            driver->settle();
            told_.clear();
            setStorageFault(takes, fault);
            const int finger = driver->beginTouch(driver->centerOf(*host->button()));
            const std::string take = host->take();
            driver->advance(2.2);
            driver->endTouch(finger);
            converted(*host);
            setStorageFault(takes, 0);
            driver->settle();
            auto alert = AlertView::topAlert();
            EXPECT_FALSE(alert && alert->message() == "录音时间过短,请重新录制");
            ASSERT_TRUE(pumpUntil([&] { return !told_.empty(); }));
            EXPECT_EQ(told_, std::vector<download::Outcome>{fault == ENOSPC ? download::Outcome::DiskFull
                                                                             : download::Outcome::ReadOnly});
            EXPECT_FALSE(host->showsKept());
            EXPECT_FALSE(std::filesystem::exists(wav(take)));
            EXPECT_FALSE(std::filesystem::exists(amr(take)));
            waitForReplies();
        }
    }
}

// While a take records, the level bar shows in its own colour through the recording picture
// laid over it, on every screen that records: the middle of the bar, as the screen draws it,
// is the level colour and not the picture's dark panel.
TEST_F(PressToTalkTest, TheLevelShowsThroughTheRecordingPicture) {
    for (int index = 0; index < 5; ++index) {
        auto host = open(index);
        SCOPED_TRACE(host->name());
        const int finger = driver->beginTouch(driver->centerOf(*host->button()));
        ASSERT_TRUE(recording(*host));
        driver->advance(0.5);  // a few level ticks: the tone is loud
        std::shared_ptr<View> bar;
        for (const auto& sub : host->screenView()->subviews())
            if (sub->viewWithTag(PressToTalk::kRecordingPictureTag) && !sub->isHidden())
                bar = sub->viewWithTag(PressToTalk::kLevelBarTag);
        ASSERT_TRUE(bar);
        const Rect shown = driver->visibleRectOf(*bar);
        ASSERT_GT(shown.height(), 40) << "the level bar does not follow the tone";
        // The middle of the bar: clear of the microphone head's rounded ends.
        const Rect middle(shown.x() + 8, shown.y() + 14, shown.width() - 16, shown.height() - 28);
        auto shot = Renderer::renderScreen(driver->window());
        const double scale = shot->scale();
        int like = 0, all = 0;
        for (int y = int(middle.minY() * scale); y < int(middle.maxY() * scale); ++y)
            for (int x = int(middle.minX() * scale); x < int(middle.maxX() * scale); ++x) {
                const Color c = shot->colorAt(x, y);
                ++all;
                if (std::abs(c.r - 0.255) < 0.04 && std::abs(c.g - 0.651) < 0.04 && std::abs(c.b - 0.859) < 0.04) ++like;
            }
        ASSERT_GT(all, 0);
        EXPECT_GT(like, all * 95 / 100) << like << " of " << all << " pixels show the level colour";
        driver->endTouch(finger);
        converted(*host);
        waitForReplies();
    }
}

// The names in the downloads folder, where takes are kept.
std::vector<std::string> downloadsListing() {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Paths::documentsDirectory() / "Downloads", ec), end; !ec && it != end;
         it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// On the notice and homework composers, a take replaced by the next one and the kept take of
// a screen left without sending leave no file behind: the folder lists what it listed
// before the first take.
TEST_F(PressToTalkTest, AReplacedTakeAndOneLeftUnsentLeaveNoFileBehind) {
    for (int index : {1, 2}) {
        auto host = open(index);
        SCOPED_TRACE(host->name());
        const auto before = downloadsListing();
        std::vector<std::string> takes;
        for (int i = 0; i < 2; ++i) {
            const int finger = driver->beginTouch(driver->centerOf(*host->button()));
            takes.push_back(host->take());
            driver->advance(2.2);
            driver->endTouch(finger);
            converted(*host);
            ASSERT_TRUE(pumpUntil([&] { return host->showsKept() && host->take() == takes.back(); }));
        }
        ASSERT_NE(takes[0], takes[1]);
        EXPECT_FALSE(std::filesystem::exists(wav(takes[0])));
        EXPECT_FALSE(std::filesystem::exists(amr(takes[0])));
        EXPECT_TRUE(std::filesystem::exists(wav(takes[1])));
        leave();
        EXPECT_EQ(downloadsListing(), before);
        waitForReplies();
    }
}

TEST_F(PressToTalkTest, OnlyAPressThatStartsATakeAsksForTheMicrophone) {
    // The microphone is refused to a user who has recorded before: every question shows
    // the alert.
    MVTtirraDataBase::insertSaveRecordPermission("1");
    for (int index = 0; index < 5; ++index) {
        auto host = open(index);
        SCOPED_TRACE(host->name());
        AudioSession::shared().setRecordPermissionGranted(false);
        const Point on = driver->centerOf(*host->button());
        // A press on the bar just under the button records nothing and asks nothing.
        int finger = driver->beginTouch({on.x, on.y + host->button()->frame().height() / 2 + 3});
        driver->endTouch(finger);
        driver->pump();
        EXPECT_TRUE(AlertView::visibleAlerts().empty());
        // A press on it asks, and records nothing without the microphone.
        finger = driver->beginTouch(on);
        driver->pump();
        EXPECT_FALSE(AlertView::visibleAlerts().empty());
        EXPECT_FALSE(recording(*host));
        driver->endTouch(finger);
        AudioSession::shared().setRecordPermissionGranted(true);
    }
}

}  // namespace

namespace {

// The record button takes its press while the text beside it is edited on a physical
// keyboard: the drawn keyboard, down for that keyboard, lies where the button is, and a
// click there on nothing of the screen's would bring it back; on the button the screen's
// own touches record. Beside the button, the click still brings the keyboard back.
TEST_F(PressToTalkTest, TheRecordButtonTakesItsPressWhileTheTextIsEditedOnAPhysicalKeyboard) {
    auto host = open(2);
    auto& screen = *static_cast<HomeworkComposer&>(*host).screen;
    ASSERT_TRUE(screen.contentTextView()->becomeFirstResponder());
    Keyboard::shared().physicalKeysTyped();
    driver->settle();
    ASSERT_TRUE(Keyboard::shared().isLoweredUnderInput());
    const Point on = driver->centerOf(*host->button());
    ASSERT_TRUE(Keyboard::shared().shownFrame().contains(on)) << "the button is not where the keyboard would be";
    EXPECT_FALSE(Keyboard::shared().bringBackByClickAt(on));
    EXPECT_TRUE(Keyboard::shared().isLoweredUnderInput());
    const int finger = driver->beginTouch(on);
    driver->pump();
    EXPECT_TRUE(recording(*host)) << "the press on the button did not record";
    EXPECT_FALSE(Keyboard::shared().isVisible());
    driver->endTouch(finger);
    driver->pump();
    converted(*host);
    // Beside the button, on the bar's empty part, nothing takes the click.
    const Rect bar = host->button()->superview()->convertRectTo(host->button()->superview()->bounds(), nullptr);
    const Point beside{bar.maxX() - 2, bar.maxY() - 2};
    ASSERT_TRUE(Keyboard::shared().shownFrame().contains(beside));
    EXPECT_TRUE(Keyboard::shared().bringBackByClickAt(beside));
    EXPECT_TRUE(Keyboard::shared().isVisible());
}

}  // namespace
