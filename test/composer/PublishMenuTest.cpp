// The publish menu: its layout, its animation, what its taps tell, its "+" kept off the
// screen, and the composers its items open.
#include "ComposerFixture.h"

#include "composer/MVTAddFeelingController.h"
#include "composer/MVTOtherMenuView.h"
#include "shell/myimagePickerViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

using testing_support::ComposerTest;

// Notes what the menu reports: the index of each item tapped, in order, and the number of taps
// beside the items.
struct MenuRecorder : MVTOtherMenuViewDelegate {
    std::vector<int> items;
    int blanks = 0;
    void btnClickedWith(int index) override { items.push_back(index); }
    void blankSpaceClicked() override { ++blanks; }
};

class PublishMenuTest : public ComposerTest {
protected:
    // Writes a real PNG into the test's home directory. The stream is a temporary that closes at
    // the end of its statement, so the file is complete when its path is returned.
    std::filesystem::path picture(const std::string& name, double width, double height) {
        auto path = AppTest::home_ / name;
        std::ofstream(path, std::ios::binary)
            << platform::Image::imageWithColor(platform::Color::rgb255(200, 10, 10), {width, height})->pngData();
        return path;
    }
    // The composers are presented inside a navigation controller, so the one looked for is its
    // first controller. The result is null when nothing is presented, when the stack is empty, or
    // when the root is of another type, so a test can simply check the pointer.
    template <class T>
    std::shared_ptr<T> presentedRoot() {
        auto nav = std::dynamic_pointer_cast<myNavigationController>(tabs_->presentedViewController());
        if (!nav || nav->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<T>(nav->viewControllers().front());
    }
    // Builds a menu apart from the tab bar's own and puts it into the window, so that the driver's
    // taps can reach it and its animation can be followed.
    std::shared_ptr<MVTOtherMenuView> menu(std::shared_ptr<MenuRecorder> recorder) {
        auto view = std::make_shared<MVTOtherMenuView>();
        view->initWithFrame({0, 0, 320, 519});
        view->setDelegate(recorder);
        driver_->window().addSubview(view);
        return view;
    }
};

// The positions are read after the opening animation has settled, since the buttons start together
// at a resting place. The columns mirror each other about the middle of the 320 points: 16 + 244
// and 76 + 184 both make 260.
TEST_F(PublishMenuTest, FourItemsStandInAnArchWithTheirLabelsBelow) {
    auto recorder = std::make_shared<MenuRecorder>();
    auto view = menu(recorder);
    ASSERT_EQ(view->buttons().size(), 4u);
    EXPECT_EQ(view->labels()[0]->text(), "文本");
    view->showAlphAndMenu(true);
    driver_->settle();
    std::vector<double> xs;
    for (auto& button : view->buttons()) xs.push_back(button->frame().minX());
    EXPECT_EQ(xs, (std::vector<double>{16, 76, 184, 244}));
    for (size_t i = 0; i < 4; ++i) {
        const auto button = view->buttons()[i]->frame();
        const auto label = view->labels()[i]->frame();
        // Each label hangs 65 points below the top of its own button and is centred on it, so a
        // label must follow when its button is moved.
        EXPECT_DOUBLE_EQ(label.minY(), button.minY() + 65);
        EXPECT_NEAR(label.midX(), button.midX(), 0.01);
        EXPECT_DOUBLE_EQ(view->labels()[i]->alpha(), 1);
    }
}

TEST_F(PublishMenuTest, OneSchoolHasThreeItemsTheFirstForHomework) {
    // The school is set before the menu is built, so that the menu is made for this school: three
    // items, with 作业 in the place where 文本 stands otherwise.
    MVTAccount::sharedInstance().setSchoolId("114922");
    auto view = menu(std::make_shared<MenuRecorder>());
    ASSERT_EQ(view->buttons().size(), 3u);
    EXPECT_EQ(view->labels()[0]->text(), "作业");
    EXPECT_EQ(view->buttons()[0]->imageForState(platform::ControlStateNormal), platform::Image::imageNamed("new_howk"));
}

// Follows the menu through opening and closing. While the buttons are still on their way the
// labels are invisible and blank taps are off, so a hasty second tap cannot close a menu that is
// only just opening.
TEST_F(PublishMenuTest, LabelsShowAfterTheOpeningAndBlankTapsCountOnlyWhileOpen) {
    auto recorder = std::make_shared<MenuRecorder>();
    auto view = menu(recorder);
    view->showAlphAndMenu(true);
    advance(0.2);
    EXPECT_DOUBLE_EQ(view->labels()[0]->alpha(), 0);
    EXPECT_FALSE(view->tap()->isEnabled());
    // Half a second has now passed since the opening began, and by then the labels must show and
    // the tap must be on.
    advance(0.3);
    EXPECT_DOUBLE_EQ(view->labels()[0]->alpha(), 1);
    EXPECT_TRUE(view->tap()->isEnabled());
    driver_->tapPoint({10, 100});
    EXPECT_EQ(recorder->blanks, 1);
    driver_->tap(view->buttons()[2]);
    EXPECT_EQ(recorder->items, (std::vector<int>{2}));
    // Tapping an item only tells the delegate; the menu does not hide itself, so closing it is
    // left to whoever listens.
    EXPECT_FALSE(view->isHidden());

    // On closing, the labels vanish at once, but the view is hidden only after the buttons have
    // travelled back. The order matters: a view hidden at the start would cut the animation off.
    view->showAlphAndMenu(false);
    EXPECT_DOUBLE_EQ(view->labels()[0]->alpha(), 0);
    driver_->settle();
    EXPECT_TRUE(view->isHidden());
    const auto rest = view->buttons()[0]->frame();
    // The resting place is at the middle of the bottom edge: 130 from the left and 60 above the
    // lower end of a view 519 high.
    EXPECT_DOUBLE_EQ(rest.minX(), 130);
    EXPECT_DOUBLE_EQ(rest.minY(), 519 - 60);
}

TEST_F(PublishMenuTest, ItsPlusIsNeverOnScreenAndItsItemsOpenTheirComposers) {
    // The box and its "+" are built but put nowhere: nothing floats over the feed's rows,
    // on any tab.
    auto box = tabs_->addMenuBgView();
    ASSERT_TRUE(box);
    // The first tab is visited again at the end, so a box added only on coming back to it would be
    // noticed too.
    for (int tab : {0, 1, 0}) {
        tabs_->itemCliced(*tabs_->buttonForTab(tab));
        driver_->settle();
        EXPECT_EQ(box->superview(), nullptr) << tab;
        EXPECT_EQ(tabs_->middleAddBtn()->superview(), nullptr) << tab;
        // Looks through the whole view tree of the tab bar, since the button could be on screen
        // inside some other container.
        EXPECT_FALSE(tabs_->middleAddBtn()->isDescendantOf(tabs_->view().get())) << tab;
    }
    EXPECT_TRUE(tabs_->otherMenuView()->isHidden());
    // Opened by its code, the menu still opens its composers.
    tabs_->toShowOtherBtn(*tabs_->middleAddBtn());
    driver_->settle();
    EXPECT_FALSE(tabs_->otherMenuView()->isHidden());
    driver_->tap(tabs_->otherMenuView()->buttons()[0]);
    // Time for the menu to close and for the composer to be presented, as both are checked next.
    advance(0.5);
    driver_->settle();
    EXPECT_TRUE(tabs_->otherMenuView()->isHidden());
    auto composer = presentedRoot<AddPicViewController>();
    ASSERT_TRUE(composer);
    // The first item starts a post without a picture, so the composer must not think it was opened
    // with one.
    EXPECT_FALSE(composer->isImage);
    closePresented();
}

// The check for a class comes before anything an item does by itself, so every code gets the same
// alert, even "4", which has no button among the four of the menu. The alert is known by its tag,
// and its button 1 leaves without opening a screen.
TEST_F(PublishMenuTest, EveryItemAsksAUserWithoutAClassToJoinFirst) {
    MVTAccount::sharedInstance().setClassId(std::nullopt);
    for (const char* item : {"0", "1", "2", "3", "4"}) {
        SCOPED_TRACE(item);
        tabs_->whichMenuClickedWith(item);
        auto alert = driver_->alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->tag(), MyTabBarController::kJoinClassAlertTag);
        driver_->pressAlertButton(1);
        driver_->settle();
        EXPECT_FALSE(tabs_->presentedViewController());
    }
}

