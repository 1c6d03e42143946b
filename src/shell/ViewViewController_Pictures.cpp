// The base screen's full-screen picture viewer: an overlay on the key window with one
// zoomable page per picture, a page label, a full-size button per page, long press to save
// and short toasts. Pictures come from three caches in the download folder, the account's
// file server and the service, in that order.

#include "shell/ViewViewController.h"

#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"

#include "core/FileDownload.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/HttpResponse.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UrlRequest.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/SavedPhotosAlbum.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

// Builds an overlay of paged, zoomable views and fills each page from a bundled image, the file
// server or the service. Slow work runs on background threads, which then hand the view to the
// main thread to show the picture and remove the spinner. Later steps find a page by its tag and
// its index in showArray, so tags, showArray and currentNum have to agree. showImage sets these up
// first, and closeImage takes the overlay down and gives touches back to the base view.
constexpr double kLaterStart = 0.2;  // pages behind the one in front start this much later
constexpr double kToastFade = 0.2;
constexpr double kToastHold = 1.0;

// The prefix keeps the sizes of one picture apart: "account_" goes with the attachment's id, "og_"
// and "yuantu_" with its resourceId. Resource 7 thus has a large file og_7 and a full-size file
// yuantu_7.
std::string cacheFile(const std::string& prefix, const std::string& name) {
    return MVTPublicMethod::getPathByFileName(prefix + name, "png");
}

// Existence is tested first, so the age check runs on a file that was found.
bool isFresh(const std::string& path) { return MVTPublicMethod::fileExistsAtPath(path) && MVTPublicMethod::isNewmodify(path); }

// A file that can't be read comes back like an empty one, so callers need a single empty() test.
std::string readAll(const std::string& path) { return readFile(path).value_or(std::string()); }

// The picture at `url` (the default timeout), checked and decoded as every fetched
// picture is; nothing when the exchange failed or the reply is no picture.
download::Picture fetchPictureAt(const std::string& url) {
    return download::fetchPicture(UrlRequest(url), kDefaultMaxResponseBytes);
}

// Replaces the cache file with a picture's bytes.
void writeCache(const std::string& path, const std::string& bytes) { download::storeBytes(path, bytes); }

// Finds the spinner by the tag startSpinner gave it and returns right after removing it, so the
// loop doesn't walk on over a list of children that has just changed. Without a spinner it does
// nothing.
void removeSpinner(View& imageView) {
    for (const auto& subview : imageView.subviews()) {
        if (subview->tag() == ViewViewController::kSpinnerTag) {
            subview->removeFromSuperview();
            return;
        }
    }
}

void startSpinner(View& imageView) {
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::White);
    spinner->setFrame({0, 0, 20, 20});
    // The centre is in the image view's own coordinates: bounds of 320 by 480 give 160, 240.
    spinner->setCenter({imageView.bounds().width() / 2, imageView.bounds().height() / 2});
    spinner->setTag(ViewViewController::kSpinnerTag);
    spinner->startAnimating();
    imageView.addSubview(spinner);
}

void showPicture(ImageView& imageView, const ImageRef& image) {
    imageView.setImage(image);
    imageView.setContentMode(ContentMode::ScaleAspectFit);
}

// Runs `task` with the image view on the main thread. The view moves into the task, so the
// last reference to it is never dropped on a background thread.
void onMain(std::shared_ptr<ImageView>& imageView, std::function<void(ImageView&)> task) {
    // The move empties the caller's pointer, so the caller must not use its view after this call.
    dispatchMain([view = std::move(imageView), task = std::move(task)] { task(*view); });
}

// The service fetch of a large picture (the local copy first), ready to run on any thread.
struct OriginalLoad {
    // Keeps the view alive during the fetch. onMain moves it out, so one load serves one fetch.
    std::shared_ptr<ImageView> imageView;
    std::string localCopy;  // the file named by "resModuleId" in the documents folder
    std::string url;        // the service's large-picture address with its token
    std::string largeFile;  // the large-picture cache
};

