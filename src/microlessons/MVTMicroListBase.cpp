/*
 * Runs a paged lesson list from the first request to the footer. Each load goes through
 * getCourseData, which sends the page number, filters and search text along with two callbacks:
 * one says whether the page is still wanted, the other takes the result. Refresh, search and
 * filter changes call restartLoads first, so loads already on their way stop counting; the
 * footer's button skips that step and asks for the page currentPage_ has reached. The callbacks
 * hold the screen weakly, so a reply that outlives it does nothing.
 */
#include "microlessons/MVTMicroListBase.h"

#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace {

// The frames start at load_2 and come round to load_1, the single picture createFooterView passes
// along with them.
const std::vector<std::string> kMicroListLoadingFrames = {"load_2", "load_3", "load_4", "load_5",
                                                          "load_6", "load_7", "load_8", "load_1"};

}  // namespace

void MVTMicroListScreen::getCourseData() {
    auto weak = weakAs<MVTMicroListScreen>();
    // Copied into both callbacks, so a later restartLoads cannot change it; loadCounts compares
    // this load's own ticket with the state at reply time.
    const int ticket = loadTicket();
    // A load overtaken by a refresh, a filter change or a search: its page is no longer what
    // the list shows.
    auto wanted = [weak, ticket] {
        auto self = weak.lock();
        return self && self->loadCounts(ticket);
    };
    auto told = [weak, ticket](const PageResult& page) {
        auto self = weak.lock();
        if (!self) return;
        self->showHUDWithBool(false);
        // An overtaken reply stops here, because currentPage_ and the footer now belong to the
        // newer load.
        if (!self->loadCounts(ticket)) return;
        if (!page.failed) self->listReplied();
        // Has to precede footer_.show, since the first load to finish installs the footer. It
        // follows listReplied so that the table reload shows whatever that hook changed.
        self->finishLoad();
        if (page.failed) {
            self->footer_.show(self->footerAfterFailure());
        } else if (!page.taken) {
            // No page of lessons: the lessons shown stay and the same page is offered again.
            self->footer_.show(page.noBody ? PagedListFooterState{self->texts_.allLoaded, false}
                                           : self->footerAfterFailure());
        } else {
            // Advances just for a page that was taken: after page 1 the footer asks for page 2,
            // while a failed reply leaves the number alone and the next tap repeats the same page.
            ++self->currentPage_;
            self->footer_.show(self->footerAfterPage(page.received, self->listEmpty()));
        }
    };
    // With nothing sent there is no reply to wait for, so this branch ends the refresh header and
    // sets the footer itself.
    if (!sendListRequest(LessonQuery{currentPage_, filters_, searchString_}, wanted, told)) {
        quiz::showNetworkBanner(0);
        showHUDWithBool(false);
        finishLoad();
        footer_.show(footerAfterFailure());
        return;
    }
    // Shown after the request is accepted and taken down in told, so told must not run before
    // sendListRequest returns.
    showHUDWithBool(true);
}

void MVTMicroListScreen::finishLoad() {
    endRefreshHeaderLoading(mytableview_.get());
    if (mytableview_) mytableview_->reloadData();
    createFooterView();
}

// Runs after every load but installs the footer once; without a table it waits for a later call.
void MVTMicroListScreen::createFooterView() {
    if (footer_.exists() || !mytableview_) return;
    auto weak = weakAs<MVTMicroListScreen>();
    PagedListFooter::Style style = quiz::moreFooterStyle(false);
    style.background = Color::clear();
    style.buttonBackground = Color::clear();
    footer_.install(*mytableview_, style, [weak] {
        if (auto self = weak.lock()) self->toGetMoreCourseData();
    });
    footer_.addLoadingPicture("load_1", kMicroListLoadingFrames);
}

void MVTMicroListScreen::toGetMoreCourseData() {
    footer_.showLoading();
    getCourseData();
}

// restartLoads comes before getCourseData because the ticket and page number are read there. The
// list is not emptied, unlike in toGetSelectData.
void MVTMicroListScreen::reloadTableViewDataSource() {
    restartLoads();
    reloading_ = true;
    getCourseData();
}

void MVTMicroListScreen::toGetSelectData() {
    emptyList();
    restartLoads();
    getCourseData();
}

