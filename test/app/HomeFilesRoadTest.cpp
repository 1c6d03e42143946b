// The files of a post: the composer's picture copies and voice takes never outlive what
// holds them. 李明 picks two photos and records two takes, which join into one clip; the
// home is listed before the composer opens and after it is discarded, after its post is
// sent, after a take is removed and recorded anew, and after a quit with the composer open
// and the next start. Driven through the automation against the sample service.

#include "PhotoOnScreen.h"
#include "composer/PostQueue.h"
#include "RoadFixture.h"
#include "composer/AddPicViewController.h"
#include "core/MVTtirraDataBase.h"

#include "platform/AudioRecorder.h"
#include "platform/AudioSession.h"
#include "platform/BackgroundQueue.h"
#include "platform/ui/NavigationController.h"

#include <filesystem>
#include <regex>
#include <set>
#include <string>

using namespace platform;

namespace {

constexpr const char* kFilesPublish = "services/norvo/postMessage/essay/2001/publish";

class HomeFilesRoadTest : public testing_support::RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        photos_ = testing_support::writeAlbumPhotos(AppTest::home_ / "photos");
        AudioSession::shared().setRecordPermissionGranted(true);
    }
    void TearDown() override {
        ImagePickerController::resetSources();
        AudioRecorder::setInput(nullptr);
        RoadTest::TearDown();
    }
    void beforeLaunch() override {
        ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, photos_);
        AudioRecorder::setInput([] { return makeToneSource(440.0, 0.5); });
    }
    void go(const std::string& script) { ASSERT_EQ(run(script), 0) << messages.str(); }

    // Every file of the home, relative to it, once what the app asked for has come and been
    // written (on a busy machine a page or a picture may still be on its way), but for the
    // test's own photos and pictures and a file still being written beside its name.
    std::set<std::string> homeFiles() {
        EXPECT_TRUE(waitForReplies());
        BackgroundQueue::shared().waitIdle();
        driver->settle();
        static const std::regex beingWritten(R"(\.tmp[0-9]+-[0-9]+$)");
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(AppTest::home_)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = std::filesystem::relative(entry.path(), AppTest::home_).string();
            if (name.rfind("photos/", 0) == 0 || name.rfind("shots/", 0) == 0) continue;
            if (std::regex_search(name, beingWritten)) continue;
            names.insert(name);
        }
        return names;
    }
    static std::set<std::string> added(const std::set<std::string>& before, const std::set<std::string>& after) {
        std::set<std::string> more;
        for (const auto& name : after)
            if (!before.count(name)) more.insert(name);
        return more;
    }

    std::shared_ptr<AddPicViewController> composer() const {
        auto tabs = tabBar();
        auto screen = tabs ? tabs->presentedViewController() : nullptr;
        auto stack = screen ? screen->asNavigationController() : nullptr;
        return stack && !stack->viewControllers().empty()
                   ? std::dynamic_pointer_cast<AddPicViewController>(stack->viewControllers().front())
                   : nullptr;
    }
    // The album composer with both photos in its grid.
    void openWithTwoPhotos() {
        publishItem(2);
        go("wait 1\ntap #1\ntap #2\ntap 完成\nwait 1\n");
        ASSERT_TRUE(waitFor([this] {
            auto screen = composer();
            return screen && screen->picNum == 2 && !screen->isLoadingPictures();
        })) << messages.str();
    }
    // A take held on the record button, kept once its conversion (and a join) has ended.
    void recordATake() {
        go("wait 1.5\nlongpress 2s recordButton\n");
        ASSERT_TRUE(waitFor([this] {
            auto screen = composer();
            return screen && !screen->vedioing() && !screen->isSaving && !screen->lastVedio.empty() &&
                   screen->audioRecord && screen->audioRecord->isWavToAmrCompleted();
        })) << messages.str();
        BackgroundQueue::shared().waitIdle();
        driver->settle();
    }
    // A picture copy ("dyna…") or a take's WAV or AMR.
    static bool composersOwn(const std::string& name) {
        const std::string file = std::filesystem::path(name).filename().string();
        return file.rfind("dyna", 0) == 0 || file.ends_with(".wav") || file.ends_with("wavToAmr.amr");
    }
    // The composer made its files: the two pictures, and the clip's WAV and AMR.
    void expectTheComposersFiles(const std::set<std::string>& before) {
        int pictures = 0, takes = 0;
        for (const auto& name : added(before, homeFiles())) {
            if (!composersOwn(name)) continue;
            if (std::filesystem::path(name).filename().string().rfind("dyna", 0) == 0)
                ++pictures;
            else
                ++takes;
        }
        EXPECT_EQ(pictures, 2);
        EXPECT_EQ(takes, 2);
    }
    // Every file listed before is there, and what came since is only what the screens
    // fetched from the service into the downloads (the feed's pictures, an avatar still on
    // its way when the home was listed): no picture copy, no take, nothing else.
    void expectTheHomeAsItWas(const std::set<std::string>& before) {
        BackgroundQueue::shared().waitIdle();
        const auto after = homeFiles();
        for (const auto& name : before) EXPECT_TRUE(after.count(name)) << name;
        for (const auto& name : added(before, after)) {
            EXPECT_EQ(name.rfind("Documents/Downloads/", 0), 0u) << name;
            EXPECT_FALSE(composersOwn(name)) << name;
        }
    }
    int publishes() {
        int count = 0;
        for (const auto& request : service().requests())
            if (request.path == std::string("/") + kFilesPublish) ++count;
        return count;
    }

    std::vector<std::filesystem::path> photos_;
};

