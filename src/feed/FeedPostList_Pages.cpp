// The pages and refreshes both post lists make alike: a page of posts below the oldest
// listed one from the load-more row, the newer posts above the newest one from the
// pull-to-refresh header, and the end of each load. Where the class circle differs (its
// cache of posts and the refresh time) it overrides the hooks.

#include "feed/FeedPostList.h"
#include "core/Routes.h"

#include "core/ListMerge.h"
#include "parts/PostRecord.h"

#include "shell/NetworkBanner.h"
#include "shell/AppTabBar.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/RunLoop.h"


using namespace platform;

void FeedPostList::later(double delay, std::function<void(FeedPostList&)> step) {
    auto weak = weakAs<FeedPostList>();
    RunLoop::main().performAfter(delay, [weak, step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
    });
}

AppTabBar* FeedPostList::tabs() { return dynamic_cast<AppTabBar*>(tabBarController()); }

void FeedPostList::changeReloadDynamic(bool armed) {
    if (auto* bar = tabs()) bar->changeReloadDynamicAndNewsBtnWith(0, armed);
}

bool FeedPostList::sendListRequest(Json parameters, double timeout, std::function<void(const ServiceReply&)> success,
                                   std::function<void()> failure) {
    parameters["limit"] = std::to_string(kPageSize);
    if (const std::string filter = listFilter(); !filter.empty()) parameters["filter"] = filter;
    return sendReply("GET", routes::feedList.url({userId()}), parameters, timeout,
                     std::move(success), std::move(failure));
}

void FeedPostList::restartList() {
    ++listGeneration_;
    firstPageLoading_ = false;
}

void FeedPostList::startList(PostList::Kind kind, const std::string& scope) {
    posts_ = PostStore::shared().makeList(kind, scope);
    restartList();
}

// ---- Showing the rows

void FeedPostList::showList() {
    if (!table_) {
        makeListTable();
    } else {
        table_->reloadData();
        if (auto* bar = tabs(); bar && integerValue(valueFor(bar->unreadDic(), "newFeed")) != 0) bar->NewMarks(false);
    }
    listShown();
    isMoring_ = false;
    later(1.0, [](FeedPostList& self) { self.doneLoadingTableViewData(); });
    MVTPublicMethod::stopWaitAnimation(view());
}

void FeedPostList::reloadNullTableView() {
    isMoring_ = false;
    later(0.4, [](FeedPostList& self) { self.doneLoadingTableViewData(); });
    MVTPublicMethod::stopWaitAnimation(view());
}

void FeedPostList::doneLoadingTableViewData() {
    auto weak = weakAs<FeedPostList>();
    feedlist::fadeReloadNews(showCountLa_, [weak] {
        if (auto self = weak.lock()) {
            self->changeReloadDynamic(true);
            self->reloading_ = false;
        }
    });
    if (refreshHeader_ && table_) refreshHeader_->egoRefreshScrollViewDataSourceDidFinishedLoading(*table_);
}

void FeedPostList::listImpossible() {
    isLoading_ = false;
    isFalse_ = true;
    showList();
    MVTPublicMethod::stopWaitAnimation(view());
    banner(shell::NetworkMessageNoNetwork);
}

void FeedPostList::listFailed() {
    isLoading_ = false;
    isFalse_ = true;
    banner(shell::NetworkMessageFailed);
    if (table_ && !posts_->empty())
        table_->reloadRowsAtIndexPaths({{postSection_, int(posts_->size())}}, TableViewRowAnimation::None);
    else showList();
    later(0.5, [](FeedPostList& self) { self.doneLoadingTableViewData(); });
}

// ---- Next page

