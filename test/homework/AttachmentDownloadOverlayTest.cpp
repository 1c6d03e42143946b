// The attachment download overlay over a plain host screen, against the sample service's
// resources: fetching once into the cache, opening, voices, the not-found answer,
// failures, cancelling, and the settings that differ between the screens that carry it.
#include "HomeworkFixture.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "core/InternationalControl.h"
#include "top/MVTAppDelegate.h"
#include "shell/MVTWebViewController.h"
#include "shell/ViewViewController.h"
#include "shell/myNavigationController.h"

#include "platform/Files.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace platform;
using sample_service::Reply;
using testing_support::delayedReply;

namespace {

// Ids of the sample service's resources (service/data/resources.json).
constexpr const char* kOverlayVoiceId = "880002";   // 3 s of AMR voice
constexpr const char* kOverlayTextId = "880003";    // class-rules.txt
constexpr const char* kOverlayZipId = "880004";

// Fixture with a signed-in student and a plain host screen shown in a driver. It makes no overlay
// itself: a test calls makeOverlay() with the options of the screen it stands for.
class AttachmentDownloadOverlayTest : public testing_support::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Screen::mainScreen().reset();
        AlertView::clearVisible();
        InternationalControl::setUserlanguage("zh-Hans", false);
        // The account, like the screen and the visible alerts, is shared by the whole process, so
        // it is renewed here before the user and role are set. The host is shown only after that.
        MVTAccount::resetSharedInstanceForTests();
        MVTAccount::sharedInstance().setUserId("2001");
        MVTAccount::sharedInstance().setRole("student");
        driver = std::make_unique<UiDriver>();
        host = std::make_shared<ViewViewController>();
        navigation = myNavigationController::withRoot(host);
        driver->show(navigation);
        driver->settle();
    }
    // Alerts go first so that the next test's topAlert() cannot find one left over. The overlay
    // goes before the driver, navigation and host it draws on.
    void TearDown() override {
        AlertView::clearVisible();
        overlay.reset();
        driver.reset();
        navigation.reset();
        host.reset();
        ServiceTest::TearDown();
    }

    // Calling this again drops the fixture's reference to the earlier overlay but keeps played as
    // it is. The player callback only records the path, so no sound is needed to check the
    // hand-over.
    void makeOverlay(AttachmentDownloadOverlay::Options options = AttachmentDownloadOverlay::detailsOptions()) {
        overlay = AttachmentDownloadOverlay::make(host, options, [this](const std::string& path) { played.push_back(path); });
    }
    // Compares the whole path, which is recorded apart from the query, so the changing token,
    // timestamp and random values do not matter.
    size_t downloadsOf(const std::string& id) {
        size_t count = 0;
        for (const auto& r : service().requests())
            if (r.path == "/resource/" + id + "/download") ++count;
        return count;
    }
    // True as soon as nothing is downloading, whether the download succeeded, failed or had never
    // started. Callers therefore check the outcome themselves.
    bool waitForEnd() { return pumpUntil([this] { return !overlay->attDownloading(); }); }
    // The web page screen the host presented, after its transition.
    std::shared_ptr<MVTWebViewController> openedPage() {
        // The presentation has to finish before the host's presented controller is read. Null
        // comes back when nothing is presented, when it is no navigation stack, or when its root
        // is not a web page.
        driver->settle();
        auto presented = host->presentedViewController();
        auto stack = presented ? presented->asNavigationController() : nullptr;
        if (!stack || stack->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<MVTWebViewController>(stack->viewControllers().front());
    }
    void closeOpenedPage() {
        host->dismissViewController(false);
        driver->settle();
    }
    // A file of the download cache.
    static fs::path cached(const std::string& file) {
        // Only the directory of the returned path is kept, so the two placeholder arguments do not
        // show in the result.
        return fs::path(MVTPublicMethod::getPathByFileName("x", "x")).parent_path() / file;
    }

    std::unique_ptr<UiDriver> driver;
    std::shared_ptr<ViewViewController> host;
    std::shared_ptr<myNavigationController> navigation;
    std::shared_ptr<AttachmentDownloadOverlay> overlay;
    // Paths handed to the player callback, oldest first. A test that plays twice clears it in
    // between.
    std::vector<std::string> played;
};

