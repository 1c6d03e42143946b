#pragma once

#include "parts/FeedListParts.h"

#include "details/MVTDetailsViewController.h"
#include "details/PostStore.h"
#include "details/PostPages.h"
#include "details/MVTForwardViewController.h"
#include "shell/EGORefreshTableHeaderView.h"
#include "shell/ViewViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
class Button;
class Label;
class ScrollView;
}  // namespace platform

class MVTPersonCell;
class AppTabBar;
class myTableView;

// What the two post lists (the class circle of the home feed and the school circle) do
// alike: a table whose post rows are drawn by the post cell, the post action sheet's
// target and answers, the detail and forward screens, copying, comments from the detail
// screen, the vote requests and the voice of a post played by the application's one
// player. Each list keeps its own requests, cache (or none), section layout and where
// the screens it opens are presented; the hooks below are where they differ.
class FeedPostList : public ViewViewController,
                     public platform::TableViewDataSource,
                     public platform::TableViewDelegate,
                     public EGORefreshTableHeaderDelegate,
                     public platform::AlertViewDelegate,
                     public MVTDetailsViewControllerDelegate,
                     public MVTForwardDelegate {
public:
    static constexpr int kListTag = 2;
    // Replies of the lists' requests above this size fail (a page of posts is a few kB).
    static constexpr std::size_t kMaxReplyBytes = 8u * 1024 * 1024;
    static constexpr int kDeleteAlertTag = 4321;
    // Both lists ask "feed/<user>/list/1" for pages of this many posts below the oldest
    // listed one, and refresh above the newest one.
    static constexpr int kPageSize = PostPages::kCirclePage;
    static constexpr double kNextPageTimeout = 20.0;
    // A post row's height before its cell is built: about that of a text post with a picture.
    static constexpr double kEstimatedPostHeight = 200;

    // YES while this list waits for the answer to a post action sheet it asked for.
    bool showAS() const { return showAS_; }
    void setShowAS(bool waiting) { showAS_ = waiting; }

    // ---- Post actions (the post cells' requests)
    // Remembers the post of the action sheet and shows the sheet of its kind, whose answer
    // comes back to this list.
    void deleteDynamicWith(const std::string& postId, int row, int kind) override;
    void deleteState(const std::string& postId) override { (void)postId; }
    void readyToForwardWith(const std::string& row) override;
    void toForwardViewController();
    void toDeleteDynamicWith(const std::string& postId, int row);
    // A button of the post action sheet: the wait ends and the button's answer goes to
    // sheetAnswered. Other sheets are the screen's own.
    void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, long index) override;
    void readyToCopyContentWith(const platform::Rect& rect, int row, const std::string& text) override;
    void copyContentString();
    void toCommentDynamicWith(const std::string& postId) override;
    void sendPraiseWith(platform::Button& praiseButton) override;
    void toSendVoteWith(const std::string& postId, const std::string& voteId, const std::string& answerIds,
                        int row) override;
    void toRefreshVoteWith(const std::string& postId, const std::string& voteId, int row) override;
    void toPresentViewWith(int row);
    void removeDataFromArr(int row);
    void toReloadPraiseCell(int row);
    void showHUDWithBool(bool show);
    void showReloadNews(const std::string& text);
    // The detail screen's answers (its changes of the post reach the rows through the store).
    void toStartHomeAudio() override;
    void toStopHomeAudio() override;
    void toPlayOrStopAudio(bool playing) override;
    void detalsStopAudio() override;

    // ---- Pages and refreshes
    // The next page: from the list's own store when it has one, else from the service.
    void getData();
    void againGetListData() override;
    // A pull, or a refresh asked for: newer posts, or the first page of an empty list (one
    // already on its way is not asked for again).
    void reloadTableViewDataSource();
    void reloadNewData();
    // Shows the pull-to-refresh and starts a refresh.
    virtual void getNewData();
    void reloadNullTableView();
    void doneLoadingTableViewData();
    void changeReloadDynamic(bool armed);

    // ---- Table parts both lists share
    void willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
                         const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool decelerate) override;
    void egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView& view) override;
    bool egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView& view) override;

    // ---- Voice
    void playRecord(const std::optional<std::string>& resourceId, int row) override;
    void toDownLoadAudioWith(const std::string& resourceId, int row) override;
    void didDownloadAudio(const std::string& resourceId, const std::string& outcome);
    void playAgain();
    void startCellAudioPlay();
    void stopCellAudioPlay();
    void reloadCell();

    // ---- State, for the tests
    std::shared_ptr<platform::Label> showCountLa() const { return showCountLa_; }
    bool isLoading() const { return isLoading_; }
    bool isFalse() const { return isFalse_; }
    bool isReloading() const { return reloading_; }
    bool downloading() const { return downloading_; }
    int deleteIndex() const { return deleteIndex_; }
    int showATag() const { return showATag_; }
    const std::string& copyContentStr() const { return copyContentStr_; }
    // The id of the post whose voice was asked for last (empty when it was not listed).
    const std::string& audioFeedId() const { return audioFeedId_; }
    // The cell of a post row that the table shows (nullptr when out of view).
    std::shared_ptr<MVTPersonCell> cellAtRow(int row) const;
    // The row of the listed post with that id; -1 when none.
    int postIndexWithId(const std::string& postId) const;
    // The rows, as the posts' store keeps them.
    const PostList& posts() const { return *posts_; }
    // Starts hearing the posts' store: the subclasses call it as their view loads.
    void observePostStore();

