// The road of the class album, driven through the automation scripts against the sample
// service: the teacher opens 班级相册 from 发现, looks at the recent photos, opens an album
// and a photo in the pager; and uploads a library picture with a caption into an album
// chosen on the chooser, then finds it among the recent photos. A portrait phone photo
// (stored turned, with its EXIF orientation) shows upright in the upload form, goes up
// upright, and, uploaded by a phone as it is, shows upright among the recent photos, in the
// album's grid and in the pager.

#include "PhotoOnScreen.h"
#include "RoadFixture.h"
#include "albums/MVTAlbumDetalsViewController.h"
#include "albums/MVTClassAlbumViewController.h"
#include "albums/MVTCreateAlbumViewController.h"
#include "albums/MVTCyclePicViewController.h"
#include "albums/MVTSelectClassOrAlbumViewController.h"
#include "albums/MVTUpAlbumPicViewController.h"
#include "core/MVTtirraDataBase.h"

#include "platform/Files.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <httplib.h>

using namespace platform;

namespace {

class AlbumRoadTest : public testing_support::RoadTest {
protected:
    // A phone held upright: 300 x 400 as it is seen, its pixels stored 400 x 300 with the
    // EXIF orientation 6 that turns them.
    static bool writePortraitPhoto(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        return testing_support::writeJpeg(path, {300, 400, testing_support::JpegSpec::Colour::Rgb, false, 6},
                                          testing_support::quarters(300, 400));
    }
    // Waits until `screen` shows the portrait photo, and answers its image view.
    std::shared_ptr<ImageView> portraitPhotoOn(const std::function<std::shared_ptr<View>()>& screen) {
        std::shared_ptr<ImageView> found;
        waitFor([&] {
            // Laid out as for a frame on screen, which makes a list's rows.
            app->window()->layoutIfNeeded();
            auto root = screen();
            found = root ? testing_support::imageViewShowing(root, testing_support::portraitPhoto) : nullptr;
            return found != nullptr;
        });
        return found;
    }
    void beforeLaunch() override { MVTtirraDataBase::deleteSaveUser(); }
    void TearDown() override {
        ImagePickerController::resetSources();
        RoadTest::TearDown();
    }
    NavigationController* albumStack() const {
        auto tabs = tabBar();
        auto presented = tabs ? tabs->presentedViewController() : nullptr;
        return presented ? presented->asNavigationController() : nullptr;
    }
    template <class Screen>
    std::shared_ptr<Screen> onTop() const {
        auto stack = albumStack();
        return stack ? std::dynamic_pointer_cast<Screen>(stack->topViewController()) : nullptr;
    }
    // The teacher signed in by the login screen's fields, on 班级相册 from 发现, its recent
    // photos shown.
    std::shared_ptr<MVTClassAlbumViewController> openClassAlbumAsTheTeacher() {
        signIn("teacher", "teacher123");
        EXPECT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 班级相册\nwait 1\n"), 0) << messages.str();
        std::shared_ptr<MVTClassAlbumViewController> album;
        EXPECT_TRUE(waitFor([&] {
            album = onTop<MVTClassAlbumViewController>();
            return album && album->picDataArr().size() == 15;
        }));
        return album;
    }
};

TEST_F(AlbumRoadTest, ATeacherOpensTheRecentPhotosAnAlbumAndAPhoto) {
    ASSERT_TRUE(openClassAlbumAsTheTeacher());
    ASSERT_EQ(run(shot("recent") + "tap 相册\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto album = onTop<MVTClassAlbumViewController>();
        return album && album->albumDataArr().size() == 10;
    }));
    ASSERT_EQ(run(shot("albums") + "tap 春游\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto grid = onTop<MVTAlbumDetalsViewController>();
        return grid && grid->picDataArr().size() == 15;
    })) << messages.str();
    onTop<MVTAlbumDetalsViewController>()->whichSelectdWith("0");
    ASSERT_TRUE(waitFor([this] {
        auto grid = onTop<MVTAlbumDetalsViewController>();
        auto pager = grid ? std::dynamic_pointer_cast<MVTCyclePicViewController>(grid->presentedViewController()) : nullptr;
        return pager && pager->cycleView()->curViews()[1]->imageView()->image();
    }));
    ASSERT_EQ(run("expect 1 / 15\n" + shot("pager")), 0) << messages.str();
    // The pager's back arrow closes it.
    ASSERT_EQ(run("tap 返回\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto grid = onTop<MVTAlbumDetalsViewController>();
        return grid && !grid->presentedViewController();
    })) << messages.str();
    for (const char* name : {"recent", "albums", "pager"})
        EXPECT_TRUE(fileExists(home_ / "shots" / (std::string(name) + ".png"))) << name;
}

