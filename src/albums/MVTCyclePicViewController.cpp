/*
 * Shows an album's photos full screen as a ring that can be swiped past either end. The screen
 * hands its photo list to the pager, which keeps three zoomable pages side by side and rests on
 * the middle one. When a swipe reaches an outer page, the pager moves its page number, turns the
 * far page into the new neighbour and jumps back to the middle. Photo list and start page must be
 * set before the data source, because setting that starts the load.
 */
#include "albums/MVTCyclePicViewController.h"

#include "albums/AlbumCommon.h"
#include "core/InternationalControl.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/SavedPhotosAlbum.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

using namespace platform;

namespace {
const Color kPagerGrey = Color::rgb255(242, 242, 242);
}  // namespace

// ---- Page view

std::shared_ptr<MVTAlbumBigPicView> MVTAlbumBigPicView::make(const Rect& frame) {
    // build() calls shared_from_this(), which works only once a shared_ptr owns the object, so
    // this set-up can't move into the constructor.
    auto page = std::make_shared<MVTAlbumBigPicView>();
    page->setFrame(frame);
    page->build();
    return page;
}

void MVTAlbumBigPicView::build() {
    setBackgroundColor(kPagerGrey);
    const Rect box(0, 0, frame().width(), frame().height());
    scrol_ = std::make_shared<ScrollView>(box);
    scrol_->setMinimumZoomScale(1.0);
    scrol_->setMaximumZoomScale(2.0);
    auto self = std::static_pointer_cast<MVTAlbumBigPicView>(shared_from_this());
    scrol_->setDelegate(self);
    imageView_ = std::make_shared<ImageView>(box);
    imageView_->setBackgroundColor(Color::clear());
    imageView_->setContentMode(ContentMode::ScaleAspectFit);
    imageView_->setTag(kImageTag);
    imageView_->setUserInteractionEnabled(true);
    std::weak_ptr<MVTAlbumBigPicView> weak = self;
    auto press = std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto page = weak.lock()) page->handleLong(recognizer);
    });
    press->setMinimumPressDuration(0.3);
    imageView_->addGestureRecognizer(press);
    indicator_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    indicator_->setFrame({box.width() / 2 - 10, box.height() / 2 - 10, 20, 20});
    indicator_->setHidden(true);
    imageView_->addSubview(indicator_);
    scrol_->addSubview(imageView_);
    addSubview(scrol_);
}

std::shared_ptr<View> MVTAlbumBigPicView::viewForZoomingInScrollView(ScrollView&) { return imageView_; }

// Works in two steps: a cached thumbnail at once, then the full picture, read from its file or
// downloaded. With no cached thumbnail the image view keeps what it had, which is why the pager
// clears a recycled page before calling this.
void MVTAlbumBigPicView::toGetBigPicWith(const std::string& thumbnailId, const std::string& moduleId) {
    scrol_->setZoomScale(1.0);
    auto missing = [](const std::string& id) { return id.empty() || id == "<null>" || id == "(null)"; };
    if (!missing(thumbnailId))
        if (auto thumb = albums::cachedPicture(albums::thumbnailFile(thumbnailId))) imageView_->setImage(thumb);
    if (missing(moduleId)) {
        indicator_->stopAnimating();
        indicator_->setHidden(true);
        return;
    }
    // The hint doubles as a marker of the photo now wanted. If the page asked for A and is then
    // recycled for B, A's late picture finds B here and is dropped, and B's spinner keeps turning.
    imageView_->setAccessibilityHint(moduleId);
    std::weak_ptr<ImageView> weakImage = imageView_;
    std::weak_ptr<ActivityIndicatorView> weakIndicator = indicator_;
    // Takes the result from either source. A null image leaves the thumbnail in place but still
    // stops the spinner. The weak pointers let the page go away during a load.
    auto show = [weakImage, weakIndicator, moduleId](std::shared_ptr<Image> image) {
        auto view = weakImage.lock();
        if (image && view && view->accessibilityHint() == moduleId) view->setImage(image);
        if (auto spinner = weakIndicator.lock(); spinner && view && view->accessibilityHint() == moduleId) {
            spinner->stopAnimating();
            spinner->setHidden(true);
        }
    };
    const std::string file = albums::fullPictureFile(moduleId);
    if (!file.empty() && fileExists(file)) {
        // The file is read off the main thread and the views are touched only back on it. show()
        // also stops a spinner left turning by the page's previous photo.
        dispatchBackground([file, show] {
            auto image = albums::cachedPicture(file);
            dispatchMain([show, image] { show(image); });
        });
        return;
    }
    indicator_->setHidden(false);
    indicator_->startAnimating();
    albums::fetchPicture(albums::downloadUrl(moduleId), file, show);
}

