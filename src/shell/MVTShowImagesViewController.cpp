/*
 * Shows a set of pictures as zoomable pages inside one sideways pager and fetches each picture in
 * the background. viewDidLoad builds the container, the bar and the counter label first, then the
 * pages, because building the pages writes to the label and adds to the container. Pager, pages
 * and pictures are told apart by tags, as the pager and its pages share this object as delegate.
 * The page in front is kept in index_, which scrolling updates and zooming reads. Each picture
 * view carries its own address, which is how the fetch learns what to load.
 */
#include "core/FileDownload.h"
#include "shell/MVTShowImagesViewController.h"

#include "platform/BackgroundQueue.h"
#include "platform/HttpResponse.h"
#include "platform/UrlRequest.h"
#include "platform/RunLoop.h"
#include "platform/UrlRequest.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>
#include <cstdio>

using namespace platform;

MVTShowImagesViewController::MVTShowImagesViewController() = default;

MVTShowImagesViewController::~MVTShowImagesViewController() {
    // A viewer whose view was never loaded has no container to empty.
    if (!connectView_) return;
    connectView_->removeAllSubviews();
}

void MVTShowImagesViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true);
    const bool modern = Screen::systemVersion() >= 7.0;
    // The shift for systems before 7.0: the container starts at -20 there, the bar is 64 - 20 = 44
    // points high and the title sits at 0. From 7.0 on nothing shifts: the bar is 64 high and the
    // title starts at 20.
    const double d = modern ? 0 : 20;
    const Rect screen = Screen::mainScreen().bounds();

    connectView_ = std::make_shared<View>(Rect(0, -d, screen.width(), screen.height()));
    connectView_->setBackgroundColor(Color::white(0.333));
    view()->addSubview(connectView_);

    barImageView_ = std::make_shared<ImageView>(Rect(0, 0, screen.width(), 64 - d));
    barImageView_->setBackgroundColor(Color::whiteColor());
    barImageView_->setImage(Image::imageNamed(modern ? "header_bg_7" : "header_bg"));
    barImageView_->setUserInteractionEnabled(true);

    leftBtn_ = Button::buttonWithType(ButtonType::Custom);
    leftBtn_->setFrame(modern ? Rect(12, 20, 40, 40) : Rect(2, 0, 40, 40));
    leftBtn_->setImage(Image::imageNamed("backbt"), ControlStateNormal);
    leftBtn_->setImage(Image::imageNamed("backbt"), ControlStateHighlighted);
    leftBtn_->setImageEdgeInsets({11, 0, 11, 22});
    // The arrow shows no text: the label lets the automation (and a screen reader) find it.
    leftBtn_->setAccessibilityLabel("返回");
    // The button is held by this object, so a strong pointer in its action would form a cycle and
    // keep the viewer from being destroyed.
    std::weak_ptr<MVTShowImagesViewController> weak =
        std::static_pointer_cast<MVTShowImagesViewController>(shared_from_this());
    leftBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    barImageView_->addSubview(leftBtn_);

    titleLa_ = std::make_shared<Label>(Rect(60, 20 - d, screen.width() - 120, 44));
    titleLa_->setTextColor(Color::black());
    titleLa_->setFont(Font::systemFontOfSize(18));
    titleLa_->setTextAlignment(TextAlignment::Center);
    titleLa_->setText("");
    barImageView_->addSubview(titleLa_);

    // Runs once connectView_ and titleLa_ exist, since it uses both without checking them.
    toloadImageWith(nowImageUrl_, allImagesArr_);
    // The bar stays above the pages.
    view()->addSubview(barImageView_);
}

void MVTShowImagesViewController::goback() {
    if (auto* navigation = navigationController()) navigation->popToRootViewController(true);
}

namespace {
std::string counter(int position, const std::string& total) {
    // Room for any int: at most 11 characters, the three of " / " and the closing zero. Position 2
    // of "5" gives "2 / 5".
    char text[32];
    std::snprintf(text, sizeof text, "%d / ", position);
    return text + total;
}
}  // namespace

