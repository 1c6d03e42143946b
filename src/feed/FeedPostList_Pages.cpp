// The pages and refreshes both post lists make alike: a page of posts below the oldest
// listed one from the load-more row, the newer posts above the newest one from the
// pull-to-refresh header, and the end of each load. Where the class circle differs (its
// cache of posts and the refresh time) it overrides the hooks.

#include "feed/FeedPostList.h"
#include "core/Routes.h"
#include "details/PostPages.h"

#include "core/ListMerge.h"
#include "parts/PostRecord.h"

#include "store/NetworkBanner.h"
#include "shell/AppTabBar.h"
#include "shell/ListRedraw.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/RunLoop.h"


using namespace platform;

// The timer holds only a weak reference, so a pending step does not keep a closed list alive.
// Nothing cancels a step once it is queued: several calls each run theirs, so a step must tolerate
// being run more than once.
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

bool FeedPostList::loadPosts(PostStore::Placement placement, std::function<void(const PageResult& page)> loaded,
                             std::function<void()> failed) {
    PostPages::PageLoad load;
    load.placement = placement;
    // Only older pages get the fixed 20 seconds. A refresh takes the subclass's value, and the
    // base value of 0 leaves the choice to the request factory.
    load.timeout = placement == PostStore::Placement::After ? kNextPageTimeout : refreshTimeout();
    load.maxBytes = kMaxReplyBytes;
    auto weak = weakAs<FeedPostList>();
    // Copied now and compared when the reply comes: a request sent at generation 3 is dropped once
    // restartList has made it 4. Neither callback runs then, so state that they would have reset
    // must be reset by the restart itself.
    const int generation = listGeneration_;
    const ActionSession session;
    return PostPages::loadPage(
        posts_, load,
        [weak, generation, session, loaded = std::move(loaded), failed = std::move(failed)](const PageResult& page) {
            auto self = weak.lock();
            // A reply for another user, or for a list started again since, is no one's.
            if (!self || generation != self->listGeneration_ || !session.current()) return;
            // A reply that holds no usable page still goes to `loaded`, so callers must test
            // page.taken before they use it.
            if (page.replied()) loaded(page);
            else failed();
        });
}

void FeedPostList::restartList() {
    ++listGeneration_;
    // The dropped reply of an earlier first page can no longer clear this flag, and while it is
    // set an empty list refuses to refresh.
    firstPageLoading_ = false;
}

// This neither draws nor requests anything, and isLoading_ keeps its value. getData returns at
// once while that is false, so the caller has to see to it before asking for the first page.
void FeedPostList::startList(PostList::Kind kind, const std::string& scope) {
    posts_ = PostStore::shared().makeList(kind, scope);
    restartList();
}

// ---- Showing the rows

void FeedPostList::showList(const ListChange& moved) {
    if (!table_) {
        makeListTable();
    } else {
        shell::redrawPage(*table_, moved, posts_->size(), postSection_);
        // The mark for new posts is taken off only when an existing table is redrawn, not when the
        // table is first made.
        if (auto* bar = tabs(); bar && integerValue(valueFor(bar->unreadDic(), "newFeed")) != 0) bar->NewMarks(false);
    }
    listShown();
    // From here a displayed load-more row may ask for a page again.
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
            // Cleared in the fade's callback rather than on return, so the header is told that a
            // load is running until then.
            self->reloading_ = false;
        }
    });
    if (refreshHeader_ && table_) refreshHeader_->egoRefreshScrollViewDataSourceDidFinishedLoading(*table_);
}

void FeedPostList::listImpossible() {
    isLoading_ = false;
    // Both flags are set before showList, so rows built by the redraw already see the failed
    // state.
    isFalse_ = true;
    showList();
    MVTPublicMethod::stopWaitAnimation(view());
    banner(shell::NetworkMessageNoNetwork);
}

void FeedPostList::listFailed() {
    isLoading_ = false;
    isFalse_ = true;
    banner(shell::NetworkMessageFailed);
    // The load-more row follows the posts: with 20 posts in rows 0 to 19 it is row 20, and it
    // alone is redrawn. An empty list goes through showList, which also makes the table if there
    // is none yet.
    if (table_ && !posts_->empty())
        table_->reloadRowsAtIndexPaths({{postSection_, int(posts_->size())}}, TableViewRowAnimation::None);
    else showList();
    later(0.5, [](FeedPostList& self) { self.doneLoadingTableViewData(); });
}

// ---- Next page

void FeedPostList::getData() {
    // isLoading_ means that older posts may remain, not that a request is running; isMoring_ and
    // firstPageLoading_ cover that.
    if (!isLoading_) return;
    changeReloadDynamic(false);
    showEmptyState(false);
    if (listStoredPage()) return;
    const bool first = posts_->empty();
    const bool sent = loadPosts(
        PostStore::Placement::After,
        [this](const PageResult& page) {
            firstPageLoading_ = false;
            // A reply that is no page: the list stays as it was and offers a retry.
            if (!page.taken) return listFailed();
            // A page that adds nothing marks the end of the list, and scrolling stops asking for
            // more. The banner appears only if there are no posts at all.
            if (page.added != 0) {
                isLoading_ = true;
            } else {
                isLoading_ = false;
                if (posts_->empty()) banner(shell::NetworkMessageNoData);
            }
            isFalse_ = false;
            showList(page.change);
            showEmptyState(posts_->empty());
        },
        [this] {
            firstPageLoading_ = false;
            listFailed();
        });
    if (!sent) return listImpossible();
    // Set after the request has gone out, which relies on the callbacks running later: one run
    // inside loadPosts would clear the flag before it was set.
    if (first) firstPageLoading_ = true;
}

void FeedPostList::againGetListData() {
    // A failure left this false, which would make getData return at once. isMoring_ is raised too,
    // so that the load-more row coming into view does not queue a second request.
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
    // The reset always comes later, even offline: listImpossible goes through showList, which
    // queues it a second ahead, so this assignment cannot overwrite it.
    reloading_ = true;
}

void FeedPostList::reloadNewData() {
    changeReloadDynamic(false);
    showEmptyState(false);
    // Without a listed post there is no newest one to ask above; first pages go through getData.
    if (posts_->empty()) return;
    refreshAboveNewest();
}

void FeedPostList::loadNewer(std::function<void(const PageResult& page)> loaded, std::function<void()> failed) {
    if (!loadPosts(PostStore::Placement::Before, std::move(loaded), std::move(failed))) {
        banner(shell::NetworkMessageNoNetwork);
        // Ends the pull-to-refresh through showList. Unlike listImpossible it leaves isLoading_
        // and isFalse_ alone, so paging to older posts goes on as before.
        showList();
    }
}

void FeedPostList::getNewData() {
    if (!table_) return;
    // Scrolls 60 points above the top, where the header sits, as a pull by hand would. Both
    // branches below end in reloadTableViewDataSource.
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
    // Raised before the delay, so a second display of the row within it queues nothing. The delay
    // lets the table finish displaying first, since getData may redraw it at once when offline.
    isMoring_ = true;
    later(0.01, [](FeedPostList& self) { self.getData(); });
}

void FeedPostList::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    // A tap on the load-more row, whose index equals the number of posts, is deselected but opens
    // nothing.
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
