// The school circle's frame and list: the first page when the home makes the screen,
// pages on from the load-more row, refreshes from the pull-to-refresh header, all from the
// service with the filter "square:school" and nothing from or into the feed cache.

#include "feed/MVTSquareViewController.h"

#include "feed/FeedListParts.h"
#include "feed/MVTHomeViewController.h"
#include "feed/MVTPersonCell.h"
#include "feed/PostRecord.h"

#include "shell/MVTAppDelegate.h"
#include "shell/MyTabBarController.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <unordered_map>

using namespace platform;

namespace {

const Color kSquareRowGrey = Color::white(0.961);

// The posts of a reply that can be listed: dictionaries only; anything but a list is none.
std::vector<std::shared_ptr<Json>> squarePostsOf(const Json& reply) {
    std::vector<std::shared_ptr<Json>> posts;
    if (!reply.is_array()) return posts;
    for (const auto& entry : reply)
        if (entry.is_object()) posts.push_back(std::make_shared<Json>(entry));
    return posts;
}

}  // namespace

MVTSquareViewController::MVTSquareViewController() : FeedPostList(0, MVTAppDelegate::VoicePageSquare) {}
MVTSquareViewController::~MVTSquareViewController() = default;

void MVTSquareViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView("广场");
    oldUserId_ = integerValue(userId());
    if (Screen::systemVersion() >= 7) setEdgesForExtendedLayout(RectEdgeNone);
    removeSquareNoti();
    observeNotifications();
    MVTPublicMethod::showWaitAnimation(view(), true);
    isLoading_ = true;
    posts_.clear();
    initSquareTable();
    getData();
}

void MVTSquareViewController::removeSquareNoti() { observers_.clear(); }

void MVTSquareViewController::observeNotifications() {
    // The handlers run only while the screen lives.
    observe(kToStopSquareAudioPlay, [this](const Notification&) { toStopSquareAudioPlay(); });
    observe(MVTAppDelegate::kToShowSquareProgress, [this](const Notification& n) { toShowSquareProgress(n); });
    observe(kShowSquareSelectedWhichWithNotification, [this](const Notification& n) { showSquareSelectedWhichWith(n); });
    observe(kSynchronousDeleteFormSquare, [this](const Notification& n) { synchronousDeleteFormSquare(n); });
    observe(kCommentFormSquareNotification, [this](const Notification& n) { commentFormSquare(n); });
}

void MVTSquareViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    auto* tabs = dynamic_cast<MyTabBarController*>(tabBarController());
    if (!tabs)
        if (auto home = delegate()) tabs = dynamic_cast<MyTabBarController*>(home->tabBarController());
    if (tabs) {
        tabs->hiddenTabBar(false);
        if (const long index = long(tabs->selectedIndex()); index != 0) {
            StatisticsKit::shared().endLogPageView(index == 1 ? "消息" : index == 2 ? "应用" : "我");
            StatisticsKit::shared().beginLogPageView("广场");
        }
    }
    resumeVoiceObserver();
    const long long currentUser = integerValue(userId());
    if (oldUserId_ != currentUser) {
        if (tabs) tabs->addMyitems();
        posts_.clear();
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

// ---- Requests

void MVTSquareViewController::sendJson(UrlRequest request,
                                       std::function<void(MVTSquareViewController&, const Json&)> success,
                                       std::function<void(MVTSquareViewController&)> failure) {
    // The list outlives none of its replies: `this` is alive whenever they arrive.
    sendReply(
        std::move(request), [this, success](const Json& reply) { success(*this, reply); },
        [this, failure] { failure(*this); });
}

std::optional<UrlRequest> MVTSquareViewController::listRequest(Json parameters) const {
    parameters["limit"] = std::to_string(kPageSize);
    parameters["filter"] = kFilter;
    auto request = MVTPublicMethod::requestWithMethod(
        "GET", ServiceAddress::serviceRoute("feed/%@/list/1", {userId()}), parameters);
    if (request) request->setTimeoutInterval(kListTimeout);
    return request;
}

void MVTSquareViewController::changeReloadDynamic(bool armed) {
    auto* tabs = dynamic_cast<MyTabBarController*>(tabBarController());
    if (!tabs)
        if (auto home = delegate()) tabs = dynamic_cast<MyTabBarController*>(home->tabBarController());
    if (tabs) tabs->changeReloadDynamicAndNewsBtnWith(0, armed);
}

void MVTSquareViewController::scheduleDone(double delay) {
    auto weak = weakAs<MVTSquareViewController>();
    RunLoop::main().performAfter(delay, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

void MVTSquareViewController::listImpossible() {
    isLoading_ = false;
    isFalse_ = true;
    initSquareTable();
    MVTPublicMethod::stopWaitAnimation(view());
    banner(MVTAppDelegate::NetworkMessageNoNetwork);
}

// ---- Pages

void MVTSquareViewController::getData() {
    changeReloadDynamic(false);
    if (isLoading_) squareTableGetData();
}

void MVTSquareViewController::squareTableGetData() {
    Json parameters = Json::object();
    if (!posts_.empty()) parameters["maxIdNotIncludeSelf"] = textOf(*posts_.back(), "id");
    auto request = listRequest(parameters);
    if (!request) return listImpossible();
    sendJson(
        std::move(*request),
        [](MVTSquareViewController& self, const Json& reply) {
            auto posts = squarePostsOf(reply);
            if (!posts.empty()) {
                self.isLoading_ = true;
                for (auto& record : posts) self.posts_.push_back(std::move(record));
            } else {
                if (self.posts_.empty()) banner(MVTAppDelegate::NetworkMessageNoData);
                self.isLoading_ = false;
            }
            self.isFalse_ = false;
            self.scheduleDone(0);
            self.initSquareTable();
        },
        [](MVTSquareViewController& self) {
            self.isLoading_ = false;
            self.isFalse_ = true;
            banner(MVTAppDelegate::NetworkMessageFailed);
            self.initSquareTable();
            self.scheduleDone(0.5);
        });
}

void MVTSquareViewController::againGetListData() {
    isLoading_ = true;
    isMoring_ = true;
    isFalse_ = false;
    getData();
}

// ---- Refresh

void MVTSquareViewController::reloadTableViewDataSource() {
    if (posts_.empty()) {
        isLoading_ = true;
        getData();
    } else {
        reloadNewData();
    }
    reloading_ = true;
}

void MVTSquareViewController::reloadNewData() {
    changeReloadDynamic(false);
    squareReloadNewData();
}

void MVTSquareViewController::squareReloadNewData() {
    if (posts_.empty()) return;
    auto request = listRequest({{"minIdNotIncludeSelf", textOf(*posts_.front(), "id")}});
    if (!request) return listImpossible();
    sendJson(
        std::move(*request),
        [](MVTSquareViewController& self, const Json& reply) {
            auto posts = squarePostsOf(reply);
            if (!posts.empty()) {
                const std::string text = localized("发现") + " " + std::to_string(posts.size()) + " " +
                                         localized("条") + localized("动态");
                // A post already listed (by id) takes its new counts in place; the others
                // go to the top in the reply's order. The listed posts are looked up by id
                // once, not walked for every post of the reply; the first with an id counts.
                std::unordered_map<std::string, std::shared_ptr<Json>> listed;
                for (const auto& record : self.posts_)
                    if (const Json& id = valueFor(*record, "id"); !id.is_discarded()) listed.emplace(textOf(id), record);
                for (auto it = posts.rbegin(); it != posts.rend(); ++it) {
                    const Json& id = valueFor(**it, "id");
                    auto found = id.is_discarded() ? listed.end() : listed.find(textOf(id));
                    if (found != listed.end()) {
                        *found->second = **it;
                        continue;
                    }
                    self.posts_.insert(self.posts_.begin(), *it);
                    if (!id.is_discarded()) listed[textOf(id)] = *it;
                }
                self.isLoading_ = !self.posts_.empty();
                self.showReloadNews(text);
            }
            if (auto* tabs = dynamic_cast<MyTabBarController*>(self.tabBarController())) tabs->cleanNewMarks(0);
            else if (auto home = self.delegate())
                if (auto* homeTabs = dynamic_cast<MyTabBarController*>(home->tabBarController()))
                    homeTabs->cleanNewMarks(0);
            self.scheduleDone(0);
            if (!posts.empty()) self.initSquareTable();
            else self.reloadNullTableView();
        },
        [](MVTSquareViewController& self) {
            self.isLoading_ = false;
            self.isFalse_ = true;
            banner(MVTAppDelegate::NetworkMessageFailed);
            self.scheduleDone(0);
            self.initSquareTable();
        });
}

void MVTSquareViewController::getNewData() {
    if (!table_) return;
    table_->setContentOffset({0, -60}, true);
    if (refreshHeader_) {
        refreshHeader_->egoRefreshScrollViewFirst(*table_);
        egoRefreshTableHeaderDidTriggerRefresh(*refreshHeader_);
    } else {
        reloadTableViewDataSource();
    }
}

void MVTSquareViewController::toGetNewData() {
    auto weak = weakAs<MVTSquareViewController>();
    RunLoop::main().performAfter(1.0, [weak] {
        if (auto self = weak.lock()) self->getNewData();
    });
}

void MVTSquareViewController::willToReload() {
    auto weak = weakAs<MVTSquareViewController>();
    RunLoop::main().performAfter(1.0, [weak] {
        if (auto self = weak.lock()) self->ToReload();
    });
}

void MVTSquareViewController::ToReload() {
    isLoading_ = true;
    if (!posts_.empty()) reloadNewData();
    else getData();
}

void MVTSquareViewController::initSquareTable() {
    if (table_) {
        table_->reloadData();
        auto* tabs = dynamic_cast<MyTabBarController*>(tabBarController());
        if (!tabs)
            if (auto home = delegate()) tabs = dynamic_cast<MyTabBarController*>(home->tabBarController());
        if (tabs && integerValue(valueFor(tabs->unreadDic(), "newFeed")) != 0) tabs->NewMarks(false);
    } else {
        makeTable(*view(), Screen::mainScreen().bounds().height() - kTableChrome, "学校圈");
    }
    isMoring_ = false;
    scheduleDone(1.0);
    MVTPublicMethod::stopWaitAnimation(view());
}

void MVTSquareViewController::reloadNullTableView() {
    isMoring_ = false;
    scheduleDone(0.4);
    MVTPublicMethod::stopWaitAnimation(view());
}

void MVTSquareViewController::doneLoadingTableViewData() {
    auto weak = weakAs<MVTSquareViewController>();
    feedlist::fadeReloadNews(showCountLa_, [weak] {
        if (auto self = weak.lock()) {
            self->changeReloadDynamic(true);
            self->reloading_ = false;
        }
    });
    if (refreshHeader_ && table_)
        refreshHeader_->egoRefreshScrollViewDataSourceDidFinishedLoading(*table_);
}

// ---- Table

int MVTSquareViewController::numberOfSectionsInTableView(TableView&) { return 1; }

int MVTSquareViewController::numberOfRowsInSection(TableView&, int) {
    heightKeys_.startLoad();
    return posts_.empty() ? 0 : int(posts_.size()) + 1;
}

std::shared_ptr<TableViewCell> MVTSquareViewController::cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    return postCell(indexPath.row, kSquareRowGrey);
}

double MVTSquareViewController::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (indexPath.row >= int(posts_.size())) return 40;
    return cellForRowAtIndexPath(tableView, indexPath)->frame().height();
}

std::string MVTSquareViewController::heightKeyForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    if (indexPath.row >= int(posts_.size())) return "more";
    return heightKeys_.keyFor(*posts_[size_t(indexPath.row)]);
}

void MVTSquareViewController::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    if (indexPath.row != int(posts_.size()) || !isLoading_ || isMoring_) return;
    isMoring_ = true;
    auto weak = weakAs<MVTSquareViewController>();
    RunLoop::main().performAfter(0.01, [weak] {
        if (auto self = weak.lock()) self->getData();
    });
}

void MVTSquareViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < int(posts_.size())) toPresentViewWith(indexPath.row);
}

void MVTSquareViewController::scrollViewDidScroll(ScrollView& scrollView) {
    if (scrollView.tag() == kPagingViewTag) {
        showIMagePageWith(scrollView);
        return;
    }
    if (refreshHeader_ && &scrollView == table_.get() && scrollView.contentOffset().y != 0)
        refreshHeader_->egoRefreshScrollViewDidScroll(scrollView);
}

void MVTSquareViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (scrollView.tag() == kPagingViewTag) return;
    if (refreshHeader_ && &scrollView == table_.get())
        refreshHeader_->egoRefreshScrollViewDidEndDragging(scrollView);
}

void MVTSquareViewController::egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) {
    reloadTableViewDataSource();
}

bool MVTSquareViewController::egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView&) {
    return reloading_;
}