// The request reads filters_ when the delay ends, not when it is scheduled. With two changes
// inside 0.1 seconds, both delayed loads use the second choice, and the later one overtakes the
// earlier.
void MVTMicroListScreen::applyFilters(const FilterPicks& filters) {
    filters_ = filters;
    // A page still on its way belongs to the filters before.
    restartLoads();
    if (mytableview_) {
        if (filters_.any()) {
            createHeadView();
            mytableview_->setTableHeaderView(myheadView_);
        } else {
            mytableview_->setTableHeaderView(nullptr);
        }
        mytableview_->reloadData();
        // The chips are the table's header, so scrolling to the top brings them into view.
        if (!listEmpty()) mytableview_->setContentOffset({0, 0}, true);
    }
    auto weak = weakAs<MVTMicroListScreen>();
    RunLoop::main().performAfter(microlists::kFilterDelay, [weak] {
        if (auto self = weak.lock()) self->toGetSelectData();
    });
}

// The container is made once and kept even while no filter is set; the chip texts are handed over
// afresh on each call.
void MVTMicroListScreen::createHeadView() {
    const double width = Screen::mainScreen().bounds().width();
    if (!myheadView_) {
        myheadView_ = std::make_shared<View>(Rect(0, 0, width, 56));
        myheadView_->setBackgroundColor(Color::clear());
    }
    auto weak = weakAs<MVTMicroListScreen>();
    quiz::showFilterChips(*myheadView_, filters_.chipTexts(),
                          {Color::clear(), Color::rgb255(100, 100, 100), 0.4, Color::rgb255(150, 150, 150)}, [weak] {
                              if (auto self = weak.lock()) self->chipTapped();
                          });
}

void MVTMicroListScreen::initSearchView(View& parent, const std::string& placeholder) {
    const double width = Screen::mainScreen().bounds().width();
    searchBar_ = std::make_shared<SearchBar>(Rect(0, 0, width, 40));
    searchBar_->setPlaceholder(localized(placeholder));
    searchBar_->setDelegate(weakAs<SearchBarDelegate>());
    parent.addSubview(searchBar_);
}

// Only the first call uses the frame; once the table exists, a different frame has no effect.
void MVTMicroListScreen::initmytableview(const Rect& frame) {
    if (mytableview_) {
        mytableview_->reloadData();
        return;
    }
    mytableview_ = homework::makeListTable(frame);
    addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(mytableview_);
}

// ---- Search.

void MVTMicroListScreen::searchBarTextDidBeginEditing(SearchBar& bar) {
    const double width = Screen::mainScreen().bounds().width();
    const bool chinese = InternationalControl::userLanguage() == "zh-Hans";
    // The bar gives up this much width to the cancel button. On a 320-wide screen in Chinese the
    // bar is 270 wide and the button spans 270 to 314, leaving a 6-point margin.
    const double inset = chinese ? 50 : 60;
    bar.setFrame({0, 0, width - inset, 40});
    if (!cancel_) {
        cancel_ = Button::buttonWithType(ButtonType::Custom);
        cancel_->setFrame({width - inset, 5, inset - 6, 30});
        auto label = std::make_shared<Label>(Rect(0, 0, inset - 6, 30));
        label->setBackgroundColor(Color::clear());
        label->setFont(Font::systemFontOfSize(14));
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(Color::rgb255(55, 152, 28));
        label->setText(localized("取消"));
        // The label covers the whole button, so it must let touches through to it.
        label->setUserInteractionEnabled(false);
        cancel_->addSubview(label);
        auto weak = weakAs<MVTMicroListScreen>();
        cancel_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->cancelSearchBar();
        });
    }
    // The button is kept between searches, but cancelSearchBar takes it out of its parent, so it
    // is added again each time editing begins.
    if (auto parent = bar.superview()) parent->addSubview(cancel_);
}

void MVTMicroListScreen::searchBarSearchButtonClicked(SearchBar& bar) {
    StatisticsKit::shared().beginLogPageView(microlists::kSearchPageName);
    bar.resignFirstResponder();
    // Set before getCourseData, which copies it into the query; later pages carry the same text
    // until the search is cancelled.
    searchString_ = bar.text();
    restartLoads();
    ishaveSearch_ = true;
    getCourseData();
    StatisticsKit::shared().endLogPageView(microlists::kSearchPageName);
}

void MVTMicroListScreen::cancelSearchBar() {
    if (cancel_) cancel_->removeFromSuperview();
    if (!searchBar_) return;
    searchBar_->resignFirstResponder();
    searchBar_->setFrame({0, 0, Screen::mainScreen().bounds().width(), 40});
    searchBar_->setText("");
    searchString_.reset();
    // Set only once a search was submitted. Cancelling after mere typing restores the bar and
    // sends no request; after a search, page 1 is loaded again without the text.
    if (ishaveSearch_) {
        ishaveSearch_ = false;
        restartLoads();
        getCourseData();
    }
}

// ---- Refresh header.

void MVTMicroListScreen::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTMicroListScreen::scrollViewDidEndDragging(ScrollView& scrollView, bool) { refreshHeaderDidEndDragging(scrollView); }
