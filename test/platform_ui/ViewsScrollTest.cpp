/*
 * Drives a ScrollView through simulated touches, wheel turns and direct setter calls, then checks
 * where the content rests and what its delegate was told. The fixture puts a 320 by 480 scroll
 * view with 2000 points of content in a root view, and touches enter at the root through the
 * shared TouchDispatcher. Time moves only when a test calls advance, so the advances between moves
 * decide how fast a drag is and how far a fling or an animation has got. A recording delegate
 * gathers the callbacks as strings, and tests that reuse it clear the list before the part they
 * compare.
 */
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchDispatcher.h"
#include "support/AppTest.h"

using namespace platform;

namespace {

// Writes the callbacks down as text so that a test can compare their order with a list. It also
// checks, from inside some callbacks, that the scroll view's own state has already changed when
// the delegate hears of it.
struct ScrollRecorder : ScrollViewDelegate {
    std::vector<std::string> events;
    int scrolls = 0;
    std::shared_ptr<View> zoom;
    void note(const std::string& e) {
        // Repeats in a row are stored once, so ten moves give a single "scroll" and the expected
        // lists do not depend on the number of steps. A "scroll" after some other event is stored
        // again.
        if (events.empty() || events.back() != e) events.push_back(e);
    }
    void scrollViewDidScroll(ScrollView&) override {
        // Counts the calls that note() folds together, for the test that needs their number.
        ++scrolls;
        note("scroll");
    }
    void scrollViewWillBeginDragging(ScrollView& s) override {
        EXPECT_FALSE(s.isDecelerating());
        note("willBeginDragging");
    }
    void scrollViewDidEndDragging(ScrollView& s, bool decelerate) override {
        EXPECT_FALSE(s.isDragging());
        note(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { note("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView& s) override {
        EXPECT_FALSE(s.isDecelerating());
        note("didEndDecelerating");
    }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { note("didEndScrollingAnimation"); }
    // Null until a test sets zoom, which has to happen before it changes the zoom scale.
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoom; }
    void scrollViewDidZoom(ScrollView&) override { note("didZoom"); }
    void scrollViewDidEndZooming(ScrollView&, View*, double) override { note("didEndZooming"); }
};

class ViewsScrollTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        setAnimationsEnabled(true);
        // The dispatcher is shared between tests, so touches left over from an earlier one must be
        // dropped first.
        TouchDispatcher::shared().reset();
        root = std::make_shared<View>(Rect(0, 0, 320, 480));
        scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
        scroll->setContentSize({320, 2000});
        root->addSubview(scroll);
        delegate = std::make_shared<ScrollRecorder>();
        scroll->setDelegate(delegate);
    }
    // A drag of `steps` moves of `dt` seconds each, then lifts (after `hold` seconds still).
    void drag(Point from, Point to, int steps = 10, double dt = 0.01, double hold = 0) {
        auto& d = TouchDispatcher::shared();
        d.touchBegan(*root, from);
        for (int i = 1; i <= steps; ++i) {
            // The clock moves before the touch does, so dt sets the speed: 200 points in 10 steps
            // of 0.01 s is 2000 points a second.
            advance(dt);
            d.touchMoved(*root, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        }
        // A second move to the same point after the pause tells the scroll view that the finger
        // has come to rest, so the lift carries no speed. Without a hold the lift follows the last
        // move with no time between.
        if (hold > 0) {
            advance(hold);
            d.touchMoved(*root, to);
        }
        d.touchEnded(*root, to);
    }
    std::shared_ptr<View> root;
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<ScrollRecorder> delegate;
};

TEST_F(ViewsScrollTest, FlingReportsItsEventsInOrderAndDecelerates) {
    drag({160, 400}, {160, 200}, 10, 0.01);  // 200 points up in 0.1 s
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_TRUE(scroll->isDecelerating());
    double released = scroll->contentOffset().y;
    // The whole finger travel counts, including the part before the drag was recognised; moving up
    // by 200 raises the offset by 200.
    EXPECT_DOUBLE_EQ(released, 200);
    advance(5);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_GT(scroll->contentOffset().y, released + 100);
    EXPECT_LE(scroll->contentOffset().y, 2000 - 480);
    // "scroll" stands twice because the moves of the drag and those of the fling are separate runs
    // with other events between them.
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"willBeginDragging", "scroll", "didEndDragging(decelerate)",
                                        "willBeginDecelerating", "scroll", "didEndDecelerating"}));
}

