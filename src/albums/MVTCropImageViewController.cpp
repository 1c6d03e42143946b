/*
 * Lets the user drag a translucent box over a zoomable picture and sends what lies under it to the
 * delegate. viewDidLoad builds the scroll view and the box, setOriginImg shrinks the scroll view
 * to the fitted picture, and cropImage maps the box back to the picture's pixels from the two
 * frames, the zoom and the offset. Dragging the box and scrolling the picture compete for the same
 * touches, so the gesture methods switch scrolling off while the box moves and
 * allowScrollingAndZooming turns it on again.
 */
#include "albums/MVTCropImageViewController.h"

#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"

#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>

using namespace platform;

namespace {
// Serves both as the localization key of the title and, untranslated, as the page name in the
// statistics.
constexpr const char* kFreeCropPageName = "选取";
}

void MVTCropImageViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized(kFreeCropPageName));
    StatisticsKit::shared().beginLogPageView(kFreeCropPageName);
    loadCropImageView();
}

void MVTCropImageViewController::loadCropImageView() {
    auto weak = weakAs<MVTCropImageViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    auto send = MVTPublicMethod::navigationrightBarButton(localized("上传"));
    send->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->sendAction();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(send));

    const Rect b = view()->bounds();
    cropScrollView_ = std::make_shared<ScrollView>(Rect(0, 0, b.width(), b.height() - 44 - SDH));
    cropScrollView_->setBackgroundColor(Color::clear());
    cropScrollView_->setDelegate(weakAs<ScrollViewDelegate>().lock());
    cropScrollView_->setMinimumZoomScale(1);
    cropScrollView_->setMaximumZoomScale(5);
    // At zoom 1 the content is exactly as large as the frame. cropImage relies on this: it takes
    // equal widths to mean that the picture is not zoomed.
    cropScrollView_->setContentSize(cropScrollView_->frame().size);
    cropScrollView_->setShowsHorizontalScrollIndicator(false);
    cropScrollView_->setShowsVerticalScrollIndicator(false);
    cropScrollView_->setScrollEnabled(true);
    imgView_ = std::make_shared<ImageView>(cropScrollView_->bounds());
    imgView_->setBackgroundColor(Color::clear());
    cropScrollView_->addSubview(imgView_);
    view()->addSubview(cropScrollView_);
    loadCropView();
}

void MVTCropImageViewController::loadCropView() {
    cropView_ = std::make_shared<View>(Rect(0, 0, kCropViewSide, kCropViewSide));
    cropView_->setTag(kCropViewTag);
    cropView_->setBackgroundColor(Color::rgb255(44, 142, 194).withAlpha(0.3));
    auto weak = weakAs<MVTCropImageViewController>();
    auto pan = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->panGestureRecognizer(recognizer);
    });
    // This hook does more than answer: the method it calls also pauses scrolling, so that happens
    // before the box starts to move.
    pan->setShouldBegin([weak](GestureRecognizer& recognizer) {
        auto self = weak.lock();
        return !self || self->gestureRecognizerShouldReceiveTouch(recognizer);
    });
    pan->setShouldRecognizeSimultaneously([weak](GestureRecognizer& recognizer, GestureRecognizer& other) {
        auto self = weak.lock();
        return !self || self->gestureRecognizerShouldRecognizeSimultaneously(recognizer, other);
    });
    cropView_->addGestureRecognizer(pan);
    // Four hairline edges along the box's sides.
    const Rect edges[] = {{0, 0, kCropViewSide, 1},
                          {0, kCropViewSide - 1, kCropViewSide, 1},
                          {0, 0, 1, kCropViewSide},
                          {kCropViewSide - 1, 0, 1, kCropViewSide}};
    for (const Rect& edge : edges) {
        auto line = std::make_shared<View>(edge);
        line->setBackgroundColor(Color::clear());
        cropView_->addSubview(line);
    }
    // The box is a sibling of the scroll view, not its child, so it lies on top and neither
    // scrolls nor zooms with the picture. Both frames are thus in the same coordinates, and
    // cropImage can subtract one origin from the other.
    view()->addSubview(cropView_);
}

