// The composer base of the notice and homework composers, through a small subclass that
// places the base's views in one row and sends as the protocol says: the bottom bar with
// and without the picture buttons, removing pictures, the voice take (refused, kept,
// replaced) and the send that waits for the conversion and an album picture.
#include "ComposerFixture.h"

#include "composer/MVTAddEssayViewController.h"
#include "shell/myTableView.h"

#include "platform/AudioRecorder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/UiDriver.h"

namespace {

using testing_support::ComposerTest;
using platform::Point;

// Drives the composer base through real touches and a run loop turned by hand, with a tone
// standing in for the microphone. A test opens a SmallEssay, records a take with `hold`, lets its
// conversion end with `converted`, and adds pictures with `pick`. Conversion and picture loading
// end later than the call that starts them, so a test waits for them before it reads paths or
// images. The send is watched through `sends`, which grows when `startSend` lets a press or a
// resumed send through.
class SmallEssay : public MVTAddEssayViewController {
public:
    explicit SmallEssay(bool pictures = false) : pictures_(pictures) {}
    bool placesPictureButtons() const override { return pictures_; }
    void viewDidLoad() override {
        // The base goes first, since the title and the views below are set on what it has loaded.
        MVTAddEssayViewController::viewDidLoad();
        setTitle("essay");
        picView();
        vedioView();
        // Hidden until there is a take to show; the take test expects it visible after the first
        // kept recording.
        myvedioView->setHidden(true);
    }
    int numberOfRowsInSection(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&,
                                                                   const platform::IndexPath&) override {
        // Each call builds a new cell and moves the same two views into it, because a view has one
        // superview at a time. Nothing of the composer's state lives in the cell.
        auto cell = std::make_shared<platform::TableViewCell>();
        cell->initWithStyle(platform::TableViewCellStyle::Default, "row");
        cell->contentView()->addSubview(picScrollView);
        myvedioView->setFrame({15, 90, myvedioView->frame().width(), 30});
        cell->contentView()->addSubview(myvedioView);
        return cell;
    }
    // Room for the take's view, which ends at 90 + 30 = 120.
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override { return 140; }
    // The protocol's send.
    void sendBtnClicked(platform::Button* sender) override {
        // A second press while a send is under way is dropped here, before `startSend` can note
        // anything.
        if (issending || isSubmitting) return;
        // False means the send has to wait for a picture or the conversion. The base calls this
        // method again when they are ready, with a null sender.
        if (!startSend(nullptr)) return;
        sends.push_back(sender == nullptr);
        finishSend();
    }
    std::vector<bool> sends;  // true: resumed without a sender

private:
    bool pictures_;
};

class EssayBaseTest : public ComposerTest {
protected:
    void SetUp() override {
        ComposerTest::SetUp();
        // The input is set for the whole process, so `TearDown` has to take it back or later tests
        // would record the tone too.
        platform::AudioRecorder::setInput([] { return platform::makeToneSource(440.0, 0.5); });
    }
    void TearDown() override {
        platform::AudioRecorder::setInput(nullptr);
        ComposerTest::TearDown();
    }
    std::shared_ptr<SmallEssay> openEssay(bool pictures = false) {
        auto essay = std::make_shared<SmallEssay>(pictures);
        present(essay);
        return essay;
    }
    // Presses the record button, lets the fake clock run for `seconds` with the finger down, and
    // releases. With `inside` false the finger first moves 200 left and 300 up, so the release
    // falls off the button.
    void hold(SmallEssay& essay, double seconds, bool inside = true) {
        const Point button = driver_->centerOf(*essay.vedioImageView);
        const int finger = driver_->beginTouch(button);
        driver_->advance(seconds);
        if (!inside) driver_->moveTouch(finger, {button.x - 200, button.y - 300});
        driver_->endTouch(finger);
    }
    void converted(SmallEssay& essay) {
        // A missing `audioRecord` also ends the wait, so this can follow a refused take without
        // hanging. The idle wait and the pump then let what the conversion queued reach the
        // composer.
        pumpUntil([&] { return !essay.audioRecord || essay.audioRecord->isWavToAmrCompleted(); });
        platform::BackgroundQueue::shared().waitIdle();
        driver_->pump();
    }
    void pick(SmallEssay& essay, int count) {
        std::vector<platform::PickedAsset> assets;
        for (int i = 0; i < count; ++i) {
            std::string name = "e";
            // Names go on from the current count, so a second pick does not overwrite the files of
            // the first: three pictures give e0 to e2, the next starts at e3. After a removal the
            // count is lower and a name comes round again.
            name += std::to_string(essay.picNum() + i);
            name += ".jpg";
            assets.push_back({pictureFile(name, 30 + i, 20)});
        }
        essay.assetsPickerControllerDidFinishPickingAssets(*std::make_shared<platform::AssetsPickerController>(),
                                                           assets);
    }
    std::vector<std::shared_ptr<platform::ImageView>> slots(SmallEssay& essay) {
        std::vector<std::shared_ptr<platform::ImageView>> found;
        // Keeps the image views alone, in subview order, which the tests read as the order of the
        // pictures.
        for (const auto& sub : essay.picScrollView->subviews())
            if (auto slot = std::dynamic_pointer_cast<platform::ImageView>(sub)) found.push_back(slot);
        return found;
    }
};

TEST_F(EssayBaseTest, TheBarPlacesThePictureButtonsOnlyWhenTheComposerAsks) {
    const double W = platform::Screen::mainScreen().bounds().width();
    for (bool pictures : {false, true}) {
        SCOPED_TRACE(pictures);
        auto essay = openEssay(pictures);
        EXPECT_EQ(essay->cameraButton->superview() != nullptr, pictures);
        EXPECT_EQ(essay->albumButton->superview() != nullptr, pictures);
        const auto publish = essay->publishButton->frame();
        EXPECT_DOUBLE_EQ(publish.minX(), pictures ? 95 : 50);
        EXPECT_DOUBLE_EQ(publish.maxX(), W - 50);
        EXPECT_DOUBLE_EQ(essay->vedioImageView->frame().minX(), W - 30);
        if (pictures) {
            EXPECT_DOUBLE_EQ(essay->cameraButton->frame().minX(), 5);
            EXPECT_DOUBLE_EQ(essay->albumButton->frame().minX(), 50);
        }
        // Without this the second round would present its composer while the first is still in
        // front of the tab bar.
        closePresented();
    }
}

TEST_F(EssayBaseTest, RemovingTheFirstOfThreePicturesMovesTheOthersUp) {
    auto essay = openEssay();
    pick(*essay, 3);
    // The images must be loaded before they are noted: null pointers would compare equal below
    // whichever picture had gone.
    pumpUntil([&] { return essay->readyToSend(); });
    const auto second = essay->imageArray()[1].image, third = essay->imageArray()[2].image;
    auto first = slots(*essay).front();
    // The remove button is the slot's last subview, and `deleteImage` finds the picture from the
    // button it is given.
    auto remove = std::dynamic_pointer_cast<platform::Button>(first->subviews().back());
    ASSERT_TRUE(remove);
    essay->deleteImage(*remove);
    const auto left = slots(*essay);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_DOUBLE_EQ(left[0]->frame().minX(), 10);
    EXPECT_DOUBLE_EQ(left[1]->frame().minX(), 100);
    // The tags are renumbered with the frames: the slots that were 1 and 2 are now 0 and 1, in
    // step with `imageArray`.
    EXPECT_EQ(left[0]->tag(), 0);
    EXPECT_EQ(left[1]->tag(), 1);
    ASSERT_EQ(essay->imageArray().size(), 2u);
    EXPECT_EQ(essay->imageArray()[0].image, second);
    EXPECT_EQ(essay->imageArray()[1].image, third);
    // Four pictures scroll, standing at x 45; nine refuse a tenth.
    pick(*essay, 2);
    driver_->settle();
    EXPECT_TRUE(essay->picScrollView->isScrollEnabled());
    EXPECT_DOUBLE_EQ(essay->picScrollView->contentOffset().x, 45);
    // 3 - 1 + 2 + 5 = 9, exactly the limit, so the next request for the library is answered by the
    // alert.
    pick(*essay, 5);
    EXPECT_EQ(essay->picNum(), 9);
    essay->getPhotoLibrary();
    EXPECT_EQ(alertMessage(), "最多添加9张图片");
}

TEST_F(EssayBaseTest, TakesRefusedUnderHalfASecondKeptAboveAndAReleaseOffTheButtonKeepsThePrevious) {
    auto essay = openEssay();
    hold(*essay, 0.4);
    converted(*essay);
    EXPECT_EQ(alertMessage(), "录音时间过短,请重新录制");
    EXPECT_TRUE(essay->vedioPath.empty());
    platform::AlertView::clearVisible();

    advance(2.0);
    hold(*essay, 0.6);
    converted(*essay);
    const std::string first = essay->vedioPath;
    ASSERT_FALSE(first.empty());
    // The label shows whole seconds: 0.6 reads as 1, not 0.
    EXPECT_EQ(essay->recordLabel->text(), "1″");
    EXPECT_FALSE(essay->myvedioView->isHidden());

    advance(2.0);
    hold(*essay, 2.0, false);
    converted(*essay);
    // The take was long enough at 2 seconds, so only the place of the release can have turned it
    // away.
    EXPECT_EQ(essay->vedioPath, first);
    EXPECT_EQ(essay->recordLabel->text(), "1″");

    advance(2.0);
    hold(*essay, 3.0);
    converted(*essay);
    EXPECT_NE(essay->vedioPath, first);
    EXPECT_EQ(essay->recordLabel->text(), "3″");
    // The replaced take's files go: nothing holds them any more.
    EXPECT_FALSE(std::filesystem::exists(MVTPublicMethod::getPathByFileName(first, "wav")));
    // The converted file is named after the take with "wavToAmr" added, so a replaced take has two
    // files to remove.
    EXPECT_FALSE(std::filesystem::exists(MVTPublicMethod::getPathByFileName(first + "wavToAmr", "amr")));
}

// A take that plays stops at a press on the screen's own area, on the record button or
// beside it (a press beside it records nothing).
TEST_F(EssayBaseTest, APressBesideTheRecordButtonStopsTheTakeThatPlays) {
    auto essay = openEssay();
    hold(*essay, 3.0);
    converted(*essay);
    const std::string take = essay->vedioPath;
    ASSERT_FALSE(take.empty());
    essay->playVedio();
    ASSERT_TRUE(essay->myplayer);
    // Beside the button, on the bar the button lies in: the screen's own area.
    const Point button = driver_->centerOf(*essay->vedioImageView);
    // The bar's bounds in window coordinates, the same ones `centerOf` and the touches use.
    const platform::Rect bar = essay->vedioImageView->superview()->convertRectTo(
        essay->vedioImageView->superview()->bounds(), nullptr);
    // Goes 120 to the right of the button's centre if that stays 5 inside the bar, else 5 in from
    // its left edge. With a bar from 0 to 320 and a centre at 305, 425 is past 315, so the press
    // lands at 5.
    const Point beside{bar.maxX() - 5 > button.x + 120 ? button.x + 120 : bar.minX() + 5, button.y};
    const int finger = driver_->beginTouch(beside);
    driver_->endTouch(finger);
    EXPECT_FALSE(essay->myplayer);
    EXPECT_EQ(essay->vedioPath, take);
    EXPECT_FALSE(essay->vedioing());
}

TEST_F(EssayBaseTest, ASendWaitingForTheConversionAndAPictureIsResumedOnce) {
    auto essay = openEssay();
    hold(*essay, 1.0);
    converted(*essay);
    // Puts the finished take back to unconverted, so the test decides when the conversion ends.
    essay->audioRecord->setIsWavToAmrCompleted(false);
    pick(*essay, 1);
    essay->sendBtnClicked(essay->publishButton.get());
    EXPECT_TRUE(essay->sends.empty());
    EXPECT_FALSE(essay->complete);
    // The picture loads first: the take still converts, so no send yet.
    pumpUntil([&] { return essay->imageArray()[0].image != nullptr; });
    EXPECT_TRUE(essay->sends.empty());
    essay->audioRecord->setIsWavToAmrCompleted(true);
    essay->wavToAmrComplete();
    // The repeated notice must not send again: the first one has already used up the waiting send.
    essay->wavToAmrComplete();
    ASSERT_EQ(essay->sends.size(), 1u);
    EXPECT_TRUE(essay->sends[0]);
}

}  // namespace