// No source files have been given to the camera here, and the picker then counts as having none.
// The person gets an alert instead of an empty picker.
TEST_F(PublishMenuTest, WithoutACameraTheUserIsToldSo) {
    tabs_->whichMenuClickedWith("1");
    auto alert = driver_->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "设备没有照相功能");
    EXPECT_FALSE(tabs_->presentedViewController());
}

TEST_F(PublishMenuTest, ACameraPictureOpensThePictureComposerWithIt) {
    // Giving the camera a source file makes it available, and the file serves as the shot that is
    // taken.
    platform::ImagePickerController::setSourceFiles(platform::ImagePickerSourceType::Camera, {picture("shot.png", 40, 30)});
    tabs_->whichMenuClickedWith("1");
    auto picker = std::dynamic_pointer_cast<myimagePickerViewController>(tabs_->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->allowsEditing());
    ASSERT_TRUE(picker->pickFileAtIndex(0));
    driver_->settle();
    auto composer = presentedRoot<AddPicViewController>();
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->isImage);
    waitForPictures(*composer);
    ASSERT_EQ(composer->picNum, 1);
    // The width of 40 is that of the file written above, so it shows that the picture picked is
    // the one that reached the composer, unscaled.
    EXPECT_EQ(composer->imageArray[0]->size().width, 40);
}

