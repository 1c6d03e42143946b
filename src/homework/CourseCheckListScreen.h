#pragma once

#include "core/SchoolClass.h"
#include "homework/HomeworkScreen.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"

#include "platform/ui/TableView.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class myTableView;
namespace platform {
class Label;
}

// A list of records from the service with a check mark on each chosen row: the class
// assignment screen and the subject, course and class chooser. Loads once as the view
// loads, under the waiting animation; an empty reply shows "暂无数据" with the screen's
// alert, a failed one the network banner (kind 2; kind 0 without network). Rows are 45
// points high with the record's name and a separator line. A subject and a course come with
// an id and a name as a class does, and are read into the same record.
class CourseCheckListScreen : public HomeworkScreen,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
public:
    static constexpr double kRowHeight = 45;
    static constexpr const char* kCellId = "Cell";

    void viewDidLoad() override;

    // initmytableview: makes the table once, later only reloads; stops the waiting animation.
    void initmytableview();
    // netGetData: asks for the records.
    void netGetData();

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    // The rows in the order they came.
    const std::vector<SchoolClass>& myArray() const { return myArray_; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }
    std::shared_ptr<platform::Label> noDataLabel() const { return noDataLabel_; }

protected:
    // The list the store reads: which one, and the subject or course it belongs to.
    virtual std::pair<HomeworkReads::Choices, std::string> choices() const = 0;
    // The alert message of an empty reply.
    virtual std::string emptyMessage() const = 0;
    // Whether row `row`'s record is chosen now.
    virtual bool isChosen(int row) const = 0;
    // Puts the record's name into the row's content view.
    virtual void addName(platform::View& content, const std::string& name) = 0;

    void setMark(int row, bool on);
    bool marked(int row) const;

    std::vector<SchoolClass> myArray_;
    // markDict: the rows with a check mark.
    std::set<int> markDict_;
    std::shared_ptr<myTableView> mytableview_;
    std::shared_ptr<platform::Label> noDataLabel_;
};
