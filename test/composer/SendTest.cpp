// Sending from the three post composers: the checks in their order and by role, the post
// handed to the upload queue, one hand-over for two presses, and the waits.
#include "ComposerFixture.h"
#include "composer/PostQueue.h"

#include "core/MVTtirraDataBase.h"

#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"

namespace {

using testing_support::ComposerTest;
using Kind = MVTPostComposerViewController::Kind;
using Json = nlohmann::json;

class SendTest : public ComposerTest {
protected:
    // The override is static and outlives the test, so the offline state of one test would
    // otherwise reach the next.
    void TearDown() override {
        platform::Reachability::setOverride(platform::ReachabilityState::viaWifi());
        ComposerTest::TearDown();
    }
    // Only the picture composer takes pictureMode; the other two kinds ignore it.
    std::shared_ptr<MVTPostComposerViewController> openKind(Kind kind, bool pictureMode = false) {
        switch (kind) {
            case Kind::Feed: return open<AddFeedViewController>();
            case Kind::Record: return open<AddRecordViewController>();
            default: return open<AddPicViewController>(nullptr, pictureMode);
        }
    }
    // A converted take of `bytes` bytes.
    std::string take(size_t bytes) {
        // The name is the same each time, so a later take overwrites the file of an earlier one.
        // The returned name lacks "wavToAmr", as a composer's vedioPath does.
        const std::string name = "20260105080000";
        std::ofstream(MVTPublicMethod::getPathByFileName(name + "wavToAmr", "amr"), std::ios::binary)
            << std::string("#!AMR\n") + std::string(bytes > 6 ? bytes - 6 : 0, '\x3c');
        return name;
    }
    void addAlbumPicture(MVTPostComposerViewController& composer) {
        // The picker's callback is called directly with a new picker, so no picker screen has to
        // be opened.
        composer.assetsPickerControllerDidFinishPickingAssets(*std::make_shared<platform::AssetsPickerController>(),
                                                              {{pictureFile("one.jpg", 30, 20)}});
        waitForPictures(composer);
    }
};

// One code is 8 characters long, so 125 of them make exactly 1000, and one more letter passes the
// limit.
std::string emoticons(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "[em:12:]";
    return text;
}

TEST_F(SendTest, ChecksByComposerAndRole) {
    struct Case {
        const char* name;
        Kind kind;
        const char* role;
        bool pictureMode;
        std::string text;
        bool picture, take;
        const char* message;  // "" when the post is handed over
        const char* button;
    };
    const std::string longest = emoticons(125);  // 1000 UTF-16 units
    // A text of 1000 units passes and 1001 fails, with a different button title for teachers than
    // for students and parents. A take alone is enough in the record composer for a student and in
    // the picture composer for a teacher, but not in the picture composer for a student. In
    // picture mode a text does not make up for a missing picture.
    const Case cases[] = {
        {"feed teacher 1000", Kind::Feed, "teacher", false, longest, false, false, "", ""},
        {"feed teacher 1001", Kind::Feed, "teacher", false, longest + "a", false, false, "内容不能超过1000个字", "知道了"},
        {"feed student 1001", Kind::Feed, "student", false, longest + "a", false, false, "内容不能超过1000个字", "我知道了"},
        {"pic parent 1001", Kind::Pic, "parent", false, longest + "a", false, false, "内容不能超过1000个字", "我知道了"},
        {"feed teacher empty", Kind::Feed, "teacher", false, "", false, false, "你还没有添加内容哦", "知道了"},
        {"feed student empty", Kind::Feed, "student", false, "", false, false, "你还没有添加内容哦", "知道了"},
        {"feed student pictures only", Kind::Feed, "student", false, "", true, false, "", ""},
        {"record student take alone", Kind::Record, "student", false, "", false, true, "", ""},
        {"record parent nothing", Kind::Record, "parent", false, "", false, false, "你还没有添加内容哦", "知道了"},
        {"pic teacher take alone", Kind::Pic, "teacher", false, "", false, true, "", ""},
        {"pic student take alone", Kind::Pic, "student", false, "", false, true, "你还没有添加内容哦", "知道了"},
        {"pic student picture mode without pictures", Kind::Pic, "student", true, "hello", false, false,
         "你没有添加图片哦", "知道了"},
        {"pic student picture mode with a picture", Kind::Pic, "student", true, "", true, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRole(c.role);
        auto composer = openKind(c.kind, c.pictureMode);
        // mytextView can be null in a composer without a text field, so it is tested here and
        // again below.
        if (composer->mytextView) composer->mytextView->setText(c.text);
        if (c.picture) addAlbumPicture(*composer);
        if (c.take) composer->vedioPath = take(40);
        // The handler is called directly with the control as sender, so the checks run even if a
        // tap could not reach the button.
        composer->sendBtnClicked(composer->sendControl().get());
        // An empty message marks a case that must be handed over, so the first character decides
        // which side is checked.
        if (*c.message) {
            EXPECT_EQ(alertMessage(), c.message);
            ASSERT_TRUE(platform::AlertView::topAlert());
            EXPECT_EQ(platform::AlertView::topAlert()->buttonTitleAtIndex(0), c.button);
            EXPECT_TRUE(queued().empty());
            // Nothing entered is lost, and the control works again.
            if (composer->mytextView) {
                EXPECT_EQ(composer->mytextView->text(), c.text);
            }
            EXPECT_TRUE(composer->sendControl()->isEnabled());
            EXPECT_TRUE(tabs_->presentedViewController());
        } else {
            EXPECT_EQ(alertMessage(), "");
            ASSERT_EQ(queued().size(), 1u);
            EXPECT_EQ(queued()[0]["content"], c.text);
        }
        // The queue is shared by the whole process. It is emptied after each case, or the next one
        // would find more than its single post.
        PostQueue::shared().setUpDynamicArr(Json::array());
        closePresented();
    }
}

TEST_F(SendTest, ThePostNamesTheMentionsOnlyWithAText) {
    auto composer = open<AddFeedViewController>();
    composer->mytextView->setText("看 @王老师 @Alice ");
    // One user id is a string and the other a number, and both must end up as plain text in the
    // "relative" field.
    composer->postListArray = recipientsOf(Json::parse(R"([{"name": "王老师", "user": "7"}, {"name": "Alice", "user": 8}])"));
    // The id of a post is the clock's time in whole seconds.
    const std::string now = std::to_string(static_cast<long long>(clock_->now()));
    // The queue's entry, as it is stored and sent.
    EXPECT_EQ(PostQueue::entryOf(composer->pendingPost()).dump(),
              R"({"content":"看 @王老师 @Alice ","dynamicId":")" + now +
                  R"(","imagePath":[],"permission":"-1","relative":"@王老师 :7,@Alice :8","vedioBg":"","vedioPath":""})");

