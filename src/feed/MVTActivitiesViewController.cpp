/*
 * Shows an advert picture over the screen with a close button, and finds, downloads and checks
 * such pictures. viewDidLoad puts up a placeholder, then toGetAdImage tries the picture set
 * beforehand, the stored file and the service, in that order. File and network work runs on a
 * background thread, and layoutPicture fits the views on the main thread. The setters must be
 * called before the view loads. A tap or the close button only tells the delegate, which has to
 * take the view away.
 */
#include "feed/MVTActivitiesViewController.h"

#include "shell/ResourceToken.h"

#include "core/FileDownload.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "core/ServiceId.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/UrlRequest.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

using namespace platform;

MVTActivitiesViewController::MVTActivitiesViewController() = default;

MVTActivitiesViewController::~MVTActivitiesViewController() = default;

// ---- Pictures

std::string MVTActivitiesViewController::pictureFile(const std::string& resourceId) {
    // An empty path stands for a refused id. storedPicture, downloadPicture and toGetAdImage test
    // for it before they touch the disk or the network.
    if (!isPlainServiceId(resourceId)) return {};
    return MVTPublicMethod::getPathByFileName("adImage_" + resourceId, "png");
}

ImageRef MVTActivitiesViewController::storedPicture(const std::string& resourceId) {
    const std::string file = pictureFile(resourceId);
    if (file.empty() || !fileExists(file)) return nullptr;
    auto bytes = readFile(file, kLargestPicture);
    if (!bytes) return nullptr;
    auto picture = Image::imageWithData(*bytes);
    if (!picture || picture->size().width <= 0 || picture->size().height <= 0) return nullptr;
    return picture;
}

ImageRef MVTActivitiesViewController::downloadPicture(const std::string& resourceId) {
    const std::string file = pictureFile(resourceId);
    if (file.empty()) return nullptr;
    UrlRequest request(ServiceAddress::resourceDownloadUrl(resourceId, shell::getTokenWith(resourceId)));
    request.setTimeoutInterval(kPictureTimeout);
    auto picture = download::fetchPicture(request, kLargestPicture, file, [](const std::string& bytes) -> ImageRef {
                       auto image = Image::imageWithData(bytes);
                       // The same size test as in storedPicture, so that what is accepted here
                       // also passes when it is read back from the file.
                       return image && image->size().width > 0 && image->size().height > 0 ? image : nullptr;
                   }).image;
    return picture;
}

// ---- The overlay

void MVTActivitiesViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    const Rect bounds = Screen::mainScreen().bounds();
    const double W = bounds.width(), H = bounds.height();
    view()->setFrame(bounds);
    view()->setBackgroundColor(Color::clear());
    view()->setUserInteractionEnabled(true);

    imageView_ = std::make_shared<ImageView>(Rect(20, 40, W - 40, H - 60));
    imageView_->setUserInteractionEnabled(true);
    imageView_->setImage(Image::imageNamed("default"));
    view()->addSubview(imageView_);
    toGetAdImage();
    // Decided once, at load: with no page address the picture takes no taps.
    if (!MVTPublicMethod::stringIsClassNull(activitiesURL_)) {
        auto weak = weakAs<MVTActivitiesViewController>();
        imageView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto self = weak.lock()) self->didSelected();
        }));
    }

    closeButton_ = Button::buttonWithType(ButtonType::Custom);
    closeButton_->setFrame({W - 40, 20, 40, 40});
    closeButton_->setImage(Image::imageNamed("adClose"));
    // A cross only: the label lets the automation (and a screen reader) find it.
    closeButton_->setAccessibilityLabel("关闭");
    auto weak = weakAs<MVTActivitiesViewController>();
    closeButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->dismissFormSuperView();
    });
    view()->addSubview(closeButton_);
}

void MVTActivitiesViewController::toGetAdImage() {
    auto weak = weakAs<MVTActivitiesViewController>();
    // Posted, not called directly: viewDidLoad calls toGetAdImage before it makes closeButton_,
    // and a direct call would lay out the picture but leave the button at its first place.
    if (picture_) {
        dispatchMain([weak, picture = picture_] {
            if (auto self = weak.lock()) self->layoutPicture(picture);
        });
        return;
    }
    // Normally the home gave the picture; reading or fetching it stays off the main thread,
    // so that neither a large picture nor a slow service freezes the screen.
    const std::string id = imageResourceId_;
    if (pictureFile(id).empty()) return;
    // The block holds the id by value and the screen only weakly, so a slow download neither keeps
    // a closed overlay alive nor reads its fields from another thread.
    dispatchBackground([weak, id] {
        auto picture = storedPicture(id);
        if (!picture) picture = downloadPicture(id);
        if (!picture) return;
        dispatchMain([weak, picture] {
            if (auto self = weak.lock()) self->layoutPicture(picture);
        });
    });
}

void MVTActivitiesViewController::layoutPicture(const ImageRef& picture) {
    if (!imageView_ || !picture) return;
    const Rect bounds = Screen::mainScreen().bounds();
    const double W = bounds.width(), H = bounds.height();
    const Size size = picture->size();
    if (size.width <= 0) return;
    // The width is fixed and the height follows in proportion. On a 320 x 568 screen a 560 x 800
    // picture gives h = 800 * 280 / 560 = 400 and a top of 84; the button goes to (280, 64),
    // centred on the picture's top right corner (300, 84).
    const double h = size.height * (W - 40) / size.width;
    imageView_->setImage(picture);
    imageView_->setFrame({20, (H - h) / 2, W - 40, h});
    if (closeButton_) closeButton_->setFrame({W - 40, (H - h) / 2 - 20, 40, 40});
}

void MVTActivitiesViewController::didSelected() {
    if (auto target = delegate()) target->activitiesViewControllerWillDismissWith(activitiesURL_, titleString_);
}

void MVTActivitiesViewController::dismissFormSuperView() {
    if (auto target = delegate()) target->activitiesViewControllerWillDismiss();
}
