/*
 * Pulls a list past its top with a simulated finger or wheel and checks how the refresh header
 * above it reacts: its text, arrow and wait animation, and the table's inset and paging. The table
 * reports scrolling to ListScreen, which passes it on to the header; the header asks the screen
 * whether it is loading and tells it when to reload. The screen's `loading` flag and the header's
 * state are separate, so a reload ends through finishLoading, which updates both. Tests let the
 * driver settle before reading where a released list came to rest.
 */
#include "support/AppTest.h"

#include "shell/EGORefreshTableHeaderView.h"
#include "core/InternationalControl.h"
#include "shell/ViewViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"

#include <cmath>

using namespace platform;

namespace {

// A list screen the way the app's lists use the header.
class ListScreen : public ViewViewController,
                   public TableViewDelegate,
                   public TableViewDataSource,
                   public EGORefreshTableHeaderDelegate {
public:
    void viewDidLoad() override {
        ViewViewController::viewDidLoad();
        Rect b = view()->bounds();
        table = myTableView::make({0, 0, b.width(), b.height() - 44 - SDH}, TableViewStyle::Plain);
        table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
        table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(shared_from_this()));
        view()->addSubview(table);
        // The header is as tall as the table and starts one table height above the content, so its
        // bottom edge lies at y 0 and it comes into sight only when the list is pulled past its
        // top.
        header = EGORefreshTableHeaderView::make({0, -table->bounds().height(), table->bounds().width(),
                                                  table->bounds().height()});
        header->setDelegate(weakAs<EGORefreshTableHeaderDelegate>());
        table->addSubview(header);
        header->refreshLastUpdatedDate();
    }
    int numberOfRowsInSection(TableView&, int) override { return 30; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, const IndexPath&) override {
        auto cell = t.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>();
            cell->initWithStyle(TableViewCellStyle::Default, "row");
        }
        return cell;
    }
    void scrollViewDidScroll(ScrollView& s) override {
        if (s.tag() != 200) header->egoRefreshScrollViewDidScroll(s);
    }
    void scrollViewDidEndDragging(ScrollView& s, bool) override { header->egoRefreshScrollViewDidEndDragging(s); }
    void egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) override {
        ++triggers;
        loading = true;
    }
    bool egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView&) override { return loading; }
    void finishLoading() {
        loading = false;
        header->egoRefreshScrollViewDataSourceDidFinishedLoading(*table);
    }

    std::shared_ptr<myTableView> table;
    std::shared_ptr<EGORefreshTableHeaderView> header;
    bool loading = false;
    int triggers = 0;
};

class RefreshHeaderTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Screen::mainScreen().reset();
        // The language is fixed before the screen is built because the tests compare the header's
        // texts in Chinese.
        InternationalControl::setUserlanguage("zh-Hans", false);
        driver_ = std::make_unique<UiDriver>();
        screen_ = std::make_shared<ListScreen>();
        driver_->show(screen_);
    }
    void TearDown() override {
        driver_.reset();
        AppTest::TearDown();
    }
    // A finger pulls the list down until the offset reaches `y` (beyond its top the list
    // follows half the finger's way) and stays down; answers the finger.
    int pullTo(double y) {
        start_ = driver_->centerOf(*screen_->table);
        start_.y -= 200;
        int id = driver_->beginTouch(start_);
        for (int i = 1; i <= 10; ++i) {
            driver_->advance(0.05);
            // Ten equal steps, doubled to make up for the halving: for y = -65 the finger moves
            // down 13 points a step and 130 in all, which brings the offset to -65.
            driver_->moveTouch(id, {start_.x, start_.y - 2 * y * i / 10});
        }
        return id;
    }
    // Moves the finger that pullTo left down, so it needs that call first. The target counts from
    // the same starting point, not from where the finger is now: -30 puts it 60 points below the
    // start.
    void moveTo(int id, double y) {
        driver_->advance(0.05);
        driver_->moveTouch(id, {start_.x, start_.y - 2 * y});
    }
    double offset() const { return screen_->table->contentOffset().y; }
    std::string text() const { return screen_->header->statusLabel()->text(); }
    // The transform's `a` is the cosine of the rotation: a half turn gives -1, so the sum is near
    // 0, while an unturned arrow gives 2. The tolerance absorbs rounding.
    bool arrowTurned() const { return std::fabs(screen_->header->arrowImage()->transform().a + 1) < 1e-9; }
    double insetTop() const { return screen_->table->contentInset().top; }

    Point start_;
    std::unique_ptr<UiDriver> driver_;
    std::shared_ptr<ListScreen> screen_;
};