    // The chosen people are still in postListArray, but without a text the key is left out
    // altogether, not sent empty.
    composer->mytextView->setText("");
    EXPECT_FALSE(PostQueue::entryOf(composer->pendingPost()).contains("relative"));
}

TEST_F(SendTest, TwoPressesHandOverOnePostAndTheScreenCloses) {
    auto composer = open<AddFeedViewController>();
    composer->mytextView->setText("once");
    auto send = composer->sendControl();
    driver_->tap(send);
    // The second press comes before settle, while the screen is still closing, and must not add
    // another post.
    composer->sendBtnClicked(send.get());
    ASSERT_EQ(queued().size(), 1u);
    driver_->settle();
    EXPECT_FALSE(tabs_->presentedViewController());
    const auto& events = platform::StatisticsKit::shared().pageEvents();
    ASSERT_FALSE(events.empty());
    // The last page event has to be the end of this screen, under the name it is counted by.
    EXPECT_EQ(events.back(), std::make_pair(std::string("end"), std::string("发布文本图说")));
}

TEST_F(SendTest, AnIdAlreadyUsedByAQueuedOrUnsentPostMovesToTheNextSecond) {
    auto composer = open<AddFeedViewController>();
    composer->mytextView->setText("new");
    // The current second is taken by the queue and the next one by the box of unsent posts, so the
    // first free id is now + 2. Looking in only one of the two places would give an id already in
    // use.
    const auto now = static_cast<long long>(clock_->now());
    MVTtirraDataBase::insertSaveDynamicWithDic(Json{{"content", "old"}, {"dynamicId", std::to_string(now + 1)}},
                                               std::to_string(now + 1), "12");
    PostQueue::shared().setUpDynamicArr(Json::array({Json{{"content", "waiting"}, {"dynamicId", std::to_string(now)}}}));
    EXPECT_EQ(composer->pendingPost().dynamicId, std::to_string(now + 2));
}

