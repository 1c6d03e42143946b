#pragma once

#include "albums/AlbumStore.h"
#include "albums/MVTAlbumCell.h"
#include "homework/HomeworkScreen.h"
#include "shell/PagedListHost.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

class myTableView;

namespace platform {
class Button;
}

// The albums of one group ("forum"), two to a row, in pages with a load-more footer and
// pull-to-refresh. "+" creates an album; a 1-second press on a tile deletes one as far as
// the member's standing allows ("1" and "2" any but the system album, others their own).
class MVTGroupPhotosViewController : public HomeworkScreen,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate,
                                     public platform::AlertViewDelegate,
                                     public MVTAlbumCellDelegate,
                                     public PagedListHost {
public:
    static constexpr const char* kPageName = "群相册";
    static constexpr int kTableTag = 12;
    static constexpr int kDeleteAlertTag = 1111;
    static constexpr std::size_t kFullPage = 10;
    MVTGroupPhotosViewController() : PagedListHost(int(kFullPage)) {}

    std::string className() const override { return "MVTGroupPhotosViewController"; }
    void setForumId(const std::string& id) { forumId_ = id; }
    void setFieldId(const std::string& id) { fieldId_ = id; }
    void setIsmanager(const std::string& manager) { ismanager_ = manager; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void goback();
    void toUpPicOrCreatAlbum();
    void createNewAlbum();
    void getAlbumData();
    void reloadAlbumData();
    void reloadTableViewDataSource() override;
    void doneLoadingTableViewData();
    void makeSureToDelete();

    void goToAlbumDetailsWith(const std::string& index) override;
    void deleteAlbum(const std::string& index) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // ---- Read by tests.
    const AlbumList& albumDataArr() const { return *albumDataArr_; }
    std::shared_ptr<myTableView> albumTableview() const { return albumTableview_; }
    std::shared_ptr<platform::Button> albumMoreBtn() const { return albumMore_.moreBtn; }
    std::shared_ptr<platform::Button> selectBtn() const { return selectBtn_; }
    bool reloading() const { return reloading_; }
    bool observing() const { return listening_; }

private:
    // A change of the albums' store: an album of this group removed or renamed, or a group
    // album made or edited.
    void albumChanged(const AlbumChange& change);
    void initAlbumTableView();
    void pageArrived(const PageResult& page, bool refresh);
    void loadFailed(bool refresh);
    void sendPage(bool refresh);

    std::string forumId_, fieldId_, ismanager_;
    // Made when the group's ids are known (at load).
    std::shared_ptr<AlbumList> albumDataArr_;
    long deleteIndex_ = -1;
    std::shared_ptr<myTableView> albumTableview_;
    std::shared_ptr<platform::Button> selectBtn_;
    PagedListFooter albumMore_;
    // From its appearance until it goes back, a group album made or edited loads the albums
    // again.
    bool listening_ = false;
    std::shared_ptr<void> albumObserver_;
};
