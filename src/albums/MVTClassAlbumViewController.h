#pragma once

#include "albums/AlbumStore.h"
#include "details/PostStore.h"
#include "details/PostPages.h"

#include "albums/MVTAlbumCell.h"
#include "albums/MVTClassPicCell.h"
#include "details/MVTDetailsViewController.h"
#include "homework/HomeworkScreen.h"
#include "shell/EGORefreshTableHeaderHost.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class myTableView;

namespace platform {
class Button;
class ImageView;
}  // namespace platform

// The class album: a segment bar between the recent photo posts of the user's classes
// ("最近照片") and the class albums ("相册"), a "+" menu to upload photos or create an album,
// praise and delete of the recent photos, pull-to-refresh and load-more footers on both
// lists. Made plainly and presented inside its own navigation controller by the Apps tab;
// its back button dismisses that presentation.
class MVTClassAlbumViewController : public HomeworkScreen,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::AlertViewDelegate,
                                    public MVTClassPicCellDelegate,
                                    public MVTAlbumCellDelegate,
                                    public MVTDetailsViewControllerDelegate,
                                    public EGORefreshTableHeaderHost {
public:
    static constexpr const char* kPageName = "班级相册";
    static constexpr int kPicTableTag = 11;
    static constexpr int kAlbumTableTag = 12;
    static constexpr int kDimmingTag = 2222;
    static constexpr double kPicPageSize = 15;
    static constexpr int kAlbumPageSize = 10;
    static constexpr double kReloadAfterUpload = 0.8;

    MVTClassAlbumViewController();
    ~MVTClassAlbumViewController() override;
    std::string className() const override { return "MVTClassAlbumViewController"; }

    void viewDidLoad() override;
    void goback();

    void toChangePicOrAlbum(platform::Button& segment);
    void toSelect();
    void toMoveTopView();
    void toUpPicOrCreatAlbum(int tag);
    void createNewAlbum();

    void getPicData();
    void reloadPicData();
    void getAlbumData();
    void reloadAlbumData();
    // A pull: the list shown loads again, unless its load is on its way.
    void reloadTableViewDataSource() override;
    void doneLoadingTableViewData();
    void toReloadCurrentPicData();

    // ---- Rows, the detail screen and the refresh header.
    void showImage(const std::vector<Attachment>& pictures, int index) override;
    void sendPraisePicWith(platform::Button& button) override;
    void toDeletePicWith(const std::string& postId, int row) override;
    void goToAlbumDetailsWith(const std::string& index) override;
    // A change of the posts' store: the recent photos it names are drawn again (all of them
    // when rows came or went; a deleted post's cached pictures go).
    void storeChanged(const PostChange& change);

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // ---- State, readable by tests and the benchmark.
    const PostList& picDataArr() const { return *picDataArr_; }
    const AlbumList& albumDataArr() const { return *albumDataArr_; }
    std::shared_ptr<myTableView> picTableview() const { return picTableview_; }
    std::shared_ptr<myTableView> albumTableview() const { return albumTableview_; }
    std::shared_ptr<platform::Button> picMoreBtn() const { return picMore_.moreBtn; }
    std::shared_ptr<platform::Button> albumMoreBtn() const { return albumMore_.moreBtn; }
    std::shared_ptr<platform::View> segView() const { return segView_; }
    std::shared_ptr<platform::Button> selectBtn() const { return selectBtn_; }
    std::shared_ptr<platform::View> topView() const { return topView_; }
    std::shared_ptr<EGORefreshTableHeaderView> picRefreshHeaderView() const { return picRefreshHeaderView_; }
    bool reloading() const { return reloading_; }
    bool showsAlbums() const;

private:
    // A change of the albums' store: a class album made or edited, photos added or deleted.
    void albumChanged(const AlbumChange& change);
    void createSegView();
    std::shared_ptr<myTableView> makeList(int tag, std::shared_ptr<EGORefreshTableHeaderView>& header);
    // Makes the photo posts' table, or draws again what moved in them (a page's change).
    void initPicTableView(const ListChange& moved = ListChange::all());
    void initAlbumTableView();
    void endRefreshAfter(double seconds);
    void listFailed(PagedListFooter& footer, double endAfter);
    // Asks the posts' store for a page of the photo posts (older ones after the listed,
    // newer above), under the waiting overlay; a failure ends the pull after `endAfter`.
    void loadPics(PostStore::Placement placement, double endAfter);
    void picPageArrived(const PageResult& items);
    void picRefreshArrived(const PageResult& items);
    // Asks the albums' store for the first page again or the next one, under the waiting
    // overlay; offline it shows banner 0 and ends as a failure.
    void loadAlbums(bool refresh);
    void albumPageArrived(const PageResult& page, bool refresh);
    void deleteCachedPictures(const Post& post);
    void closeMenu(bool animated);
    double triX(bool albums) const;

    // The recent photo posts, as the posts' store keeps them.
    std::shared_ptr<PostList> picDataArr_ = PostStore::shared().makeList(PostList::Kind::ClassAlbum);
    // The class albums, as the albums' store keeps them.
    std::shared_ptr<AlbumList> albumDataArr_ = AlbumStore::shared().makeClassAlbumList();
    std::shared_ptr<myTableView> picTableview_, albumTableview_;
    // Each list's header; the host's header is the one of the list shown.
    std::shared_ptr<EGORefreshTableHeaderView> picRefreshHeaderView_, albumRefreshHeaderView_;
    bool picLoading_ = false, albumLoading_ = false;
    PagedListFooter picMore_, albumMore_;
    std::shared_ptr<platform::View> segView_;
    std::shared_ptr<platform::ImageView> triImageView_;
    std::shared_ptr<platform::Button> selectBtn_;
    std::shared_ptr<platform::View> topView_, topSelectView_;
    std::shared_ptr<void> postChanges_, albumChanges_;
};
