#pragma once

#include "microlessons/LessonStore.h"
#include "microlessons/LessonReads.h"
#include "shell/PagedList.h"
#include "tests/TestsScreen.h"

#include "platform/ui/TableView.h"

#include <memory>
#include <string>

class myTableView;

namespace platform {
class Button;
}

class MVTTeacherCourseViewDelegate {
public:
    virtual ~MVTTeacherCourseViewDelegate() = default;
    // The tapped course: its id and name, both as text.
    virtual void whichCourseSelectdWith(const std::string& courseId, const std::string& courseName) = 0;
};

// "选择课程": the teacher's courses for an upload, 15 a page, the course of the pending
// upload checked. A tap reports the course and closes the picker a moment later. While
// the network is down the footer offers to load again, as after a failure.
class MVTTeacherCourseViewController : public TestsScreen,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate {
public:
    std::string className() const override { return "MVTTeacherCourseViewController"; }
    static constexpr int kPageSize = 15;
    static constexpr double kTimeout = 20;
    static constexpr double kRowHeight = 44;
    static constexpr double kCloseDelay = 0.1;

    void setDelegate(std::weak_ptr<MVTTeacherCourseViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void viewDidLoad() override;
    void goback();
    // Loads the next page (a failed one again).
    void getSelectData();

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    const LessonCourseList& listArr() const { return *listArr_; }
    std::shared_ptr<platform::Button> moreBtn() const { return footer_.moreBtn; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }

private:
    void initMoreFooterView();
    void showFooter(PagedList::Footer footer);

    std::weak_ptr<MVTTeacherCourseViewDelegate> delegate_;
    std::shared_ptr<LessonCourseList> listArr_ = LessonReads::makeCourseList();
    std::shared_ptr<myTableView> mytableview_;
    PagedListFooter footer_;
    PagedList pages_{kPageSize, {"点击加载更多", "已加载全部", "暂无相关数据", "加载失败，点击重新加载"}};
};
