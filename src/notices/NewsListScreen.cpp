/*
 * Gives list screens a common skeleton: setUpScreen prepares the title, the back button and the
 * statistics page, showTable builds or reloads the table, and endPullAfter brings the refresh
 * header to rest through doneLoadingTableViewData. A derived screen supplies goback and the
 * reload. setUpScreen must run before endPageView, which closes the statistics page under the name
 * stored there. The button and the delayed call hold the screen weakly, so neither keeps it alive
 * nor acts once it is gone.
 */
#include "notices/NewsListScreen.h"

#include "contacts/ContactsShared.h"
#include "core/MVTPublicMethod.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

using namespace platform;

NewsListScreen::~NewsListScreen() {
    operation_.cancel();
}

void NewsListScreen::setUpScreen(const std::string& title, const std::string& pageName) {
    setTitle(title);
    pageName_ = pageName;
    StatisticsKit::shared().beginLogPageView(pageName_);
    auto back = MVTPublicMethod::navigationleftBarButton();
    std::weak_ptr<NewsListScreen> weak = weakAs<NewsListScreen>();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
}

void NewsListScreen::endPageView() { StatisticsKit::shared().endLogPageView(pageName_); }

void NewsListScreen::showTable(const Color& background, double endDelay) {
    if (mytableview_) {
        mytableview_->reloadData();
    } else {
        // The height is taken from the screen but the width from the view: a screen 568 points
        // high gives a table of 504.
        const double height = Screen::mainScreen().bounds().height() - 64;
        mytableview_ = myTableView::make({0, 0, view()->bounds().width(), height}, TableViewStyle::Plain);
        mytableview_->setBackgroundColor(background);
        mytableview_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        view()->addSubview(mytableview_);
    }
    // The header is tested apart from the table, so the first call adds one and later calls only
    // renew its date.
    if (!refreshHeaderView_)
        addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
    else
        refreshHeaderView_->refreshLastUpdatedDate();
    endPullAfter(endDelay);
}

void NewsListScreen::endPullAfter(double delay) {
    std::weak_ptr<NewsListScreen> weak = weakAs<NewsListScreen>();
    RunLoop::main().performAfter(delay, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

void NewsListScreen::doneLoadingTableViewData() { endRefreshHeaderLoading(mytableview_.get()); }

void NewsListScreen::showHUDWithBool(bool show) { contacts::showProgress(hud_, view(), show); }

std::shared_ptr<TableViewCell> NewsListScreen::plainCell(TableView& tableView) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (cell) {
        // Rows add their views to the content view, so a reused cell would otherwise show the
        // previous row's views beneath the new ones.
        cell->contentView()->removeAllSubviews();
    } else {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
    }
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

// `y` is the top of a line one point high: in a row of height 60, 59 keeps it just inside the
// bottom edge.
void NewsListScreen::addSeparator(View& content, double y) {
    auto line = std::make_shared<ImageView>(Rect(0, y, Screen::mainScreen().bounds().width(), 1));
    line->setImage(Image::imageNamed("line_10"));
    content.addSubview(line);
}

void NewsListScreen::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void NewsListScreen::scrollViewDidEndDragging(ScrollView& scrollView, bool) { refreshHeaderDidEndDragging(scrollView); }