void MVTShowImagesViewController::toloadImageWith(const std::string& nowImageUrl,
                                                  const std::vector<std::string>& allImagesArr) {
    const Rect screen = Screen::mainScreen().bounds();
    const double W = screen.width(), H = screen.height();
    auto self = std::static_pointer_cast<MVTShowImagesViewController>(shared_from_this());
    std::weak_ptr<MVTShowImagesViewController> weak = self;

    auto pager = std::make_shared<ScrollView>(Rect(0, 0, W, H));
    pager->setBackgroundColor(Color::darkGray());
    pager->setShowsVerticalScrollIndicator(false);
    pager->setDecelerationRate(1.0);
    pager->setBounces(false);
    pager->setPagingEnabled(true);
    // Scrolling and zooming find the pager by this tag, and scrollViewDidScroll uses it to ignore
    // the pages.
    pager->setTag(kPagerTag);
    pager->setDelegate(self);
    connectView_->addSubview(pager);
    index_ = 0;

    auto makePage = [&](int i, const std::string& address) {
        // Pages lie side by side, one screen width each: at a width of 320, page 2 starts at x =
        // 640 and carries tag 102.
        auto page = std::make_shared<ScrollView>(Rect(i * W, 0, W, H));
        page->setBackgroundColor(Color::clear());
        page->setMinimumZoomScale(1.0);
        page->setMaximumZoomScale(2.0);
        page->setTag(kPageTagBase + i);
        page->setDelegate(self);
        auto picture = std::make_shared<ImageView>(Rect(0, 0, W, H));
        picture->setBackgroundColor(Color::clear());
        picture->setContentMode(ContentMode::ScaleAspectFit);
        picture->setUserInteractionEnabled(true);
        picture->setTag(kPictureTag);
        // Must be set before toGetLiteImage is called, which reads the address from here.
        picture->setAccessibilityValue(address);
        picture->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto viewer = weak.lock()) viewer->showHiddenBar();
        }));
        page->addSubview(picture);
        pager->addSubview(page);
        return picture;
    };

    const int n = static_cast<int>(allImagesArr.size());
    if (n == 0) {
        // Without a list the tapped address becomes the single page. Only this case shows a
        // spinner, which toGetLiteImage removes when the picture arrives.
        auto picture = makePage(0, nowImageUrl);
        auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::White);
        spinner->setFrame({0, 0, 20, 20});
        spinner->setCenter({W / 2, H / 2});
        spinner->setTag(kSpinnerTag);
        spinner->startAnimating();
        picture->addSubview(spinner);
        toGetLiteImage(picture);
        pager->setContentSize({W, H});
        titleLa_->setText("1 / 1");
        total_ = std::to_string(1);
        return;
    }

    // The content width is set before the loop moves the pager, so that the offset of the matching
    // page lies within the content.
    pager->setContentSize({n * W, H});
    // Kept before the pager moves: moving it already shows the counter with the total.
    total_ = std::to_string(n);
    bool matched = false;
    for (int i = 0; i < n; ++i) {
        const std::string& address = allImagesArr[std::size_t(i)];
        auto picture = makePage(i, address);
        // Every picture is requested while the pages are built, not when its page comes into view.
        toGetLiteImage(picture);
        if (address == nowImageUrl) {
            // The last matching position wins.
            titleLa_->setText(counter(i + 1, std::to_string(n)));
            pager->setContentOffset({i * W, 0}, false);
            index_ = i;
            matched = true;
        }
    }
    // When the tapped address is not in the list, the pager stays on the first page and index_
    // stays 0, so the counter starts at 1.
    if (!matched) titleLa_->setText(counter(1, total_));
}

void MVTShowImagesViewController::toGetLiteImage(const std::shared_ptr<ImageView>& pictureView) {
    // Read before the work is dispatched, so the background thread gets a plain string and does
    // not ask the view for it.
    std::string address = pictureView->accessibilityValue();
    // The closure holds the picture view and not the viewer, so leaving the screen neither stops
    // the fetch nor leaves it with a dead view. It is mutable so that the view can be moved out of
    // it.
    dispatchBackground([view = pictureView, address]() mutable {
        ImageRef image = download::fetchPicture(UrlRequest(address), platform::kDefaultMaxResponseBytes).image;
        if (!image) {
            // Dropped on the main thread, where views live and die.
            dispatchMain([view = std::move(view)] {});
            return;
        }
        // Moving the view leaves the background closure without a reference, so the last release
        // cannot happen on that thread.
        dispatchMain([view = std::move(view), image] {
            view->setImage(image);
            for (const auto& subview : view->subviews()) {
                if (subview->tag() == kSpinnerTag) {
                    subview->removeFromSuperview();
                    // The loop ends at the removal and never goes on over subviews that have just
                    // changed.
                    break;
                }
            }
        });
    });
}

void MVTShowImagesViewController::showHiddenBar() {
    isHidden_ = !isHidden_;
    // Before the view loads there is no bar; the flag still flips.
    if (barImageView_) barImageView_->setHidden(isHidden_);
}

void MVTShowImagesViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // A zoomed page reports its own scrolling here too; its offset says nothing about which page
    // is in front.
    if (scrollView.tag() != kPagerTag) return;
    const double W = Screen::mainScreen().bounds().width();
    if (W <= 0) return;
    // Rounds to the nearest page, so the counter changes halfway: at a width of 320, an offset of
    // 150 is still page 0 and 170 is page 1.
    int page = static_cast<int>(std::lround(scrollView.contentOffset().x / W));
    if (page == index_) return;
    index_ = page;
    if (titleLa_) titleLa_->setText(counter(page + 1, total_));
}

// The answer comes from index_, not from the scroll view that asks. Pages are searched among the
// pager's children and the picture among the page's children, so a page whose tag equals
// kPictureTag (page 900) is not mistaken for a picture.
std::shared_ptr<View> MVTShowImagesViewController::viewForZoomingInScrollView(ScrollView& scrollView) {
    (void)scrollView;
    if (!connectView_) return nullptr;
    auto pager = connectView_->viewWithTag(kPagerTag);
    if (!pager) return nullptr;
    for (const auto& page : pager->subviews()) {
        if (page->tag() != kPageTagBase + index_) continue;
        for (const auto& child : page->subviews()) {
            if (child->tag() == kPictureTag) return child;
        }
    }
    return nullptr;
}
