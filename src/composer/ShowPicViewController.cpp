/*
 * Shows a set of pictures full screen, one zoomable page each, and lets the user delete them.
 * initWith builds the views and has to run before the other methods, which use them unchecked.
 * pictures_, showImagePathArr_ and showArray are matched by index, with currentNum as the
 * zero-based page, so a deletion has to remove the same index from each. After a deletion
 * reloadView rebuilds the pages from the remaining pictures, and when none remain back hands the
 * empty list to the delegate and closes the viewer.
 */
#include "composer/ShowPicViewController.h"

#include "core/MVTPublicMethod.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace platform;

namespace {

Size screenSize() { return Screen::mainScreen().bounds().size; }

// Two 32-bit numbers take at most 11 characters each, so with the slash and the terminator 24 of
// the 32 bytes are enough.
std::string counterText(int current, int count) {
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", current, count);
    return text;
}

}  // namespace

// `tag` is the zero-based index of the picture to open on. `images` is copied, but the path list
// is shared with the caller, so paths erased by deleteImage vanish from the caller's list too.
// Null `paths` becomes an empty list, which spares the later code a null check.
void ShowPicViewController::initWith(const std::vector<ImageRef>& images,
                                     const std::shared_ptr<std::vector<std::string>>& paths, int tag) {
    const Size screen = screenSize();
    auto root = view();
    pictures_ = images;
    showImagePathArr_ = paths ? paths : std::make_shared<std::vector<std::string>>();
    // The base viewer's page bookkeeping goes by one entry a page.
    showArray.assign(pictures_.size(), Attachment());

    backView = std::make_shared<View>(Rect(0, 0, screen.width, screen.height));
    backView->setBackgroundColor(Color::black());
    // The views belong to this controller and hold these closures, so a strong capture would form
    // a cycle and keep both alive.
    std::weak_ptr<ShowPicViewController> weak = weakAs<ShowPicViewController>();
    backView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->showBar();
    }));
    root->addSubview(backView);

    allScroll_ = std::make_shared<ScrollView>(Rect(0, 0, screen.width, screen.height));
    allScroll_->setTag(kPagingViewTag);
    allScroll_->setShowsVerticalScrollIndicator(false);
    allScroll_->setDelegate(std::dynamic_pointer_cast<ScrollViewDelegate>(shared_from_this()));
    allScroll_->setPagingEnabled(true);
    allScroll_->setDecelerationRate(1.0);
    allScroll_->setBounces(false);
    backView->addSubview(allScroll_);

    currentNum = tag;
    // Needs pictures_, the path list and allScroll_ in place, and sets the content width that
    // showPage then scrolls within.
    buildPages(true);
    showPage(currentNum);

    const int count = static_cast<int>(pictures_.size());
    // The counter exists only when the viewer opens with several pictures; otherwise pageLabel is
    // not set here, and reloadView checks for that. Opening on tag 1 of 5 shows "2/5".
    if (count > 1) {
        pageLabel = std::make_shared<Label>(Rect(110, screen.height - 45, 100, 35));
        pageLabel->setBackgroundColor(Color::clear());
        pageLabel->setTextColor(Color::whiteColor());
        pageLabel->setFont(Font::systemFontOfSize(18));
        pageLabel->setTextAlignment(TextAlignment::Center);
        pageLabel->setText(counterText(currentNum + 1, count));
        backView->addSubview(pageLabel);
    }

    barView_ = std::make_shared<View>(Rect(0, 0, screen.width, 64));
    barView_->setBackgroundColor(Color::white(0.8, 0.2));
    auto backButton = MVTPublicMethod::navigationleftBarButton();
    backButton->setFrame({12, 20, 44, 44});
    backButton->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->back();
    });
    barView_->addSubview(backButton);
    deleteButton_ = Button::buttonWithType(ButtonType::Custom);
    deleteButton_->setFrame({screen.width - 44, 20, 44, 44});
    deleteButton_->setBackgroundColor(Color::clear());
    deleteButton_->setImage(Image::imageNamed("cleaned.png"));
    deleteButton_->setImage(Image::imageNamed("uncleaned.png"), ControlStateSelected);
    deleteButton_->setImageEdgeInsets({11, 10, 11, 12});
    deleteButton_->setAccessibilityLabel("删除");
    deleteButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->deleteImage();
    });
    barView_->addSubview(deleteButton_);
    // Added after the paging view and the counter, so the bar lies on top and its buttons get the
    // touches.
    backView->addSubview(barView_);
    barView_->setHidden(false);
}