void MVTAlbumBigPicView::handleLong(GestureRecognizer& press) {
    if (press.state() != GestureState::Began) return;
    auto hit = imageView_->hitTest(press.locationInView(imageView_.get()));
    if (!hit || hit->tag() != kImageTag) return;
    ActionSheet::make("", std::static_pointer_cast<MVTAlbumBigPicView>(shared_from_this()), localized("取消"), "",
                      {localized("存入相册")})
        ->showInView(this);
}

void MVTAlbumBigPicView::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    // Saves whatever the image view holds at this moment, so before the full picture has arrived
    // that is the thumbnail. Cancel, or a page with no image, does nothing.
    if (index != sheet.firstOtherButtonIndex() || !imageView_->image()) return;
    showMind(SavedPhotosAlbum::writeImage(imageView_->image()));
}

void MVTAlbumBigPicView::showMind(bool saved) {
    const Rect screen = Screen::mainScreen().bounds();
    if (!mindLa_) {
        mindLa_ = std::make_shared<Label>(Rect(0, screen.height() - 20, screen.width(), 20));
        mindLa_->setBackgroundColor(Color::rgb255(58, 145, 32));
        mindLa_->setTextColor(Color::whiteColor());
        mindLa_->setTextAlignment(TextAlignment::Center);
        mindLa_->setFont(Font::boldSystemFontOfSize(14));
        addSubview(mindLa_);
    }
    mindLa_->setText(localized(saved ? "图片保存成功" : "图片保存失败"));
    mindLa_->setAlpha(0);
    // The closures hold the label itself, so the sequence can finish even when the page is gone:
    // 0.2 s fading in, 1 s shown, 0.2 s fading out.
    auto label = mindLa_;
    animate(0.2, [label] { label->setAlpha(1); }, [label](bool) {
        RunLoop::main().performAfter(1.0, [label] { animate(0.2, [label] { label->setAlpha(0); }); });
    });
}

// ---- Pager view

std::shared_ptr<XLCycleScrollView> XLCycleScrollView::make(const Rect& frame) {
    auto pager = std::make_shared<XLCycleScrollView>();
    pager->setFrame(frame);
    pager->build();
    return pager;
}

void XLCycleScrollView::build() {
    const double w = frame().width(), h = frame().height();
    scrollView_ = std::make_shared<ScrollView>(Rect(0, 0, w, h));
    scrollView_->setDelegate(std::static_pointer_cast<XLCycleScrollView>(shared_from_this()));
    scrollView_->setContentSize({w * 3, h});
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setPagingEnabled(true);
    scrollView_->setContentOffset({w, 0});
    addSubview(scrollView_);
    const double screenWidth = Screen::mainScreen().bounds().width();
    pageLa_ = std::make_shared<Label>(Rect((screenWidth - 90) / 2, h - 40, 90, 26));
    pageLa_->setBackgroundColor(Color::black().withAlpha(0.4));
    pageLa_->setTextColor(Color::whiteColor());
    pageLa_->setTextAlignment(TextAlignment::Center);
    pageLa_->setFont(Font::systemFontOfSize(16));
    pageLa_->setCornerRadius(4);
    pageLa_->setClipsToBounds(true);
    addSubview(pageLa_);
    currentPage_ = 0;
}

void XLCycleScrollView::setDataource(std::weak_ptr<XLCycleScrollViewDatasource> datasource) {
    datasource_ = std::move(datasource);
    reloadData();
}

