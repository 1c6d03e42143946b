#pragma once

#include "homework/HomeworkDelegates.h"
#include "homework/HomeworkScreen.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "homework/MVTHomeworkCell.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "shell/PagedListHost.h"

#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <set>
#include <string>

class myTableView;

// The homework of one course, ten rows a page, with the title, author, text, time and a
// fold-out attachment list per row; teachers also see the assigned classes. Anyone but a
// teacher opens a homework's text by tapping its row; teachers get a menu per row to view
// it, assign it to classes of the course, or delete it. Pushed by the subject grid.
class MVTHomeworkListViewController : public HomeworkScreen,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate,
                                      public platform::AlertViewDelegate,
                                      public MVTHomeworkCellDelegate,
                                      public PagedListHost {
public:
    MVTHomeworkListViewController();
    ~MVTHomeworkListViewController() override;
    std::string className() const override { return "MVTHomeworkListViewController"; }

    static constexpr int kPageSize = HomeworkReads::kCoursePageSize;
    static constexpr int kDeleteAlertTag = 888;
    static constexpr double kEndRefreshDelay = 0.5;

    const std::string& subjectId() const { return subjectId_; }
    void setSubjectId(const std::string& id) { subjectId_ = id; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // getListData: the next page; upListData: page 1 again (pull to refresh).
    void getListData();
    void upListData();
    // initmytableview: stops the waiting animation, reloads, ends the refresh 0.5 s later.
    void initmytableview();
    void doneLoadingTableViewData();
    void openContentWith(const std::string& content, const std::string& title);
    void sendHMAgain(int row);
    void goback();

    // ---- The rows' reports.
    void toSaveShowAttachWith(int row) override;
    void toDownLoadAttachsWith(platform::Button& button) override;
    void toAgainGetListData() override;
    void showActionSheet(int row) override;
    // ---- The homework store's changes: a homework assigned to new classes shows them.
    void ReloadOneCell(int row);

    void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, long index) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
                         const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // A pull: page 1 again (upListData).
    void reloadTableViewDataSource() override;

    // ---- State, readable by tests and the benchmark.
    int pageNum() const { return pageNum_; }
    bool isMoring() const { return isMoring_; }
    bool isFalse() const { return isFalse_; }
    bool reloading() const { return reloading_; }
    // How many times the table was redrawn after a load (each reply, failure or offline).
    int redraws() const { return redraws_; }
    // The rows as the homework store holds them.
    const CourseHomeworkList& rows() const { return *rows_; }
    const CourseHomeworkList& dataArray() const { return *rows_; }
    // Each row's attachments folded out ("1") or not ("0").
    std::vector<std::string> stateArr() const;
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }
    std::shared_ptr<AttachmentDownloadOverlay> overlay() const { return overlay_; }

private:
    // Asks the store for `page` of the course's homework, or (`refresh`) its first page again.
    void loadPage(int page, bool refresh);
    void pageArrived(const PageResult& page);
    void pageFailed();
    void refreshArrived(const PageResult& page);
    bool rowExists(int row) const { return row >= 0 && row < static_cast<int>(rows_->size()); }
    bool unfolded(int row) const { return unfolded_.count(rows_->idAt(static_cast<std::size_t>(row))) != 0; }
    void deleteRow(int row);
    // A deletion or a class change of one of the rows' homework.
    void homeworkChanged(const HomeworkChange& change);

    std::string subjectId_;
    // The homework store's changes, while the screen lives.
    std::shared_ptr<void> storeToken_;
    int pageNum_ = 1;
    bool isMoring_ = false;
    bool isFalse_ = false;
    int redraws_ = 0;
    std::shared_ptr<CourseHomeworkList> rows_;
    // The homework whose attachments are folded out.
    std::set<std::string> unfolded_;
    std::shared_ptr<myTableView> mytableview_;
    std::shared_ptr<MVTHomeworkCell> sizingCell_;
    std::shared_ptr<AttachmentDownloadOverlay> overlay_;
};