void MVTCropImageViewController::setOriginImg(ImageRef image) {
    // Asking for the view runs viewDidLoad, which creates imgView_, the scroll view and the box
    // used below. Without it a picture set before presentation would be dropped by the next check.
    if (!isViewLoaded()) view();
    if (!imgView_ || !image) return;
    imgView_->setImage(image);
    const Size picture = image->size();
    if (picture.width <= 0 || picture.height <= 0) return;
    const Rect frame = cropScrollView_->frame();
    Size fitted;
    // The side with the smaller ratio limits the fit, so the whole picture stays visible. A
    // picture of 800 by 600 in a frame of 320 by 460 has ratios 0.4 and about 0.77, so the width
    // decides and the result is 320 by 240, centred with 110 points above and below.
    if (frame.width() / picture.width < frame.height() / picture.height)
        fitted = {frame.width(), picture.height * frame.width() / picture.width};
    else
        fitted = {picture.width * frame.height() / picture.height, frame.height()};
    const Point centre{frame.x() + frame.width() / 2, frame.y() + frame.height() / 2};
    cropScrollView_->setFrame({centre.x - fitted.width / 2, centre.y - fitted.height / 2, fitted.width, fitted.height});
    imgView_->setFrame({0, 0, fitted.width, fitted.height});
    cropScrollView_->setContentSize(fitted);
    cropScrollView_->setAlwaysBounceVertical(false);
    // The scroll view has just moved and shrunk, so the box goes to the picture's top left corner
    // and keeps its size.
    cropView_->setFrame({cropScrollView_->frame().origin, cropView_->frame().size});
}

// The crop rectangle is worked out in the orientation seen on screen, so the bitmap must be
// upright before its pixels are counted or cut.
ImageRef MVTCropImageViewController::rotationImage(const ImageRef& image) { return Image::uprightImage(image); }

ImageRef MVTCropImageViewController::cropImage() {
    if (!imgView_ || !cropScrollView_ || !cropView_) return nullptr;
    const ImageRef upright = rotationImage(imgView_->image());
    if (!upright) return nullptr;
    const Rect scroll = cropScrollView_->frame(), box = cropView_->frame();
    if (scroll.width() <= 0) return nullptr;
    // Pixels of the picture per point of the unzoomed scroll view.
    const double r = upright->pixelWidth() / scroll.width();
    const Size content = cropScrollView_->contentSize();
    Rect cut;
    // Without zoom the box's place in the scroll view only has to be scaled by r. With 1600 pixels
    // across 320 points r is 5, so a box 100 points from the left edge starts at pixel 500.
    if (scroll.width() == content.width) {
        cut = {(box.x() - scroll.x()) * r, (box.y() - scroll.y()) * r, box.width() * r, box.height() * r};
    } else {
        const double z = content.width / scroll.width();
        // The offset is in zoomed points, so it is added to the box's position before dividing by
        // z. With r = 5, z = 2, the box 100 points in and an offset of 40, the cut starts at 5 *
        // (100 + 40) / 2 = 350; a box 80 points wide covers 200 pixels instead of 400.
        const Point o = cropScrollView_->contentOffset();
        cut = {r * (box.x() - scroll.x() + o.x) / z, r * (box.y() - scroll.y() + o.y) / z, r * box.width() / z,
               r * box.height() / z};
    }
    return upright->croppedToRect(cut);
}

void MVTCropImageViewController::saveAndSendImg() {
    // The delegate hears nothing when no cut could be made, but the screen closes in either case.
    if (auto delegate = delegate_.lock())
        if (auto cut = cropImage()) delegate->cropImageViewControllerDidFinished(cut);
    goback();
}

void MVTCropImageViewController::goback() { dismissViewController(true); }

