// The announcement composer: the checks and their order, the save request and its
// answers, the picture files and grid, the preview's deletions, and leaving.

#include "ContactsFixture.h"

#include "contacts/MVTGongGaoEdit.h"
#include "contacts/MVTGongGaoViewController.h"

#include "core/MVTPublicMethod.h"
#include "shell/ViewViewController.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <filesystem>
#include <fstream>

using Json = nlohmann::json;
using sample_service::Reply;

namespace {

// The path holds the signed-in user 1001 and the forum id 601 and field id 3 set in
// openComposer(); a change to one of them has to be made here and in saves() too.
constexpr const char* kSavePath = "services/norvo/forum/1001/601/3/notice/save";

// Counts pieces, not bytes: "题" takes three bytes in UTF-8, so 20 repeats give 20 characters in 60
// bytes.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Keeps the composer on top of a plain base screen, so a test reads from the top of the navigation
// whether the composer was left (`base`) or stayed (`composer`).
class GongGaoEditTest : public testing_support::ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        signIn("1001", "teacher", "11,12");
        base = std::make_shared<ViewViewController>();
        // The base has to be on screen first, because openComposer() pushes onto the navigation it
        // stands in.
        showRoot(base);
        openComposer();
    }
    // A new composer pushed over the base screen, as the list pushes it.
    void openComposer() {
        composer = std::make_shared<MVTEditGongGaoViewController>();
        composer->setForumId("601");
        composer->setFieldId("3");
        navigation->pushViewController(composer, false);
        // Lets the push finish before a test works with the views or goes back.
        driver->settle();
    }
    // Both fields are replaced, so an empty string clears what an earlier case left in a composer
    // that is used again.
    void write(const std::string& title, const std::string& text) {
        composer->myTextField()->setText(title);
        composer->mytextView()->setText(text);
    }
    // Writes real JPEG files into the home directory of the test. `next_` goes on counting between
    // calls, so two pictures and then four make album0 to album5 and no file is overwritten.
    std::vector<platform::PickedAsset> assets(int count) {
        std::vector<platform::PickedAsset> list;
        for (int i = 0; i < count; ++i) {
            auto path = home_ / ("album" + std::to_string(next_++) + ".jpg");
            std::ofstream(path, std::ios::binary)
                << platform::Image::imageWithColor(platform::Color::rgb255(0, 120, 200), {40, 30})->jpegData(0.9);
            list.push_back({path});
        }
        return list;
    }
    // Hands the pictures straight to the picker's callback, with no picker on screen, and returns
    // once they are prepared. A test that needs the unfinished state makes the callback itself.
    void pick(int count) {
        composer->assetsPickerControllerDidFinishPickingAssets(*std::make_shared<platform::AssetsPickerController>(),
                                                               assets(count));
        ASSERT_TRUE(waitFor([&] { return !composer->isPreparing(); }));
    }
    std::vector<sample_service::RecordedRequest> saves() const { return requestsTo("forum/1001/601/3/notice/save"); }
    // Seconds of the test clock less 978307200, cut to a whole number, as the names of the picture
    // files carry it. It matches them as long as the clock stays within the same second.
    std::string stampNow() const { return std::to_string(static_cast<long long>(clock_->now() - 978307200)); }
    // The alert comes with the reply of the service, so it is waited for. One left from an earlier
    // send with the same title would end the wait at once, so tests clear the alerts between
    // sends.
    bool waitForAlert(const std::string& title) {
        return waitFor([&] {
            auto alert = platform::AlertView::topAlert();
            return alert && alert->title() == title;
        });
    }

    std::shared_ptr<ViewViewController> base;
    std::shared_ptr<MVTEditGongGaoViewController> composer;
    int next_ = 0;
};