TEST_F(AlbumRoadTest, ATeacherUploadsALibraryPictureWithACaptionAndFindsItsPost) {
    // One picture in the photo library: a phone's portrait photo, stored turned.
    const auto library = home_ / "library" / "kite.jpg";
    ASSERT_TRUE(writePortraitPhoto(library));
    ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, {library});

    auto album = openClassAlbumAsTheTeacher();
    ASSERT_TRUE(album);
    // "+" → 上传照片, into 春游.
    ASSERT_TRUE(driver->tap(album->selectBtn()));
    ASSERT_EQ(run("wait 1\ntap 上传照片\nwait 1\n"), 0) << messages.str();
    std::shared_ptr<MVTUpAlbumPicViewController> upload;
    ASSERT_TRUE(waitFor([&] { return (upload = onTop<MVTUpAlbumPicViewController>()) != nullptr; }));
    // The album as the chooser hands it back.
    upload->whichSelectdWith("春游", "502");
    EXPECT_EQ(upload->albumLabel()->text(), "春游");
    // The library picture, through the asset picker.
    ASSERT_EQ(run("tap #" + std::to_string(MVTUpAlbumPicViewController::kAddButtonTag) + "\n"), 0) << messages.str();
    std::shared_ptr<AssetsPickerController> picker;
    ASSERT_TRUE(waitFor([&] {
        picker = std::dynamic_pointer_cast<AssetsPickerController>(upload->presentedViewController());
        return picker != nullptr;
    }));
    ASSERT_TRUE(picker->toggleAssetAtIndex(0));
    ASSERT_EQ(run("tap 完成\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([&] { return !upload->presentedViewController() && upload->pendingPictures() == 0; }));
    // The form shows it upright.
    auto slot = testing_support::imageViewShowing(upload->view(), testing_support::portraitPhoto);
    ASSERT_TRUE(slot);
    EXPECT_EQ(testing_support::quartersOf(*slot->image()), "rgwb");
    EXPECT_EQ(testing_support::quartersOnScreen(*app->window(), *slot), "rgwb");
    ASSERT_EQ(run("tap 图片说明\ntype 放风筝\n"), 0) << messages.str();
    // The keyboard goes down before the button under it is tapped.
    upload->textView()->resignFirstResponder();
    driver->settle();
    ASSERT_EQ(run("tap 确认上传\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([&] { return driver->alert() != nullptr; })) << messages.str();
    EXPECT_EQ(driver->alert()->title(), "上传成功");
    const auto sent = service().lastRequest("/services/norvo/class/1001/album/502/upload/photo");
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->parts.size(), 2u);
    EXPECT_EQ(sent->parts[0].bytes, "放风筝");
    // It goes up upright, in its own shape.
    auto sentPicture = Image::imageWithData(sent->parts[1].bytes);
    ASSERT_TRUE(sentPicture);
    EXPECT_EQ(sentPicture->pixelWidth(), 300);
    EXPECT_EQ(sentPicture->pixelHeight(), 400);
    EXPECT_EQ(testing_support::quartersOf(*sentPicture), "rgwb");
    driver->pressAlertButton(0);
    // Back on the recent photos, refreshed: the new post comes first.
    ASSERT_TRUE(waitFor([&] {
        auto shown = onTop<MVTClassAlbumViewController>();
        return shown && !shown->picDataArr().empty() && textOf(shown->picDataArr().at(0).raw, "content") == "放风筝";
    })) << messages.str();
    ASSERT_EQ(run("wait 1\n" + shot("uploaded")), 0) << messages.str();
}

TEST_F(AlbumRoadTest, APortraitPhotoAPhoneUploadedAsItIsShowsUprightInTheAlbumAndThePager) {
    const auto photo = home_ / "phone" / "portrait.jpg";
    ASSERT_TRUE(writePortraitPhoto(photo));
    const auto bytes = readFile(photo);
    ASSERT_TRUE(bytes);
    // The phone's own upload into 春游: its bytes as the camera wrote them, EXIF and all.
    std::string address = baseUrl();
    if (!address.empty() && address.back() == '/') address.pop_back();
    httplib::Client phone(address);
    phone.set_basic_auth(sample_service::kServiceUser, sample_service::kServicePassword);
    const httplib::MultipartFormDataItems form = {{"description", "手机拍的", "", ""},
                                                  {"image", *bytes, "portrait.jpg", "image/jpeg"}};
    const auto answer = phone.Post("/services/norvo/class/1001/album/502/upload/photo", form);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);

    signIn("teacher", "teacher123");
    ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 班级相册\nwait 1\n"), 0) << messages.str();
    // Among the recent photos.
    auto recent = portraitPhotoOn([this] {
        auto album = onTop<MVTClassAlbumViewController>();
        return album ? album->view() : nullptr;
    });
    ASSERT_TRUE(recent) << messages.str();
    EXPECT_EQ(testing_support::quartersOf(*recent->image()), "rgwb");
    EXPECT_EQ(testing_support::quartersOnScreen(*app->window(), *recent), "rgwb");
    // In the album's grid, the newest first.
    ASSERT_EQ(run("tap 相册\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto album = onTop<MVTClassAlbumViewController>();
        return album && album->albumDataArr().size() == 10;
    }));
    ASSERT_EQ(run("tap 春游\nwait 1\n"), 0) << messages.str();
    auto cell = portraitPhotoOn([this] {
        auto grid = onTop<MVTAlbumDetalsViewController>();
        return grid ? grid->view() : nullptr;
    });
    ASSERT_TRUE(cell) << messages.str();
    EXPECT_EQ(testing_support::quartersOf(*cell->image()), "rgwb");
    EXPECT_EQ(testing_support::quartersOnScreen(*app->window(), *cell), "rgwb");
    // Tapped, it opens in the pager, whole.
    ASSERT_TRUE(driver->tap(cell));
    auto paged = portraitPhotoOn([this]() -> std::shared_ptr<View> {
        auto grid = onTop<MVTAlbumDetalsViewController>();
        auto pager = grid ? std::dynamic_pointer_cast<MVTCyclePicViewController>(grid->presentedViewController()) : nullptr;
        return pager ? pager->cycleView()->curViews()[1] : nullptr;
    });
    ASSERT_TRUE(paged) << messages.str();
    EXPECT_EQ(paged->image()->pixelWidth(), 300);
    EXPECT_EQ(testing_support::quartersOf(*paged->image()), "rgwb");
    EXPECT_EQ(testing_support::quartersOnScreen(*app->window(), *paged), "rgwb");
    ASSERT_EQ(run(shot("portrait-pager")), 0) << messages.str();
}

