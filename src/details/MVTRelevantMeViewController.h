#pragma once

// The reactions of others that concern the user (mentions, comments, praise, threads the
// user joined), page by page as the service sends them, with a drop-down under the title
// that picks the kind. A row opens the post it concerns in the detail screen; a refresh
// clears the user's new-reaction count and tells the tab bar ("markUpside"). Opened from
// the home feed's relevant bar as the root of its own navigation stack; it leaves by
// dismissing itself.

#include "details/PostStore.h"
#include "details/PostPages.h"
#include "details/MVTDetailsViewController.h"
#include "details/MVTRelevantMeCell.h"

#include "shell/EGORefreshTableHeaderHost.h"
#include "shell/ViewViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/TableView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class Label;
class ProgressHUD;
class TapGestureRecognizer;
}  // namespace platform

class AttachmentDownloadOverlay;
class myTableView;

class MVTRelevantMeViewController : public ViewViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::AlertViewDelegate,
                                    public MVTDetailsViewControllerDelegate,
                                    public EGORefreshTableHeaderHost,
                                    public MVTRelevantMeCellDelegate {
public:
    ~MVTRelevantMeViewController() override;
    std::string className() const override { return "MVTRelevantMeViewController"; }

    static constexpr int kCoverTag = 9229;
    static constexpr int kKindButtonTag = 100;
    static constexpr int kPageFull = 10;
    static constexpr double kListTimeout = 20;
    static constexpr double kItemTimeout = 10;
    static constexpr const char* kToStopRelevantMeAudioPlay = "toStopRelevantMeAudioPlay";
    // The kinds of the drop-down, in order: title and the request's "type".
    struct Kind {
        const char* title;
        const char* type;
    };
    static const std::vector<Kind>& kinds();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void goback();

    // ---- The drop-down
    void toChangeTitle();
    void closeTapClicked(platform::Point at);
    void didGetSelectedWith(platform::Button& button);

    // ---- Loading
    void toReloadRelevantMeData();
    void initRelevantMeData();
    void againGetListData() override;
    // Makes the table, or draws again what moved in the rows (a page's change) with the row
    // below them.
    void initTableView(const ListChange& moved = ListChange::all());
    void goToDetailWith(int row);

    // ---- Post cell answers
    void sendPraiseWith(platform::Button& praiseButton) override;
    void toDownLoadAudioWith(const std::string& resourceId, int row) override;
    void playRecord(const std::optional<std::string>& resourceId, int row) override;
    void toDownLoadAttachWith(const std::string& resourceId, const std::string& name, const std::string& type) override;
    void sendLinkWith(const std::string& url, const std::string& title) override;

    // ---- Table and refresh header
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
                         const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool decelerate) override;
    // A pull: the first page of the chosen kind again.
    void reloadTableViewDataSource() override;

    // ---- State (tests and the road)
    const PostList& dataArray() const { return *rows_; }
    int pageIndex() const { return pageIndex_; }
    const std::string& relevantMeType() const { return relevantMeType_; }
    bool isLoading() const { return isLoading_; }
    bool isMoring() const { return isMoring_; }
    bool isFalse() const { return isFalse_; }
    std::shared_ptr<myTableView> myTable() const { return myTable_; }
    std::shared_ptr<platform::Button> titleBtn() const { return titleBtn_; }
    std::shared_ptr<platform::Label> titleLa() const { return titleLa_; }
    std::shared_ptr<platform::View> titleSelectView() const { return titleSelectView_; }
    std::shared_ptr<platform::View> litebgView() const { return litebgView_; }
    std::shared_ptr<AttachmentDownloadOverlay> attachments() const { return attachments_; }

private:
    static std::string userId();
    void showWait(bool show);
    void setArrowInsets();
    void closeDropDown();
    // Asks the posts' store for a page of the reactions of the chosen kind: `done` once the
    // service replied (the page taken or not), `failed` when the request failed on the way;
    // while the screen lives. Offline it says so and ends the loading.
    void sendListRequest(int page, PostStore::Placement placement,
                         std::function<void(MVTRelevantMeViewController&, const PageResult&)> done,
                         std::function<void(MVTRelevantMeViewController&)> failed);
    void startVoice(const std::string& resourceId, int row);

    std::shared_ptr<platform::ProgressHUD> HUD_;
    std::shared_ptr<platform::Label> titleLa_;
    std::shared_ptr<platform::Button> titleBtn_;
    // The row of the listed item with that id; -1 when none.
    int rowOfItem(const std::string& itemId) const;
    // A change of the posts' store: the rows it names are drawn again (all of them when
    // rows came or went: the reactions to a deleted post go with it).
    void storeChanged(const PostChange& change);
    std::shared_ptr<void> postChanges_;
    // The reactions, as the posts' store keeps them.
    std::shared_ptr<PostList> rows_ = PostStore::shared().makeList(PostList::Kind::Relevant);
    int pageIndex_ = 1;
    std::string relevantMeType_;
    // The kind whose rows the list shows (its title and type): a change of kind that fails
    // goes back to it, so the title never names other rows than those shown.
    std::string shownTitle_, shownType_;
    bool shownKindKnown_ = false;
    void keepShownKind();
    void restoreShownKind();
    bool isLoading_ = true;
    std::shared_ptr<platform::TapGestureRecognizer> selectTap_;
    std::shared_ptr<platform::View> titleSelectView_;
    std::shared_ptr<platform::View> litebgView_;
    bool isMoring_ = false;
    std::shared_ptr<myTableView> myTable_;
    bool isFalse_ = false;
    int selectedRow_ = -1;
    bool downloading_ = false;
    std::string audioFeedId_;
    std::string vedioStr_;
    bool stop_ = false;
    std::shared_ptr<AttachmentDownloadOverlay> attachments_;
    // The row of the voice being downloaded or played.
    int voiceRow_ = 0;

    std::vector<platform::ObserverToken> observers_;
    std::map<std::string, platform::ObserverToken> downloadTokens_;
};