TEST_F(SendTest, OfflineShowsTheBannerAndKeepsEverything) {
    auto composer = open<AddFeedViewController>();
    composer->mytextView->setText("kept");
    // The network goes only after the composer is open, so it is the send that meets the offline
    // state.
    platform::Reachability::setOverride(platform::ReachabilityState::offline());
    // A banner left from before is taken down, so the one found below comes from this send.
    testing_support::takeDownNetworkBanner();
    composer->sendBtnClicked(composer->sendControl().get());
    EXPECT_TRUE(queued().empty());
    ASSERT_TRUE(app_->netWorkLa());
    EXPECT_EQ(app_->netWorkLa()->text(), "没有网络,请检查网络连接");
    EXPECT_EQ(composer->mytextView->text(), "kept");
    EXPECT_TRUE(composer->sendControl()->isEnabled());
    EXPECT_TRUE(tabs_->presentedViewController());
}

TEST_F(SendTest, ATakeWithoutSoundIsRemovedAndTheControlWorksAgain) {
    auto composer = open<AddRecordViewController>();
    // Six bytes are the AMR header with no sound after it. Such a take is refused, its path
    // cleared and its file deleted, so a new one can be recorded.
    composer->vedioPath = take(6);
    composer->sendBtnClicked(composer->sendControl().get());
    EXPECT_EQ(alertMessage(), "音频报错，请重新录制");
    EXPECT_TRUE(composer->vedioPath.empty());
    EXPECT_FALSE(std::filesystem::exists(MVTPublicMethod::getPathByFileName("20260105080000wavToAmr", "amr")));
    EXPECT_TRUE(composer->sendControl()->isEnabled());
    EXPECT_TRUE(queued().empty());
}

TEST_F(SendTest, ASendWaitsForTheConversionAndGoesOnWithoutAnotherPress) {
    auto composer = open<AddRecordViewController>();
    composer->vedioPath = take(40);
    composer->backMusic = "2.mp3";
    // The recorder says that its conversion is not finished, although the file of the take already
    // exists. The flag, not the file, makes the send wait.
    composer->audioRecord = std::make_shared<MVTAudioRecordAndTransCoding>();
    composer->audioRecord->setIsWavToAmrCompleted(false);
    composer->sendBtnClicked(composer->sendControl().get());
    EXPECT_TRUE(queued().empty());
    // The control stays disabled during the wait, so a second press cannot start another send.
    EXPECT_FALSE(composer->sendControl()->isEnabled());
    // The flag is raised before the completion call, so the waiting send finds the conversion done
    // when it goes on.
    composer->audioRecord->setIsWavToAmrCompleted(true);
    composer->wavToAmrComplete();
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0]["vedioPath"], "20260105080000");
    // The tune goes by its name without the extension.
    EXPECT_EQ(queued()[0]["vedioBg"], "2");
}

TEST_F(SendTest, ASendWaitsForEveryPictureFile) {
    std::vector<platform::PickedAsset> assets;
    for (const char* name : {"p0.jpg", "p1.jpg", "p2.jpg"}) assets.push_back({pictureFile(name, 900, 600)});
    auto composer = openWithAssets<AddPicViewController>(assets);
    // The press comes right after the pictures were picked, without waiting for their files. The
    // post may be queued only when all three paths can be filled.
    composer->sendBtnClicked(composer->sendControl().get());
    waitForPictures(*composer);
    ASSERT_EQ(queued().size(), 1u);
    const Json paths = queued()[0]["imagePath"];
    ASSERT_EQ(paths.size(), 3u);
    // Each path must name a file that exists, since the upload reads the pictures later from these
    // paths.
    for (const auto& path : paths) EXPECT_TRUE(std::filesystem::exists(path.get<std::string>())) << path;
}

TEST_F(SendTest, LeavingAsksOnceSomethingWasEnteredAndDiscardingRemovesThePictures) {
    // With nothing entered, leaving closes the screen without a question.
    auto empty = open<AddFeedViewController>();
    empty->goback();
    EXPECT_FALSE(platform::AlertView::topAlert());
    driver_->settle();
    EXPECT_FALSE(tabs_->presentedViewController());

    auto composer = openWithAssets<AddFeedViewController>({{pictureFile("a.jpg", 50, 50)}});
    waitForPictures(*composer);
    // The path is copied, as it is still needed after the composer has closed.
    const std::string file = composer->picPathArr->at(0);
    ASSERT_TRUE(std::filesystem::exists(file));
    composer->goback();
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "放弃此次编辑?");
    EXPECT_EQ(alert->tag(), 888);
    // Button 0 goes on editing and must leave the picture alone. The second goback asks again, and
    // button 1 then discards the post together with its file.
    driver_->pressAlertButton(0);
    EXPECT_TRUE(std::filesystem::exists(file));
    composer->goback();
    driver_->pressAlertButton(1);
    driver_->settle();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(tabs_->presentedViewController());
}

}  // namespace