void MVTCropImageViewController::panGestureRecognizer(GestureRecognizer& recognizer) {
    if (recognizer.view() && recognizer.view()->tag() == kCropViewTag) cropViewMoved(recognizer);
}

void MVTCropImageViewController::cropViewMoved(GestureRecognizer& recognizer) {
    if (!cropScrollView_ || !cropView_) return;
    // The picture is being scrolled: the box stays where it is.
    const GestureState scrolling = cropScrollView_->panGestureRecognizer()->state();
    if (scrolling == GestureState::Began || scrolling == GestureState::Changed) return;
    cropScrollView_->setScrollEnabled(false);
    const GestureState state = recognizer.state();
    // The translation counts from the start of the drag, so it is added to the origin saved here
    // and not to the box's current place. From x = 20, translations of 5 and then 12 put the box
    // at 25 and then 32; adding to the current place would give 37.
    if (state == GestureState::Began) panGestureStartPoint_ = cropView_->frame().origin;
    if (auto pan = dynamic_cast<PanGestureRecognizer*>(&recognizer)) {
        const Point moved = pan->translationInView(view().get());
        moveCropViewwithPoint({panGestureStartPoint_.x + moved.x, panGestureStartPoint_.y + moved.y});
    }
    // A cancelled or failed drag must also restore scrolling, or the picture would stay locked
    // after an interrupted touch.
    if (state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed)
        allowScrollingAndZooming();
}

void MVTCropImageViewController::moveCropViewwithPoint(Point point) {
    const Rect scroll = cropScrollView_->frame();
    const Size box = cropView_->frame().size;
    // Keeps the box inside the picture: in a scroll view at x = 0 and 320 wide, a box of 100 can
    // reach x = 220, so 250 becomes 220. The inner max covers a picture narrower than the box,
    // where the upper bound would fall below the lower one, which std::clamp does not allow; the
    // box then stays at the left edge. The next line does the same for the height.
    point.x = std::clamp(point.x, scroll.x(), std::max(scroll.x(), scroll.x() + scroll.width() - box.width));
    point.y = std::clamp(point.y, scroll.y(), std::max(scroll.y(), scroll.y() + scroll.height() - box.height));
    cropView_->setFrame({point, box});
}

void MVTCropImageViewController::allowScrollingAndZooming() {
    if (cropScrollView_) cropScrollView_->setScrollEnabled(true);
}

std::shared_ptr<View> MVTCropImageViewController::viewForZoomingInScrollView(ScrollView& scrollView) {
    // Returning no view turns zooming off, so a pinch cannot scale the picture while scrolling is
    // paused for the box.
    return scrollView.isScrollEnabled() ? std::static_pointer_cast<View>(imgView_) : nullptr;
}

void MVTCropImageViewController::scrollViewDidEndZooming(ScrollView& scrollView, View*, double scale) {
    // A nudge and back, so the zoomed content settles at the final scale.
    scrollView.setZoomScale(scale + 0.01, false);
    scrollView.setZoomScale(scale, false);
}

bool MVTCropImageViewController::gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer) {
    if (dynamic_cast<PanGestureRecognizer*>(&recognizer) && cropScrollView_) {
        cropScrollView_->setScrollEnabled(false);
        // Scrolling comes back after 0.2 seconds even if the touch never becomes a drag. The
        // earlier timer is cancelled so that it cannot cut short the pause of a newer touch;
        // during a real drag, cropViewMoved switches scrolling off again with each movement it
        // handles.
        if (reenableTimer_) reenableTimer_->invalidate();
        auto weak = weakAs<MVTCropImageViewController>();
        reenableTimer_ = RunLoop::main().performAfter(0.2, [weak] {
            if (auto self = weak.lock()) self->allowScrollingAndZooming();
        });
    }
    return true;
}

// Lets the box's pan run beside the scroll view's own recognizers. cropViewMoved settles the
// conflict by ignoring the box while the picture is being scrolled.
bool MVTCropImageViewController::gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) {
    return true;
}
