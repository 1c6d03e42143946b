#pragma once

#include "homework/HomeworkDelegates.h"
#include "homework/HomeworkScreen.h"
#include "homework/HomeworkStore.h"
#include "homework/MVTNewHomeworkCell.h"
#include "shell/EGORefreshTableHeaderHost.h"
#include "shell/PagedList.h"

#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

class myTableView;

namespace platform {
class Button;
class Label;
class ScrollView;
}  // namespace platform

// The entry of homework: every role's homework, page by page. Students have the tabs
// "全部" and "星标", star rows and filter by teacher; parents filter by teacher; teachers and
// administrators see counts and open the composer. Unread homework carries a red dot, and
// the account's new-homework flag follows what is still unread.
//
// Made plainly and shown inside a navigation controller that the Apps tab presents; its
// back button dismisses that presentation.
class MVTNewHWListViewController : public HomeworkScreen,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public platform::AlertViewDelegate,
                                   public MVTNHWDetailsViewDelegate,
                                   public MVTNHWSelectViewDelegate,
                                   public MVTNewHomeworkCellDelegate,
                                   public EGORefreshTableHeaderHost {
public:
    MVTNewHWListViewController();
    ~MVTNewHWListViewController() override;
    std::string className() const override { return "MVTNewHWListViewController"; }

    static constexpr const char* kPageName = "查看作业";
    // Which list is shown; the tabs' buttons carry the same values as tags.
    static constexpr int kAllTab = 6;
    static constexpr int kStarredTab = 3;
    static constexpr int kNoTabs = 0;
    static constexpr const char* kUnreadStudentMarker = "one un read";
    static constexpr const char* kUnreadTeacherMarker = "one have submit";
    static constexpr const char* kMarkUpside = "markUpside";
    static constexpr double kApplyFilterDelay = 0.2;
    static constexpr double kEndRefreshDelay = 0.5;

    void viewDidLoad() override;

    void initTable();
    void creatTableFooter();
    void initSelectView();
    void whichSelectBtn(platform::Button& button);
    void initAddBtn();
    // The next page of the current list (also the footer's action).
    void getNewHomeworkData();
    void doneLoadingTableViewData();
    void toSelectTeacher();
    void toGetSelectNHWData(const std::vector<Person>& teachers);
    void createHeadViewWith(const std::vector<Person>& teachers);
    void showHomeworkInfoWith(int index);
    void toAddNewHomework();
    void goback();

    // ---- Reports of the details screen, the filter, the homework store and the rows.
    // The homework opened last was read (the store marks it so); `homeworkRead`: the store's
    // change, the homework `hwId` was (also by details left before the content came). A row
    // still unread loses its dot and its count; a row read already stays as it is.
    void didReadHomework() override;
    void homeworkRead(const std::string& hwId);
    // The homework `hwId` is now starred or not (the store's change, from a row, the
    // details or elsewhere): its rows and the tabs' rows follow.
    void didStarOrNotHomeworkWith(const std::string& hwId, bool starred);
    void reloadNewHomeworkData() override;
    // Applied 0.2 s later; null or an empty list clears the filter.
    void whichTeacherDidSelectWith(const std::vector<Person>& teachers) override;
    // The homework `hwId` was published (the store's change): first in the list shown.
    void didAddSuccessWith(const std::string& hwId);
    void newHomeworkCellStarClick(platform::Button& button) override;

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // A pull: the chosen tab's page 1 again.
    void reloadTableViewDataSource() override;

    // ---- State, readable by tests and the benchmark.
    // The rows shown, and each tab's, as the homework store holds them.
    const HomeworkList& shownList() const;
    const HomeworkList& dataArray() const { return shownList(); }
    int selectFlag() const { return selectFlag_; }
    const HomeworkList& std_all_dataArr() const { return *allList_; }
    int std_all_page() const { return stdAllPages_.page(); }
    bool std_all_more() const { return stdAllMore_; }
    const HomeworkList& did_mark_dataArr() const { return *starredList_; }
    int did_mark_page() const { return starredPages_.page(); }
    bool did_mark_more() const { return starredMore_; }
    const std::string& teacherIdStr() const { return teacherIdStr_; }
    int unReadCount() const { return unReadCount_; }
    int interDetailsIndex() const { return interDetailsIndex_; }
    // The homework opened last, as the store holds it.
    const std::string& openedId() const { return openedId_; }
    // The homework whose details were opened last, as the store holds it now.
    std::shared_ptr<const Homework> starDic() const;
    bool reloading() const { return reloading_; }
    std::shared_ptr<myTableView> myTable() const { return myTable_; }
    std::shared_ptr<platform::Button> moreBtn() const { return footer_.moreBtn; }
    std::shared_ptr<platform::View> nagTopView() const { return nagTopView_; }
    std::shared_ptr<platform::View> selectView() const { return selectView_; }
    std::shared_ptr<platform::View> selectDownLine() const { return selectDownLine_; }
    std::shared_ptr<platform::View> headView() const { return headView_; }
    std::shared_ptr<platform::ScrollView> headScrol() const { return headScrol_; }
    std::shared_ptr<platform::Button> addButton() const { return addBtn_; }
    std::shared_ptr<EGORefreshTableHeaderView> refreshHeaderView() const { return refreshHeaderView_; }

private:
    static constexpr PagedList::Texts kListTexts = {"点击加载更多", "已加载全部", "没有相关内容", "加载失败，点击重新加载"};
    // What a page or refresh of `flag`'s list asks the store for (the page, the teachers).
    HomeworkLoad loadOf(int flag, bool firstPage);
    // Which tab's rows a reply belongs to (the tab may have changed while it came).
    const std::shared_ptr<HomeworkList>& heldListOf(int flag) const;
    HomeworkList& listOf(int flag) const { return *heldListOf(flag); }
    PagedList& pagesOf(int flag);
    bool* moreOf(int flag);
    // The unread rows where this list counts them (a student's "全部", the teachers' list).
    int unreadNow() const;
    // Counts the unread rows again after a page, and raises the flag while any is.
    void countUnread();
    // The footer after a reply of `received` rows.
    void setFooterAfter(std::size_t received, const PagedList& pages);
    // A page of `flag`'s list as the store took it.
    void pageLoaded(const PageResult& page, int flag);
    void pageFailed(int flag);
    // The first page of `flag`'s list again, as the store took it.
    void refreshed(const PageResult& page, int flag);
    // The page or refresh in flight has ended: its overlay goes.
    void listRequestEnded();
    void scheduleEndOfRefresh();
    void cancelListRequest();

    int selectFlag_ = kNoTabs;
    // Each list keeps its own rows (the store's) and pages: the two tabs, and the one list
    // without tabs.
    std::shared_ptr<HomeworkList> allList_;
    PagedList stdAllPages_{homework::kPageSize, kListTexts};
    bool stdAllMore_ = true;
    std::shared_ptr<HomeworkList> starredList_;
    PagedList starredPages_{homework::kPageSize, kListTexts};
    bool starredMore_ = true;
    std::shared_ptr<HomeworkList> plainList_;
    PagedList untabbedPages_{homework::kPageSize, kListTexts};
    std::string teacherIdStr_;
    // The unread rows as last counted: the flag comes down when the last of them is read.
    int unReadCount_ = 0;
    int interDetailsIndex_ = -1;
    std::string openedId_;

    std::shared_ptr<platform::View> nagTopView_;
    std::shared_ptr<platform::View> selectView_;
    std::shared_ptr<platform::View> selectDownLine_;
    std::shared_ptr<platform::View> headView_;
    std::shared_ptr<platform::ScrollView> headScrol_;
    std::shared_ptr<myTableView> myTable_;
    PagedListFooter footer_;
    std::shared_ptr<platform::Button> addBtn_;
    // The cell filled to measure row heights.
    std::shared_ptr<MVTNewHomeworkCell> sizingCell_;
    // The page or refresh in flight (under the overlay): one at a time, so no page is asked
    // twice.
    ServiceRequest pageOperation_;
    // The homework store's changes, while the screen lives.
    std::shared_ptr<void> storeToken_;
};