TEST_F(RefreshHeaderTest, StartsNormalWithArrowAndNoAnimation) {
    auto& h = *screen_->header;
    EXPECT_EQ(h.state(), EGOOPullRefreshNormal);
    EXPECT_EQ(text(), "下拉刷新...");
    EXPECT_FALSE(h.arrowImage()->isHidden());
    EXPECT_TRUE(h.waitView()->isHidden());
    EXPECT_EQ(h.waitView()->tag(), 1);
    EXPECT_EQ(h.waitView()->animationImages().size(), 8u);
    EXPECT_DOUBLE_EQ(h.waitView()->animationDuration(), 0.8);
    // Its bottom edge meets the first row.
    EXPECT_DOUBLE_EQ(h.frame().maxY(), 0);
    EXPECT_EQ(h.statusLabel()->frame(), Rect(0, h.bounds().height() - 48, 320, 20));
    h.refreshLastUpdatedDate();
    EXPECT_EQ(text(), "下拉刷新...");
    EXPECT_EQ(h.state(), EGOOPullRefreshNormal);
}

// One point short of the threshold of 65: the text stays, nothing is triggered, and the released
// list springs back to 0.
TEST_F(RefreshHeaderTest, ReleaseAt64DoesNotReload) {
    int id = pullTo(-64);
    ASSERT_DOUBLE_EQ(offset(), -64);
    EXPECT_EQ(text(), "下拉刷新...");
    driver_->endTouch(id);
    driver_->settle();
    EXPECT_EQ(screen_->triggers, 0);
    EXPECT_EQ(text(), "下拉刷新...");
    EXPECT_DOUBLE_EQ(offset(), 0);
}

TEST_F(RefreshHeaderTest, PastTheThresholdTheArrowTurnsAndBackItTurnsAgain) {
    int id = pullTo(-66);
    ASSERT_DOUBLE_EQ(offset(), -66);
    EXPECT_EQ(text(), "释放立即刷新...");
    EXPECT_TRUE(arrowTurned());
    EXPECT_DOUBLE_EQ(lastAnimation().duration, 0.18);
    moveTo(id, -30);
    EXPECT_EQ(text(), "下拉刷新...");
    EXPECT_FALSE(arrowTurned());
    driver_->endTouch(id);
    driver_->settle();
    EXPECT_EQ(screen_->triggers, 0);
}

// The two checks differ at the edge: the release text needs an offset beyond 65, the reload only
// 65 itself. So 64 does nothing, 65 reloads straight from the pull text, and 66 shows the release
// text first.
TEST_F(RefreshHeaderTest, ReleaseAtExactly65ReloadsWithoutEverShowingRelease) {
    int id = pullTo(-65);
    ASSERT_DOUBLE_EQ(offset(), -65);
    EXPECT_EQ(text(), "下拉刷新...");
    driver_->endTouch(id);
    EXPECT_EQ(screen_->triggers, 1);
    EXPECT_EQ(screen_->header->state(), EGOOPullRefreshLoading);
    EXPECT_EQ(text(), "正在刷新...");
    EXPECT_TRUE(screen_->header->arrowImage()->isHidden());
    EXPECT_FALSE(screen_->header->waitView()->isHidden());
    EXPECT_TRUE(screen_->header->waitView()->isAnimating());
    EXPECT_DOUBLE_EQ(insetTop(), 60);
    driver_->settle();
    EXPECT_DOUBLE_EQ(offset(), -60);  // the header stays in view while loading

    // A drag while loading changes nothing and starts nothing.
    int again = pullTo(-90);
    EXPECT_EQ(text(), "正在刷新...");
    driver_->endTouch(again);
    EXPECT_EQ(screen_->triggers, 1);

    screen_->finishLoading();
    EXPECT_EQ(screen_->header->state(), EGOOPullRefreshNormal);
    EXPECT_EQ(text(), "下拉刷新...");
    EXPECT_DOUBLE_EQ(insetTop(), 0);
    EXPECT_DOUBLE_EQ(lastAnimation().duration, 0.3);
    EXPECT_FALSE(screen_->header->waitView()->isAnimating());
    EXPECT_TRUE(screen_->header->waitView()->isHidden());
    EXPECT_FALSE(screen_->header->arrowImage()->isHidden());
}