TEST_F(AttachmentDownloadOverlayTest, AFileIsFetchedOnceUnderTheOverlayAndThenOpenedFromTheCache) {
    makeOverlay();
    overlay->toDownLoadAttachsWith(kOverlayTextId, "TXT", "班规.txt");
    // The type is put in lower case at once. The cache name is built from the resource id and that
    // type, here attachs_880003.txt, while the name shown to the user stays out of it.
    EXPECT_EQ(overlay->realType(), "txt");
    EXPECT_EQ(overlay->realName(), "班规.txt");
    EXPECT_EQ(fs::path(overlay->realPath()), cached("attachs_880003.txt"));
    // The overlay covers the screen's content while the file comes.
    EXPECT_TRUE(overlay->attDownloading());
    ASSERT_NE(overlay->downLoadBgView(), nullptr);
    EXPECT_EQ(overlay->downLoadBgView()->superview(), host->view());
    // With the details options the overlay measures itself by the screen, less 64 points of
    // height, and not by the host view.
    EXPECT_EQ(overlay->downLoadBgView()->frame(), Rect(0, 0, Screen::mainScreen().bounds().width(), Screen::mainScreen().bounds().height() - 64));
    EXPECT_NE(driver->byText("下载中..."), nullptr);
    EXPECT_NE(driver->byText("取 消"), nullptr);

    ASSERT_TRUE(waitForEnd());
    // The end only takes the overlay off its superview. The view object stays, which is what lets
    // a later download use it again.
    EXPECT_EQ(overlay->downLoadBgView()->superview(), nullptr);
    auto request = service().lastRequest("/resource/880003/download");
    ASSERT_TRUE(request.has_value());
    // The download carries no basic user; the token, timestamp and random values in the query go
    // with it instead.
    EXPECT_FALSE(request->basicUser.has_value());
    EXPECT_EQ(request->header("User-Agent"), kDownloaderUserAgent);
    EXPECT_NE(request->queryValue("token").value_or("").size(), 0u);
    EXPECT_TRUE(request->queryValue("timestamp").has_value());
    EXPECT_TRUE(request->queryValue("random").has_value());
    auto stored = readFile(cached("attachs_880003.txt"));
    ASSERT_TRUE(stored.has_value());
    // The stored file must equal the service's own resource byte for byte, so a shortened or
    // re-encoded copy would fail.
    EXPECT_EQ(*stored, *readFile(sample_service::SampleService::defaultDataDirectory() / "resources/class-rules.txt"));
    auto page = openedPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "班规.txt");
    closeOpenedPage();

    // The second tap: no request, no overlay.
    overlay->toDownLoadAttachsWith(kOverlayTextId, "txt", "班规.txt");
    // Checked without pumping, because a file in the cache is recognised inside the call. The
    // first tap said TXT and this one txt, and both lead to the same file.
    EXPECT_FALSE(overlay->attDownloading());
    EXPECT_EQ(overlay->downLoadBgView()->superview(), nullptr);
    ASSERT_NE(openedPage(), nullptr);
    EXPECT_EQ(downloadsOf(kOverlayTextId), 1u);
}

TEST_F(AttachmentDownloadOverlayTest, TheNotFoundAnswerAndAnEmptyBodyWriteNothingButALongerBodyIsAFile) {
    makeOverlay();
    struct Case {
        std::string body;
        bool stored;
    };
    const std::string notFound = sample_service::kResourceNotFound;
    // Pins the length of the service's answer. The third case begins with this same text and goes
    // on, so a check on the beginning of the body alone would wrongly throw a real file away.
    ASSERT_EQ(notFound.size(), 18u);
    const Case cases[] = {{notFound, false}, {"", false}, {notFound + "，请联系老师", true}};
    // A new id for each case (990001, 990002, 990003) keeps a file stored by one case from
    // answering another out of the cache.
    int id = 990001;
    for (const Case& c : cases) {
        const std::string resource = std::to_string(id++);
        service().setReply("GET", "/resource/" + resource + "/download", Reply::text(c.body));
        overlay->toDownLoadAttachsWith(resource, "doc", "说明.doc");
        ASSERT_TRUE(waitForEnd()) << c.body;
        EXPECT_EQ(fs::exists(cached("attachs_" + resource + ".doc")), c.stored) << c.body;
        if (c.stored) {
            // No word of a failed download: the file opens (a text under a .doc name, which
            // no page shows, is offered to other programs there).
            auto alert = AlertView::topAlert();
            // The streamed title is evaluated only when the expectation fails, and that needs an
            // alert, so a null alert is not dereferenced here.
            EXPECT_FALSE(alert && (alert->title() == "没有找到资源" || alert->title() == "下载失败")) << alert->title();
            ASSERT_NE(openedPage(), nullptr);
            AlertView::clearVisible();
            closeOpenedPage();
        } else {
            auto alert = AlertView::topAlert();
            ASSERT_NE(alert, nullptr) << c.body;
            EXPECT_EQ(alert->title(), "没有找到资源");
            EXPECT_EQ(alert->message(), "");
            ASSERT_EQ(alert->numberOfButtons(), 1);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
            // The click also takes the alert away, so the next case cannot mistake it for its own.
            alert->clickButtonAtIndex(0);
            EXPECT_EQ(host->presentedViewController(), nullptr);
        }
    }
    // Not stored, so the next tap asks again.
    overlay->toDownLoadAttachsWith("990001", "doc", "说明.doc");
    ASSERT_TRUE(waitForEnd());
    // One request from the loop and one from the tap just made.
    EXPECT_EQ(downloadsOf("990001"), 2u);
}

