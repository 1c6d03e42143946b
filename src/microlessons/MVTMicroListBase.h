#pragma once

// What the two lesson lists share: 15 records a page behind a footer that loads the next
// one, pull-to-refresh, a search bar with its own cancel button, and the chips of the
// current filter choices above the table. A list names the pages the lessons' store reads
// into its rows and what a successful reply does besides.

#include "microlessons/LessonStore.h"
#include "microlessons/LessonReads.h"
#include "tests/TestsScreen.h"
#include "shell/PagedListHost.h"

#include "platform/Values.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>

class myTableView;

namespace platform {
class Button;
}

namespace microlists {

constexpr int kPageSize = LessonReads::kListPage;
constexpr double kFilterDelay = 0.1;
constexpr const char* kPageName = "微课";
constexpr const char* kSearchPageName = "搜索";
// Kinds of lesson handed to the detail screen.
constexpr const char* kSchoolKind = "micro";
constexpr const char* kOpenKind = "global_micro";

}  // namespace microlists

class MVTMicroListScreen : public TestsScreen,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate,
                           public platform::SearchBarDelegate,
                           public PagedListHost {
public:
    MVTMicroListScreen() : PagedListHost(microlists::kPageSize) {}

    // Loads page `currentPage` with the current filters and search.
    void getCourseData();
    // Pull-to-refresh: page 1; the rows stay until it arrives.
    void reloadTableViewDataSource() override;
    // The footer's button.
    void toGetMoreCourseData();
    // A new filter: the rows go at once, page 1 loads.
    void toGetSelectData();
    // Keeps the choices, shows or drops the chips and loads page 1 after a moment.
    void applyFilters(const FilterPicks& filters);
    void cancelSearchBar();

    void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;

    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // ---- State, readable by tests and the benchmark.
    int currentPage() const { return currentPage_; }
    const std::optional<std::string>& searchString() const { return searchString_; }
    bool ishaveSearch() const { return ishaveSearch_; }
    bool reloading() const { return reloading_; }
    const FilterPicks& filters() const { return filters_; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }
    std::shared_ptr<platform::View> myheadView() const { return myheadView_; }
    std::shared_ptr<platform::Button> moreBtn() const { return footer_.moreBtn; }
    std::shared_ptr<platform::SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<platform::Button> cancelButton() const { return cancel_; }

protected:
    // Has the store read the page into the list's rows; false when nothing was sent (the
    // network is down).
    virtual bool sendListRequest(const LessonQuery& query, LessonReads::StillWanted wanted, LessonReads::PageTold told) = 0;
    // What every successful reply does besides filling the list.
    virtual void listReplied() {}
    virtual bool listEmpty() const = 0;
    virtual void emptyList() = 0;
    // What tapping a chip does: open the filter picker.
    virtual void chipTapped() = 0;

    // The search bar (placeholder given) in `parent` at its top.
    void initSearchView(platform::View& parent, const std::string& placeholder);
    // The table at (0, top, width, height) with its refresh header; later calls reload it.
    void initmytableview(const platform::Rect& frame);
    std::optional<std::string> searchString_;
    bool ishaveSearch_ = false;
    FilterPicks filters_;

private:
    void finishLoad();
    void createFooterView();
    void createHeadView();

    std::shared_ptr<myTableView> mytableview_;
    std::shared_ptr<platform::View> myheadView_;
    PagedListFooter footer_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::Button> cancel_;
};
