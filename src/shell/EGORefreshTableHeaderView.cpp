/*
 * Draws and runs a pull-to-refresh header with three states, driven by the scroll, drag-end and
 * finished calls passed on from the table. Dragging moves it between normal and pulling, a release
 * far enough down asks the delegate to reload and enters loading, and the finished call brings it
 * back to normal. setState switches the state together with its text, arrow and spinner, while the
 * scroll methods also adjust the table's top inset, which keeps the header in view during a load.
 */
#include "shell/EGORefreshTableHeaderView.h"

#include "store/StoreAction.h"

#include "core/InternationalControl.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {
constexpr double kFlipDuration = 0.18;
}

EGORefreshTableHeaderView::EGORefreshTableHeaderView() = default;

EGORefreshTableHeaderView::~EGORefreshTableHeaderView() {
    _delegate.reset();
    _statusLabel.reset();
    _arrowImage.reset();
    _waitView.reset();
}

std::shared_ptr<EGORefreshTableHeaderView> EGORefreshTableHeaderView::make(const Rect& frame) {
    auto header = std::make_shared<EGORefreshTableHeaderView>();
    header->initWithFrame(frame);
    return header;
}

void EGORefreshTableHeaderView::initWithFrame(const Rect& frame) {
    setFrame(frame);
    double w = frame.width(), h = frame.height();
    setAutoresizingMask(AutoresizingFlexibleWidth);
    setBackgroundColor(Color::clear());

    // The parts are placed up from the bottom edge, because that end comes into sight first. With
    // h = 400 the text starts at y = 352 and the arrow at 335, while an inset of 60 uncovers y =
    // 340 to 400.
    _statusLabel = std::make_shared<Label>(Rect(0, h - 48, w, 20));
    _statusLabel->setAutoresizingMask(AutoresizingFlexibleWidth);
    _statusLabel->setFont(Font::boldSystemFontOfSize(13));
    _statusLabel->setTextColor(Color::rgb255(87, 108, 137));
    _statusLabel->setShadowColor(Color::white(0.9));
    _statusLabel->setShadowOffset({0, 1});
    _statusLabel->setBackgroundColor(Color::clear());
    _statusLabel->setTextAlignment(TextAlignment::Center);
    addSubview(_statusLabel);

    _arrowImage = std::make_shared<ImageView>(Rect(25, h - 65, 30, 55));
    _arrowImage->setContentMode(ContentMode::ScaleAspectFit);
    _arrowImage->setImage(Image::imageNamed("blueArrow.png"));
    addSubview(_arrowImage);

    _waitView = std::make_shared<ImageView>(Rect(25, h - 48, 20, 20));
    _waitView->setTag(1);
    _waitView->setImage(Image::imageNamed("load_1"));
    std::vector<ImageRef> frames;
    // A picture that cannot be loaded is left out of the loop. load_1 comes last, so the cycle
    // ends on the still picture set above; with all eight, each shows for 0.1 second.
    for (const char* name : {"load_2", "load_3", "load_4", "load_5", "load_6", "load_7", "load_8", "load_1"})
        if (auto image = Image::imageNamed(name)) frames.push_back(image);
    _waitView->setAnimationImages(frames);
    _waitView->setAnimationDuration(0.8);
    addSubview(_waitView);

    // Called last, since the normal state writes to the label, the arrow and the spinner made
    // above.
    setState(EGOOPullRefreshNormal);
}

void EGORefreshTableHeaderView::setState(int state) {
    switch (state) {
        case EGOOPullRefreshPulling: {
            _statusLabel->setText(localized("释放立即刷新..."));
            auto arrow = _arrowImage;
            animate(kFlipDuration, [arrow] { arrow->setTransform(AffineTransform::rotation(M_PI)); });
            break;
        }
        case EGOOPullRefreshNormal: {
            // _state still names the state being left, as it is written only after the switch, so
            // the turn back is animated only when a pull is eased off.
            if (_state == EGOOPullRefreshPulling) {
                auto arrow = _arrowImage;
                animate(kFlipDuration, [arrow] { arrow->setTransform(AffineTransform::identity()); });
            }
            _statusLabel->setText(localized("下拉刷新..."));
            _waitView->stopAnimating();
            _waitView->setHidden(true);
            _arrowImage->setHidden(false);
            // Needed when coming from loading too: the arrow was hidden there while still turned
            // by the pull.
            _arrowImage->setTransform(AffineTransform::identity());
            break;
        }
        case EGOOPullRefreshLoading:
            _statusLabel->setText(localized("正在刷新..."));
            _waitView->setHidden(false);
            _waitView->startAnimating();
            _arrowImage->setHidden(true);
            break;
        default:
            // An unknown value leaves both the look and _state as they were.
            return;
    }
    _state = state;
}

