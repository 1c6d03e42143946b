// The road of a post and a mood, driven through the automation scripts: 李明 signs in,
// opens the album item of the publish menu, picks two photos, mentions
// 王老师, adds a face and sends; then posts the mood of the day, and a second mood that day
// is refused. A portrait phone photo (stored turned, with its EXIF orientation) shows
// upright in the composer and goes up upright. The real application delegate, headless,
// against the sample service.

#include "PhotoOnScreen.h"
#include "RoadFixture.h"
#include "composer/AddPicViewController.h"
#include "composer/MVTAddFeelingController.h"
#include "core/MVTtirraDataBase.h"
#include "feed/MVTHomeViewController.h"

#include "platform/Paths.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextView.h"

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace platform;

namespace {

constexpr const char* kPublish = "services/norvo/postMessage/essay/2001/publish";

class ComposerRoadTest : public testing_support::RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        photos_ = AppTest::home_ / "photos";
        testing_support::writeAlbumPhotos(photos_);
    }
    void TearDown() override {
        ImagePickerController::resetSources();
        RoadTest::TearDown();
    }
    void beforeLaunch() override {
        // Every launch starts at the login screen, as after signing out.
        MVTtirraDataBase::deleteSaveUser();
        if (library_.empty()) library_ = {photos_ / "photo1.jpg", photos_ / "photo2.jpg"};
        ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, library_);
    }
    std::vector<const sample_service::RecordedRequest::Part*> parts(const sample_service::RecordedRequest& request,
                                                                    const std::string& name) {
        std::vector<const sample_service::RecordedRequest::Part*> found;
        for (const auto& part : request.parts)
            if (part.name == name) found.push_back(&part);
        return found;
    }
    std::string field(const sample_service::RecordedRequest& request, const std::string& name) {
        auto found = parts(request, name);
        return found.empty() ? "(none)" : found.front()->bytes;
    }
    // Whether a picture view on the screen shows the first (blue) photo: the rendered
    // window's pixel at its middle.
    bool showsTheBluePhoto() const {
        auto shot = Renderer::renderScreen(driver->window());
        const Color blue = Color::rgb255(70, 140, 210);
        for (const auto& view : driver->findAll([](const View& v) {
                 return dynamic_cast<const ImageView*>(&v) && UiDriver::isOnScreen(v);
             })) {
            const Rect seen = driver->visibleRectOf(*view);
            if (seen.width() < 20 || seen.height() < 20) continue;
            const Color pixel = shot->colorAt(int((seen.x() + seen.width() / 2) * 2), int((seen.y() + seen.height() / 2) * 2));
            if (std::abs(pixel.r - blue.r) < 0.06 && std::abs(pixel.g - blue.g) < 0.06 && std::abs(pixel.b - blue.b) < 0.06)
                return true;
        }
        return false;
    }
    std::filesystem::path photos_;
    std::vector<std::filesystem::path> library_;  // the two photos unless a test says
};