// Must run off the main thread in practice, as it reads a file or waits for the network. A local
// copy is chosen by existence alone; when it exists, the address is not asked, whatever the file
// holds.
void fetchOriginal(OriginalLoad load) {
    std::string data;
    ImageRef image;
    if (MVTPublicMethod::fileExistsAtPath(load.localCopy)) {
        data = readAll(load.localCopy);
        image = data.empty() ? nullptr : Image::imageWithData(data);
    } else {
        auto fetched = fetchPictureAt(load.url);
        data = std::move(fetched.bytes);
        image = fetched.image;
    }
    // The spinner goes whether or not there is a picture; without one the view keeps the thumbnail
    // or placeholder it had. The image is captured by copy because it is tested again below before
    // caching.
    onMain(load.imageView, [image](ImageView& view) {
        if (image) showPicture(view, image);
        removeSpinner(view);
    });
    // Only a picture is cached: anything else would stand in for the picture for a week.
    if (image) writeCache(load.largeFile, data);
}

// The large-picture cache when it is still fresh, else the service fetch on a background
// thread.
void showCachedOriginal(OriginalLoad load) {
    // On the main thread the picture is decoded off it; a cache that holds none is fetched.
    if (isMainThread() && isFresh(load.largeFile)) {
        // View and path are copied out first: the call below moves the load into its callback, and
        // the order in which arguments are evaluated is not fixed.
        auto view = load.imageView;
        const std::string file = load.largeFile;
        view->setImageOfFile(file, kDefaultMaxResponseBytes, [load = std::move(load)](bool shown) mutable {
            if (!shown) dispatchBackground([load = std::move(load)]() mutable { fetchOriginal(std::move(load)); });
        });
        return;
    }
    // Reached off the main thread, or with a cache that is not fresh. A stale file and an
    // unreadable one both leave the data empty and so lead to the fetch.
    std::string data = isFresh(load.largeFile) ? readAll(load.largeFile) : std::string();
    if (data.empty()) {
        dispatchBackground([load = std::move(load)]() mutable { fetchOriginal(std::move(load)); });
        return;
    }
    ImageRef image = Image::imageWithData(data);
    if (!image) {
        // The empty task does nothing with the view; it carries the reference to the main thread
        // so that it is dropped there.
        if (!isMainThread()) onMain(load.imageView, [](ImageView&) {});
        return;
    }
    // The usual way here is the background thread of the later pages. The main thread gets this
    // far only if the file became fresh after the first check.
    if (isMainThread()) {
        load.imageView->setImage(image);
    } else {
        onMain(load.imageView, [image](ImageView& view) { view.setImage(image); });
    }
}

// A full-size fetch: shown and cached when it decodes, else the failure toast and the
// button again.
void fetchFullSize(std::shared_ptr<ImageView> imageView, std::shared_ptr<Button> button, std::string url,
                   std::string fullSizeFile, std::weak_ptr<ViewViewController> screen) {
    // The task owns the view and the button but holds the screen weakly, so a slow download
    // doesn't keep the screen alive.
    dispatchBackground([imageView = std::move(imageView), button = std::move(button), url = std::move(url),
                        fullSizeFile = std::move(fullSizeFile), screen = std::move(screen)]() mutable {
        auto fetched = fetchPictureAt(url);
        const ImageRef image = fetched.image;
        const std::string& data = fetched.bytes;
        if (image) {
            // The button stays hidden after a success. It still travels with this task, so that
            // this reference to it is released on the main thread.
            dispatchMain([view = std::move(imageView), button = std::move(button), image] {
                showPicture(*view, image);
                removeSpinner(*view);
            });
            // Written after the picture was handed over, so showing it does not wait for the disk.
            writeCache(fullSizeFile, data);
            return;
        }
        // toshowYuantu hid the button before the fetch; showing it again lets the user retry. The
        // toast is skipped when the screen is gone.
        dispatchMain([view = std::move(imageView), button = std::move(button), screen] {
            if (auto self = screen.lock()) self->showYunTuDownloadFail();
            button->setHidden(false);
            removeSpinner(*view);
        });
    });
}