TEST_F(GongGaoEditTest, ChecksComeInTheirOrderAndLengthsAreCountedAsTyped) {
    struct Case {
        std::string title;
        std::string text;
        const char* message;  // nullptr: sent
    };
    // Each case breaks the rule its message names and often a later one: with both texts too long
    // the body is reported first, and with both empty the title. Exactly 20 and 1000 characters
    // pass, and so does a title of three spaces.
    const Case cases[] = {
        {repeated("题", 21), repeated("字", 1001), "内容不能超过1000个字"},
        {repeated("题", 21), repeated("字", 1000), "标题不能超过20个字"},
        {"", "", "公告没有标题"},
        {"标题", "", "公告没有内容"},
        {repeated("题", 20), repeated("字", 1000), nullptr},
        {"   ", "内容", nullptr},
        {"😀", "内容", nullptr},
    };
    for (const Case& c : cases) {
        // The size is in bytes, so a body of 1000 characters appears in the trace as 3000.
        SCOPED_TRACE(c.title + "/" + std::to_string(c.text.size()));
        // The alert and the requests of the case before would otherwise be taken for those of this
        // one.
        platform::AlertView::clearVisible();
        service().clearRequests();
        write(c.title, c.text);
        composer->sendBtnClicked(composer->sendButton().get());
        if (c.message) {
            auto alert = platform::AlertView::topAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), "提示");
            EXPECT_EQ(alert->message(), c.message);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
            // Gives a request sent by mistake the time to arrive before the test looks for none.
            driver->pump();
            EXPECT_TRUE(saves().empty());
        } else {
            // A successful save pops the composer, so the next case needs a new one. After a
            // refused check the same composer stays and is filled again.
            ASSERT_TRUE(waitFor([&] { return saves().size() == 1 && navigation->topViewController() == base; }));
            openComposer();
        }
    }
}

TEST_F(GongGaoEditTest, ASaveSendsTitleTextAndPicturesThenPopsAndReloadsTheList) {
    pick(2);
    write("春游通知", "周五春游，带好水杯。");
    // The watcher has to exist before the save, or the change could pass unseen.
    auto reloads = changesOf({ContactsChange::Kind::NoticeSaved});
    composer->sendBtnClicked(composer->sendButton().get());
    // Checked before the first wait, so both states must be set within the tap itself and not when
    // the reply comes.
    EXPECT_TRUE(composer->issending());
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return reloads->count == 1; }));
    EXPECT_EQ(navigation->topViewController(), base);
    const auto sent = saves();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].hasServiceCredentials());
    const auto& parts = sent[0].parts;
    // Title, content and two pictures make four parts; the loop below relies on the pictures
    // starting at index 2.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].name, "title");
    EXPECT_EQ(parts[0].bytes, "春游通知");
    EXPECT_EQ(parts[1].name, "content");
    EXPECT_EQ(parts[1].bytes, "周五春游，带好水杯。");
    const std::string model = MVTPublicMethod::currentDevicemodel();
    for (int i = 0; i < 2; ++i) {
        const auto& part = parts[std::size_t(2 + i)];
        EXPECT_EQ(part.name, "image");
        EXPECT_EQ(part.contentType, "application/octet-stream");
        // Pictures count from 1 while the parts count from 0. The model is asked for and not
        // written out, and the name is escaped as a whole, Chinese characters included.
        EXPECT_EQ(part.fileName, platform::percentEscape("来自" + model + "的图片" + std::to_string(i + 1) + ".png"));
        // JPEG bytes of the album picture's full-screen image, as written to its file.
        ASSERT_GE(part.bytes.size(), 2u);
        EXPECT_EQ(part.bytes.substr(0, 2), "\xFF\xD8");
        // The composer is off the screen by now, but the fixture still holds it, so its picture
        // paths can be read.
        EXPECT_EQ(part.bytes, *platform::readFile((*composer->picPathArr())[std::size_t(i)]));
    }
    // The picture files stay after a save.
    for (const auto& path : *composer->picPathArr()) EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(GongGaoEditTest, ARefusedOrFailedSaveKeepsTheComposerWithItsContent) {
    write("标题", "内容");
    // The service answers, but with success 0: its own `msg` becomes the message of the alert.
    service().setReply("POST", kSavePath, Reply::json({{"success", 0}, {"msg", "群组已解散"}}));
    composer->sendBtnClicked(composer->sendButton().get());
    ASSERT_TRUE(waitForAlert("保存失败,请重新发送"));
    EXPECT_EQ(platform::AlertView::topAlert()->message(), "群组已解散");
    EXPECT_EQ(navigation->topViewController(), composer);
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    platform::AlertView::clearVisible();
    // Here the request itself fails with status 500. There is no `msg` to show, so title and
    // message are the composer's own texts, different from those of a refusal.
    service().setReply("POST", kSavePath, Reply::text("", "text/plain", 500));
    composer->sendBtnClicked(composer->sendButton().get());
    ASSERT_TRUE(waitForAlert("提示"));
    EXPECT_EQ(platform::AlertView::topAlert()->message(), "发送失败,请重新发送");
    EXPECT_EQ(composer->myTextField()->text(), "标题");
    EXPECT_FALSE(composer->issending());
}