// A mouse wheel turned past the top of the list pulls it as a finger does: the header turns
// to "release" while the wheel goes on, and once the wheel rests the list reloads.
TEST_F(RefreshHeaderTest, AWheelTurnedPastTheTopReloadsAsAPullDoes) {
    screen_->table->setContentOffset({0, 40});
    // 40 points to the top, then 160 past it, followed halfway: 80 points down.
    for (int notch = 0; notch < 5; ++notch) {
        ASSERT_TRUE(screen_->table->scrollByWheel(40));
        driver_->advance(0.05);
    }
    EXPECT_DOUBLE_EQ(offset(), -80);
    EXPECT_EQ(text(), "释放立即刷新...");
    EXPECT_EQ(screen_->triggers, 0) << "reloaded before the wheel came to rest";
    driver_->settle();
    EXPECT_EQ(screen_->triggers, 1);
    EXPECT_EQ(text(), "正在刷新...");
    EXPECT_DOUBLE_EQ(offset(), -60);  // the header stays in view while loading

    // A wheel that stops short of the threshold only scrolls.
    screen_->finishLoading();
    driver_->settle();
    // Three notches from rest make 120 points past the top, halved to 60, which is short of 65.
    for (int notch = 0; notch < 3; ++notch) screen_->table->scrollByWheel(40);
    EXPECT_DOUBLE_EQ(offset(), -60);
    driver_->settle();
    EXPECT_EQ(screen_->triggers, 1);
    EXPECT_DOUBLE_EQ(offset(), 0);
}

TEST_F(RefreshHeaderTest, ReleaseWhileTheScreenIsLoadingDoesNothing) {
    // Only the screen's flag is raised and the header is not told, so it must learn by asking: at
    // -80, well past the threshold, it still neither changes its text nor triggers.
    screen_->loading = true;
    int id = pullTo(-80);
    EXPECT_EQ(text(), "下拉刷新...");
    driver_->endTouch(id);
    EXPECT_EQ(screen_->triggers, 0);
    EXPECT_EQ(screen_->header->state(), EGOOPullRefreshNormal);
}

TEST_F(RefreshHeaderTest, WhileLoadingTheInsetFollowsTheOffsetUpTo60) {
    // Puts the header into its loading state without a drag, and leaves the inset alone until the
    // next scroll.
    screen_->header->egoRefreshScrollViewFirst(*screen_->table);
    EXPECT_EQ(screen_->header->state(), EGOOPullRefreshLoading);
    EXPECT_DOUBLE_EQ(insetTop(), 0);
    struct Case {
        double y, inset;
    };
    // The inset is the distance pulled past the top, held between 0 and 60: -100 gives 60, -20
    // gives 20, and 50, scrolled into the list, gives 0. The cases share one table, so the inset
    // has to shrink as well as grow.
    for (Case c : {Case{-100, 60}, Case{-20, 20}, Case{-60, 60}, Case{50, 0}}) {
        screen_->table->setContentOffset({0, c.y});
        EXPECT_DOUBLE_EQ(insetTop(), c.inset) << "offset " << c.y;
    }
}

TEST_F(RefreshHeaderTest, ADragClearsALeftoverInsetWhenNotLoading) {
    // The inset is set by hand to the 60 a reload uses; the scroll callbacks of a short drag must
    // clear it while the finger is still down.
    screen_->table->setContentInset({60, 0, 0, 0});
    int id = pullTo(-10);
    EXPECT_DOUBLE_EQ(insetTop(), 0);
    driver_->endTouch(id);
}

TEST_F(RefreshHeaderTest, PagingIsOffWhileLoadingAndBackAfterTheFinish) {
    // Paging starts switched on, so that both its loss during the reload and its return can be
    // seen.
    screen_->table->setPagingEnabled(true);
    // A finish without a reload leaves paging alone.
    screen_->finishLoading();
    EXPECT_TRUE(screen_->table->isPagingEnabled());

    int id = pullTo(-70);
    driver_->endTouch(id);
    ASSERT_EQ(screen_->triggers, 1);
    EXPECT_FALSE(screen_->table->isPagingEnabled());
    driver_->settle();
    screen_->finishLoading();
    EXPECT_TRUE(screen_->table->isPagingEnabled());

    // A reload the screen starts itself never touches paging.
    screen_->header->egoRefreshScrollViewFirst(*screen_->table);
    screen_->finishLoading();
    EXPECT_TRUE(screen_->table->isPagingEnabled());
}

}  // namespace
