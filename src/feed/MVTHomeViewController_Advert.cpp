// The school's advert on the home feed: the request, the banner row for the roles it
// names, the overlay above the whole window and the page either of them opens.

#include "feed/MVTHomeViewController.h"
#include "core/Routes.h"
#include "details/PostReads.h"

#include "shell/AccountSession.h"
#include "shell/MVTExplainViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/BackgroundQueue.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace platform;

// The request holds the home only weakly, so a reply that arrives after the screen is gone is
// dropped.
void MVTHomeViewController::getAdvertisementData() {
    auto weak = weakAs<MVTHomeViewController>();
    PostReads::askForAdverts(kAdvertTimeout, kMaxReplyBytes, [weak](const AdvertsListed& listed) {
        if (auto self = weak.lock()) self->advertReplied(listed);
    });
}

// Overlay and banner are handled apart: one reply may lead to both, to one or to neither.
void MVTHomeViewController::advertReplied(const AdvertsListed& listed) {
    // The overlay is held only while it can still show: an entry that names no picture this
    // app can fetch (no id, or a blank one) is no overlay at all.
    const auto& overlay = listed.overlay;
    if (overlay && !MVTActivitiesViewController::pictureFile(overlay->resourceId).empty()) {
        auto screen = std::make_shared<MVTActivitiesViewController>();
        screen->setDelegate(weakAs<MVTActivitiesViewControllerDelegate>());
        screen->setActivitiesURL(overlay->url);
        screen->setImageResourceId(overlay->resourceId);
        screen->setTitleString(overlay->title);
        // The member must be set before toGetAdImage is called, because that method takes its weak
        // reference to the overlay from it.
        activitiesViewController_ = screen;
        toGetAdImage(screen->imageResourceId());
    }
    // An account without a role is put to admits as an empty string.
    if (listed.banner && listed.banner->admits(MVTAccount::sharedInstance().role().value_or("")))
        toGetAdImageWith(*listed.banner);
}

// Looks for the stored picture first and downloads only when there is none, both on a background
// queue. The result goes back to the main queue, where the views are touched. The overlay is held
// weakly meanwhile, so one dropped or replaced during the download is not kept alive by it.
void MVTHomeViewController::toGetAdImage(const std::string& resourceId) {
    auto weak = weakAs<MVTHomeViewController>();
    std::weak_ptr<MVTActivitiesViewController> overlay = activitiesViewController_;
    dispatchBackground([weak, overlay, resourceId] {
        auto picture = MVTActivitiesViewController::storedPicture(resourceId);
        if (!picture) picture = MVTActivitiesViewController::downloadPicture(resourceId);
        dispatchMain([weak, overlay, picture] {
            auto self = weak.lock();
            auto screen = overlay.lock();
            if (!self || !screen) return;
            // No picture, no overlay: it is let go rather than held for ever unshown.
            if (!picture) {
                // A newer reply may have put another overlay in the member by now. Only the
                // overlay this picture was meant for is cleared.
                if (screen == self->activitiesViewController_) self->activitiesViewController_.reset();
                return;
            }
            screen->setPicture(picture);
            self->showOverlay(screen);
        });
    });
}

void MVTHomeViewController::showOverlay(const std::shared_ptr<MVTActivitiesViewController>& overlay) {
    // Only the overlay of this home, while it is still wanted.
    if (overlay != activitiesViewController_) return;
    auto window = AccountSession::appWindow();
    // The key window stands in when the session has no window. With neither, the overlay is not
    // added.
    if (!window) window = Window::keyWindowRef();
    if (!window) return;
    window->addOverlayView(overlay->view());
}

// The row waits for its picture, since the picture's shape gives the row its height. A blank
// picture name or a failed download therefore leaves the feed without a banner.
void MVTHomeViewController::toGetAdImageWith(const Advert& banner) {
    const std::string resourceId = banner.resourceId;
    if (MVTActivitiesViewController::pictureFile(resourceId).empty()) return;
    auto weak = weakAs<MVTHomeViewController>();
    dispatchBackground([weak, banner, resourceId] {
        auto picture = MVTActivitiesViewController::storedPicture(resourceId);
        if (!picture) picture = MVTActivitiesViewController::downloadPicture(resourceId);
        if (!picture) return;
        dispatchMain([weak, banner, picture] {
            if (auto self = weak.lock()) self->showBanner(banner, picture);
        });
    });
}