// The thumbnail when it is cached and fresh (unchanged when it does not decode), else the
// placeholder; then the spinner.
void showThumbnailAndSpinner(ImageView& imageView, const Attachment& picture) {
    std::string thumbnail = cacheFile("account_", picture.id);
    if (isFresh(thumbnail)) {
        imageView.setImageOfFile(thumbnail, kDefaultMaxResponseBytes);
    } else {
        imageView.setImage(Image::imageNamed("imageholder.png"));
    }
    // Each caller must follow this with a fetch that ends in removeSpinner, else the spinner would
    // keep turning.
    startSpinner(imageView);
}

// A missing address becomes an empty string, which callers read as "no file server, use the
// service".
std::string vfsUrl() { return MVTAccount::sharedInstance().vfsUrl().value_or(""); }

// The pattern must take an int and then a double, in that order. Text beyond 63 characters is cut.
std::string format(const char* pattern, int a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

}  // namespace

// ---- A. Opening

void ViewViewController::showImage(const std::vector<Attachment>& pictures, int index) {
    // The handlers below capture the weak pointer: the screen owns backView, whose views own the
    // handlers, so a strong one would close a cycle and keep the screen alive.
    auto self = std::static_pointer_cast<ViewViewController>(shared_from_this());
    std::weak_ptr<ViewViewController> weak = self;
    const Rect screen = Screen::mainScreen().bounds();
    const double W = screen.width(), H = screen.height();

    // Stays off while the viewer is up; closeImage turns it on again on both of its paths.
    view()->setUserInteractionEnabled(false);

    backView = std::make_shared<View>(Rect(0, 0, W, H));
    backView->setBackgroundColor(Color::black());
    auto closeTap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto screen = weak.lock()) screen->closeImage();
    });
    // Enabled when the opening animation ends, so a tap can't start closing the overlay while it
    // still grows.
    closeTap->setEnabled(false);
    backView->addGestureRecognizer(closeTap);
    if (auto window = Window::keyWindowRef()) window->addSubview(backView);

    auto paging = std::make_shared<ScrollView>(Rect(0, 0, W, H));
    // currentNum and showArray must be set before the pages are built: the routes compare the page
    // with the one and look pictures up in the other.
    currentNum = index;
    showArray = pictures;
    const int n = static_cast<int>(showArray.size());
    // One screen width per picture: three pictures on a 320-point screen give a width of 960,
    // which the page label later divides back into 3.
    paging->setContentSize({n * W, H});
    paging->setTag(kPagingViewTag);
    paging->setPagingEnabled(true);
    paging->setShowsVerticalScrollIndicator(false);
    paging->setDecelerationRate(1.0);
    paging->setBounces(false);
    paging->setDelegate(self);
    backView->addSubview(paging);

    for (int i = 0; i < n; ++i) {
        const Attachment& picture = showArray[i];
        auto imageView = std::make_shared<ImageView>(Rect(0, 0, view()->frame().width(), H));
        imageView->setBackgroundColor(Color::clear());
        imageView->setContentMode(ContentMode::ScaleAspectFit);
        // Carries the page index, because the tag set below is the same on every page. The
        // file-server route reads it back to find its picture in showArray.
        imageView->setAccessibilityValue(std::to_string(i));
        imageView->setTag(kPictureViewTag);
        imageView->setUserInteractionEnabled(true);
        auto press = std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& recognizer) {
            if (auto screen = weak.lock()) screen->handleLong(recognizer);
        });
        press->setMinimumPressDuration(0.3);
        imageView->addGestureRecognizer(press);

        // B. What the page shows first, and where its large picture comes from.
        long long id = integerValue(picture.id);
        // These ids are bundled images and need neither fetch nor spinner: 51 shows feeling_1 and
        // 59 shows feeling_9.
        if (id >= 51 && id <= 59) {
            imageView->setImage(Image::imageNamed("feeling_" + std::to_string(id - 50)));
        } else if (!vfsUrl().empty() && !picture.filePath.empty() && picture.fileName) {
            // The page in front starts at once and the others kLaterStart later, so its picture
            // gets a head start. The delayed call holds screen and view until it has run.
            if (i == index) {
                toGetvfsUrlOrigImageWith(imageView);
            } else {
                RunLoop::main().performAfter(kLaterStart, [self, imageView] { self->toGetvfsUrlOrigImageWith(imageView); });
            }
        } else {
            toShowAllImageWith(imageView, picture, i);
        }

        auto zoom = std::make_shared<ScrollView>(Rect(i * W, 0, W, H));
        // The tag is the page index plus a base, so zoomViewOfPage can find the view again. The
        // full-size button does the same with its own base and gets the page back by subtraction.
        zoom->setTag(i + kZoomViewTagBase);
        zoom->setMinimumZoomScale(1.0);
        zoom->setMaximumZoomScale(3.0);
        zoom->setDelegate(self);
        zoom->addSubview(imageView);
        paging->addSubview(zoom);

        if (!picture.cover) {
            auto button = Button::buttonWithType(ButtonType::Custom);
            // The button is a child of the paging view, not of the zoom view, so it moves with its
            // page but is not scaled with the picture. With W 320 and H 480, page 1 has it at 320,
            // 436.
            button->setFrame({i * W, H - 44, 44, 44});
            button->setBackgroundColor(Color::rgba(0, 0, 0, 0.4));
            button->setTitle("原图");
            button->setTitleColor(Color::whiteColor());
            button->titleLabel()->setFont(Font::systemFontOfSize(16));
            button->setTag(i + kFullSizeButtonBase);
            button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
                if (auto screen = weak.lock()) screen->toshowYuantu(static_cast<Button&>(control));
            });
            paging->addSubview(button);
        }
    }
    paging->setContentOffset({index * W, 0}, false);

    if (n > 1) {
        // Centred 10 points above the bottom edge: a width of 320 puts the left side at (320 - 64)
        // / 2 = 128.
        pageLabel = std::make_shared<Label>(Rect((W - 64) / 2, H - 34, 64, 24));
        pageLabel->setBackgroundColor(Color::rgba(0, 0, 0, 0.4));
        pageLabel->setFont(Font::fontWithName("Helvetica", 16));
        pageLabel->setTextColor(Color::whiteColor());
        pageLabel->setTextAlignment(TextAlignment::Center);
        pageLabel->setCornerRadius(4);
        pageLabel->setClipsToBounds(true);
        pageLabel->setText(std::to_string(index + 1) + " / " + std::to_string(n));
        backView->addSubview(pageLabel);
    } else {
        // Drops the label of an earlier showing, so page tracking and closing, which test the
        // pointer, don't touch an old one.
        pageLabel.reset();
    }

    setStatusBarState(true);
    setAnimationsEnabled(true);
    // The animation holds its own reference, so it keeps working on this overlay even if backView
    // is replaced. It grows from a fifth of its size to full size.
    auto overlay = backView;
    overlay->setTransform(AffineTransform::scale(0.2, 0.2));
    animate(
        0.4, [overlay] { overlay->setTransform(AffineTransform()); },
        [weak, closeTap](bool) {
            // Comes before the screen check, so the tap is enabled even when the screen is gone.
            closeTap->setEnabled(true);
            auto screen = weak.lock();
            if (!screen) return;
            if (Screen::systemVersion() >= 7.0) {
                screen->setNeedsStatusBarAppearanceUpdate();
            } else {
                StatusBar::shared().setHidden(true);
            }
        });
}

