#pragma once

#include "feed/MVTActivitiesViewController.h"
#include "feed/FeedPostList.h"
#include "feed/MVTSquareViewController.h"
#include "feed/MVTTitleDownSelectView.h"
#include "details/MVTDetailsViewController.h"
#include "shell/EGORefreshTableHeaderView.h"
#include "composer/PostQueue.h"
#include "core/Advert.h"
#include "shell/ViewViewController.h"
#include "details/PostPages.h"

#include "platform/NotificationCenter.h"
#include "platform/Timer.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Button;
class ImageView;
class Label;
class ProgressView;
class ScrollView;
}  // namespace platform

class MVTPersonCell;
class myTableView;
class AttachmentDownloadOverlay;

// The home feed, root of the first tab ("动态"): the class circle as a table of four
// sections (advert, relevant-to-me bar, the post being published, the posts and the
// load-more row), with the school circle as the second page of a sideways container.
// Posts open from the user's cache of posts first and page on from the service; a
// pull-to-refresh asks for newer posts and the changed counts of listed ones. The screen
// answers the post cells (praise, votes, copying, comments, voices, files, links, avatars)
// and the detail screen it opens, and keeps each post in step in three places: the
// service, its row and the user's cached copy.
class MVTHomeViewController : public FeedPostList,
                              public MVTActivitiesViewControllerDelegate,
                              public MVTFeedTitleDownSelectViewDelegate,
                              public MVTDynamicSelectTitleDownSelectViewDelegate,
                              public PostQueueListener {
public:
    MVTHomeViewController();
    ~MVTHomeViewController() override;
    std::string className() const override { return "MVTHomeViewController"; }

    // ---- Names, texts and numbers the screen shares with its tests.
    static constexpr int kPostSection = 3;
    static constexpr int kJoinClassAlertTag = 10010;
    static constexpr const char* kToStopHomeAudioPlay = "toStopHomeAudioPlay";
    static constexpr const char* kToStopDetailsAudio = "toStopDetailsAudio";
    // The texts of the publishing row, shown without the string table.
    static constexpr const char* kPublishingText = "新图说发布中...";
    static constexpr const char* kPublishFailedText = "图说发布失败，请在草稿箱中查看。";

    // ---- Lifecycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Called by the application delegate and the tab bar
    bool isSetNil() const { return isSetNil_; }
    void setIsSetNil(bool setNil) { isSetNil_ = setNil; }
    std::shared_ptr<MVTSquareViewController> squareViewController() const { return squareViewController_; }
    // addNewUpDynamic: the row of the post being published appears.
    void addNewUpDynamic();
    // newDynamicDidUpSucOrErr: the post was sent (refresh 1.0 s later when the queue is
    // empty) or failed (the failure text for 0.4 s).
    void newDynamicDidUpSucOrErr(bool succeeded, bool queueEmpty = true);
    // The post queue's reports, heard while this feed is in the tab bar the app's window
    // shows (it registers itself as the queue's listener when its view loads).
    void postSendWillStart() override;
    void postSendDidEnd(bool sent, bool queueEmpty) override;
    // A mood was published: the feed fetches its newest posts, wherever it is shown.
    void moodPublished() override;
    // This feed is in the tab bar the app's window shows.
    bool inShownTabBar();
    void removeNewUpDynamic();
    // initTheRelevantMeView: the relevant-to-me bar follows the account's count.
    void initTheRelevantMeView();
    void toGoRelevantMeView();
    // showTurnSuccessWith: the forward screen's success message.
    void showTurnSuccessWith(const std::string& text) override;
    // What the tab bar and the upload queue asked so far (the shell's tests read these).
    int reloadCount() const { return reloadCount_; }
    int relevantMeViewCount() const { return relevantMeViewCount_; }
    int addNewUpDynamicCount() const { return addNewUpDynamicCount_; }
    const std::vector<bool>& upDynamicResults() const { return upDynamicResults_; }

    // ---- Loading, refresh and the cache (the pages, the pull and their ends are the post
    // list's; the cache of posts and the refresh time are this list's own)
    void myTableGetData();
    void myTableReloadNewData();
    void toGetNewData();
    // On the school circle's page, the school circle's refresh.
    void getNewData() override;
    void newFeedReloadData();
    void changeOtherToDynamic();
    // getNowRefreshTime: the local refresh time, the millisecond time cut to 10 characters.
    static std::string getNowRefreshTime() { return PostPages::nowRefreshTime(); }
    void initTable();

    // ---- Post actions (the post cells' questions)
    void chooseNamed(const Person& user) override;
    void sendLinkWith(const std::string& url, const std::string& title) override;
    void toPresent(const std::shared_ptr<platform::ViewController>& screen);
    // A post the user deleted, here or on another screen: the store has taken it out of
    // the list and the cache.
    void synchronousDeleteFormHome();
    void toShowHomeProgress(const platform::Notification& notification);
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

    // ---- Post action sheet: view, delete, forward and report. The list shows the sheet and
    // carries out the answer it reports (showSelectedWhichWith).
    void showSelectedWhichWith(long long answer);
    void sheetAnswered(long long answer) override { showSelectedWhichWith(answer); }
    void toForward(const std::shared_ptr<platform::ViewController>& screen);
    // The report page of the sheet's post (no join-a-class check).
    void reportWithWeb() override;
    // A report page for the address after the join-a-class check (the school circle's).
    void reportWithWebView(const std::string& address);

    // ---- Voice and attachments
    void toStopHomeAudioPlay();
    void toDownLoadAttachWith(const std::string& resourceId, const std::string& name, const std::string& type) override;
    void openDownLoadFileWith(const std::string& path, const std::string& name);
    void toCancelDownLoad();

    // ---- The school's advert: a banner row (section 0) for the roles it names, and an
    // overlay above the whole window. Asked once per home screen; every failure is silent.
    static constexpr double kAdvertTimeout = 20.0;
    void getAdvertisementData();
    void toGetAdImage(const std::string& resourceId);
    void toGetAdImageWith(const Advert& banner);
    void showAd();
    void toshowAdView(platform::Button& button);
    void showAdControlWith(const std::string& url, const std::string& title);
    void toCloseAdView();
    void activitiesViewControllerWillDismiss() override;
    void activitiesViewControllerWillDismissWith(const std::string& url, const std::string& title) override;
    // The banner the row shows; none while it shows none.
    const std::optional<Advert>& advert() const { return advert_; }
    double adH() const { return adH_; }
    std::shared_ptr<MVTActivitiesViewController> activitiesViewController() const { return activitiesViewController_; }

    // ---- Title bar, menus and views
    void initshowView();
    void initSquare();
    void initTitleView();
    void toAddFeed();
    void removeTitleSelectView();
    void setRightButton() override;
    void buttonClick(platform::Button& button) override;
    void newVC(const std::shared_ptr<platform::ViewController>& screen);
    void toSelectWhich();
    void removeDynamicSelectView();
    void resetButton() override;
    void selectButtonClick(platform::Button& button) override;
    void toChangeSelecet(int tag);
    void showDidSelectItem(const platform::Notification& notification);
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    // Sets the title's text and fits the label and its arrow to it.
    void setTitleText(const std::string& text);

    // ---- Table
    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    std::string heightKeyForRowAtIndexPath(platform::TableView& tableView,
                                           const platform::IndexPath& indexPath) override;
    double heightForHeaderInSection(platform::TableView& tableView, int section) override;

    // ---- State, for the tab bar, the school circle and the tests
    const PostList& dataArray() const { return *posts_; }
    std::shared_ptr<myTableView> myTable() const { return table_; }
    std::shared_ptr<platform::ScrollView> showAttachmentScrollView() const { return showAttachmentScrollView_; }
    std::shared_ptr<platform::Label> selectLa() const { return selectLa_; }
    std::shared_ptr<platform::Label> stateLa() const { return stateLa_; }
    std::shared_ptr<platform::Label> relevantMeLa() const { return relevantMeLa_; }
    std::shared_ptr<platform::View> relevantMeView() const { return relevantMeView_; }
    std::shared_ptr<platform::Button> selectBtn() const { return selectBtn_; }
    std::shared_ptr<platform::Button> dynamicTypeBtn() const { return dynamicTypeBtn_; }
    std::shared_ptr<MVTFeedTitleDownSelectView> titleSelectView() const { return titleSelectView_; }
    std::shared_ptr<MVTDynamicSelectTitleDownSelectView> dynamicSelectView() const { return dynamicSelectView_; }
    // The attachment download (its overlay, downloader and file), made on first use.
    std::shared_ptr<AttachmentDownloadOverlay> downloadOverlay();
    bool isSeleted() const { return isSeleted_; }
    bool isMytable() const { return isMytable_; }
    bool isFailState() const { return isFailState_; }
    int relevantMeShow() const { return relevantMeShow_; }
    int newDynamicCount() const { return int(newDynamicArray_.size()); }

private:
    void observeNotifications();
    void clearHomeNoti();
    // The cache's first page: the unfiltered list's posts.
    bool listStoredPage() override;
    void refreshAboveNewest() override { myTableReloadNewData(); }
    void makeListTable() override;
    void listShown() override { isMytable_ = true; }
    void showEmptyState(bool show) override;
    // A refresh of the class circle came: the rows, the new-posts message and the marks.
    void circleRefreshed(const CircleRefresh& refresh);
    VoteFailure voteFailure() const override { return {"投票上传失败", true}; }
    // Join-a-class check: true (and the alert) when the user belongs to no class.
    bool needsClass();
    bool mayAct() override { return !needsClass(); }
    void showScreen(const std::shared_ptr<platform::ViewController>& screen) override { toPresent(screen); }
    void postRemoved() override;
    void postDeleted() override { synchronousDeleteFormHome(); }
    // Lists the first cache page; false (and nothing listed) when the cache has none.
    bool listFirstCachePage();
    void toChangeRelevantMeView();
    std::shared_ptr<platform::TableViewCell> fixedCell(platform::TableView& tableView, int section);

    std::shared_ptr<MVTSquareViewController> squareViewController_;
    std::shared_ptr<platform::ScrollView> showAttachmentScrollView_;
    bool isSeleted_ = false;
    bool isMytable_ = false;
    std::shared_ptr<platform::Label> selectLa_;
    std::string dynamicSelectStr_;
    std::shared_ptr<platform::View> titleView_;
    platform::Color titleColor_;
    std::shared_ptr<platform::Button> selectBtn_;
    std::shared_ptr<platform::Button> dynamicTypeBtn_;
    std::shared_ptr<MVTFeedTitleDownSelectView> titleSelectView_;
    std::shared_ptr<MVTDynamicSelectTitleDownSelectView> dynamicSelectView_;
    std::optional<Advert> advert_;
    double adH_ = 0;
    // The banner's picture, decoded once off the main thread: the row shows it each time it
    // is filled.
    platform::ImageRef adPicture_;
    std::shared_ptr<MVTActivitiesViewController> activitiesViewController_;
    void advertReplied(const AdvertsListed& listed);
    void showOverlay(const std::shared_ptr<MVTActivitiesViewController>& overlay);
    void showBanner(const Advert& banner, const platform::ImageRef& picture);
    void removeOverlay();
    void fillAdvertCell(platform::View& content);
    std::vector<std::string> newDynamicArray_;
    std::shared_ptr<platform::Label> stateLa_;
    bool isFailState_ = false;
    std::shared_ptr<platform::View> relevantMeView_;
    std::shared_ptr<platform::Label> relevantMeLa_;
    // The ids of the people the relevant-to-me bar shows, as the tab bar last counted them.
    std::vector<std::string> relevantMeUsers_;
    int relevantMeShow_ = 0;
    std::shared_ptr<AttachmentDownloadOverlay> downLoadBgView_;
    bool isSetNil_ = false;
    // Passes the school circle's appearing or disappearing on when its page comes or goes.
    void setSquareShown(bool shown);
    bool squareShown_ = false;
    void showReportPage(const std::string& address);
    std::recursive_mutex selectLock_;
    int reloadCount_ = 0;
    int relevantMeViewCount_ = 0;
    int addNewUpDynamicCount_ = 0;
    std::vector<bool> upDynamicResults_;
};