// Wraps a step of one past either end: with 5 pages, -1 gives 4 and 5 gives 0. With a single page
// both neighbours come out as 0.
int XLCycleScrollView::validPageValue(int value) const {
    if (value == -1) return totalPages_ - 1;
    if (value == totalPages_) return 0;
    return value;
}

void XLCycleScrollView::reloadData() {
    auto source = datasource_.lock();
    totalPages_ = source ? source->numberOfPages() : 0;
    if (totalPages_ == 0) return;
    // setCurrentPage() stores its value unchecked, so a start page of 7 among 5 photos becomes 4
    // here. The empty case has to leave first, since std::clamp needs an upper bound that isn't
    // below the lower one.
    currentPage_ = std::clamp(currentPage_, 0, totalPages_ - 1);
    loadData();
}

void XLCycleScrollView::loadData() {
    pageLa_->setText(std::to_string(currentPage_ + 1) + " / " + std::to_string(totalPages_));
    // Detaching the pages doesn't destroy them, because curViews_ shares their ownership; they are
    // added again below in their new order.
    scrollView_->removeSubviewsWhere([&](const View& sub) { return dynamic_cast<const MVTAlbumBigPicView*>(&sub) != nullptr; });
    getDisplayImagesWithCurpage(currentPage_);
    std::weak_ptr<XLCycleScrollView> weak = std::static_pointer_cast<XLCycleScrollView>(shared_from_this());
    for (std::size_t i = 0; i < curViews_.size(); ++i) {
        auto& page = curViews_[i];
        page->setUserInteractionEnabled(true);
        // The same pages pass here on later loads, and a second tap recognizer would flip the bars
        // twice per tap. The long press sits on the image view, so it doesn't count here.
        if (page->gestureRecognizers().empty())
            page->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
                if (auto self = weak.lock()) self->handleTap();
            }));
        Rect frame = page->frame();
        page->setFrame({frame.width() * double(i), 0, frame.width(), frame.height()});
        scrollView_->addSubview(page);
    }
    scrollView_->setContentOffset({frame().width(), 0});
}

void XLCycleScrollView::loadRecordInto(MVTAlbumBigPicView& page, int index, bool fallback) const {
    // The page count comes from the data source but these records from sourseArr_, so both must
    // list the same photos in the same order. An index outside sourseArr_ leaves the page as it
    // is.
    if (index < 0 || std::size_t(index) >= sourseArr_.size()) return;
    const AlbumPhoto& photo = sourseArr_[std::size_t(index)];
    page.toGetBigPicWith(fallback ? photo.picture : photo.resourceId, photo.moduleId);
}

// The first call asks the data source for all three pages. Later calls keep two and refill the
// third, which relies on a move of one step and on oldPage_ holding the number before it.
void XLCycleScrollView::getDisplayImagesWithCurpage(int page) {
    const int previous = validPageValue(page - 1), next = validPageValue(page + 1);
    auto source = datasource_.lock();
    if (curViews_.empty()) {
        if (!source) return;
        for (int index : {previous, page, next}) curViews_.push_back(source->pageAtIndex(index));
        return;
    }
    for (auto& view : curViews_) view->setFrame(bounds());
    const int n = totalPages_, o = oldPage_;
    bool forward;
    // The direction is read from the old and new numbers, with the wrap as a special case. With 5
    // photos, 4 to 0 and 3 to 4 are forward, 0 to 4 is backward. With 2 photos, 0 to 1 counts as
    // backward whichever way the finger went, but previous and next are then the same photo.
    if (page == 0)
        forward = o == n - 1;
    else if (page == n - 1)
        forward = o != 0;
    else
        forward = o < page;
    // Going from photos 1, 2, 3 to 2, 3, 4, the view of 1 is emptied, given 4 and moved to the
    // end.
    if (forward) {
        auto recycled = curViews_.front();
        curViews_.erase(curViews_.begin());
        recycled->imageView()->setImage(nullptr);
        loadRecordInto(*recycled, next, false);
        curViews_.push_back(recycled);
    } else {
        auto recycled = curViews_.back();
        curViews_.pop_back();
        recycled->imageView()->setImage(nullptr);
        loadRecordInto(*recycled, previous, false);
        curViews_.insert(curViews_.begin(), recycled);
    }
}