// ---- C. The file-server route for the large picture

void ViewViewController::toGetvfsUrlOrigImageWith(const std::shared_ptr<ImageView>& imageView) {
    long long page = integerValue(imageView->accessibilityValue());
    // The call may come after a delay, when showArray may have changed, so the index is checked
    // before use.
    if (page < 0 || page >= static_cast<long long>(showArray.size())) return;
    const Attachment& picture = showArray[page];
    std::string largeFile = cacheFile("og_", picture.resourceId);
    // A fresh large picture needs no thumbnail, spinner or fetch.
    if (isFresh(largeFile)) {
        imageView->setImageOfFile(largeFile, kDefaultMaxResponseBytes);
        return;
    }
    showThumbnailAndSpinner(*imageView, picture);
    vfsUrlOrigImageWith(imageView);
}

void ViewViewController::vfsUrlOrigImageWith(const std::shared_ptr<ImageView>& imageView) {
    long long page = integerValue(imageView->accessibilityValue());
    if (page < 0 || page >= static_cast<long long>(showArray.size())) return;
    const Attachment& picture = showArray[page];
    // The parts are joined without separators, so filePath has to bring its own slash: "a/", "b"
    // and ".jpg" give "a/transpic/b.big.jpg" after the server address.
    std::string url = vfsUrl() + picture.filePath + "transpic/" + picture.fileName.value_or(std::string()) + ".big" +
                      picture.thumbSuffix;
    std::string largeFile = cacheFile("og_", picture.resourceId);
    // The service fetch to fall back on is prepared here, on the main thread.
    const std::string& resModuleId = picture.resourceId;
    // The two ids are not interchangeable: resModuleId names the local copy and the cache file,
    // resourceId goes into the service address and its token.
    const std::string& resourceId = picture.id;
    OriginalLoad fallback{imageView, Paths::documentsPath() + "/" + resModuleId,
                          ServiceAddress::resourceThumbnailUrl(
                              resourceId, "big", shell::getTokenWith(resourceId)),
                          largeFile};
    auto view = imageView;
    dispatchBackground([view, url, largeFile, fallback = std::move(fallback)]() mutable {
        auto fetched = fetchPictureAt(url);
        const ImageRef image = fetched.image;
        const std::string& data = fetched.bytes;
        if (!image) {
            // Task and fallback both hold the view. Dropping this reference first leaves the
            // fallback's, which fetchOriginal passes to the main thread.
            view.reset();
            fetchOriginal(std::move(fallback));
            return;
        }
        // The mirror case: the fallback's reference goes while the other still holds the view, so
        // what is left moves to the main thread.
        fallback.imageView.reset();
        onMain(view, [image](ImageView& shown) {
            showPicture(shown, image);
            removeSpinner(shown);
        });
        // Stored under the same "og_" name the service route uses, so either route finds what the
        // other has fetched.
        writeCache(largeFile, data);
    });
}

