#pragma once

#include "homework/HomeworkDelegates.h"
#include "notices/NoticeStore.h"
#include "shell/EGORefreshTableHeaderHost.h"
#include "shell/ViewViewController.h"

#include "platform/Values.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

class HomeworkList;
class myTableView;

namespace platform {
class NavigationController;
class ProgressHUD;
}  // namespace platform

// The course notification centre: the signed-in user's course events (homework published
// or handed in, quizzes published or handed in, lessons published), ten to a page. A row
// names its event in one sentence by type and the viewer's role, shows the title, an icon
// by type and a red dot while unread. Homework rows open the hand-ins (teachers and
// administrators) or the homework, lesson rows the lesson; a swipe removes the event.
//
// The messages tab presents it as the root of its own navigation controller.
class MVTNewsCenterViewController : public ViewViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public EGORefreshTableHeaderHost,
                                   public MVTNHWDetailsViewDelegate {
public:
    static constexpr int kPageSize = 10;
    static constexpr double kRowHeight = 60;
    static constexpr double kEndLoadingDelay = 0.1;
    // Tags of a row's views.
    static constexpr int kIconTag = 1;
    static constexpr int kDotTag = 2;
    static constexpr int kSentenceTag = 3;
    static constexpr int kTitleTag = 4;

    MVTNewsCenterViewController();
    ~MVTNewsCenterViewController() override;
    std::string className() const override { return "MVTNewsCenterViewController"; }

    // The first line of an event row for a viewer of `role` in `language`.
    static std::string sentenceFor(const CourseEvent& event, const std::string& role, const std::string& language);
    // The icon of an event type; empty for a type without one.
    static std::string iconNameFor(const std::string& type);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void initTitleView();
    void goback();
    void initmytableview();
    void showHUDWithBool(bool show);
    void netGetData();
    void deleteNews(int index);
    void reloadTableViewDataSource() override;
    void doneLoadingTableViewData();

    // ---- The homework details screen's reports.
    void didReadHomework() override {}
    void reloadNewHomeworkData() override {}

    // ---- Table, scroll and pull-down.
    int numberOfSectionsInTableView(platform::TableView&) override { return 1; }
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
                         const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override { return true; }
    void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle style,
                            const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // ---- State, for tests and the benchmark.
    // The rows, as the notices' store holds them.
    const CourseEventList& dataArray() const { return *events_; }
    int currentPage() const { return currentPage_; }
    bool isHaveMore() const { return isHaveMore_; }
    bool isLoading() const { return isLoading_; }
    bool reloading() const { return reloading_; }
    int didSelectedIndex() const { return didSelectedIndex_; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }

private:
    // A page of `received` rows was taken in.
    void pageArrived(std::size_t received);
    void loadEnded();
    // Pushes the lesson detail of a lesson event; false while no lesson screen is built in.
    bool openLesson(platform::NavigationController& navigation, const std::string& movieId);

    std::shared_ptr<CourseEventList> events_;
    int currentPage_ = 1;
    bool isHaveMore_ = false;
    bool isLoading_ = false;
    int didSelectedIndex_ = -1;
    std::shared_ptr<myTableView> mytableview_;
    std::shared_ptr<platform::ProgressHUD> hud_;
    ServiceRequest listOperation_;
    // The notices' store's changes, while the screen lives.
    std::shared_ptr<void> noticeToken_;
    // The homework the rows name, as the homework store holds it: their details open with
    // its star, starred or not since anywhere.
    std::shared_ptr<HomeworkList> homework_;
};
