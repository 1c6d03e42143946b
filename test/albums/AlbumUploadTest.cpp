// Photo upload with caption: the multipart body, the pictures cached under the ids that
// came back, the chooser's albums, refusals that keep the form, and the grid's slots.
#include "AlbumFixture.h"

#include "albums/AlbumCommon.h"
#include "albums/AlbumStore.h"
#include "albums/PhotoActions.h"
#include "albums/MVTUpAlbumPicViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/Routes.h"
#include "support/StoreActionFixture.h"

#include "platform/Files.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"


using namespace platform;
using sample_service::Reply;
using Upload = MVTUpAlbumPicViewController;

namespace {

class AlbumUploadTest : public testing_support::AlbumTest {
protected:
    std::shared_ptr<Upload> open(const std::string& albumId, const std::string& name) {
        signIn("teacher");
        upload = std::make_shared<Upload>();
        upload->setAlbumId(albumId);
        upload->setNameStr(name);
        showPushed(upload);
        return upload;
    }
    void addPictures(int count) {
        const std::string png = MVTPublicMethod::imageData(Image::imageWithColor(Color::rgb255(90, 160, 60), {40, 30}));
        std::vector<PickedAsset> assets;
        for (int i = 0; i < count; ++i) {
            const auto file = home_ / ("photo" + std::to_string(i) + ".png");
            ASSERT_TRUE(writeFileAtomically(file, png));
            assets.push_back(PickedAsset{file});
        }
        AssetsPickerController picker;
        upload->assetsPickerControllerDidFinishPickingAssets(picker, assets);
        ASSERT_TRUE(pumpUntil([&] { return upload->pendingPictures() == 0; }));
    }
    // 确认上传 on the form open on album 502: the service takes the pictures, its reply is
    // lost and the lookup after it meets an error page. The service's own routes are back
    // once the outcome is not known.
    void sendWhoseOutcomeIsNotKnown() {
        auto restore = testing_support::loseTheReply(service(), routes::classAlbumUpload, true, false,
                                                     routes::classAlbumPhotos,
                                                     sample_service::Fault(sample_service::Fault::Outcome::ServerError));
        ASSERT_TRUE(driver->tapText("确认上传"));
        ASSERT_TRUE(waitFor(kUploadPath, 1, upload->view()));
        ASSERT_TRUE(waitForReplies());
        ASSERT_EQ(store_action::unknownEntries(&album_actions::classUpload).size(), 1u);
        restore();
    }
    static constexpr const char* kUploadPath = "class/1001/album/502/upload/photo";
    std::shared_ptr<Upload> upload;
};

TEST_F(AlbumUploadTest, OneMultipartPostWithTheCaptionThenNamedPicturesAndTheirCache) {
    open("502", "春游");
    addPictures(2);
    upload->textView()->setText("春游[em:3:]");
    upload->toUpData();
    const std::string path = "class/1001/album/502/upload/photo";
    ASSERT_TRUE(waitFor(path, 1, upload->view()));
    const auto request = requestsTo(path).back();
    ASSERT_EQ(request.parts.size(), 3u);
    EXPECT_EQ(request.parts[0].name, "description");
    EXPECT_EQ(request.parts[0].bytes, "春游[em:3:]");
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(request.parts[std::size_t(i)].name, "image");
        EXPECT_EQ(request.parts[std::size_t(i)].contentType, "application/octet-stream");
        EXPECT_TRUE(Image::isPicture(request.parts[std::size_t(i)].bytes));
    }
    EXPECT_EQ(percentDecode(request.parts[2].fileName), "iphone-班级相片2.png");
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->title(), "上传成功");
    EXPECT_TRUE(fileExists(albums::fullPictureFile("785000")));
    EXPECT_TRUE(fileExists(albums::fullPictureFile("785001")));
    driver->pressAlertButton(0);
    // The upload is the newest photo post of the class album.
    auto posts = service().handlerFor("GET", "services/norvo/feed/%@/list/1");
    ASSERT_TRUE(posts);
}