// ---- D and E. The service route

void ViewViewController::toShowAllImageWith(const std::shared_ptr<ImageView>& imageView, const Attachment& picture,
                                            int page) {
    // Copies, because the delayed call below runs after this method has returned and the
    // attachment may be gone by then.
    const std::string resModuleId = picture.resourceId, resourceId = picture.id;
    if (isFresh(cacheFile("og_", resModuleId))) {
        if (page == currentNum) {
            toShowOriginalImage(imageView, resModuleId, resourceId);
        } else {
            auto self = std::static_pointer_cast<ViewViewController>(shared_from_this());
            RunLoop::main().performAfter(kLaterStart, [self, imageView, resModuleId, resourceId] {
                self->toShowtoShowOriginalImageLater(imageView, resModuleId, resourceId);
            });
        }
        return;
    }
    // Without a fresh large picture each page starts its fetch right away; the delay above is for
    // cached pictures.
    showThumbnailAndSpinner(*imageView, picture);
    toGetOriginalImage(imageView, resModuleId, resourceId);
}

namespace {
OriginalLoad originalLoad(const std::shared_ptr<ImageView>& imageView, const std::string& resModuleId,
                          const std::string& resourceId) {
    return OriginalLoad{imageView, Paths::documentsPath() + "/" + resModuleId,
                        ServiceAddress::resourceThumbnailUrl(
                            resourceId, "big", shell::getTokenWith(resourceId)),
                        cacheFile("og_", resModuleId)};
}
}  // namespace