void FeedPostList::getData() {
    if (!isLoading_) return;
    changeReloadDynamic(false);
    showEmptyState(false);
    if (listStoredPage()) return;
    Json parameters = Json::object();
    if (!posts_->empty()) parameters["maxIdNotIncludeSelf"] = posts_->idAt(posts_->size() - 1);
    const bool first = posts_->empty();
    const bool keep = keepsPages();
    const int generation = listGeneration_;
    const bool sent = sendListRequest(
        parameters, kNextPageTimeout,
        [this, keep, generation](const ServiceReply& reply) {
            if (generation != listGeneration_) return;
            firstPageLoading_ = false;
            // Anything but a list is no page: the list stays as it was and offers a retry.
            if (!reply.json().is_array()) return listFailed();
            // Only dictionaries with an id are posts: an element whose id is null, "<null>",
            // "(null)", empty or missing (a refresh's counts, a malformed entry) makes no row.
            const PostPage page = PostStore::shared().take(*posts_, reply.json(), PostStore::Placement::After);
            if (page.added != 0) {
                isLoading_ = true;
            } else {
                isLoading_ = false;
                if (posts_->empty()) banner(shell::NetworkMessageNoData);
            }
            if (keep) keepPage(reply);
            isFalse_ = false;
            showList();
            showEmptyState(posts_->empty());
        },
        [this, generation] {
            if (generation != listGeneration_) return;
            firstPageLoading_ = false;
            listFailed();
        });
    if (!sent) return listImpossible();
    if (first) firstPageLoading_ = true;
}

void FeedPostList::againGetListData() {
    isLoading_ = true;
    isMoring_ = true;
    isFalse_ = false;
    getData();
}

// ---- Refresh

void FeedPostList::reloadTableViewDataSource() {
    if (!posts_->empty()) {
        reloadNewData();
    } else if (!firstPageLoading_) {
        // A refresh of an empty list asks for the first page; one already on its way is
        // not asked for again (its posts would be listed twice).
        isLoading_ = true;
        getData();
    }
    reloading_ = true;
}

void FeedPostList::reloadNewData() {
    changeReloadDynamic(false);
    showEmptyState(false);
    if (posts_->empty()) return;
    refreshAboveNewest();
}

void FeedPostList::sendRefresh(Json parameters, std::function<void(const ServiceReply&)> done,
                               std::function<void()> failed) {
    parameters["minIdNotIncludeSelf"] = posts_->idAt(0);
    const int generation = listGeneration_;
    const bool sent = sendListRequest(
        parameters, refreshTimeout(),
        [this, done, generation](const ServiceReply& reply) {
            if (generation == listGeneration_) done(reply);
        },
        [this, failed, generation] {
            if (generation == listGeneration_) failed();
        });
    if (!sent) {
        banner(shell::NetworkMessageNoNetwork);
        showList();
    }
}

void FeedPostList::getNewData() {
    if (!table_) return;
    table_->setContentOffset({0, -60}, true);
    if (refreshHeader_) {
        refreshHeader_->egoRefreshScrollViewFirst(*table_);
        egoRefreshTableHeaderDidTriggerRefresh(*refreshHeader_);
    } else {
        reloadTableViewDataSource();
    }
}

// ---- Table

void FeedPostList::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    if (indexPath.section != postSection_ || indexPath.row != int(posts_->size())) return;
    if (!isLoading_ || isMoring_) return;
    isMoring_ = true;
    later(0.01, [](FeedPostList& self) { self.getData(); });
}

void FeedPostList::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == postSection_ && indexPath.row < int(posts_->size())) toPresentViewWith(indexPath.row);
}

void FeedPostList::scrollViewDidScroll(ScrollView& scrollView) {
    ViewViewController::scrollViewDidScroll(scrollView);
    if (scrollView.tag() == kPagingViewTag) return;
    // At rest on the top the loading inset stays (the pages' container resets offsets).
    if (refreshHeader_ && &scrollView == table_.get() && scrollView.contentOffset().y != 0)
        refreshHeader_->egoRefreshScrollViewDidScroll(scrollView);
}

void FeedPostList::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (scrollView.tag() == kPagingViewTag) return;
    if (refreshHeader_ && &scrollView == table_.get()) refreshHeader_->egoRefreshScrollViewDidEndDragging(scrollView);
}

void FeedPostList::egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) { reloadTableViewDataSource(); }

bool FeedPostList::egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView&) { return reloading_; }