TEST_F(PublishMenuTest, AlbumOffersPhotosOnlyAtMostNineAndOpensTheComposerWithTheChoice) {
    std::vector<std::filesystem::path> library;
    // Each picture is one point wider than the one before, from 10 to 20, so a stored file can be
    // traced back to its place in the library by its width alone.
    for (int i = 0; i < 11; ++i) library.push_back(picture(std::to_string(i) + ".png", 10 + i, 10));
    auto movie = AppTest::home_ / "clip.mov";
    std::ofstream(movie) << "not a picture";
    // The movie goes into the middle, at index 3, so leaving it out has to close a gap. The picker
    // then offers eleven items, and from there on an index among them is one lower than in the
    // library.
    library.insert(library.begin() + 3, movie);
    platform::ImagePickerController::setSourceFiles(platform::ImagePickerSourceType::PhotoLibrary, library);
    tabs_->whichMenuClickedWith("2");
    auto picker = std::dynamic_pointer_cast<platform::AssetsPickerController>(tabs_->presentedViewController());
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->offered().size(), 11u);
    // Chosen from the back, 10 down to 2, so the order of choice differs from that of the library.
    for (size_t i = 0; i < 9; ++i) EXPECT_TRUE(picker->toggleAssetAtIndex(10 - i));
    EXPECT_FALSE(picker->toggleAssetAtIndex(0));  // the tenth is refused
    EXPECT_TRUE(picker->toggleAssetAtIndex(10));  // un-choosing frees a place
    // The choice is now 9 down to 2 and then 0, nine pictures again. Item 10, the first one
    // chosen, is gone, so item 9 with its width of 19 leads, and item 0 with its width of 10 comes
    // last.
    EXPECT_TRUE(picker->toggleAssetAtIndex(0));
    picker->finish();
    driver_->settle();
    auto composer = presentedRoot<AddPicViewController>();
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->isImage);
    waitForPictures(*composer);
    ASSERT_EQ(composer->picNum, 9);
    // In the order chosen: the first file holds the picture 19 points wide.
    EXPECT_EQ(platform::Image::imageWithContentsOfFile(composer->picPathArr->at(0))->size().width, 19);
    EXPECT_EQ(platform::Image::imageWithContentsOfFile(composer->picPathArr->at(8))->size().width, 10);
}

TEST_F(PublishMenuTest, OneMoodADay) {
    tabs_->whichMenuClickedWith("3");
    driver_->settle();
    EXPECT_TRUE(presentedRoot<MVTAddFeelingController>());
    closePresented();

    // Writes the day's record directly, as if a mood had been sent, so the menu's refusal is
    // tested without going through the service. The first half of the test shows that the same
    // item opens the composer while no record exists.
    MVTAddFeelingController::recordToday("12");
    tabs_->whichMenuClickedWith("3");
    auto alert = driver_->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "一天之内只可以发送一次心情哦");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "好的");
    EXPECT_FALSE(tabs_->presentedViewController());
}

}  // namespace