void ViewViewController::toShowOriginalImage(const std::shared_ptr<ImageView>& imageView, const std::string& resModuleId,
                                             const std::string& resourceId) {
    // Runs on the calling thread; from the main thread a fresh cache is handed to setImageOfFile.
    showCachedOriginal(originalLoad(imageView, resModuleId, resourceId));
}

void ViewViewController::toShowtoShowOriginalImageLater(const std::shared_ptr<ImageView>& imageView,
                                                         const std::string& resModuleId, const std::string& resourceId) {
    // The load, token included, is put together on the calling thread before the task is queued.
    // The cache is then read and decoded in the background.
    dispatchBackground([load = originalLoad(imageView, resModuleId, resourceId)]() mutable {
        showCachedOriginal(std::move(load));
    });
}

void ViewViewController::toGetOriginalImage(const std::shared_ptr<ImageView>& imageView, const std::string& resModuleId,
                                            const std::string& resourceId) {
    // Goes straight to the fetch, since toShowAllImageWith has just found the cache not fresh.
    dispatchBackground([load = originalLoad(imageView, resModuleId, resourceId)]() mutable {
        fetchOriginal(std::move(load));
    });
}

// ---- F. The full-size button

namespace {
// Searches the overlay's paging view for the page's tag. The result is null without an overlay or
// for a page that doesn't exist, so callers must test it.
std::shared_ptr<ScrollView> zoomViewOfPage(const std::shared_ptr<View>& backView, int page) {
    if (!backView) return nullptr;
    for (const auto& child : backView->subviews()) {
        if (child->tag() != ViewViewController::kPagingViewTag) continue;
        for (const auto& zoom : child->subviews()) {
            if (zoom->tag() == page + ViewViewController::kZoomViewTagBase) return std::dynamic_pointer_cast<ScrollView>(zoom);
        }
    }
    return nullptr;
}

// The picture tag is shared by all pages, so the search first narrows to the page's own zoom view.
std::shared_ptr<ImageView> imageViewOfPage(const std::shared_ptr<View>& backView, int page) {
    auto zoom = zoomViewOfPage(backView, page);
    if (!zoom) return nullptr;
    for (const auto& child : zoom->subviews()) {
        if (child->tag() == ViewViewController::kPictureViewTag) return std::dynamic_pointer_cast<ImageView>(child);
    }
    return nullptr;
}
}  // namespace

void ViewViewController::toshowYuantu(Button& button) {
    int page = button.tag() - kFullSizeButtonBase;
    auto imageView = imageViewOfPage(backView, page);
    // Leaves before the button is hidden, so it stays usable when there is no page to fill.
    if (!imageView || page < 0 || page >= static_cast<int>(showArray.size())) return;
    auto buttonRef = std::static_pointer_cast<Button>(button.shared_from_this());
    const Attachment& picture = showArray[page];
    std::string fullSizeFile = cacheFile("yuantu_", picture.resourceId);
    if (isFresh(fullSizeFile)) {
        imageView->setImageOfFile(fullSizeFile, kDefaultMaxResponseBytes);
        button.setHidden(true);
        return;
    }
    // Hidden before the fetch starts, so a second tap can't begin another download of the same
    // picture.
    button.setHidden(true);
    startSpinner(*imageView);
    if (!vfsUrl().empty() && picture.fileName) {
        vfsUrlYuantuImageWith(imageView, buttonRef);
    } else {
        oldYuantuImageWith(imageView, buttonRef);
    }
}

