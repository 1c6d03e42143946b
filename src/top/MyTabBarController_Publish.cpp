// The publish menu: a text post, a camera photo, album pictures and the mood of the day,
// each opening its composer. It is built with its green box and "+" but neither is put on
// screen: a box floating over the tab bar covered the feed's rows (their comments, counts
// and the list's last row). Posts are written from the "+" in the feed's own bar.
#include "top/MyTabBarController.h"

#include "composer/AddPicViewController.h"
#include "composer/MVTAddFeelingController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "shell/myNavigationController.h"
#include "shell/myimagePickerViewController.h"

#include "platform/RunLoop.h"
#include "platform/Values.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <cmath>

using namespace platform;

namespace {

constexpr double kMenuBarHeight = 49;
const Color kBoxGreen = Color::rgb255(58, 155, 33);

double publishScreenWidth() { return Screen::mainScreen().bounds().width(); }

}  // namespace

// Builds the menu once. A second call returns at the first check, so the menu and the open or
// closed state held by the button survive. The controller must already be owned by a shared_ptr,
// because shared_from_this is used for the delegate and the button's handler. The other menu
// methods read otherMenuView_ and middleAddBtn_ without a null check, so this has to run before
// them.
void MyTabBarController::initPublishMenu() {
    if (otherMenuView_) return;
    auto root = view();
    const double width = publishScreenWidth();
    otherMenuView_ = std::make_shared<MVTOtherMenuView>();
    // The height stops 49 points short of the screen's, so the open menu ends where the tab bar
    // begins.
    otherMenuView_->initWithFrame(Rect(0, 0, width, Screen::mainScreen().bounds().height() - kMenuBarHeight));
    otherMenuView_->setDelegate(std::static_pointer_cast<MyTabBarController>(shared_from_this()));
    root->addSubview(otherMenuView_);
    otherMenuView_->setHidden(true);

    // Its place were it shown: centred, its bottom 4 points above the bar.
    const double barTop = root->bounds().height() - kMenuBarHeight;
    // On a root view 320 by 568 the bar's top is 519, so the box lies at x 137 and y 475, and its
    // bottom edge is at 515.
    addMenuBgView_ = std::make_shared<View>(Rect((width - 46) / 2, barTop - 4 - 40, 46, 40));
    addMenuBgView_->setBackgroundColor(kBoxGreen);
    addMenuBgView_->setCornerRadius(4.8);
    middleAddBtn_ = Button::buttonWithType(ButtonType::Custom);
    // The 40 point button leaves 3 points on either side of the 46 point box. Its insets of 9.5
    // leave 21 by 21 points for the picture.
    middleAddBtn_->setFrame({3, 0, 40, 40});
    middleAddBtn_->setBackgroundColor(Color::clear());
    middleAddBtn_->setImage(Image::imageNamed("add_un"));
    middleAddBtn_->setImage(Image::imageNamed("add_did"), ControlStateSelected);
    middleAddBtn_->setImageEdgeInsets(EdgeInsets(9.5, 9.5, 9.5, 9.5));
    middleAddBtn_->setAccessibilityLabel("+");
    // The controller owns the button and the button owns this handler, so a strong capture would
    // be a cycle that keeps both alive.
    std::weak_ptr<MyTabBarController> weak = std::static_pointer_cast<MyTabBarController>(shared_from_this());
    middleAddBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toShowOtherBtn(static_cast<Button&>(control));
    });
    // Unselected means closed; toShowOtherBtn takes the menu's state from this flag.
    middleAddBtn_->setSelected(false);
}

// Flips the menu. The button's selected flag is the state: the new value is its opposite, and it
// drives the menu view, the button's turn, the tab bar's fade and the box's colour alike. Calls
// therefore have to come in pairs, one to open and one to close.
void MyTabBarController::toShowOtherBtn(Button& button) {
    const bool open = !button.isSelected();
    button.setSelected(open);
    // Taps on the button and the tab bar are shut out while the animation runs, so they can't flip
    // the state halfway. The completion block below lets them in again.
    button.setUserInteractionEnabled(false);
    if (mytabbarView_) mytabbarView_->setUserInteractionEnabled(false);
    otherMenuView_->showAlphAndMenu(open);
    std::weak_ptr<MyTabBarController> weak = std::static_pointer_cast<MyTabBarController>(shared_from_this());
    animate(
        MVTOtherMenuView::kAnimationSeconds,
        [this, &button, open] {
            // Minus a quarter of pi is 45 degrees, which turns the "+" into a cross while the menu
            // is open.
            button.setTransform(open ? AffineTransform::rotation(-M_PI / 4) : AffineTransform::identity());
            if (mytabbarView_) mytabbarView_->setAlpha(open ? 0 : 1);
            // The same green as kBoxGreen, with only its opacity going to 0 or back to 1.
            addMenuBgView_->setBackgroundColor(Color::rgb255(58, 155, 33, open ? 0 : 1));
        },
        [weak](bool) {
            if (auto self = weak.lock()) {
                self->middleAddBtn_->setUserInteractionEnabled(true);
                if (self->mytabbarView_) self->mytabbarView_->setUserInteractionEnabled(true);
            }
        });
}