TEST_F(AttachmentDownloadOverlayTest, AFailedOrCancelledDownloadLeavesNoFileAndTheNextTapFetchesAgain) {
    makeOverlay();
    // A status of 500 with a body is a failed download and gets its own alert, not the one for a
    // missing resource.
    service().setReply("GET", "/resource/990100/download", Reply::text("busy", "text/plain", 500));
    overlay->toDownLoadAttachsWith("990100", "zip", "作业.zip");
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(fs::exists(cached("attachs_990100.zip")));
    auto alert = AlertView::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "下载失败");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
    alert->clickButtonAtIndex(0);

    // A reply that takes its time is cancelled by the overlay's button.
    service().setReply("GET", "/resource/990101/download", delayedReply("application/zip", "PK"));
    overlay->toDownLoadAttachsWith("990101", "zip", "作业.zip");
    // Waits until the service has seen the request, so the cancel meets a download under way and
    // not one still to be sent.
    ASSERT_TRUE(pumpUntil([this] { return downloadsOf("990101") == 1; }));
    // The test puts a partial file at the target path itself; otherwise the check after the cancel
    // would pass with nothing there to delete.
    ASSERT_TRUE(writeFileAtomically(overlay->realPath(), "partial"));
    auto cancel = driver->byText("取 消");
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(driver->tap(cancel));
    EXPECT_FALSE(overlay->attDownloading());
    EXPECT_EQ(overlay->downLoadBgView()->superview(), nullptr);
    EXPECT_FALSE(fs::exists(overlay->realPath()));
    EXPECT_EQ(overlay->download()->operation(), nullptr);
    // Gives a late callback the time to show an alert or open a page before both are ruled out.
    driver->settle();
    EXPECT_EQ(AlertView::topAlert(), nullptr);
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(AttachmentDownloadOverlayTest, AVoiceIsStoredAsAmrConvertedToWavAndHandedToTheScreensPlayer) {
    makeOverlay();
    // The type may come in capitals: it is still a voice.
    overlay->toDownLoadAttachsWith(kOverlayVoiceId, "AMR", "朗读.amr");
    // The type is already that of the converted file while the AMR body is still on its way.
    EXPECT_EQ(overlay->realType(), "wav");
    ASSERT_TRUE(waitForEnd());
    const fs::path amr = cached("attachs_880002.amr");
    const fs::path wav = cached("attachs_880002.wav");
    // The body is kept unchanged as AMR, and the converted WAV file is written beside it under the
    // same stem. The length is then asked for by that stem, without an extension.
    EXPECT_EQ(*readFile(amr), *readFile(sample_service::SampleService::defaultDataDirectory() / "resources/voice-3s.amr"));
    ASSERT_TRUE(fs::exists(wav));
    EXPECT_EQ(MVTPublicMethod::getVedioLength("attachs_880002"), 3);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(fs::path(played[0]), wav);
    EXPECT_EQ(overlay->realPath(), played[0]);
    EXPECT_EQ(host->presentedViewController(), nullptr);

    // A "wav" resource takes the voice way too: its body is stored as AMR first.
    played.clear();
    overlay->toDownLoadAttachsWith("880001", "wav", "跟读.wav");
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(fs::exists(cached("attachs_880001.amr")));
    EXPECT_EQ(MVTPublicMethod::getVedioLength("attachs_880001"), 1);
    EXPECT_EQ(played.size(), 1u);
}