void MVTHomeViewController::showBanner(const Advert& banner, const ImageRef& picture) {
    const Size size = picture->size();
    // A picture without width or height gives no usable ratio, and a zero width would be a
    // division by zero in the next step.
    if (size.width <= 0 || size.height <= 0) return;
    // The picture fills the screen's width and keeps its shape: 640 by 160 on a screen 320 wide
    // gives 160 / 640 * 320 = 80.
    adH_ = size.height / size.width * Screen::mainScreen().bounds().width();
    // Read before advert_ is overwritten: it decides between redrawing a row that is already there
    // and inserting a new one. Inserting on every call would add a second row for the same banner.
    const bool shown = advert_.has_value();
    advert_ = banner;
    adPicture_ = picture;
    if (shown) {
        if (table_) table_->reloadData();
        return;
    }
    showAd();
}

// Inserts the banner at section 0, row 0, the same place toCloseAdView deletes from. advert_ is
// already set at this point, so a table that asks for its rows during the update can count the
// banner.
void MVTHomeViewController::showAd() {
    if (!table_) return;
    table_->beginUpdates();
    table_->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Bottom);
    table_->endUpdates();
}

// Builds the row in layers, where a later subview lies above an earlier one: the picture, a clear
// button of the same size, then the cross. Without an advert only the cross is added.
void MVTHomeViewController::fillAdvertCell(View& content) {
    const double W = Screen::mainScreen().bounds().width();
    auto weak = weakAs<MVTHomeViewController>();
    if (advert_) {
        auto picture = std::make_shared<ImageView>(Rect(0, 0, W, adH_));
        picture->setBackgroundColor(Color::white(0.961));
        picture->setUserInteractionEnabled(false);
        if (adPicture_) picture->setImage(adPicture_);
        content.addSubview(picture);
        auto open = Button::buttonWithType(ButtonType::Custom);
        open->setFrame({0, 0, W, adH_});
        open->setBackgroundColor(Color::clear());
        // Address and title travel on the button itself, and toshowAdView reads them back from
        // there. A tap so opens the advert this row was drawn with. Changing either field for
        // accessibility reasons would change what is opened.
        open->setAccessibilityValue(advert_->url);
        open->setAccessibilityHint(advert_->title);
        open->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toshowAdView(static_cast<Button&>(control));
        });
        content.addSubview(open);
    }
    auto close = Button::buttonWithType(ButtonType::Custom);
    // A square of 44 at the right edge, centred in height: for a width of 320 and a banner 80 high
    // it starts at x 276, y 18.
    close->setFrame({W - 44, (adH_ - 44) / 2, 44, 44});
    close->setBackgroundColor(Color::clear());
    close->setImage(Image::imageNamed("adClose"));
    close->setImageEdgeInsets({12, 14, 12, 10});
    // A cross only: the label lets the automation (and a screen reader) find it.
    close->setAccessibilityLabel("关闭");
    close->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toCloseAdView();
    });
    // Added last so that it lies above the clear button; otherwise a tap on the cross would open
    // the advert.
    content.addSubview(close);
}

void MVTHomeViewController::toshowAdView(Button& button) {
    showAdControlWith(button.accessibilityValue(), button.accessibilityHint());
}

// Shared by the banner's button and the overlay's dismissal. An advert without a usable address
// opens no page.
void MVTHomeViewController::showAdControlWith(const std::string& url, const std::string& title) {
    if (MVTPublicMethod::stringIsClassNull(url)) return;
    auto page = std::make_shared<MVTExplainViewController>();
    page->setATag(1);
    page->setIsFromHomeView(true);
    presentViewController(myNavigationController::withRoot(page), true);
    page->loadWithUrl(url);
    page->setNewTitle(title);
}

void MVTHomeViewController::toCloseAdView() {
    // A second tap while the row is still sliding away ends here, so the row is not deleted twice.
    if (!advert_) return;
    // The advert is cleared before the row is deleted, so that the table's data and its rows agree
    // when the update ends.
    advert_.reset();
    adPicture_.reset();
    if (!table_) return;
    table_->beginUpdates();
    table_->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Top);
    table_->endUpdates();
}

// Also serves an overlay whose picture is still loading. Once the member is cleared, showOverlay
// turns the late picture away because the overlay no longer matches.
void MVTHomeViewController::removeOverlay() {
    if (!activitiesViewController_) return;
    // Asking for the view could build it just to remove it, hence the check that it is loaded.
    if (activitiesViewController_->isViewLoaded()) activitiesViewController_->view()->removeFromSuperview();
    activitiesViewController_.reset();
}

void MVTHomeViewController::activitiesViewControllerWillDismiss() { removeOverlay(); }

void MVTHomeViewController::activitiesViewControllerWillDismissWith(const std::string& url, const std::string& title) {
    removeOverlay();
    showAdControlWith(url, title);
}
