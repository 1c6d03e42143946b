#pragma once

#include "albums/AlbumStore.h"
#include "homework/HomeworkScreen.h"
#include "shell/PagedListHost.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class myTableView;

namespace platform {
class Button;
class ImageView;
}  // namespace platform

// What the grid hears from its rows; indexes are decimal texts into the photo list.
class MVTAlbumDetailsDelegate {
public:
    virtual ~MVTAlbumDetailsDelegate() = default;
    virtual void whichSelectdWith(const std::string& index) = 0;
    virtual void deleteOrUnDeleteWith(const std::string& index, bool marked) = 0;
};

// A row of the photo grid: three square thumbnails, each with a check mark in select mode.
class MVTAlbumDetailsCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "albumDetailsCell";
    static constexpr int kPictureTag = 1111;
    static constexpr int kMarkTag = 2222;

    std::string className() const override { return "MVTAlbumDetailsCell"; }
    static std::shared_ptr<MVTAlbumDetailsCell> make();
    // The side of a thumbnail: (screen width - 40) / 3; rows are side + 10 high.
    static double side();

    void showEdit(bool edit) { edit_ = edit; }
    // The photos of the row, and which of them are marked for deletion.
    void reloadDataWith(const std::vector<AlbumPhoto>& photos, const std::vector<bool>& marks);
    void whichClickd(platform::Button& button);
    void setDelegate(std::weak_ptr<MVTAlbumDetailsDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::shared_ptr<platform::Button>>& modelArr() const { return modelArr_; }

private:
    std::vector<std::shared_ptr<platform::Button>> modelArr_;
    bool edit_ = false;
    std::weak_ptr<MVTAlbumDetailsDelegate> delegate_;
};

// The photos of one class or group album, three to a row, in pages of 15 with a footer and
// pull-to-refresh. A tap opens the pager; the right button offers upload, album edit and
// batch delete by the user's rights. Group mode (a group field id is set) asks the group
// paths. Photos added to the album (the store's PhotosAdded) read the first page again.
class MVTAlbumDetalsViewController : public HomeworkScreen,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate,
                                     public platform::AlertViewDelegate,
                                     public MVTAlbumDetailsDelegate,
                                     public PagedListHost {
public:
    static constexpr int kPageSize = 15;

    MVTAlbumDetalsViewController();
    ~MVTAlbumDetalsViewController() override;
    std::string className() const override { return "MVTAlbumDetalsViewController"; }

    void setAlbumId(const std::string& id) { albumId_ = id; }
    void setNameStr(const std::string& name) { nameStr_ = name; }
    void setIsmanagerStr(const std::string& manager) { ismanagerStr_ = manager; }
    // The album as its list showed it (its texts follow an edit).
    void setAlbum(const Album& album) { album_ = album; }
    void setIsSysteam(bool system) { isSysteam_ = system; }
    void setForumId(const std::string& id) { forumId_ = id; }
    void setFieldId(const std::string& id) { fieldId_ = id; }
    const std::string& albumId() const { return albumId_; }
    const std::optional<Album>& album() const { return album_; }
    const std::string& ismanagerStr() const { return ismanagerStr_; }
    bool isSysteam() const { return isSysteam_; }
    const std::string& forumId() const { return forumId_; }
    const std::string& fieldId() const { return fieldId_; }
    bool isGroupMode() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void goback();

    // The next page (also the footer's action), from page 1 again, the right button, delete.
    void getAlbumPicData();
    void reloadAlbumPicData();
    void toManageAlbum();
    void deleteSelectPic();
    void doneLoadingTableViewData();

    void whichSelectdWith(const std::string& index) override;
    void deleteOrUnDeleteWith(const std::string& index, bool marked) override;
    void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, long index) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    // A pull: the album's pictures load again.
    void reloadTableViewDataSource() override;

    const PhotoList& picDataArr() const { return *picDataArr_; }
    // The photo at `index` is marked for deletion.
    bool isMarked(std::size_t index) const;
    bool isEdit() const { return isEdit_; }
    std::shared_ptr<platform::Button> rightBtn() const { return rightBtn_; }
    std::shared_ptr<platform::Button> morePicBtn() const { return morePic_.moreBtn; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }

private:
    void initmytableview();
    // Nothing when an id cannot be one segment of the path: the page then fails unsent.
    // Sends a page request; its reply counts only while no refresh has begun since.
    // Asks the albums' store for the first page again or the next one, under the overlay.
    void sendPage(bool fromFirst);
    void pageArrived(const PageResult& page);
    // Marks stay only on photos still listed.
    void keepMarksListed();
    void pageFailed();
    // Where the album lives, for the store.
    AlbumPlace place() const;
    // A change of the albums' store: photos deleted or added, the album edited.
    void albumChanged(const AlbumChange& change);
    void leaveSelectMode();
    void setFooter(Footer footer);

    std::string albumId_, nameStr_, ismanagerStr_, forumId_, fieldId_;
    std::optional<Album> album_;
    bool isSysteam_ = false;
    // The album's photos, as the albums' store keeps them (made as the view loads).
    std::shared_ptr<PhotoList> picDataArr_ = AlbumStore::shared().makePhotoList(AlbumPlace::ofClass(), "");
    // The ids of the photos marked for deletion.
    std::set<std::string> marked_;
    bool isEdit_ = false;
    std::shared_ptr<platform::Button> rightBtn_;
    PagedListFooter morePic_;
    std::shared_ptr<myTableView> mytableview_;
    std::shared_ptr<void> albumObserver_;
};
