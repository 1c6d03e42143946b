// The school circle's frame and list: the first page when the home makes the screen,
// pages on from the load-more row, refreshes from the pull-to-refresh header, all from the
// service with the filter "square:school" and nothing from or into the feed cache.

#include "feed/MVTSquareViewController.h"
#include "details/PostPages.h"

#include "parts/FeedListParts.h"
#include "feed/MVTHomeViewController.h"
#include "feed/MVTPersonCell.h"
#include "parts/PostRecord.h"

#include "store/NetworkBanner.h"
#include "shell/VoicePlayer.h"
#include "shell/AppTabBar.h"
#include "shell/myTableView.h"

#include "core/InternationalControl.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

// Row grey handed to postCell for each row of this list, the load-more row included.
const Color kSquareRowGrey = Color::white(0.961);

}  // namespace

MVTSquareViewController::MVTSquareViewController()
    : FeedPostList(0, VoicePlayer::VoicePageSquare, PostList::Kind::SchoolCircle) {}
MVTSquareViewController::~MVTSquareViewController() = default;

// The account id is stored first so that viewWillAppear can notice a change of user. The wait
// overlay, the started list and the table all come before getData, so the first page has a list
// and a table to go into.
void MVTSquareViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView("广场");
    oldUserId_ = integerValue(userId());
    if (Screen::systemVersion() >= 7) setEdgesForExtendedLayout(RectEdgeNone);
    // Earlier observation tokens are dropped before new ones are made, so a repeated load does not
    // stack a second set of handlers.
    removeSquareNoti();
    observeNotifications();
    MVTPublicMethod::showWaitAnimation(view(), true);
    isLoading_ = true;
    startList(PostList::Kind::SchoolCircle);
    initSquareTable();
    getData();
}

void MVTSquareViewController::removeSquareNoti() { observers_.clear(); }

void MVTSquareViewController::observeNotifications() {
    // The handlers run only while the screen lives.
    observePostStore();
    observe(kToStopSquareAudioPlay, [this](const Notification&) { toStopSquareAudioPlay(); });
    observe(VoicePlayer::kToShowSquareProgress, [this](const Notification& n) { toShowSquareProgress(n); });
}

void MVTSquareViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    auto* bar = tabs();
    if (bar) {
        bar->hiddenTabBar(false);
        // A selected index other than 0 means another tab's page was being counted: that page is
        // ended and this one begun. Index 2 ends "应用", and an index above 2 ends "我".
        if (const long index = long(bar->selectedIndex()); index != 0) {
            StatisticsKit::shared().endLogPageView(index == 1 ? "消息" : index == 2 ? "应用" : "我");
            StatisticsKit::shared().beginLogPageView("广场");
        }
    }
    resumeVoiceObserver();
    const long long currentUser = integerValue(userId());
    // A different user has signed in since the list was started, so the list begins again and
    // fresh posts are fetched. oldUserId_ is updated in the same branch, which makes it run once
    // per change; viewDidLoad sets it too, so a normal first appearance skips this.
    if (oldUserId_ != currentUser) {
        if (bar) bar->addMyitems();
        startList(PostList::Kind::SchoolCircle);
        isLoading_ = true;
        MVTPublicMethod::showWaitAnimation(view(), true);
        initSquareTable();
        getNewData();
        oldUserId_ = currentUser;
    }
    resumeDetailsVoice();
}

void MVTSquareViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    pauseVoice();
}

// The home embeds this screen, so when it has no tab bar of its own the home's is used. The result
// is null without a home or when its controller is no AppTabBar; callers check for that.
AppTabBar* MVTSquareViewController::tabs() {
    if (auto* own = FeedPostList::tabs()) return own;
    auto home = delegate();
    return home ? dynamic_cast<AppTabBar*>(home->tabBarController()) : nullptr;
}

// ---- Pages and refreshes

void MVTSquareViewController::squareTableGetData() { getData(); }

void MVTSquareViewController::squareReloadNewData() {
    // An empty list has no newest post to ask above; ToReload sends that case to getData instead.
    if (posts_->empty()) return;
    loadNewer(
        [this](const PageResult& page) {
            // The notice appears only when posts came: 3 rows read "发现 3 条动态" in Chinese. With 0
            // rows the new marks are still cleared and the header still ends.
            if (page.rows != 0) {
                const std::string text = localized("发现") + " " + std::to_string(page.rows) + " " +
                                         localized("条") + localized("动态");
                isLoading_ = !posts_->empty();
                showReloadNews(text);
            }
            if (auto* bar = tabs()) bar->cleanNewMarks(0);
            later(0, [](FeedPostList& self) { self.doneLoadingTableViewData(); });
            if (page.rows != 0) showList(page.change);
            else reloadNullTableView();
        },
        [this] {
            // The failure path leaves the posts alone: it shows the banner, ends the header and
            // draws the list again as it stands.
            isLoading_ = false;
            isFalse_ = true;
            banner(shell::NetworkMessageFailed);
            later(0, [](FeedPostList& self) { self.doneLoadingTableViewData(); });
            initSquareTable();
        });
}

void MVTSquareViewController::toGetNewData() {
    later(1.0, [](FeedPostList& self) { self.getNewData(); });
}

void MVTSquareViewController::willToReload() {
    // later hands back the base type. The cast down holds because the object that scheduled the
    // call is this class.
    later(1.0, [](FeedPostList& self) { static_cast<MVTSquareViewController&>(self).ToReload(); });
}

void MVTSquareViewController::ToReload() {
    isLoading_ = true;
    if (!posts_->empty()) reloadNewData();
    else getData();
}

void MVTSquareViewController::initSquareTable() { showList(); }

// The table gets the screen height less kTableChrome: a screen 568 points high gives 455.
void MVTSquareViewController::makeListTable() {
    makeTable(*view(), Screen::mainScreen().bounds().height() - kTableChrome, "学校圈");
}

// ---- Table

int MVTSquareViewController::numberOfSectionsInTableView(TableView&) { return 1; }

// The extra row is the load-more row: 12 posts give 13 rows, with index 12 for loading more. An
// empty list has no rows at all, so no load-more row either. The height keys restart here because
// the row count is asked for before the rows of a reload.
int MVTSquareViewController::numberOfRowsInSection(TableView&, int) {
    heightKeys_.startLoad();
    return posts_->empty() ? 0 : int(posts_->size()) + 1;
}

std::shared_ptr<TableViewCell> MVTSquareViewController::cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    return postCell(indexPath.row, kSquareRowGrey);
}

// The height is read from a fully built cell, so the cell's own layout is the one source of row
// heights, at the price of building it. An index at or past the post count is the load-more row.
double MVTSquareViewController::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (indexPath.row >= int(posts_->size())) return 40;
    return cellForRowAtIndexPath(tableView, indexPath)->frame().height();
}

// The index is checked before posts_ is read, since the load-more row has no post behind it and
// takes the fixed key "more".
std::string MVTSquareViewController::heightKeyForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    if (indexPath.row >= int(posts_->size())) return "more";
    return heightKeys_.keyFor(posts_->at(size_t(indexPath.row)));
}