TEST_F(ComposerRoadTest, APostWithPhotosAMentionAndAFaceThenOneMoodADay) {
    start();
    ASSERT_EQ(run("tap 用户名/邮箱/手机号\ntype student\ntap 密 码\ntype student123\ntap 登录\n"), 0) << messages.str();
    ASSERT_TRUE(pumpUntil([this] { return tabBar() != nullptr; }));
    driver->settle();
    const auto shots = AppTest::home_;

    publishItem(2);
    ASSERT_EQ(run("wait 1\ntap #1\ntap #2\ntap 完成\nwait 1\n"), 0) << messages.str();
    auto stack = std::dynamic_pointer_cast<NavigationController>(tabBar()->presentedViewController());
    ASSERT_TRUE(stack);
    auto composer = std::dynamic_pointer_cast<AddPicViewController>(stack->viewControllers().front());
    ASSERT_TRUE(composer);
    ASSERT_TRUE(pumpUntil([&] { return composer->picNum == 2 && !composer->isLoadingPictures(); }));
    driver->settle();

    ASSERT_EQ(run("tap 文字内容\ntype 春游\ntype @\nwait 1\nscreenshot " + (shots / "picker.png").string() +
                  "\ntap W\nwait 1\ntap 王老师\nwait 1\n"),
              0)
        << messages.str();
    ASSERT_EQ(composer->mytextView->text(), "春游@@王老师 ");
    ASSERT_EQ(run("tap 文字内容\nwait 1\ntap emoji\nwait 1\ntap [em:1:]\nwait 1\nscreenshot " +
                  (shots / "composer.png").string() + "\n"), 0);
    ASSERT_EQ(run("tap 发送\nwait 1\n"),
              0)
        << messages.str();
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest(kPublish).has_value(); }));
    const auto post = *service().lastRequest(kPublish);
    EXPECT_EQ(field(post, "content"), "春游@@王老师 [em:1:]");
    EXPECT_EQ(field(post, "relative"), "@王老师 :1001");
    EXPECT_EQ(field(post, "permission"), "-1");
    EXPECT_EQ(parts(post, "image").size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(shots / "picker.png"));
    EXPECT_TRUE(std::filesystem::exists(shots / "composer.png"));
    driver->settle();

    service().clearRequests();
    // The composer that sent goes away once the service has answered.
    ASSERT_TRUE(waitFor([&] { return !tabBar()->presentedViewController(); }));
    publishItem(3);
    ASSERT_EQ(run("wait 1\ntap 放学啦\ntap 发送\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest(kPublish).has_value(); }));
    const auto mood = *service().lastRequest(kPublish);
    EXPECT_EQ(field(mood, "mood"), "55");
    EXPECT_EQ(field(mood, "content"), "让我们那疲劳的眼睛看一看蓝天，让紧张的大脑吹进清风。");
    driver->settle();
    // The composer that sent goes away once the service has answered.
    ASSERT_TRUE(waitFor([&] { return !tabBar()->presentedViewController(); }));
    publishItem(3);
    ASSERT_EQ(run("wait 1\nexpect 一天之内只可以发送一次心情哦\n"), 0) << messages.str();
    EXPECT_FALSE(tabBar()->presentedViewController());
}

TEST_F(ComposerRoadTest, APortraitPhonePhotoShowsUprightInTheComposerAndGoesUpUpright) {
    // A phone held upright: 300 x 400 as it is seen, stored 400 x 300 with EXIF orientation 6.
    const auto portrait = photos_ / "portrait.jpg";
    ASSERT_TRUE(testing_support::writeJpeg(portrait, {300, 400, testing_support::JpegSpec::Colour::Rgb, false, 6},
                                           testing_support::quarters(300, 400)));
    library_ = {portrait};
    signIn("student", "student123");
    publishItem(2);
    ASSERT_EQ(run("wait 1\ntap #1\ntap 完成\nwait 1\n"), 0) << messages.str();
    auto stack = std::dynamic_pointer_cast<NavigationController>(tabBar()->presentedViewController());
    ASSERT_TRUE(stack);
    auto composer = std::dynamic_pointer_cast<AddPicViewController>(stack->viewControllers().front());
    ASSERT_TRUE(composer);
    ASSERT_TRUE(pumpUntil([&] { return composer->picNum == 1 && !composer->isLoadingPictures(); }));
    driver->settle();
    // The grid shows the photo's middle square, upright.
    ASSERT_EQ(composer->imageArray.size(), 1u);
    const auto shown = composer->imageArray.front();
    auto cell = testing_support::imageViewShowing(composer->view(), [&](const Image& image) { return &image == shown.get(); });
    ASSERT_TRUE(cell);
    EXPECT_EQ(testing_support::quartersOf(*cell->image()), "rgwb");
    EXPECT_EQ(testing_support::quartersOnScreen(*app->window(), *cell), "rgwb");
    ASSERT_EQ(run("tap 文字内容\ntype 竖着拍的\ntap 发送\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest(kPublish).has_value(); }));
    const auto post = *service().lastRequest(kPublish);
    const auto images = parts(post, "image");
    ASSERT_EQ(images.size(), 1u);
    auto sent = Image::imageWithData(images.front()->bytes);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), 300);
    EXPECT_EQ(sent->pixelHeight(), 400);
    EXPECT_EQ(testing_support::quartersOf(*sent), "rgwb");
}

TEST_F(ComposerRoadTest, APublishedPostKeepsItsPictureAfterANewSignIn) {
    signIn("student", "student123");
    publishItem(2);
    ASSERT_EQ(run("wait 1\ntap #1\ntap 完成\nwait 1\n"), 0) << messages.str();
    auto stack = std::dynamic_pointer_cast<NavigationController>(tabBar()->presentedViewController());
    ASSERT_TRUE(stack);
    auto composer = std::dynamic_pointer_cast<AddPicViewController>(stack->viewControllers().front());
    ASSERT_TRUE(composer);
    ASSERT_TRUE(pumpUntil([&] { return composer->picNum == 1 && !composer->isLoadingPictures(); }));
    ASSERT_EQ(run("tap 文字内容\ntype 蓝色的天空\ntap 发送\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest(kPublish).has_value(); }));
    ASSERT_TRUE(waitFor([&] { return !tabBar()->presentedViewController(); }));

    // The teacher signs in on a fresh launch: the new post is on top of the class circle
    // with its picture, as the service gives it out.
    signIn("teacher", "teacher123");
    ASSERT_TRUE(waitFor([this] { return driver->byTextContaining("蓝色的天空") != nullptr; })) << messages.str();
    EXPECT_TRUE(waitFor([this] { return showsTheBluePhoto(); }));
    ASSERT_EQ(run(shot("published-picture")), 0) << messages.str();
}

}  // namespace
