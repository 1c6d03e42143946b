#pragma once

#include "parts/MVTMicroLessonCell.h"
#include "shell/PagedList.h"
#include "tests/TestsScreen.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class myTableView;

class MVTSearchTestViewDelegate {
public:
    virtual ~MVTSearchTestViewDelegate() = default;
    // The picked test (test mode) or lesson (lesson mode), just before the search closes.
    virtual void toGotoDidSearchedExamWith(const Exam& test) { (void)test; }
    virtual void toGotoDidSearchedExamWith(const Lesson& lesson) { (void)lesson; }
};

// A full-screen search over tests (view tag 0) or school lessons (view tag 1), within the
// opener's filters, 15 course groups a page. A pick goes to the delegate and the screen
// closes without animation; the cancel button closes it reporting nothing.
class MVTSearchTestViewController : public TestsScreen,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::SearchBarDelegate,
                                    public microLessonDelegate {
public:
    std::string className() const override { return "MVTSearchTestViewController"; }
    static constexpr int kTestMode = 0;
    static constexpr int kLessonMode = 1;

    // The opener's filters, which the search keeps to.
    void setPicks(const FilterPicks& picks) { picks_ = picks; }
    const FilterPicks& picks() const { return picks_; }
    void setDelegate(std::weak_ptr<MVTSearchTestViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<MVTSearchTestViewDelegate> delegate() const { return delegate_.lock(); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void toStartSearch();
    void searchKeyboardWillShow(const platform::Notification& notification);
    void searchKeyboardWillHidden(const platform::Notification& notification);
    // A load: a new search (page 1, replacing the rows) or the next page.
    void getCourseData(bool newSearch);
    void toGetMoreCourseData();

    void searchBarSearchButtonClicked(platform::SearchBar& searchBar) override;
    void searchBarCancelButtonClicked(platform::SearchBar& searchBar) override;
    void showMicroLesson(const Lesson& lesson) override;
    void showMicroLesson(const std::vector<Lesson>& lessons, int index, const std::string& microType) override;

    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    double heightForHeaderInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    int mode();
    const std::vector<ExamGroup>& dataArr() const { return list_->groups(); }
    std::shared_ptr<platform::SearchBar> seaBar() const { return seaBar_; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }
    std::shared_ptr<platform::Button> moreBtn() const { return footer_.moreBtn; }

private:
    void pick(const Exam& picked);

    FilterPicks picks_;
    std::weak_ptr<MVTSearchTestViewDelegate> delegate_;
    std::shared_ptr<ExamGroupList> list_ = HomeworkReads::makeExamList();
    double h_ = 20;
    std::shared_ptr<platform::SearchBar> seaBar_;
    std::shared_ptr<myTableView> mytableview_;
    PagedListFooter footer_;
    std::shared_ptr<class MVTStudentTestCell> sizingCell_;
    platform::ObserverToken keyboardShowToken_;
    platform::ObserverToken keyboardHideToken_;
    // Each new search starts the pages again and makes the replies of earlier loads stale.
    PagedList pages_{quiz::kGroupsPerPage, {"点击加载更多", "已加载全部", "已加载全部"}};
};