TEST_F(GongGaoEditTest, ASaveReplyThatIsNoObjectIsARefusal) {
    write("标题", "内容");
    // The first body is no JSON, the second is an array, and the third is an object whose
    // `success` is a string; all three end in the alert of a refusal.
    for (const Reply& reply : {Reply::text("<html>出错了</html>", "text/html"), Reply::json(Json::array({1})),
                               Reply::json({{"success", "是"}})}) {
        SCOPED_TRACE(reply.body);
        // The three cases wait for the same title, so the previous alert must be gone before the
        // next send.
        platform::AlertView::clearVisible();
        service().setReply("POST", kSavePath, reply);
        composer->sendBtnClicked(composer->sendButton().get());
        ASSERT_TRUE(waitForAlert("保存失败,请重新发送"));
        EXPECT_EQ(navigation->topViewController(), composer);
        EXPECT_EQ(composer->myTextField()->text(), "标题");
        EXPECT_FALSE(composer->issending());
    }
}

TEST_F(GongGaoEditTest, OfflineShowsOnlyTheBannerAndASecondTapWhileSavingDoesNothing) {
    write("标题", "内容");
    setOffline();
    composer->sendBtnClicked(composer->sendButton().get());
    driver->pump();
    EXPECT_FALSE(platform::AlertView::topAlert());
    EXPECT_TRUE(saves().empty());
    // The button stays usable offline, so the user can tap again once the connection is back.
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    platform::Reachability::setOverride(platform::ReachabilityState::viaWifi());
    Reply held = Reply::json({{"success", 1}});
    // The reply is held back until release(), so both taps below fall within one save whatever the
    // speed of the service.
    held.hold = std::make_shared<sample_service::Hold>();
    service().setReply("POST", kSavePath, held);
    composer->sendBtnClicked(composer->sendButton().get());
    composer->sendBtnClicked(composer->sendButton().get());
    held.hold->release();
    ASSERT_TRUE(waitFor([&] { return !composer->issending(); }));
    // A second request would have been sent while the first was held, so the count is taken after
    // the save has ended.
    EXPECT_EQ(saves().size(), 1u);
}

TEST_F(GongGaoEditTest, ASaveWaitsForThePicturesBeingPrepared) {
    write("标题", "内容");
    // Calls the callback without the wait that pick() adds, so that the preparation is still
    // running at the tap.
    composer->assetsPickerControllerDidFinishPickingAssets(*std::make_shared<platform::AssetsPickerController>(),
                                                           assets(3));
    // The test rests on this: with the pictures already prepared, it would say nothing about
    // waiting.
    ASSERT_TRUE(composer->isPreparing());
    composer->sendBtnClicked(composer->sendButton().get());
    ASSERT_TRUE(waitFor([&] { return saves().size() == 1; }));
    // Title and content plus three pictures make five parts; bytes in the last three show that the
    // pictures were ready when the request was built.
    EXPECT_EQ(saves()[0].parts.size(), 5u);
    for (std::size_t i = 2; i < 5; ++i) EXPECT_FALSE(saves()[0].parts[i].bytes.empty());
}