TEST_F(AttachmentDownloadOverlayTest, TheProgressBarFollowsTheDownloadAndASecondBarStartsAtOneHundredth) {
    makeOverlay();
    overlay->toDownLoadAttachsWith(kOverlayZipId, "zip", "作业.zip");
    ASSERT_NE(overlay->progressV(), nullptr);
    // The very first bar starts at zero; only a bar used again starts at kSecondBarStart.
    EXPECT_DOUBLE_EQ(overlay->progressV()->progress(), 0.0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_DOUBLE_EQ(overlay->progressV()->progress(), 1.0);
    closeOpenedPage();
    // Kept to compare object identity after the second call, since equal values alone would not
    // show that the views are reused.
    auto bar = overlay->progressV();
    auto background = overlay->downLoadBgView();

    overlay->toDownLoadAttachsWith("880001", "amr", "跟读");
    // The same overlay and bar, moved back to the start.
    EXPECT_EQ(overlay->downLoadBgView(), background);
    EXPECT_EQ(overlay->progressV(), bar);
    // Read before anything is pumped, so no progress of the new download can have moved the bar
    // yet.
    EXPECT_DOUBLE_EQ(overlay->progressV()->progress(), AttachmentDownloadOverlay::kSecondBarStart);
    ASSERT_TRUE(waitForEnd());
}

TEST_F(AttachmentDownloadOverlayTest, TheOtherScreensSettingsKeepAmrAsAFileOrOpenTheConvertedVoice) {
    // The answer sheet: "amr" stays a file type, the overlay fills the host view, and the
    // file name gives the name and the type.
    makeOverlay(AttachmentDownloadOverlay::answerSheetOptions());
    // A size unlike the screen's, so that filling the host view can be told from the details rule.
    host->view()->setFrame({0, 0, 320, 300});
    overlay->toShowFileImageWith(kOverlayVoiceId, "朗读.AMR.bak");
    // Name and type are the first two parts between the dots, the type in lower case: 朗读.AMR.bak
    // gives 朗读 and amr, and the bak is ignored.
    EXPECT_EQ(overlay->realType(), "amr");
    EXPECT_EQ(overlay->realName(), "朗读");
    EXPECT_EQ(overlay->downLoadBgView()->frame(), Rect(0, 0, 320, 300));
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(fs::exists(cached("attachs_880002.amr")));
    EXPECT_FALSE(fs::exists(cached("attachs_880002.wav")));
    EXPECT_TRUE(played.empty());
    ASSERT_NE(openedPage(), nullptr);
    closeOpenedPage();
    overlay->toShowFileImageWith("990200", "板书");
    // A name without a dot gives no type, so png is assumed.
    EXPECT_EQ(overlay->realType(), "png");
    ASSERT_TRUE(waitForEnd());
    AlertView::clearVisible();

    // The course homework list: a voice is converted and its WAV file opened, pushed onto
    // the list's own stack.
    makeOverlay(AttachmentDownloadOverlay::courseListOptions());
    overlay->toDownLoadAttachsWith("880001", "amr", "跟读");
    ASSERT_TRUE(waitForEnd());
    // The callback was passed to this overlay too, but with the course list options the voice is
    // opened as a page instead.
    EXPECT_TRUE(played.empty());
    driver->settle();
    ASSERT_TRUE(host->navigationController());
    auto page = std::dynamic_pointer_cast<MVTWebViewController>(host->navigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "跟读");
    EXPECT_TRUE(fs::exists(cached("attachs_880001.wav")));
}

TEST_F(AttachmentDownloadOverlayTest, EachScreenKeepsItsOwnStateAndAScreenThatGoesAwayStopsItsDownload) {
    makeOverlay();
    // A second overlay on the same host and with the same options, so any state shared between the
    // two would show up in it.
    auto other = AttachmentDownloadOverlay::make(host, AttachmentDownloadOverlay::detailsOptions());
    service().setReply("GET", "/resource/990300/download", delayedReply("application/zip", "PK"));
    overlay->toDownLoadAttachsWith("990300", "zip", "a.zip");
    EXPECT_TRUE(overlay->attDownloading());
    EXPECT_FALSE(other->attDownloading());
    EXPECT_EQ(other->downLoadBgView(), nullptr);
    EXPECT_EQ(other->realPath(), "");

    // The test holds the operation itself, so it can still be asked whether it was cancelled once
    // the overlay is gone.
    auto connection = overlay->download()->operation();
    ASSERT_NE(connection, nullptr);
    overlay.reset();
    EXPECT_TRUE(connection->isCancelled());
    EXPECT_EQ(driver->byText("下载中..."), nullptr);
}

}  // namespace
