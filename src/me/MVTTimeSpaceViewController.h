#pragma once

#include "details/PostStore.h"
#include "details/PostPages.h"

#include "core/SpaceRecords.h"

#include "me/MVTPathView.h"
#include "me/MVTTimeSpaceCell.h"

#include "shell/PagedList.h"
#include "shell/PagedListFooter.h"
#include "shell/ViewViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Button;
class ProgressHUD;
}  // namespace platform
class myTableView;
struct VoiceWord;
class AttachmentDownloadOverlay;
class MVTChageBgImageViewController;

// The personal space of one user: a timeline of that user's posts, twenty to a page,
// under the space header with the cover, avatar, name, signature and the space's post
// and view counts. The header's own spinner shows the pull-to-refresh.
//
// Opening: make it, call setUserDict with {"id", "name", "role"} (and "uid", which then
// decides whether the space is the signed-in user's own), and present it inside a new
// navigation controller, or push it with the view's accessibility value "push" (back then
// pops). A profile page that pushes it also sets the accessibility hint "personalDetail",
// so the avatar pops back to that profile instead of stacking a new one. Openers never
// open a space of role "system".
//
// In the own space the settings button opens the privacy screen and the cover starts a
// cover change through the cover chooser, which hands back a preview to confirm here. In
// another user's space an add-friend button shows when the two users are not related.
struct SettingsChange;