void XLCycleScrollView::scrollViewDidScroll(ScrollView& scrollView) {
    // Has to be stored before currentPage_ moves, since getDisplayImagesWithCurpage() compares the
    // two.
    oldPage_ = currentPage_;
    // Dropping the fraction makes 0.7 count as the left edge, while on the right 639.6 is still
    // short of 640 for a width of 320.
    const double x = std::trunc(scrollView.contentOffset().x);
    const double w = frame().width();
    if (totalPages_ == 0) return;
    if (x >= 2 * w) {
        currentPage_ = validPageValue(currentPage_ + 1);
        loadData();
    } else if (x <= 0) {
        currentPage_ = validPageValue(currentPage_ - 1);
        loadData();
    }
}

void XLCycleScrollView::scrollViewDidEndDecelerating(ScrollView&) {
    scrollView_->setContentOffset({frame().width(), 0}, true);
}

void XLCycleScrollView::handleTap() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // The label is flipped here and the top bar by the delegate. Both start out visible and stay
    // in step because one tap flips both; without a delegate neither changes.
    pageLa_->setHidden(!pageLa_->isHidden());
    delegate->didClickPage(currentPage_);
}

// ---- Screen


void MVTCyclePicViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(kPagerGrey);
    const double width = view()->bounds().width();
    topView_ = std::make_shared<View>(Rect(0, 0, width, 64));
    auto barPicture = std::make_shared<ImageView>(Rect(0, 0, width, 64));
    barPicture->setImage(Image::imageNamed("header_bg_7"));
    topView_->addSubview(barPicture);
    auto back = Button::buttonWithType(ButtonType::Custom);
    back->setFrame({15, 20, 40, 40});
    back->setBackgroundColor(Color::clear());
    back->setImage(Image::imageNamed("backbt"));
    // The arrow shows no text: the label lets the automation (and a screen reader) find it.
    back->setAccessibilityLabel("返回");
    auto weak = weakAs<MVTCyclePicViewController>();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    topView_->addSubview(back);
    const double screenWidth = Screen::mainScreen().bounds().width();
    auto title = std::make_shared<Label>(Rect((screenWidth - 220) / 2, 20, 220, 44));
    title->setBackgroundColor(Color::clear());
    title->setTextColor(Color::white(0.333));
    title->setTextAlignment(TextAlignment::Center);
    title->setFont(Font::fontWithName("Helvetica-Bold", 18));
    title->setText(localized("照片详情"));
    topView_->addSubview(title);

    cycleView_ = XLCycleScrollView::make(view()->bounds());
    cycleView_->setSourseArr(picDataArr_);
    cycleView_->setCurrentPage(index_);
    cycleView_->setDelegate(weakAs<XLCycleScrollViewDelegate>());
    cycleView_->setDataource(weakAs<XLCycleScrollViewDatasource>());
    view()->addSubview(cycleView_);
    view()->addSubview(topView_);
}

bool MVTCyclePicViewController::prefersStatusBarHidden() const { return topView_ && topView_->isHidden(); }

void MVTCyclePicViewController::goback() { dismissViewController(false); }

int MVTCyclePicViewController::numberOfPages() { return int(picDataArr_.size()); }

std::shared_ptr<MVTAlbumBigPicView> MVTCyclePicViewController::pageAtIndex(int index) {
    // An index out of range still gets a page, though an empty one, because the pager stores and
    // uses the result without a null check.
    auto page = MVTAlbumBigPicView::make(view()->bounds());
    if (index >= 0 && std::size_t(index) < picDataArr_.size()) {
        const AlbumPhoto& photo = picDataArr_[std::size_t(index)];
        page->toGetBigPicWith(photo.picture, photo.moduleId);
    }
    return page;
}

void MVTCyclePicViewController::didClickPage(int) {
    topView_->setHidden(!topView_->isHidden());
    setNeedsStatusBarAppearanceUpdate();
}
