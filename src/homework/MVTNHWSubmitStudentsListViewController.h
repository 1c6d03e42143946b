#pragma once

#include "core/HandIn.h"
#include "homework/HomeworkScreen.h"
#include "homework/HomeworkStore.h"
#include "shell/PagedList.h"

#include "platform/ui/TableView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class myTableView;

namespace platform {
class Button;
class Image;
class ImageView;
}  // namespace platform

// The students' answers to one homework, 20 to a page: avatar, name, class, time of the
// hand-in and number of attachments, or "未提交". A row with attachments opens that answer.
// Opened by the details screen (title "提交统计(n)") and by the course notification centre
// (the homework's title; rows without attachments are left out).
class MVTNHWSubmitStudentsListViewController : public HomeworkScreen,
                                               public platform::TableViewDataSource,
                                               public platform::TableViewDelegate {
public:
    std::string className() const override { return "MVTNHWSubmitStudentsListViewController"; }

    static constexpr const char* kCellId = "subStudentCell";
    enum CellTag { kAvatarTag = 11, kNameTag = 12, kClassTag = 13, kTimeTag = 14, kCountTag = 15,
                   kLineTag = 1000, kArrowTag = 1001 };

    const std::optional<std::string>& subCount() const { return subCount_; }
    void setSubCount(const std::string& text) { subCount_ = text; }
    const std::string& hwId() const { return hwId_; }
    void setHwId(const std::string& id) { hwId_ = id; }
    bool isNewsCenter() const { return isNewsCenter_; }
    void setIsNewsCenter(bool fromCentre) { isNewsCenter_ = fromCentre; }

    void viewDidLoad() override;
    void initTable();
    void creatTableFooter();
    // The next page (also the footer's action).
    void getSubmitStudentsData();
    // Loads the avatar of the user id in the view's accessibility value in the background.
    void toGetFaceImageWith(const std::shared_ptr<platform::ImageView>& avatar);
    void goback();

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    // The hand-ins listed, in order (the store's list).
    const std::vector<HandIn>& dataArray() const;
    const std::map<std::string, std::shared_ptr<platform::Image>>& faceImageDic() const { return faceImageDic_; }
    std::shared_ptr<myTableView> myTable() const { return myTable_; }
    std::shared_ptr<platform::Button> moreBtn() const { return footer_.moreBtn; }
    // The rows the service has sent so far, kept or not: the next page follows them.
    std::size_t receivedRows() const { return handIns_ ? handIns_->received() : 0; }

private:
    std::optional<std::string> subCount_;
    std::string hwId_;
    bool isNewsCenter_ = false;
    std::shared_ptr<HandInList> handIns_;
    std::map<std::string, std::shared_ptr<platform::Image>> faceImageDic_;
    std::shared_ptr<myTableView> myTable_;
    PagedListFooter footer_;
    // The page in flight (under the overlay): one at a time, so a page is never asked twice.
    ServiceRequest loading_;
    // The page follows the pages received: in the notification centre's mode rows without
    // attachments are not kept, and counting only the kept ones would ask a page again.
    PagedList pages_{homework::kPageSize, {"点击加载更多", "已加载全部", "没有相关内容"}};
};
