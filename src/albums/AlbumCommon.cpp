/*
 * Loads album pictures through a file cache in the documents folder and puts them on views.
 * showThumbnail ties the parts together: it names the cache file, tries it on the calling thread,
 * and otherwise has fetchPicture download and decode in the background, then sets the result on
 * the main thread. The view's accessibility hint is the shared state that tells a late result
 * whether it is still wanted.
 */
#include "albums/AlbumCommon.h"

#include "core/FileDownload.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "core/ServiceId.h"
#include "shell/ResourceToken.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/UrlRequest.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace albums {

namespace {
// Pictures larger than this are refused: a full picture of the service stays well below.
constexpr std::size_t kAlbumLargestPicture = 16u * 1024 * 1024;
constexpr double kAlbumPictureTimeout = 30;

std::string documentsFile(const std::string& name) { return (Paths::documentsDirectory() / name).string(); }
}  // namespace

// The prefix keeps the two kinds of picture apart: id 12 gives "album12" here and "12" in
// fullPictureFile, so a thumbnail is never taken for a full picture.
std::string thumbnailFile(const std::string& resourceId) {
    return isPlainServiceId(resourceId) ? documentsFile("album" + resourceId) : std::string();
}

std::string fullPictureFile(const std::string& moduleId) {
    return isPlainServiceId(moduleId) ? documentsFile(moduleId) : std::string();
}

std::shared_ptr<Image> cachedPicture(const std::string& file, int shorterSideAtLeast) {
    if (file.empty() || !fileExists(file)) return nullptr;
    auto bytes = readFile(file, kAlbumLargestPicture);
    return bytes ? Image::imageWithData(*bytes, 1, shorterSideAtLeast) : nullptr;
}

// Rounded up so the picture does not fall short by a fraction: a view of 75.5 by 60 points at
// scale 3 needs 226.5, which gives 227.
int fillingPixels(const View& view) {
    const Size size = view.frame().size;
    return int(std::ceil(std::max(size.width, size.height) * Screen::mainScreen().scale()));
}

std::string thumbnailUrl(const std::string& resourceId, const std::string& size) {
    return ServiceAddress::resourceThumbnailUrl(resourceId, size, shell::getTokenWith(resourceId));
}

std::string downloadUrl(const std::string& moduleId) {
    return ServiceAddress::resourceDownloadUrl(moduleId, shell::getTokenWith(moduleId));
}

void fetchPicture(const std::string& url, const std::string& cacheFile,
                  std::function<void(std::shared_ptr<Image>)> done, int shorterSideAtLeast) {
    if (url.empty()) {
        // An id that cannot name its resource: no request, the picture fails as a missing one.
        dispatchMain([done = std::move(done)] { done(nullptr); });
        return;
    }
    dispatchBackground([url, cacheFile, done = std::move(done), shorterSideAtLeast] {
        UrlRequest request(url);
        request.setTimeoutInterval(kAlbumPictureTimeout);
        // A picture already kept stays.
        std::shared_ptr<Image> image =
            download::fetchPicture(
                request, kAlbumLargestPicture, cacheFile,
                [shorterSideAtLeast](const std::string& bytes) { return Image::imageWithData(bytes, 1, shorterSideAtLeast); },
                false)
                .image;
        // Download and decoding are over by now; only the handover runs on the main thread, where
        // views may be touched.
        dispatchMain([done, image] { done(image); });
    });
}

void showThumbnail(const std::shared_ptr<ImageView>& view, const std::string& resourceId) {
    // Set before anything else, even for an empty id: a fetch still running for an earlier id then
    // no longer matches and leaves the view alone.
    view->setAccessibilityHint(resourceId);
    if (resourceId.empty()) return;
    const std::string file = thumbnailFile(resourceId);
    // Measured now, so the view needs its final frame before this call; a view without a size
    // gives 0.
    const int pixels = fillingPixels(*view);
    if (auto cached = cachedPicture(file, pixels)) {
        view->setImage(cached);
        return;
    }
    // An id that names no file is still shown, only never cached.
    std::weak_ptr<ImageView> weak = view;
    // The weak pointer lets the view go away while its picture is still loading.
    fetchPicture(
        thumbnailUrl(resourceId, "m"), file,
        [weak, resourceId](std::shared_ptr<Image> image) {
            auto target = weak.lock();
            // If the view asked for 7 and was then reused for 8, the answer for 7 is dropped here.
            // A failed fetch leaves the present picture in place.
            if (image && target && target->accessibilityHint() == resourceId) target->setImage(image);
        },
        pixels);
}

std::shared_ptr<platform::Button> setAddBarButton(platform::NavigationItem& item, std::function<void()> action) {
    using namespace platform;
    auto container = std::make_shared<View>(Rect(0, 0, 44, 44));
    container->setBackgroundColor(Color::clear());
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({8, 0, 44, 44});
    button->setBackgroundColor(Color::clear());
    button->setImage(Image::imageNamed("add_nor_org"));
    // Insets of 10 on each side leave 24 of the button's 44 points for the picture.
    button->setImageEdgeInsets({10, 10, 10, 10});
    // A picture only: the label lets the automation (and a screen reader) find it.
    button->setAccessibilityLabel("+");
    button->addTarget(ControlEventTouchUpInside, [action = std::move(action)](Control&) { action(); });
    container->addSubview(button);
    item.setRightBarButtonItem(BarButtonItem::withCustomView(container));
    return button;
}

}  // namespace albums