// A delegate that is gone counts as not loading, so the header still reacts to drags.
bool EGORefreshTableHeaderView::delegateIsLoading() {
    auto d = delegate();
    return d && d->egoRefreshTableHeaderDataSourceIsLoading(*this);
}

void EGORefreshTableHeaderView::egoRefreshScrollViewDidScroll(ScrollView& scrollView) {
    double y = scrollView.contentOffset().y;
    if (_state == EGOOPullRefreshLoading) {
        // While loading, the inset follows the offset between 0 and 60: y = -80 gives 60, y = -25
        // gives 25 and y = 10 gives 0, so scrolling into the rows closes the header's space.
        double top = std::min(std::max(-y, 0.0), kLoadingInset);
        scrollView.setContentInset({top, 0, 0, 0});
        return;
    }
    // Outside loading only a finger on the list changes the state; a list that coasts or is moved
    // by code does not.
    if (!scrollView.isDragging()) return;
    bool loading = delegateIsLoading();
    // At y = -70 the header turns to pulling and at -40 back to normal. Both comparisons are
    // strict, so at exactly -65 it stays as it is.
    if (_state == EGOOPullRefreshNormal && y < -kTriggerOffset && !loading) {
        setState(EGOOPullRefreshPulling);
    } else if (_state == EGOOPullRefreshPulling && y > -kTriggerOffset && y < 0 && !loading) {
        setState(EGOOPullRefreshNormal);
    }
    if (scrollView.contentInset().top != 0) scrollView.setContentInset({});
}

void EGORefreshTableHeaderView::egoRefreshScrollViewDidEndDragging(ScrollView& scrollView) {
    bool loading = delegateIsLoading();
    // The offset decides here, not _state: a release at exactly -65 starts a reload even if the
    // header never turned to pulling.
    if (scrollView.contentOffset().y > -kTriggerOffset || loading) return;
    // Keeps the header alive through the delegate's call, which may drop the screen's reference to
    // it, so that the members used afterwards stay valid.
    auto self = std::static_pointer_cast<EGORefreshTableHeaderView>(shared_from_this());
    // A pull also asks again after the user's actions whose outcome is not yet known.
    store_action::lookUpAgain(store_action::signedInUserId());
    if (auto d = delegate()) d->egoRefreshTableHeaderDidTriggerRefresh(*this);
    // Read before paging is switched off below, since afterwards the table could only answer
    // false.
    _pagingEnabled = scrollView.isPagingEnabled();
    _pagingSaved = true;
    scrollView.setPagingEnabled(false);
    setState(EGOOPullRefreshLoading);
    // The animation block shares ownership of the table and so cannot outlive it; this requires a
    // table that is itself held by a shared_ptr.
    auto table = std::static_pointer_cast<ScrollView>(scrollView.shared_from_this());
    animate(0.2, [table] { table->setContentInset({kLoadingInset, 0, 0, 0}); });
}

void EGORefreshTableHeaderView::egoRefreshScrollViewDataSourceDidFinishedLoading(ScrollView& scrollView) {
    auto table = std::static_pointer_cast<ScrollView>(scrollView.shared_from_this());
    animate(0.3, [table] { table->setContentInset({}); });
    // Only a setting that a drag saved is given back: a reload the screen started itself
    // never touched paging, and a finish without any reload must not switch it off.
    if (_pagingSaved) {
        scrollView.setPagingEnabled(_pagingEnabled);
        _pagingSaved = false;
    }
    // Runs whatever the state was, so a second finish call ends in the same resting look.
    setState(EGOOPullRefreshNormal);
}

void EGORefreshTableHeaderView::egoRefreshScrollViewFirst(ScrollView& scrollView) {
    // Shows the loading look without asking the delegate to load, opening the 60 point inset or
    // saving the paging setting; a later finished call ends it like any other load.
    setState(EGOOPullRefreshLoading);
    if (scrollView.contentInset().top != 0) scrollView.setContentInset({});
}
