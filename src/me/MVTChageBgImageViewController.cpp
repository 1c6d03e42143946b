/*
 * Lays out a three-column grid of cover tiles and carries out the choice made there. A built-in
 * tile is never uploaded here: imageButtonClick writes its bytes, preview flag and cover id into
 * the space found by screenBelow, then pops. The last tile starts the own-picture path, whose
 * cropped result reaches changeHeadImage and goes to SettingsStore. Leaving by the back button or
 * after a finished upload runs through backButtonClick, which clears the preview flag the built-in
 * path sets, so the two exits must stay separate.
 */
#include "me/MVTChageBgImageViewController.h"
#include "core/Routes.h"

#include "me/MVTTimeSpaceViewController.h"
#include "me/SettingsStore.h"
#include "me/SpaceShared.h"
#include "store/NetworkBanner.h"

#include "core/InternationalControl.h"

#include "core/MVTPublicMethod.h"

#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

#include <cmath>

using namespace platform;

MVTChageBgImageViewController::MVTChageBgImageViewController() = default;
MVTChageBgImageViewController::~MVTChageBgImageViewController() = default;

// Position carries meaning: the index becomes the tile's tag, its picture file and its cover id,
// so inserting or reordering names shifts all three. The own-picture entry must stay last, since
// callers recognise it as size minus 1.
const std::vector<std::string>& MVTChageBgImageViewController::tileNames() {
    static const std::vector<std::string> names = {"一线天", "夕阳", "山明水静", "星空", "晶莹",
                                                   "岚溪",   "日月同辉", "秋意", "自定义"};
    return names;
}

void MVTChageBgImageViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    auto back = MVTPublicMethod::navigationleftBarButton();
    // Held weakly by the button closures: they live in views this screen owns, and a strong
    // capture would keep the screen alive through its own buttons.
    std::weak_ptr<MVTChageBgImageViewController> weak = weakAs<MVTChageBgImageViewController>();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->backButtonClick();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    setTitle(localized("更换背景"));
    const Rect screen = Screen::mainScreen().bounds();
    const double W = screen.width(), c = (W - 20) / 3;
    backGroundScrollView_ = std::make_shared<ScrollView>(Rect(0, 0, W, screen.height() - 60));
    backGroundScrollView_->setScrollEnabled(true);
    const auto& names = tileNames();
    const int last = int(names.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        auto tile = Button::buttonWithType(ButtonType::Custom);
        // With a screen 320 wide, c is 100, and tile 4 lands in column 1, row 1: x = 100, y = 1 *
        // 110 + 20 = 130.
        tile->setFrame({std::trunc(c * (i % 3)), std::trunc((i / 3) * (c + 10) + 20), 120, c});
        tile->setBackgroundColor(Color::clear());
        tile->setTag(i);
        tile->setAccessibilityValue(i < last ? std::to_string(i + 1) + ".jpg" : std::string("自定义"));
        tile->addTarget(ControlEventTouchUpInside, [weak, i](Control&) {
            if (auto self = weak.lock()) self->imageButtonClick(i);
        });
        auto thumb = std::make_shared<ImageView>(Rect(20, 0, c - 20, c - 20));
        thumb->setImage(Image::imageNamed(i < last ? std::to_string(i + 1) + ".jpg" : std::string("custom_bg")));
        tile->addSubview(thumb);
        auto label = std::make_shared<Label>(Rect(20, c - 20, c - 15, 25));
        label->setText(names[std::size_t(i)]);
        label->setFont(Font::systemFontOfSize(14));
        label->setTextColor(Color::white(60.0 / 255));
        label->setTextAlignment(TextAlignment::Center);
        label->setBackgroundColor(Color::clear());
        label->setNumberOfLines(0);
        tile->addSubview(label);
        backGroundScrollView_->addSubview(tile);
    }
    // Height is the top of the last row plus one tile and a margin of 20. For nine tiles and c =
    // 100 that is 2 * 110 + 20 + 100 + 20 = 360.
    backGroundScrollView_->setContentSize({W, std::trunc((last / 3) * (c + 10) + 20) + c + 20});
    view()->addSubview(backGroundScrollView_);
}

// Counts from the top of the stack, so the answer is right only while this screen is the topmost
// one: with three screens it returns index 1. Null when there is no navigation controller or
// nothing lies below.
std::shared_ptr<ViewController> MVTChageBgImageViewController::screenBelow() const {
    auto* navigation = navigationController();
    if (!navigation) return nullptr;
    const auto& stack = navigation->viewControllers();
    if (stack.size() < 2) return nullptr;
    return stack[stack.size() - 2];
}

void MVTChageBgImageViewController::imageButtonClick(int tag) {
    const int last = int(tileNames().size()) - 1;
    if (tag < 0 || tag > last) return;
    if (tag == last) {
        iconBtnClick();
        return;
    }
    // Both are checked before anything is written, so the space never gets a partial preview. A
    // space found here also proves that navigationController() is not null for the pop below.
    auto space = std::dynamic_pointer_cast<MVTTimeSpaceViewController>(screenBelow());
    auto picture = Image::imageNamed(std::to_string(tag + 1) + ".jpg");
    if (!space || !picture) return;
    space->setImageData(picture->pngData());
    space->setIsScanBackGround(true);
    // Tile 0 shows "1.jpg" and hands over cover id "151". The pop is done directly because
    // backButtonClick would reset the flag just set.
    space->setImageId(coverIdOfTile(tag));
    navigationController()->popViewController(false);
}

void MVTChageBgImageViewController::cropImageViewControllerDidFinished(ImageRef image) {
    // A crop that gives no picture sends nothing.
    if (!image) return;
    changeHeadImage(image);
}

void MVTChageBgImageViewController::changeHeadImage(const ImageRef& image) {
    const std::string me = space::currentUserId();
    const std::string bytes = MVTPublicMethod::imageData(MVTPublicMethod::scale(image, image->size()));
    const std::string fileName = "来自" + percentEscape(MVTPublicMethod::currentDevicemodel()) + "的空间背景图.png";
    std::weak_ptr<MVTChageBgImageViewController> weak = weakAs<MVTChageBgImageViewController>();
    // The cover and its version are kept by the store, whether or not this screen is still
    // open when the reply comes.
    space::showOverlay(HUD_, view(), true);
    HUD_->setLabelText(localized("正在更换空间背景"));
    SettingsStore::shared().uploadCover(
        "", bytes, fileName, image->jpegData(1.0), [weak](const StoreOutcome& outcome) {
            // The screen may be gone by now, so only the overlay and the way back depend on self;
            // the failure alert does not.
            auto self = weak.lock();
            if (self) space::showOverlay(self->HUD_, self->view(), false);
            if (outcome.done()) {
                if (self) self->backButtonClick();
                return;
            }
            if (!outcome.current) return;
            // A refusal goes straight to the alert without calling tellNotDone; for other failures
            // the alert appears only when tellNotDone returns false.
            if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome))
                AlertView::make(localized("提示"), localized("更换空间背景失败,请重新更改"), {}, "确定")->show();
        });
}

// Does nothing when no screen lies below. The flag is cleared before the pop, and only if that
// screen is a space; the pop happens either way.
void MVTChageBgImageViewController::backButtonClick() {
    auto below = screenBelow();
    if (!below) return;
    if (auto space = std::dynamic_pointer_cast<MVTTimeSpaceViewController>(below)) space->setIsScanBackGround(false);
    navigationController()->popViewController(true);
}