TEST_F(GongGaoEditTest, AlbumPicturesAreNumberedUnderOneStampAndTheTileHidesAtNine) {
    // Taken before the pictures are handed over, as their names are made from the clock at that
    // moment.
    const std::string stamp = stampNow();
    pick(2);
    const std::string docs = platform::Paths::documentsPath() + "/dyna";
    // Both pictures of one pick share the stamp and differ in the number after it, which starts at
    // 1.
    EXPECT_EQ(*composer->picPathArr(), (std::vector<std::string>{docs + stamp + "_1", docs + stamp + "_2"}));
    // The argument is a time in seconds; 978307200 is subtracted, which leaves 12345 for the name.
    EXPECT_EQ(MVTEditGongGaoViewController::cameraFileName(978307200 + 12345), "dyna12345");
    EXPECT_EQ(MVTEditGongGaoViewController::albumFileName(978307200 + 12345, 3), "dyna12345_3");
    // The arguments after the model are the picture's number and the total. A single picture gets
    // no number; the second of three gets 2.
    EXPECT_EQ(MVTEditGongGaoViewController::uploadFileName("X", 1, 1), "来自X的图片.png");
    EXPECT_EQ(MVTEditGongGaoViewController::uploadFileName("X", 2, 3), "来自X的图片2.png");
    const double pwh = composer->pwh();
    // Two pictures and the tile: one row; the tile is centred in the third cell.
    EXPECT_DOUBLE_EQ(composer->allPicView()->frame().height(), pwh + 10);
    // Cells start at 5 and step by pwh + 5, so the third begins at 5 + 2 * (pwh + 5). With a pwh
    // of 60 that is 135, and the quarter cell puts the tile at 150.
    EXPECT_DOUBLE_EQ(composer->addTile()->frame().x(), 5 + (pwh + 5) * 2 + pwh / 4);
    const auto cells = composer->cells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_DOUBLE_EQ(cells[1]->frame().x(), 5 + pwh + 5);
    // With six pictures the album allows three more; nine hide the tile.
    pick(4);
    composer->getPhotoLibrary();
    driver->settle();
    auto picker = std::dynamic_pointer_cast<platform::AssetsPickerController>(composer->presentedViewController());
    ASSERT_TRUE(picker);
    // Nine is the limit and six are in place, so the picker is given the remaining 3.
    EXPECT_EQ(picker->maximumNumberOfSelection(), 3u);
    composer->dismissViewController(false);
    pick(3);
    EXPECT_EQ(composer->picNum(), 9);
    EXPECT_TRUE(composer->addTile()->isHidden());
    // Nine pictures fill three rows, and the hidden tile asks for no fourth. With a pwh of 60 the
    // height is 70 + 2 * 65 = 200.
    EXPECT_DOUBLE_EQ(composer->allPicView()->frame().height(), pwh + 10 + (pwh + 5) * 2);
}

TEST_F(GongGaoEditTest, DeletingEveryPictureInThePreviewEmptiesTheGrid) {
    pick(9);
    EXPECT_TRUE(composer->addTile()->isHidden());
    // The argument is the list of pictures that remain, not of those deleted: one image leaves one
    // picture, and the tile comes back.
    composer->reloadViewWithImageArray({composer->imageArray()[0]});
    EXPECT_EQ(composer->picNum(), 1);
    EXPECT_FALSE(composer->addTile()->isHidden());
    composer->reloadViewWithImageArray({});
    EXPECT_EQ(composer->picNum(), 0);
    EXPECT_DOUBLE_EQ(composer->allPicView()->frame().height(), composer->pwh() + 10);
    // With no picture the tile stands at 10, whatever pwh is, and not a quarter cell into the
    // first cell.
    EXPECT_DOUBLE_EQ(composer->addTile()->frame().x(), 10);
}

TEST_F(GongGaoEditTest, BackClosesAtOnceWithoutTextOrPicturesAndAsksOtherwise) {
    // A title alone does not count as an edit worth asking about; body text or a picture does.
    composer->myTextField()->setText("只有标题");
    composer->goback();
    driver->settle();
    EXPECT_FALSE(platform::AlertView::topAlert());
    EXPECT_EQ(navigation->topViewController(), base);

    openComposer();
    pick(1);
    // The path is kept before going back, because the file is looked for after the composer has
    // been left.
    const std::string file = (*composer->picPathArr())[0];
    composer->goback();
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "放弃此次编辑?");
    // Button 0 stays in the composer and keeps the picture file; button 1, pressed further down,
    // leaves and deletes it. After a save the files stay.
    driver->pressAlertButton(0);
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), composer);
    EXPECT_TRUE(std::filesystem::exists(file));
    composer->goback();
    driver->pressAlertButton(1);
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), base);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(GongGaoEditTest, TheTextsPlaceholderLeavesWhileEditingAnEmptyText) {
    composer->textViewDidBeginEditing();
    // The placeholder is taken out of its superview and not merely hidden, so the superview is
    // what the test looks at.
    EXPECT_FALSE(composer->tipsLabel()->superview());
    composer->textViewDidEndEditing();
    EXPECT_TRUE(composer->tipsLabel()->superview());
    // A deletion is applied by the composer itself.
    composer->mytextView()->setText("一二三");
    // The range starts at 1 and is 1 long, the middle character. Returning false tells the text
    // view not to make the change itself, which would delete a second time: "一二三" becomes "一三".
    EXPECT_FALSE(composer->textViewShouldChangeText({1, 1}, ""));
    EXPECT_EQ(composer->mytextView()->text(), "一三");
}

}  // namespace