// This is the same flip as the button's, not a plain close, so it counts on the menu being open
// when its blank space is tapped.
void MyTabBarController::blankSpaceClicked() { toShowOtherBtn(*middleAddBtn_); }

// Flips the menu closed at once and acts on the choice 0.3 seconds later. The index is copied into
// the delayed block, and a controller gone by then makes the block do nothing.
void MyTabBarController::btnClickedWith(int index) {
    toShowOtherBtn(*middleAddBtn_);
    std::weak_ptr<MyTabBarController> weak = std::static_pointer_cast<MyTabBarController>(shared_from_this());
    RunLoop::main().performAfter(0.3, [weak, index] {
        if (auto self = weak.lock()) self->whichMenuClickedWith(std::to_string(index));
    });
}

// Takes the index as text and turns it back into a number. Someone without a class gets the join
// alert for 0 to 4 and no composer opens. Index 4 passes that check but has no case below, so for
// others it does nothing, like any number outside the range.
void MyTabBarController::whichMenuClickedWith(const std::string& index) {
    const long long k = integerValue(index);
    if (k >= 0 && k <= 4 && MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    std::weak_ptr<MyTabBarController> weak = std::static_pointer_cast<MyTabBarController>(shared_from_this());
    switch (k) {
        case 0: {
            auto composer = std::make_shared<AddPicViewController>();
            // No picture and false make this the text post; the camera path passes its picture and
            // true.
            composer->initWithImage(nullptr, false);
            newVC(composer);
            break;
        }
        case 1:
            // The camera is asked for before a picker is made, so a device without one gets the
            // alert and no picker.
            if (!ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
                AlertView::make(localized("提示"), localized("设备没有照相功能"), weak, localized("确定"))->show();
            } else {
                auto picker = std::make_shared<myimagePickerViewController>();
                picker->setSourceType(ImagePickerSourceType::Camera);
                picker->setAllowsEditing(true);
                picker->setDelegate(weak);
                presentViewController(picker, false);
            }
            break;
        case 2: {
            auto picker = std::make_shared<AssetsPickerController>();
            picker->setMaximumNumberOfSelection(9);
            picker->setDelegate(weak);
            presentViewController(picker, true);
            break;
        }
        case 3: {
            // A missing user id becomes an empty string, and the check for today's mood is then
            // made under that.
            const std::string user = MVTAccount::sharedInstance().userId().value_or("");
            if (MVTAddFeelingController::sentToday(user)) {
                AlertView::make(localized("提示"), localized("一天之内只可以发送一次心情哦"), weak, "好的")->show();
            } else {
                auto mood = std::make_shared<MVTAddFeelingController>();
                mood->init();
                newVC(mood);
            }
            break;
        }
        default: break;
    }
}

// Anything other than a still picture leaves image null: the picker is still dismissed, but no
// composer follows.
void MyTabBarController::imagePickerControllerDidFinishPickingMedia(ImagePickerController& picker,
                                                                    const PickedMediaInfo& info) {
    ImageRef image = info.mediaType == "public.image" ? info.originalImage : nullptr;
    std::weak_ptr<MyTabBarController> weak = std::static_pointer_cast<MyTabBarController>(shared_from_this());
    // The composer waits for the dismissal to finish, since this controller is still presenting
    // the picker until then.
    picker.dismissViewController(true, [weak, image] {
        auto self = weak.lock();
        if (!self || !image) return;
        // Touches are off from here until newVC turns them on again, so nothing else can be opened
        // in the gap before the composer.
        self->view()->setUserInteractionEnabled(false);
        RunLoop::main().performAfter(0, [weak, image] {
            if (auto self = weak.lock()) {
                auto composer = std::make_shared<AddPicViewController>();
                composer->initWithImage(image, true);
                self->newVC(composer);
            }
        });
    });
}

void MyTabBarController::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void MyTabBarController::assetsPickerControllerDidFinishPickingAssets(AssetsPickerController&,
                                                                      const std::vector<PickedAsset>& assets) {
    if (assets.empty()) return;
    std::weak_ptr<MyTabBarController> weak = std::static_pointer_cast<MyTabBarController>(shared_from_this());
    // The block holds its own copy of the assets, as the caller's vector is only a reference and
    // need not last until the block runs.
    RunLoop::main().performAfter(0.1, [weak, assets] {
        if (auto self = weak.lock()) self->toCreatAddPicWith(assets);
    });
}

void MyTabBarController::toCreatAddPicWith(const std::vector<PickedAsset>& assets) {
    // The assets go as they are: the composer reads their pictures off the main thread.
    auto composer = std::make_shared<AddPicViewController>();
    composer->initWithMutableImages(assets);
    presentViewController(myNavigationController::withRoot(composer), true);
}

// Wraps the screen in a navigation controller of its own and presents it. The camera path relies
// on the last line: it switched the view's touches off, and without this they would stay off once
// the composer is closed. For the text and mood composers it changes nothing.
void MyTabBarController::newVC(const std::shared_ptr<ViewController>& screen) {
    presentViewController(myNavigationController::withRoot(screen), true);
    view()->setUserInteractionEnabled(true);
}