// The first build prefers the picture files; a rebuild after a deletion passes false and uses the
// pictures in memory. Three pictures on a screen 320 wide make a content width of 960, with pages
// at 0, 320 and 640.
void ShowPicViewController::buildPages(bool fromFiles) {
    const Size screen = screenSize();
    const int count = static_cast<int>(pictures_.size());
    allScroll_->setContentSize({screen.width * count, screen.height});
    // Only scroll views are removed, as the pages are; other subviews of the paging view stay.
    allScroll_->removeSubviewsWhere([&](const View& page) { return dynamic_cast<const ScrollView*>(&page) != nullptr; });
    for (int i = 0; i < count; ++i) {
        auto imageView = std::make_shared<ImageView>(Rect(0, 0, view()->bounds().width(), screen.height));
        imageView->setBackgroundColor(Color::clear());
        imageView->setContentMode(ContentMode::ScaleAspectFit);
        imageView->setTag(kPictureViewTag);
        if (fromFiles) {
            // The path list may be shorter than the picture list; a page without a path falls back
            // to its picture in memory.
            const std::string path = i < static_cast<int>(showImagePathArr_->size()) ? (*showImagePathArr_)[i] : "";
            std::error_code error;
            // With the error_code overload a failed check does not throw; it counts as a missing
            // file.
            if (!path.empty() && std::filesystem::exists(path, error)) imageView->setImage(Image::imageWithContentsOfFile(path));
            // A picture whose file is still being made shows what the opener has of it.
            if (!imageView->image()) imageView->setImage(pictures_[i]);
        } else {
            imageView->setImage(pictures_[i]);
        }
        auto zoom = std::make_shared<ScrollView>(Rect(screen.width * i, 0, screen.width, screen.height));
        zoom->setDelegate(std::dynamic_pointer_cast<ScrollViewDelegate>(shared_from_this()));
        // Tags start at 1, so no page carries tag 0.
        zoom->setTag(i + 1);
        zoom->setMinimumZoomScale(1.0);
        zoom->setMaximumZoomScale(3.0);
        allScroll_->addSubview(zoom);
        zoom->addSubview(imageView);
    }
}

void ShowPicViewController::showPage(int page) {
    allScroll_->setContentOffset({screenSize().width * page, 0}, false);
}

void ShowPicViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    setStatusBarState(true);
    setNeedsStatusBarAppearanceUpdate();
}

// Sets the status bar state back to false, so that the viewer's setting does not outlast it.
void ShowPicViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    setStatusBarState(false);
    setNeedsStatusBarAppearanceUpdate();
}

void ShowPicViewController::scrollViewDidScroll(ScrollView& scrollView) { showIMagePageWith(scrollView); }

void ShowPicViewController::showBar() {
    barView_->setHidden(!barView_->isHidden());
    // Read after the toggle, so the status bar follows the bar's new state: a tap that hides the
    // bar passes true.
    setStatusBarState(barView_->isHidden());
    setNeedsStatusBarAppearanceUpdate();
}

// currentNum stays as it is, so the next picture moves into view: deleting index 1 of 3 shows the
// former index 2. The file itself is removed from disk, not just the entry.
void ShowPicViewController::deleteImage() {
    if (currentNum < 0 || currentNum >= static_cast<int>(pictures_.size())) return;
    if (currentNum < static_cast<int>(showImagePathArr_->size())) {
        const std::string path = (*showImagePathArr_)[currentNum];
        if (MVTPublicMethod::fileExistsAtPath(path)) MVTPublicMethod::deleteFileAtPath(path);
        showImagePathArr_->erase(showImagePathArr_->begin() + currentNum);
    }
    pictures_.erase(pictures_.begin() + currentNum);
    showArray.erase(showArray.begin() + currentNum);
    if (!pictures_.empty())
        reloadView();
    else
        back();
}

// Expects at least one picture, which deleteImage ensures; with none, currentNum would become -1.
void ShowPicViewController::reloadView() {
    buildPages(false);
    const int count = static_cast<int>(pictures_.size());
    // Applies after the last page is deleted: at index 2 of 3, two pictures remain and the viewer
    // moves to index 1.
    if (currentNum >= count) currentNum = count - 1;
    showPage(currentNum);
    if (!pageLabel) return;
    if (count < 2) {
        pageLabel->setHidden(true);
    } else {
        pageLabel->setHidden(false);
        pageLabel->setText(counterText(currentNum + 1, count));
    }
}

void ShowPicViewController::back() {
    // Holds the controller until the method ends, since the delegate or the dismissal may release
    // the last other reference.
    auto self = shared_from_this();
    // The delegate gets the remaining pictures before the viewer closes, even if nothing was
    // deleted.
    if (delegate_) delegate_->reloadViewWithImageArray(pictures_);
    dismissViewController(false);
}