protected:
    // The section of the post rows, the voice page the player reports and the list's name
    // for the statistics of each list.
    FeedPostList(int postSection, int voicePage, PostList::Kind kind);
    ~FeedPostList() override;

    static std::string userId();
    static void banner(int kind);

    // ---- Where the lists differ
    // False (after telling the user) when the user may not act on posts now.
    virtual bool mayAct() { return true; }
    // Presents a screen the list opened (the detail, forward, report screens...).
    virtual void showScreen(const std::shared_ptr<platform::ViewController>& screen) = 0;
    // The report page of the action sheet's post.
    virtual void reportWithWeb() = 0;
    // A row left the list: the table shows the list again.
    virtual void postRemoved() = 0;
    // The user deleted a listed post (here or on another screen): the store has taken it out.
    virtual void postDeleted() { postRemoved(); }
    // How a list tells of a vote that did not go through (every text is looked up in the
    // string table): the class circle names the service's reason when it gives one and says
    // nothing of an empty answer; the school circle has one text for every failure.
    struct VoteFailure {
        const char* sendFailed;  // the request failed
        bool serviceReason;
    };
    virtual VoteFailure voteFailure() const = 0;
    // The praise heart's frames when the service says the post was praised already.
    virtual platform::Rect praisedHeartFrom() const { return {8, 8, 24, 24}; }
    virtual platform::Rect praisedHeartTo() const { return {12, 12, 16, 16}; }

    // ---- Where the lists differ in loading (what each page asks for and how the list
    // takes it is the posts' store's, by the list's kind and filter)
    // The timeout of a refresh request; 0: the request factory's.
    virtual double refreshTimeout() const { return 0; }
    // Lists the next page from the list's own store; false when it has none (the feed's cache).
    virtual bool listStoredPage() { return false; }
    // Asks for the posts above the newest listed one.
    virtual void refreshAboveNewest() = 0;
    // The table of the rows is made (on the first display).
    virtual void makeListTable() = 0;
    // The rows were shown again.
    virtual void listShown() {}
    // Shows or hides the list's empty-state view (the feed's; the school circle has none).
    virtual void showEmptyState(bool show) { (void)show; }
    // The tab bar that owns the reload button and the new-post marks.
    virtual AppTabBar* tabs();

    // ---- Shared steps
    // Shows the rows (making the table the first time) and ends the pull-to-refresh: what
    // moved in the list (a page's change) is drawn again, with the row below the posts.
    void showList(const ListChange& moved = ListChange::all());
    // Asks the posts' store for a page of the list: older posts below the oldest listed one
    // (After) or the newer ones above the newest (Before). `loaded` hears what the list took,
    // `failed` a request that failed on the way, while this list lives and shows that list
    // for the same user. False when nothing was sent (offline).
    bool loadPosts(PostStore::Placement placement, std::function<void(const PageResult& page)> loaded,
                   std::function<void()> failed);
    // No request could be made: the list ends with the offline banner.
    void listImpossible();
    // A page that failed (or was no list): the load-more row offers a retry.
    void listFailed();
    // Asks for the posts above the newest listed one (loadPosts); offline, the banner says so.
    void loadNewer(std::function<void(const PageResult& page)> loaded, std::function<void()> failed);
    // The list again (of that kind, under another filter or user): no rows, and the
    // replies of the loads before it forgotten.
    void startList(PostList::Kind kind, const std::string& scope = "");
    // Runs `step` while this list lives, after `delay` seconds.
    void later(double delay, std::function<void(FeedPostList&)> step);
    // A restart (another filter or user) forgets the replies of the loads before it.
    void restartList();
    // Carries out the action sheet's answer `n` for the remembered post; `deleteOnAny`: a
    // sheet of kind 2 deletes on any button but the first.
    void answerSheet(long long n, bool deleteOnAny);
    // The answer of this list's action sheet: 0 view, 1 and 2 delete or forward by the
    // kind, 4 report.
    virtual void sheetAnswered(long long answer) = 0;
    void confirmDelete();
    // The remembered post of the action sheet, as the report page wants it.
    Post reportedPost() const;
    void reloadPostRow(int row, platform::TableViewRowAnimation animation);
    // After a praise reply: the heart beats and the row shows the new praisers; a button of
    // a row rebuilt meanwhile is no longer shown, so the row is drawn anew.
    void showPraise(const std::shared_ptr<platform::Button>& button, const std::shared_ptr<platform::View>& heart,
                    const std::string& postId, int row, bool strip);
    // A praise reply: the post of that id, its row and the list's copy take the answer.
    void praiseReplied(const std::shared_ptr<platform::Button>& button, const std::string& postId,
                       const StoreOutcome& outcome);
    void sendVote(const std::string& postId, const std::string& voteId, const std::string& answerIds, bool refresh);
    // A change of the posts' store: the rows it names are drawn again (all of them when
    // rows came or went).
    void storeChanged(const PostChange& change);
    // Watches the notification of that name while the list lives.
    void observe(const char* name, std::function<void(const platform::Notification&)> handler);
    // Makes the table of the post rows with its pull-to-refresh header on `host`.
    void makeTable(platform::View& host, double height, const std::string& name);
    // A post row's cell with the voice state of its row.
    std::shared_ptr<MVTPersonCell> postCell(int row, const platform::Color& background);
    // Replays the voice when the handset comes to or leaves the ear, while the list shows.
    void resumeVoiceObserver();
    // Shows the voice the detail screen started on its row.
    void resumeDetailsVoice();
    void pauseVoice();
    // The player stopped: the detail screen of this list's voice hears of it.
    void voiceStopped();
    void showVoiceProgress(const platform::Notification& notification);
    void setVoiceRow(int row);
    int voiceRow() const;
    // The row of the post whose detail screen was opened last; -1 when it left the list.
    int detailRow() const;

    const int postSection_;
    const int voicePage_;
    std::shared_ptr<PostList> posts_;
    std::shared_ptr<myTableView> table_;
    std::shared_ptr<EGORefreshTableHeaderView> refreshHeader_;
    feedlist::PostHeightKeys heightKeys_;
    std::shared_ptr<platform::Label> showCountLa_;
    std::shared_ptr<platform::Label> showTurnLa_;
    std::shared_ptr<platform::View> HUD_;
    bool isLoading_ = false;
    bool isFalse_ = false;
    bool isMoring_ = false;
    bool reloading_ = false;
    bool showAS_ = false;
    // A first page is on its way from the service; a refresh would ask for it twice.
    bool firstPageLoading_ = false;
    // Counts restarts: a reply of a load made before the last restart is dropped.
    int listGeneration_ = 0;
    std::vector<int> indexPathsArr_;
    // The post whose detail screen was opened last.
    std::string detailId_;
    // The post of the action sheet: its id, and its record as its row showed it.
    std::string DynamicId_;
    Post sheetPost_;
    int deleteIndex_ = 0;
    int showATag_ = 0;
    std::string copyContentStr_;
    bool isNewPlay_ = false;
    bool downloading_ = false;
    std::string audioFeedId_;
    std::string vedioStr_;
    platform::ObserverToken proximityToken_;
    std::map<std::string, platform::ObserverToken> audioTokens_;
    std::vector<platform::ObserverToken> observers_;
    std::shared_ptr<void> postChanges_;
    // Posts whose praise this list sent and awaits, and each one's record before the tap:
    // the row shows the change as the heart beats.
    std::map<std::string, std::shared_ptr<const Post>> ownPraise_;
};