// A teacher makes a class album by touch: the class chooser lists the classes he teaches in,
// as the service names them; the album goes to the chosen class and is among his albums.
TEST_F(AlbumRoadTest, ATeacherCreatesAClassAlbumForAClassHeChoosesFromTheService) {
    auto album = openClassAlbumAsTheTeacher();
    ASSERT_TRUE(album);
    ASSERT_TRUE(driver->tap(album->selectBtn()));
    ASSERT_EQ(run("wait 1\ntap 创建相册\nwait 1\n"), 0) << messages.str();
    std::shared_ptr<MVTCreateAlbumViewController> create;
    ASSERT_TRUE(waitFor([&] { return (create = onTop<MVTCreateAlbumViewController>()) != nullptr; }));
    ASSERT_EQ(run("tap 请选择班级\nwaitfor 三年级二班\nexpect 三年级一班\n" + shot("classes") + "tap 三年级二班\n"), 0)
        << messages.str();
    ASSERT_TRUE(waitFor([&] { return onTop<MVTCreateAlbumViewController>() == create; }));
    EXPECT_EQ(create->classLa()->text(), "三年级二班");
    ASSERT_EQ(run("tap #" + std::to_string(MVTCreateAlbumViewController::kNameTag) + "\ntype 运动会\n"), 0)
        << messages.str();
    // The keyboard goes down before the bar's 完成 is tapped.
    create->nameTextView()->resignFirstResponder();
    driver->settle();
    ASSERT_EQ(run(shot("named") + "tap 完成\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([&] { return driver->alert() != nullptr; })) << messages.str();
    EXPECT_EQ(driver->alert()->title(), "创建成功，是否添加图片？");
    const auto sent = service().lastRequest("/services/norvo/class/12/1001/album/add");
    ASSERT_TRUE(sent) << "the album did not go to the chosen class";
    EXPECT_EQ(sent->formValue("name"), "运动会");
    driver->pressAlertButton(0);
    // Among the teacher's albums, in the class chosen.
    ASSERT_TRUE(waitFor([&] { return onTop<MVTClassAlbumViewController>() != nullptr; })) << messages.str();
    ASSERT_EQ(run("wait 1\ntap 相册\nwaitfor 运动会\n" + shot("albums")), 0) << messages.str();
    for (const char* name : {"classes", "named", "albums"})
        EXPECT_TRUE(fileExists(home_ / "shots" / (std::string(name) + ".png"))) << name;
}

}  // namespace