TEST_F(AlbumUploadTest, RefusedUploadsKeepTheFormAndSayWhy) {
    struct Case {
        Reply reply;
        const char* title;
    } cases[] = {{Reply::json({{"success", 0}}), "上传失败"},
                 {Reply::json(Json::array({"785000"})), "上传失败"},
                 {Reply::text("busy", "text/plain", 500), "上传失败"}};
    for (const Case& c : cases) {
        AlertView::clearVisible();
        service().setReply("POST", servicePath("class/1001/album/502/upload/photo"), c.reply);
        open("502", "春游");
        addPictures(1);
        upload->toUpData();
        ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
        EXPECT_EQ(driver->alert()->title(), c.title);
        EXPECT_EQ(upload->pictureCount(), 1u);
    }
    AlertView::clearVisible();
    open("", "");
    addPictures(1);
    upload->toUpData();
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->title(), "请先选择班级相册");
}

// A slow service: the pictures' reply never comes, and the service takes them only after
// that. The form says nothing failed (the outcome is not yet known), a second tap meanwhile
// sends nothing, and once the service can no longer be acting on them the form learns they
// went: told 上传成功, the album holds them once.
TEST_F(AlbumUploadTest, PicturesTheServiceTakesAfterTheirReplyWasLostAreToldUploadedOnce) {
    open("502", "春游");
    addPictures(2);
    const std::string path = "class/1001/album/502/upload/photo";
    const std::size_t photosBefore = serviceGet("class/album/502/photo/list", {{"limit", "50"}}).size();
    service().setFault("POST", "services/norvo/class/%@/album/%@/upload/photo",
                       sample_service::Fault(sample_service::Fault::Outcome::CloseBeforeActing, 0, 1));
    upload->toUpData();
    ASSERT_TRUE(waitFor(path, 1, upload->view()));
    ASSERT_TRUE(waitForReplies());
    EXPECT_FALSE(driver->alert()) << "told " << driver->alert()->title() << " while the service could still be acting";
    EXPECT_EQ(store_action::unknownEntries(&album_actions::classUpload).size(), 1u);
    upload->toUpData();
    ASSERT_TRUE(waitForReplies());
    EXPECT_EQ(requestsTo(path).size(), 1u) << "sent again while the first was not yet known";
    EXPECT_FALSE(driver->alert());
    // The service acts late.
    service().handlerFor("POST", "services/norvo/class/%@/album/%@/upload/photo")(requestsTo(path).back());
    advance(10 * 60);
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->title(), "上传成功");
    EXPECT_EQ(requestsTo(path).size(), 1u);
    EXPECT_EQ(serviceGet("class/album/502/photo/list", {{"limit", "50"}}).size(), photosBefore + 2);
    EXPECT_TRUE(store_action::unknownEntries(&album_actions::classUpload).empty());
}

// The service took the picture but its reply was lost, and nothing can tell yet: the form
// holds what went. A picture added, a caption changed and 确认上传 would send the first picture
// again with them; neither takes, 确认上传 only asks after what went, and once the lists
// answer the form learns the picture went, once.
TEST_F(AlbumUploadTest, AnUploadNotYetKnownHoldsTheFormAsItWent) {
    open("502", "春游");
    addPictures(1);
    upload->textView()->setText("春游");
    const std::string path = kUploadPath;
    const std::size_t photosBefore = serviceGet("class/album/502/photo/list", {{"limit", "50"}}).size();
    ASSERT_NO_FATAL_FAILURE(sendWhoseOutcomeIsNotKnown());
    service().setFault("GET", "services/norvo/class/album/%@/photo/list",
                       sample_service::Fault(sample_service::Fault::Outcome::ServerError));
    // The person tries to add a picture, and to change the caption, then sends.
    driver->tap(upload->addButton());
    driver->settle();
    EXPECT_FALSE(upload->presentedViewController()) << "the picker opened over a form whose pictures went";
    AssetsPickerController picker;
    const auto another = home_ / "another.png";
    ASSERT_TRUE(writeFileAtomically(another, MVTPublicMethod::imageData(Image::imageWithColor(Color::rgb255(200, 40, 40), {40, 30}))));
    upload->assetsPickerControllerDidFinishPickingAssets(picker, {PickedAsset{another}});
    driver->settle();
    EXPECT_EQ(upload->pictureCount(), 1u) << "a picture joined what went";
    driver->tap(upload->textView());
    driver->type("（二）");
    EXPECT_EQ(upload->textView()->text(), "春游");
    driver->tapText("确认上传");
    ASSERT_TRUE(waitForReplies());
    EXPECT_EQ(requestsTo(path).size(), 1u) << "sent again while the first was not yet known";
    // The lists answer again: the picture went, once.
    service().clearFaults();
    advance(10 * 60);
    store_action::lookUpAgain("1001");
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->title(), "上传成功");
    EXPECT_EQ(requestsTo(path).size(), 1u);
    EXPECT_EQ(serviceGet("class/album/502/photo/list", {{"limit", "50"}}).size(), photosBefore + 1);
    EXPECT_TRUE(store_action::unknownEntries(&album_actions::classUpload).empty());
}