void ViewViewController::vfsUrlYuantuImageWith(const std::shared_ptr<ImageView>& imageView,
                                               const std::shared_ptr<Button>& button) {
    int page = button->tag() - kFullSizeButtonBase;
    if (page < 0 || page >= static_cast<int>(showArray.size())) return;
    const Attachment& picture = showArray[page];
    // The full-size file has neither "transpic/" nor ".big" in its address: "a/", "b" and ".jpg"
    // end in "a/b.jpg".
    std::string url = vfsUrl() + picture.filePath + picture.fileName.value_or(std::string()) + picture.fileSuffix;
    fetchFullSize(imageView, button, url, cacheFile("yuantu_", picture.resourceId),
                  std::static_pointer_cast<ViewViewController>(shared_from_this()));
}

void ViewViewController::oldYuantuImageWith(const std::shared_ptr<ImageView>& imageView,
                                            const std::shared_ptr<Button>& button) {
    int page = button->tag() - kFullSizeButtonBase;
    if (page < 0 || page >= static_cast<int>(showArray.size())) return;
    const std::string resModuleId = showArray[page].resourceId;
    // Address and token both take resourceId here, while the large-picture address takes the
    // attachment's id.
    std::string url = ServiceAddress::resourceDownloadUrl(
        resModuleId, shell::getTokenWith(resModuleId));
    fetchFullSize(imageView, button, url, cacheFile("yuantu_", resModuleId),
                  std::static_pointer_cast<ViewViewController>(shared_from_this()));
}

// ---- G. Toasts

namespace {
void showToast(ViewViewController& screen, const std::string& text) {
    const Rect bounds = Screen::mainScreen().bounds();
    // The label is made once and reused by later toasts; only its text, parent and alpha change.
    if (!screen.miLa) {
        screen.miLa = std::make_shared<Label>(Rect(0, bounds.height() - 20, bounds.width(), 20));
        screen.miLa->setBackgroundColor(Color::rgba(0.227, 0.569, 0.125, 1));
        screen.miLa->setTextAlignment(TextAlignment::Center);
        screen.miLa->setTextColor(Color::whiteColor());
        screen.miLa->setFont(Font::boldSystemFontOfSize(14));
    }
    auto toast = screen.miLa;
    toast->setText(text);
    // Taken out and added again, so it lies on top of the current overlay even if it was last
    // shown in an earlier one. Without an overlay it is added nowhere.
    toast->removeFromSuperview();
    if (screen.backView) screen.backView->addSubview(toast);
    toast->setAlpha(0);
    setAnimationsEnabled(true);
    std::weak_ptr<ViewViewController> weak = std::static_pointer_cast<ViewViewController>(screen.shared_from_this());
    // Fade-in, hold and the fade-out in toClearMind take 0.2 + 1.0 + 0.2, about 1.4 seconds. The
    // weak pointer lets the screen go away meanwhile.
    animate(
        kToastFade, [toast] { toast->setAlpha(1); },
        [weak](bool) {
            RunLoop::main().performAfter(kToastHold, [weak] {
                if (auto self = weak.lock()) self->toClearMind();
            });
        });
}
}  // namespace

void ViewViewController::showMind() { showToast(*this, localized("图片保存成功")); }

void ViewViewController::showSaveFail() { showToast(*this, localized("图片保存失败")); }

void ViewViewController::showYunTuDownloadFail() { showToast(*this, "原图下载失败"); }

void ViewViewController::toClearMind() {
    auto toast = miLa;
    if (!toast) return;
    // The label leaves its parent after the fade, not before, or the fade would not be seen.
    animate(
        kToastFade, [toast] { toast->setAlpha(0); }, [toast](bool) { toast->removeFromSuperview(); });
}

// ---- H. Page tracking and zoom

void ViewViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // The zoom views report to the same delegate; the tag keeps their scrolling from being taken
    // for a page change.
    if (scrollView.tag() == kPagingViewTag) showIMagePageWith(scrollView);
}