TEST_F(ViewsScrollTest, SettingTheOffsetStopsAFling) {
    drag({160, 400}, {160, 200}, 10, 0.01);
    advance(0.1);
    ASSERT_TRUE(scroll->isDecelerating());
    scroll->setContentOffset({0, 500});
    EXPECT_FALSE(scroll->isDecelerating());
    // Enough time for a fling that was still running to carry the content away from 500.
    advance(3);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 500);
}

TEST_F(ViewsScrollTest, DragThatStopsBeforeLiftingDoesNotDecelerate) {
    drag({160, 400}, {160, 300}, 10, 0.05, 0.5);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 100);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(delegate->events.back(), "didEndDragging");
}

TEST_F(ViewsScrollTest, PullingPastTheTopStretchesAndBouncesBack) {
    auto& d = TouchDispatcher::shared();
    d.touchBegan(*root, {160, 100});
    advance(0.05);
    d.touchMoved(*root, {160, 300});
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -100);  // half of the 200-point pull
    // The pause takes the speed out of the release; what starts the deceleration here is that the
    // content lies outside its range.
    advance(0.5);
    d.touchEnded(*root, {160, 300});
    EXPECT_EQ(delegate->events.back(), "willBeginDecelerating");
    advance(3);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(delegate->events.back(), "didEndDecelerating");

    // Without bouncing the content stops at the edge.
    scroll->setBounces(false);
    drag({160, 100}, {160, 300});
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
}

// A run of wheel turns is one drag: it moves the content as a finger would, past an edge
// half its way, and ends once the wheel has rested, the content then going back inside.
TEST_F(ViewsScrollTest, WheelTurnsAreOneDragThatEndsWhenTheWheelRests) {
    struct Case {
        double start;
        std::vector<double> turns;
        double moved, settled;
        std::vector<std::string> events;
    };
    const std::vector<std::string> bounced = {"willBeginDragging", "scroll", "didEndDragging(decelerate)",
                                              "willBeginDecelerating", "scroll", "didEndDecelerating"};
    const std::vector<std::string> stopped = {"willBeginDragging", "scroll", "didEndDragging"};
    // A positive turn lowers the offset. Past the top: 60 - 160 = -100, halved to -50. Past the
    // bottom: 1480 + 80 = 1560, which is 40 beyond the last offset 1520, so half of that gives
    // 1540.
    for (const Case& c : {Case{60, {40, 40, 40, 40}, -50, 0, bounced},     // past the top
                          Case{1000, {-40, -40, 40}, 1040, 1040, stopped},  // within: down, then up
                          Case{1480, {-40, -40}, 1540, 1520, bounced}}) {   // past the bottom
        scroll->setContentOffset({0, c.start});
        // Setting the start offset may itself report a scroll, so the list is emptied after it.
        delegate->events.clear();
        for (double turn : c.turns) {
            EXPECT_TRUE(scroll->scrollByWheel(turn));
            advance(0.1);
        }
        EXPECT_TRUE(scroll->isDragging()) << c.start;
        EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.moved) << c.start;
        // The drag was still on 0.1 s after the last turn and must be over by 0.4 s.
        advance(0.3);
        EXPECT_FALSE(scroll->isDragging()) << c.start;
        advance(3);
        EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.settled) << c.start;
        EXPECT_EQ(delegate->events, c.events) << c.start;
    }

    // A finger on the content holds it against the wheel; content that cannot move up or
    // down leaves the turn to a scroll view around it.
    auto& d = TouchDispatcher::shared();
    d.touchBegan(*root, {160, 200});
    // True although nothing moves: the turn is used up here and not offered to an outer view. The
    // 1520 is where the last case settled.
    EXPECT_TRUE(scroll->scrollByWheel(40));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 1520);
    d.touchEnded(*root, {160, 200});
    // 300 points of content in a 480-point view leave no vertical range.
    scroll->setContentSize({320, 300});
    EXPECT_FALSE(scroll->scrollByWheel(40));
}