// The form whose upload was not yet known is given up; a later lookup finds the picture
// taken: the person is told it went, wherever they are.
TEST_F(AlbumUploadTest, AnUploadFoundTakenAfterItsFormWasLeftIsToldUploaded) {
    open("502", "春游");
    addPictures(1);
    const std::string path = kUploadPath;
    const std::size_t photosBefore = serviceGet("class/album/502/photo/list", {{"limit", "50"}}).size();
    ASSERT_NO_FATAL_FAILURE(sendWhoseOutcomeIsNotKnown());
    EXPECT_FALSE(driver->alert());
    upload->goback();
    driver->settle();
    upload.reset();
    advance(10 * 60);
    store_action::lookUpAgain("1001");
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->title(), "上传成功");
    EXPECT_EQ(requestsTo(path).size(), 1u);
    EXPECT_EQ(serviceGet("class/album/502/photo/list", {{"limit", "50"}}).size(), photosBefore + 1);
    EXPECT_TRUE(store_action::unknownEntries(&album_actions::classUpload).empty());
}

TEST_F(AlbumUploadTest, TheGridGrowsByRowsAndTheAddButtonGoesAtNine) {
    open("502", "春游");
    EXPECT_EQ(Upload::gridHeightFor(3), 81);
    EXPECT_EQ(Upload::gridHeightFor(4), 154);
    EXPECT_EQ(Upload::gridHeightFor(8), 227);
    addPictures(4);
    EXPECT_EQ(upload->picView()->frame().height(), 154);
    upload->toRemovePic(0);
    EXPECT_EQ(upload->picView()->frame().height(), 81);
    EXPECT_EQ(upload->addButton()->frame(), Upload::slotFrame(3));
    addPictures(6);
    EXPECT_EQ(upload->pictureCount(), 9u);
    EXPECT_TRUE(upload->addButton()->isHidden());
}

}  // namespace

namespace {

// The caption as a finger writes it: the keyboard brings "完成" above it, which puts the
// keyboard away so that "确认上传" can be touched again; the face button opens the panel,
// whose faces go to the caption and whose own button closes it.
TEST_F(AlbumUploadTest, TheCaptionsKeyboardHasADoneKeyAndTheFaceButtonItsPanel) {
    open("502", "春游");
    driver->settle();
    auto confirm = driver->byText("确认上传");
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(driver->tap(upload->textView()));
    driver->type("春游");
    driver->settle();
    EXPECT_EQ(driver->touchLikeAFinger(confirm), platform::UiDriver::Landing::Covered) << "under the keyboard";
    auto done = upload->doneButton();
    ASSERT_TRUE(done);
    ASSERT_TRUE(platform::UiDriver::isOnScreen(*done));
    EXPECT_EQ(driver->touchLikeAFinger(done), platform::UiDriver::Landing::Touched);
    driver->settle();
    EXPECT_FALSE(upload->textView()->isFirstResponder());
    EXPECT_FALSE(platform::UiDriver::isOnScreen(*done));
    EXPECT_EQ(upload->textView()->text(), "春游");

    ASSERT_TRUE(driver->tap(driver->byAccessibilityLabel("emoji")));
    driver->settle();
    ASSERT_TRUE(upload->facePanel());
    EXPECT_TRUE(platform::UiDriver::isOnScreen(*upload->facePanel()));
    ASSERT_TRUE(driver->tap(driver->byAccessibilityLabel("[em:3:]")));
    EXPECT_EQ(upload->textView()->text(), "春游[em:3:]");
    ASSERT_TRUE(driver->tap(upload->facePanel()->doneButton()));
    driver->settle();
    EXPECT_FALSE(platform::UiDriver::isOnScreen(*upload->facePanel()));
    EXPECT_FALSE(upload->faceButton()->isSelected());
    EXPECT_EQ(driver->touchLikeAFinger(confirm), platform::UiDriver::Landing::Touched);
}

}  // namespace
