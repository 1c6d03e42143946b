/*
 * Base behaviour shared by the screens: layout set-up on load, a right bar button, an empty-state
 * view, a delayed filter announcement and a waiting overlay. The empty-state view is built once
 * and moved between hosts, while the overlay is made anew for each showing. A chosen filter
 * travels from its button through a short delay to a notification that carries its title.
 */
#include "shell/ViewViewController.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"

#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

#include <optional>

using namespace platform;

ViewViewController::ViewViewController() = default;

ViewViewController::~ViewViewController() = default;

void ViewViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // SDH is settled here, so a subclass that reads it for its layout must call this method first.
    SDH = 0;
    if (Screen::systemVersion() >= 7.0) {
        setEdgesForExtendedLayout(RectEdgeNone);
        SDH = 20;
    }
    view()->setBackgroundColor(Color::rgba(0.961, 0.961, 0.961, 1));
}

// The setter only stores the flag; its value is read when this method is called.
StatusBarStyle ViewViewController::preferredStatusBarStyle() const {
    return statusBarLightContent_ ? StatusBarStyle::LightContent : StatusBarStyle::Default;
}

std::shared_ptr<Button> ViewViewController::addButtonWithTitle(const std::string& title, Control::Handler action) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({0, 0, 44, 40});
    button->setTitle(title);
    button->setTitleColor(Color::rgba(0.38, 0.78, 0.976, 1));
    button->titleLabel()->setFont(Font::systemFontOfSize(18));
    // An empty action still gives a visible button, just without a handler.
    if (action) button->addTarget(ControlEventTouchUpInside, std::move(action));
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(button));
    return button;
}

void ViewViewController::isNoDataNowWith(bool show, const std::shared_ptr<View>& host) {
    if (!show) {
        if (noDataView) noDataView->removeFromSuperview();
        return;
    }
    // Built on first show only, so the label keeps the text looked up at that time.
    if (!noDataView) {
        noDataView = std::make_shared<View>(Rect(0, 0, 120, 150));
        noDataView->setBackgroundColor(Color::clear());
        auto picture = std::make_shared<ImageView>(Rect(0, 0, 120, 120));
        picture->setBackgroundColor(Color::clear());
        picture->setImage(Image::imageNamed("nodataImg.png"));
        noDataView->addSubview(picture);
        auto label = std::make_shared<Label>(Rect(0, 120, 120, 30));
        label->setBackgroundColor(Color::clear());
        label->setFont(Font::systemFontOfSize(16));
        label->setTextColor(Color::rgba(0.831, 0.867, 0.875, 1));
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setText(localized("暂无数据"));
        noDataView->addSubview(label);
    }
    // Detached before the host check, so showing with a null host takes the view off its former
    // host and leaves it nowhere.
    noDataView->removeFromSuperview();
    if (!host) return;
    // Half the screen's width and half the host's height, in the host's coordinates: a 320-wide
    // screen and a 400-high host give (160, 200), so the 120 x 150 view spans y 125 to 275.
    noDataView->setCenter({Screen::mainScreen().bounds().width() / 2, host->frame().height() / 2});
    host->addSubview(noDataView);
}

void ViewViewController::didSelectWhich(Button& button) {
    // Copied now because the button is only a reference and may be gone when the delayed call
    // runs.
    std::string title = button.currentTitle();
    // The delayed call keeps the screen alive until it has run.
    auto self = std::static_pointer_cast<ViewViewController>(shared_from_this());
    RunLoop::main().performAfter(0.1, [self, title] { self->tosendSelect(title); });
}

void ViewViewController::tosendSelect(const std::string& title) {
    NotificationCenter::defaultCenter().postNotification(kShowDidSelectItemNotification, title);
}

void ViewViewController::toClickedMove(Control& control) {
    // A control without a superview is left alone.
    if (auto holder = control.superview()) holder->removeFromSuperview();
}

void ViewViewController::showWaitingOverlay(bool show, const std::string& text) {
    if (!show) {
        if (waitingOverlay_) waitingOverlay_->hide(true);
        // The pointer is dropped right after hide, so the overlay must detach itself; the
        // remove-on-hide setting made at creation sees to that.
        waitingOverlay_.reset();
        return;
    }
    // The earlier overlay is taken out directly, without hide, so two never stack.
    if (waitingOverlay_) waitingOverlay_->removeFromSuperview();
    waitingOverlay_ = ProgressHUD::showHUDAddedTo(view(), true);
    waitingOverlay_->setRemoveFromSuperViewOnHide(true);
    if (!text.empty()) waitingOverlay_->setLabelText(text);
}

