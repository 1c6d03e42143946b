#pragma once

#include "feed/FeedListParts.h"

#include "details/MVTDetailsViewController.h"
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
#include <string>
#include <vector>

namespace platform {
class Button;
class Label;
}  // namespace platform

class MVTPersonCell;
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
    static constexpr const char* kShowDynamicActionSheet = "showDynamicActionSheet";

    // YES while this list waits for the answer to a post action sheet it asked for.
    bool showAS() const { return showAS_; }
    void setShowAS(bool waiting) { showAS_ = waiting; }

    // ---- Post actions (the post cells' requests)
    // Remembers the post of the action sheet and asks the tab bar for the sheet.
    void deleteDynamicWith(const std::string& postId, int row, int kind) override;
    using ViewViewController::deleteDynamicWith;
    void deleteState(const std::string& postId) override { (void)postId; }
    void readyToForwardWith(const std::string& row) override;
    void toForwardViewController();
    void toDeleteDynamicWith(const std::string& postId, int row);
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
    // The detail screen's answers.
    void reloadOneCell() override;
    void deleteOneCell(int row) override;
    void toStartHomeAudio() override;
    void toStopHomeAudio() override;
    void toPlayOrStopAudio(bool playing) override;
    void detalsStopAudio() override;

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

protected:
    // The section of the post rows, the voice page the player reports and the list's name
    // for the statistics of each list.
    explicit FeedPostList(int postSection, int voicePage);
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
    // The service deleted the post (`deleted` is its record, or only its id): before it
    // leaves the list.
    virtual void postDeleted(const std::string& postId, const platform::Json& deleted) = 0;
    // A row left the list: the table shows the list again.
    virtual void postRemoved() = 0;
    // Sends a vote's answer or its refresh; the reply changes the post of that id. No `url`
    // (a vote id that cannot be one segment of the path) fails as a failed request.
    virtual void sendVoteRequest(const std::string& method, const std::string& url, const platform::Json& parameters,
                                 const std::string& postId, bool refresh) = 0;
    virtual void praiseReplied(const std::shared_ptr<platform::Button>& button, const std::string& postId,
                               const platform::Json& reply) = 0;

    // ---- Shared steps
    // Sends a JSON request and hands the reply or the failure back while the list lives.
    void sendReply(platform::UrlRequest request, std::function<void(const platform::Json&)> success,
                   std::function<void()> failure);
    // Carries out the action sheet's answer `n` for the remembered post; `deleteOnAny`: a
    // sheet of kind 2 deletes on any button but the first.
    void answerSheet(long long n, bool deleteOnAny);
    void confirmDelete();
    // The remembered post of the action sheet, as the report page wants it.
    platform::Json reportedPost() const;
    // A comment the detail screen sent ({post id, comment}) put on the listed post's record;
    // the row of that post, or -1 when it is not listed.
    int addCommentFrom(const platform::Notification& notification);
    void reloadPostRow(int row, platform::TableViewRowAnimation animation);
    // Puts a praise reply's count and the user's praise (`love` "1") on the listed post of
    // that row; true when the praisers line stays (only its text changes).
    bool applyPraise(int row, const std::string& count, const std::string& love);
    // After a praise reply: the heart beats and the row shows the new praisers; a button of
    // a row rebuilt meanwhile is no longer shown, so the row is drawn anew.
    void showPraise(const std::shared_ptr<platform::Button>& button, const std::shared_ptr<platform::View>& heart,
                    const std::string& postId, int row, bool strip);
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
    std::vector<std::shared_ptr<platform::Json>> posts_;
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
    std::vector<int> indexPathsArr_;
    // The post whose detail screen was opened last (the detail screen edits this object).
    std::shared_ptr<platform::Json> detailRecord_;
    // The post of the action sheet.
    std::string DynamicId_;
    std::string DynamicUid_;
    std::string DynamicName_;
    std::string DynamicType_;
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
};