class MVTTimeSpaceViewController : public ViewViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public platform::AlertViewDelegate,
                                   public MVTPersonDetailDelegate,
                                   public MVTTimeSpaceCellDelegate {
public:
    MVTTimeSpaceViewController();
    ~MVTTimeSpaceViewController() override;
    std::string className() const override { return "MVTTimeSpaceViewController"; }

    static constexpr const char* kPageName = "个人空间";
    static constexpr int kPageSize = 20;
    static constexpr long kApplyAlertTag = 203;
    static constexpr int kCoverSheetTag = 100;
    static constexpr int kDetailViewTag = 111;
    static constexpr int kFooterSpinnerTag = 100;
    static constexpr double kRequestTimeout = 15;
    static constexpr double kCoverUploadTimeout = 30;

    // The owner as the opener named them.
    const SpaceOwner& userDict() const { return owner_; }
    void setUserDict(const SpaceOwner& user) { owner_ = user; }
    const SpaceOwner& owner() const { return owner_; }
    // Cover preview, set by the cover chooser before it pops back here.
    bool isScanBackGround() const { return isScanBackGround_; }
    void setIsScanBackGround(bool on) { isScanBackGround_ = on; }
    const std::string& imageData() const { return imageData_; }
    void setImageData(const std::string& bytes) { imageData_ = bytes; }
    const std::string& imageId() const { return imageId_; }
    void setImageId(const std::string& id) { imageId_ = id; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The own space: "uid" when present, else "id", equals the signed-in user id.
    bool isOwnSpace() const;
    // Refresh from page 1 / the next page (nothing while one runs or in preview).
    void refreshTimeline();
    void loadMore();
    void addFriend();
    void goback();
    void gotoSetting();
    // The confirm bar's buttons.
    void cancelCoverChange();
    void confirmCoverChange();

    // MVTPersonDetailDelegate; the avatar's action arrives up the responder chain.
    void goToPersonDetail() override;
    void goToChageBgImage() override;
    bool performResponderAction(const std::string& action) override;

    // MVTTimeSpaceCellDelegate.
    void sendLinkWith(const std::string& url, const std::string& title) override;
    void toDownLoadAudioWith(const std::string& resourceId, int row) override;
    void toDownLoadAttachWith(const std::string& resourceId, const std::string& name, const std::string& type) override;
    void toSendVoteWith(const std::string& postId, const std::string& voteId, const std::string& answerIds,
                        int row) override;
    void toRefreshVoteWith(const std::string& postId, const std::string& voteId, int row) override;
    void showImage(const std::vector<Attachment>& pictures, int index) override;
    void playRecord(const std::optional<std::string>& resourceId, int row) override;
    // The notification named after a voice id: "downloadSuccess" or "downloadFailed".
    void didDownloadAudio(const std::string& resourceId, const VoiceWord& word);
    // "toStopHomeAudioPlay" and the proximity change.
    void toStopHomeAudioPlay();
    void playAgain();

    // Table.
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    // A row is measured again only when its post or the day above it changed.
    std::string heightKeyForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
                         const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;
    void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, long index) override;

    // State read by tests.
    const PostList& dataArray() const { return *dataArray_; }
    int currentPage() const { return pages_.page(); }
    bool isLoading() const { return isLoading_; }
    bool isMoring() const { return isMoring_; }
    bool isHaveMore() const { return isHaveMore_; }
    bool downloading() const { return downloading_; }
    int voiceRow() const { return voiceRow_; }
    const std::string& essayCount() const { return essayCount_; }
    const std::string& viewCount() const { return viewCount_; }
    std::shared_ptr<myTableView> tableView() const { return tableView_; }
    std::shared_ptr<MVTPathView> headView() const { return headView_; }
    std::shared_ptr<platform::Button> loadMoreButton() const { return footer_.moreBtn; }
    std::shared_ptr<platform::Button> addFriendButton() const { return addFriendButton_; }
    std::shared_ptr<platform::View> confirmBar() const { return confirmBar_; }
    std::shared_ptr<MVTChageBgImageViewController> chageBgImageViewController() const { return chooser_; }

private:
    // The footer's title and reaction; its spinner turns while a page loads.
    void showFooter(PagedList::Footer footer, bool loading = false);
    void rebuildNavigationBar();
    void showConfirmBar(bool show);
    // Asks the posts' store for a page of the timeline, its posts naming the owner as their
    // author, taken only while `wanted` says so; offline it says so and returns false.
    bool loadTimeline(PostStore::Placement placement, int page, PostPages::Loaded loaded,
                      std::function<bool()> wanted = {});
    void handleRefreshReply(const PageResult& page);
    void handleMoreReply(const PageResult& page);
    void moreFailed();
    void compareCoverVersion(const std::string& version);
    void sendFriendApplication(const std::string& script);
    // The vote goes through the posts' store; its change lands on the post with id `postId`,
    // wherever the list has moved it meanwhile.
    void sendVote(const std::string& postId, const std::string& voteId, const std::string& answerIds, bool refresh);
    // A change of the posts' store: the rows it names are drawn again (all of them when
    // rows came or went).
    void storeChanged(const PostChange& change);
    std::shared_ptr<void> postChanges_;
    // A cover the owner chose, kept by the settings' store, shows in the header.
    void settingsChanged(const SettingsChange& change);
    std::shared_ptr<void> settingsChanges_;
    void reloadVoiceRow();
    std::optional<std::string> previousDateline(int row) const;
    std::shared_ptr<AttachmentDownloadOverlay> downloadOverlay();
    std::string ownerId() const;
    void showHUD(bool show);

    SpaceOwner owner_;
    // The timeline, as the posts' store keeps it (made as the view loads, for its owner).
    std::shared_ptr<PostList> dataArray_ = PostStore::shared().makeList(PostList::Kind::Space);
    // A refresh asks page 1 and starts the pages again only once its posts came, so a
    // refresh that brings none leaves the list and its next page as they were; a page that
    // was on its way for the list before no longer counts then.
    PagedList pages_{kPageSize, {"点击加载更多", "已经加载全部", "已经加载全部"}};
    bool isLoading_ = false;
    bool isMoring_ = false;
    bool isHaveMore_ = false;
    std::string essayCount_, viewCount_;
    bool isScanBackGround_ = false;
    std::string imageData_, imageId_;
    bool firstAppearance_ = true;

    bool downloading_ = false;
    std::string vedioStr_;
    int voiceRow_ = 0;

    std::shared_ptr<myTableView> tableView_;
    std::shared_ptr<MVTPathView> headView_;
    PagedListFooter footer_;
    std::shared_ptr<platform::Button> addFriendButton_;
    std::shared_ptr<platform::View> confirmBar_;
    std::shared_ptr<platform::ProgressHUD> HUD_;
    std::shared_ptr<MVTChageBgImageViewController> chooser_;
    std::shared_ptr<AttachmentDownloadOverlay> overlay_;
    platform::ObserverToken stopToken_;
    platform::ObserverToken proximityToken_;
    std::map<std::string, platform::ObserverToken> audioTokens_;
};