TEST_F(HomeFilesRoadTest, ADiscardedComposerLeavesTheHomeAsItWas) {
    signIn("student", "student123");
    const auto before = homeFiles();
    openWithTwoPhotos();
    recordATake();
    recordATake();  // joins the first: one clip
    ASSERT_EQ(composer()->vedioPath.substr(14), "_new");
    expectTheComposersFiles(before);

    go("tap 返回\nwait 0.5\nexpect 放弃此次编辑?\nalert 1\n");
    ASSERT_TRUE(waitFor([this] { return !tabBar()->presentedViewController(); })) << messages.str();
    expectTheHomeAsItWas(before);
    EXPECT_EQ(publishes(), 0);
}

TEST_F(HomeFilesRoadTest, ASentPostAndATakeRemovedAndRecordedAnewLeaveTheHomeAsItWas) {
    signIn("student", "student123");
    const auto before = homeFiles();
    openWithTwoPhotos();
    recordATake();
    const std::string removed = composer()->vedioPath;
    go("tap deleteallVedio\nwait 0.5\n");
    ASSERT_TRUE(composer()->vedioPath.empty());
    recordATake();
    ASSERT_NE(composer()->vedioPath, removed);
    expectTheComposersFiles(before);

    go("tap 文字内容\ntype 两张照片一段声音\ntap 完成\nwait 0.5\ntap 发送\nwait 1\n");
    ASSERT_TRUE(waitFor([this] { return publishes() == 1; })) << messages.str();
    ASSERT_TRUE(waitFor([this] { return !tabBar()->presentedViewController() && !PostQueue::shared().isSendingPost(); }))
        << messages.str();
    ASSERT_TRUE(waitFor([this] { return driver->byTextContaining("两张照片一段声音") != nullptr; })) << messages.str();
    // The feed shows the new post with its pictures as the service serves them.
    expectTheHomeAsItWas(before);
}

// A composer open when the app ends: its pictures and clip stay until the next start,
// which removes them since nothing stored names them.
class HomeFilesQuitRoadTest : public HomeFilesRoadTest {
protected:
    void beforeLaunch() override {
        HomeFilesRoadTest::beforeLaunch();
        if (launches_++ == 0) MVTtirraDataBase::deleteSaveUser();
    }
    int launches_ = 0;
};

TEST_F(HomeFilesQuitRoadTest, AComposerOpenAtAQuitLeavesNothingAfterTheNextStart) {
    signIn("student", "student123");
    const auto before = homeFiles();
    openWithTwoPhotos();
    recordATake();
    recordATake();
    expectTheComposersFiles(before);

    // The quit, and the next start: the same user signed in again, on the tabs.
    start();
    ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; })) << messages.str();
    expectTheHomeAsItWas(before);
}

}  // namespace