TEST_F(ViewsScrollTest, InsetSetWhenADragEndsHoldsTheContentAndRemovingItSlidesBack) {
    // A pull-down list: a release past 65 points keeps a 60-point band open.
    struct Puller : ScrollRecorder {
        void scrollViewDidEndDragging(ScrollView& s, bool decelerate) override {
            ScrollRecorder::scrollViewDidEndDragging(s, decelerate);
            // Set inside the callback, so the settling that follows already aims for the new top
            // edge, -60 instead of 0.
            if (s.contentOffset().y <= -65) s.setContentInset({60, 0, 0, 0});
        }
    };
    auto puller = std::make_shared<Puller>();
    scroll->setDelegate(puller);
    auto& d = TouchDispatcher::shared();
    d.touchBegan(*root, {160, 100});
    advance(0.1);
    // 132 points of pull count half, giving -66, just past the threshold of -65.
    d.touchMoved(*root, {160, 232});
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -66);
    advance(0.5);
    d.touchEnded(*root, {160, 232});
    advance(3);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -60);
    scroll->setContentInset({});
    // Read with no advance in between: the offset is back at 0 at once.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ViewsScrollTest, PagingSettlesOnAWholePage) {
    // Three pages, at offsets 0, 320 and 640; the halfway point between two is 160 points.
    scroll->setContentSize({320 * 3, 480});
    scroll->setPagingEnabled(true);
    // Slow half-way drag: back to the nearest page.
    drag({300, 200}, {160, 200}, 10, 0.1, 0.5);  // 140 points
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 0);
    drag({300, 200}, {120, 200}, 10, 0.1, 0.5);  // 180 points: past half
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 320);
    // A quick short swipe turns one page.
    delegate->events.clear();
    // 50 points is well short of half a page, but at 1000 points a second with no hold the speed
    // decides, taking 320 to 640.
    drag({200, 200}, {150, 200}, 5, 0.01);
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 640);
    EXPECT_EQ(delegate->events.back(), "didEndDecelerating");
    // No page beyond the last.
    drag({200, 200}, {150, 200}, 5, 0.01);
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 640);
}

TEST_F(ViewsScrollTest, DraggingFromAButtonCancelsItsTapButATapStillWorks) {
    auto button = std::make_shared<Button>(Rect(100, 100, 120, 60));
    scroll->addSubview(button);
    int pressed = 0, cancelled = 0;
    button->addTarget(ControlEventTouchUpInside, [&](Control&) { ++pressed; });
    button->addTarget(ControlEventTouchCancel, [&](Control&) { ++cancelled; });
    // Starts inside the button, then moves off slowly and rests, so the offset stays at exactly
    // 100 for the tap below.
    drag({150, 130}, {150, 30}, 10, 0.05, 0.5);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(cancelled, 1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 100);
    // The button moved up with the content: tap it where it is now.
    Point p = button->convertPointTo({60, 30}, nullptr);
    // The button's middle is at (160, 130) in the content, which the offset of 100 puts at (160,
    // 30) in the root.
    TouchDispatcher::shared().touchBegan(*root, p);
    TouchDispatcher::shared().touchEnded(*root, p);
    EXPECT_EQ(pressed, 1);
}

TEST_F(ViewsScrollTest, AnimatedOffsetReportsOnTheWayAndAtTheEnd) {
    scroll->setContentOffset({0, 300}, true);
    // The offset reads as the animated value, not the target, so it has not moved before the clock
    // does.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    advance(0.1);
    double mid = scroll->contentOffset().y;
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 300);
    advance(0.3);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 300);
    EXPECT_GT(delegate->scrolls, 3);
    EXPECT_EQ(delegate->events.back(), "didEndScrollingAnimation");

    // With animations off the offset jumps, yet the end is still reported, so a delegate waiting
    // for it is not left hanging.
    setAnimationsEnabled(false);
    delegate->events.clear();
    scroll->setContentOffset({0, 10}, true);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 10);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"scroll", "didEndScrollingAnimation"}));
    setAnimationsEnabled(true);
}

