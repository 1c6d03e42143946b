/*
 * Answers its table from one vector of students and takes pulls through the refresh-header base,
 * which asks for new data by way of reloadTableViewDataSource. Whoever opens it sets the test id
 * and title first and then pushes it on a navigation stack.
 */
#pragma once

#include "tests/TestsScreen.h"
#include "shell/EGORefreshTableHeaderHost.h"

#include "core/Records.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class myTableView;

// The students who completed one test, by name; pulled down it loads again. A row opens
// that student's sheet ("teacherToLook").
class MVTTestCompleteViewController : public TestsScreen,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate,
                                      public EGORefreshTableHeaderHost {
public:
    std::string className() const override { return "MVTTestCompleteViewController"; }
    // The separator drawn in each cell sits at 44.5 and is 0.5 thick, so changing this height
    // means moving it too.
    static constexpr double kRowHeight = 45;

    // Read at each load and again when a sheet opens, so changing it later needs a fresh
    // getCourseData to keep rows and sheets on the same test.
    void setExamId(const std::string& id) { examId_ = id; }
    const std::string& examId() const { return examId_; }
    void setTitleStr(const std::string& title) { titleStr_ = title; }
    const std::string& titleStr() const { return titleStr_; }

    void viewDidLoad() override;
    void getCourseData();
    void toExamWith(const std::string& uid);

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    // A pull: the list loads again.
    void reloadTableViewDataSource() override;

    // Empty while a load runs and after a failed one, as well as when nobody completed the test.
    const std::vector<Person>& pupils() const { return pupils_; }
    bool reloading() const { return reloading_; }
    std::shared_ptr<myTableView> completeList() const { return completeList_; }

private:
    void endRefresh();

    std::string examId_;
    std::string titleStr_;
    std::vector<Person> pupils_;
    // Null until viewDidLoad, which makes it after starting the first load.
    std::shared_ptr<myTableView> completeList_;
    // The load in flight; a newer load drops its reply.
    ServiceRequest loadOperation_;
};
