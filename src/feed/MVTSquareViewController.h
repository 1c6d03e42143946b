#pragma once

#include "feed/FeedPostList.h"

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

class MVTHomeViewController;
class MVTPersonCell;
class myTableView;

// The school circle ("学校圈"): the posts of the whole school, from the service only
// (filter "square:school"), as the second page of the home feed. It draws the same post
// cell as the class circle and answers the same cell requests, but keeps no cache: every
// change stays in its list. It presents nothing itself: the detail and forward screens,
// report pages, personal spaces, files and links go to its delegate, the home, which
// presents them. Deletes and comments are kept in step with the class circle both ways.
class MVTSquareViewController : public FeedPostList {
public:
    MVTSquareViewController();
    ~MVTSquareViewController() override;
    std::string className() const override { return "MVTSquareViewController"; }

    static constexpr double kListTimeout = 20.0;
    static constexpr double kTableChrome = 113;
    static constexpr const char* kToStopSquareAudioPlay = "toStopSquareAudioPlay";

    // ---- The home that embeds this screen (held weakly: the home owns this screen).
    std::shared_ptr<MVTHomeViewController> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MVTHomeViewController>& home) { delegate_ = home; }

    // ---- Lifecycle. The home passes its own appearing and disappearing on while this
    // screen is its visible page.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Loading and refresh (the pages, the pull and their ends are the post list's)
    void squareTableGetData();
    void squareReloadNewData();
    void toGetNewData();
    void willToReload();
    void ToReload();
    void initSquareTable();
    void removeSquareNoti();
    void toPresentNowAudioPlayView();

    // ---- Post actions: the sheet's answer, reports, deletes and comments kept in step
    // with the class circle; files, links and people go to the home.
    void toDownLoadAttachWith(const std::string& resourceId, const std::string& name, const std::string& type) override;
    void sendLinkWith(const std::string& url, const std::string& title) override;
    void chooseNamed(const Person& user) override;
    void showSquareSelectedWhichWith(long long answer);
    void sheetAnswered(long long answer) override { showSquareSelectedWhichWith(answer); }
    void reportWithWeb() override;
    // A post the user deleted, here or on another screen: the store has taken it out of
    // the list.
    void synchronousDeleteFormSquare();
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;
    void showTurnSuccessWith(const std::string& text) override;
    void toStopSquareAudioPlay();
    void toShowSquareProgress(const platform::Notification& notification);

    // ---- Table
    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    std::string heightKeyForRowAtIndexPath(platform::TableView& tableView,
                                           const platform::IndexPath& indexPath) override;

    // ---- State, for the home and the tests
    const PostList& squareArray() const { return *posts_; }
    std::shared_ptr<myTableView> squareTable() const { return table_; }
    bool isMoring() const { return isMoring_; }
    const std::string& dynamicId() const { return DynamicId_; }

private:
    void observeNotifications();
    void showScreen(const std::shared_ptr<platform::ViewController>& screen) override;
    void postRemoved() override;
    void postDeleted() override { synchronousDeleteFormSquare(); }
    VoteFailure voteFailure() const override { return {"投票失败", false}; }
    platform::Rect praisedHeartFrom() const override { return {6, 8, 24, 24}; }
    platform::Rect praisedHeartTo() const override { return {10, 12, 16, 16}; }
    double refreshTimeout() const override { return kListTimeout; }
    void refreshAboveNewest() override { squareReloadNewData(); }
    void makeListTable() override;
    AppTabBar* tabs() override;

    std::weak_ptr<MVTHomeViewController> delegate_;
    long long oldUserId_ = 0;
};