TEST_F(ViewsScrollTest, InsetsWidenTheRangeAndScrollRectToVisibleMovesJustEnough) {
    scroll->setContentInset({60, 0, 0, 0});
    EXPECT_DOUBLE_EQ(scroll->minimumContentOffset().y, -60);
    EXPECT_DOUBLE_EQ(scroll->maximumContentOffset().y, 2000 - 480);
    scroll->scrollRectToVisible({0, 900, 10, 100}, false);
    // The rect ends at 1000, so its bottom edge is lined up with the bottom of the 480-point view.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 1000 - 480);
    scroll->scrollRectToVisible({0, 100, 10, 10}, false);
    // Now the rect lies above the visible part, so its top is lined up instead. The 60-point inset
    // is not subtracted.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 100);
}

TEST_F(ViewsScrollTest, SidewaysDragOnAVerticalListPagesTheOuterView) {
    scroll->setContentSize({320 * 2, 480});
    scroll->setPagingEnabled(true);
    auto inner = std::make_shared<ScrollView>(Rect(320, 0, 320, 480));  // the second page
    inner->setContentSize({320, 3000});
    scroll->addSubview(inner);
    drag({300, 200}, {100, 210}, 5, 0.01);
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 320);
    EXPECT_DOUBLE_EQ(inner->contentOffset().y, 0);
    // The outer view now rests on its second page, so this touch lands on the inner list.
    drag({100, 400}, {110, 200}, 5, 0.01);  // vertical: the inner list scrolls
    advance(5);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 320);
    EXPECT_GT(inner->contentOffset().y, 0);
}

TEST_F(ViewsScrollTest, ZoomScalesTheDelegatesViewWithinItsLimits) {
    auto image = std::make_shared<View>(Rect(0, 0, 320, 480));
    scroll->addSubview(image);
    scroll->setContentSize({320, 480});
    delegate->zoom = image;
    scroll->setMinimumZoomScale(1);
    scroll->setMaximumZoomScale(3);
    scroll->setZoomScale(2);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(scroll->contentSize(), (Size{640, 960}));
    EXPECT_EQ(image->frame(), Rect(0, 0, 640, 960));
    scroll->setZoomScale(5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3);
    scroll->setZoomScale(1);
    // Returning to 1 gives the exact starting size, even after the request for 5 was held at 3.
    EXPECT_EQ(scroll->contentSize(), (Size{320, 480}));

    // Two fingers spreading to twice their distance zoom in twice.
    delegate->events.clear();
    auto& d = TouchDispatcher::shared();
    d.touchBegan(*root, {110, 240}, 1);
    d.touchBegan(*root, {210, 240}, 2);
    advance(0.05);
    d.touchMoved(*root, {107, 240}, 1);
    d.touchMoved(*root, {213, 240}, 2);  // begins here, centred on x 160
    d.touchMoved(*root, {60, 240}, 1);
    d.touchMoved(*root, {260, 240}, 2);
    d.touchEnded(*root, {60, 240}, 1);
    d.touchEnded(*root, {260, 240}, 2);
    // The fingers land 100 points apart and end 200 apart. The scale is measured from that first
    // distance, not from the 106 at which the pinch begins, which would give about 1.89.
    EXPECT_NEAR(scroll->zoomScale(), 2, 1e-9);
    // Content x 160 lies under the middle of the fingers at scale 1 and becomes 320 at scale 2;
    // keeping it at 160 on screen needs an offset of 320 - 160.
    EXPECT_NEAR(scroll->contentOffset().x, 160, 1e-9);  // the point between the fingers stays put
    EXPECT_EQ(delegate->events.back(), "didEndZooming");
}

}  // namespace