void ViewViewController::showIMagePageWith(ScrollView& scrollView) {
    if (scrollView.tag() != kPagingViewTag) return;
    const double width = std::floor(Screen::mainScreen().bounds().width());
    if (width <= 0) return;
    // The fraction is cut off: at width 320 an offset of 639 is still page 1 and 640 is page 2.
    // Going back, page 1 counts as soon as the offset drops below 640.
    int page = static_cast<int>(scrollView.contentOffset().x / width);
    if (page == currentNum) return;
    if (currentNum >= 0 && currentNum < static_cast<int>(showArray.size())) {
        // Resets the page being left. This comes before currentNum changes, because
        // viewForZoomingInScrollView picks its view by currentNum.
        if (auto zoom = zoomViewOfPage(backView, currentNum)) zoom->setZoomScale(1.0);
    }
    currentNum = page;
    // The total comes from the content width: 960 / 320 on page index 1 gives "2 / 3".
    if (pageLabel) pageLabel->setText(format("%d / %0.f", page + 1, scrollView.contentSize().width / width));
}

std::shared_ptr<View> ViewViewController::viewForZoomingInScrollView(ScrollView& scrollView) {
    (void)scrollView;
    // The answer depends on currentNum, not on the scroll view that asks, so page tracking has to
    // be up to date before a zoom.
    return imageViewOfPage(backView, currentNum);
}

// ---- I. Long press and saving

void ViewViewController::handleLong(GestureRecognizer& recognizer) {
    // A long press reports several states; acting on the first alone opens one sheet per press.
    if (recognizer.state() != GestureState::Began) return;
    View* pressed = recognizer.view();
    if (!pressed) return;
    auto hit = pressed->hitTest(recognizer.locationInView(pressed));
    if (!hit || hit->tag() != kPictureViewTag) return;
    auto picture = std::dynamic_pointer_cast<ImageView>(hit);
    // Keeps the picture shown at this moment, which may still be the thumbnail, so a page change
    // or a finished download doesn't alter what is saved.
    copyImage = picture ? picture->image() : nullptr;
    auto self = std::static_pointer_cast<ViewViewController>(shared_from_this());
    auto sheet = ActionSheet::make("", std::weak_ptr<ActionSheetDelegate>(self), localized("取消"), "",
                                   {localized("存入相册")});
    sheet->setTag(kSaveSheetTag);
    sheet->showInView(backView ? backView.get() : view().get());
}

void ViewViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    // Index 0 is the sheet's one action, saving; other indexes do nothing.
    if (sheet.tag() == kSaveSheetTag && index == 0) saveCopyImage();
}

bool ViewViewController::saveCopyImage() {
    // Without a picture nothing is written and no toast appears.
    if (!copyImage) return false;
    // The toast tells the truth: saved only when the album took the file.
    bool saved = SavedPhotosAlbum::writeImage(copyImage);
    if (saved) {
        showMind();
    } else {
        showSaveFail();
    }
    return saved;
}

// ---- J. Closing

void ViewViewController::closeImage() {
    // The flag must change before the update below is requested, as the opening does in reverse.
    setStatusBarState(false);
    if (Screen::systemVersion() >= 7.0) {
        setNeedsStatusBarAppearanceUpdate();
    } else {
        StatusBar::shared().setHidden(false);
    }
    if (pageLabel) pageLabel->removeFromSuperview();
    auto overlay = backView;
    if (!overlay) {
        // With no overlay there is no animation to wait for, so touches come back at once.
        view()->setUserInteractionEnabled(true);
        return;
    }
    std::weak_ptr<ViewViewController> weak = std::static_pointer_cast<ViewViewController>(shared_from_this());
    animate(
        0.4, [overlay] { overlay->setTransform(AffineTransform::scale(0.01, 0.01)); },
        [overlay, weak](bool) {
            // Views are removed and touches restored when the shrinking ends, so the base view
            // takes no touch during it. The overlay is held strongly, the screen weakly.
            overlay->removeAllSubviews();
            overlay->removeFromSuperview();
            if (auto screen = weak.lock()) screen->view()->setUserInteractionEnabled(true);
        },
        0, AnimationCurve::EaseIn);
}
