// The pages and refreshes both post lists make alike: a page of posts below the oldest
// listed one from the load-more row, the newer posts above the newest one from the
// pull-to-refresh header, and the end of each load. Where the class circle differs (its
// cache of posts and the refresh time) it overrides the hooks.

#include "feed/FeedPostList.h"
#include "core/Routes.h"

#include "parts/PostRecord.h"

#include "shell/NetworkBanner.h"
#include "shell/AppTabBar.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/RunLoop.h"

#include <unordered_map>

using namespace platform;

std::vector<std::shared_ptr<Json>> FeedPostList::postsOf(const Json& reply) {
    std::vector<std::shared_ptr<Json>> posts;
    if (!reply.is_array()) return posts;
    // Only dictionaries with an id are posts: an element whose id is null, "<null>",
    // "(null)", empty or missing (a refresh's counts, a malformed entry) makes no row.
    for (const auto& entry : reply)
        if (entry.is_object() && !post::isBlankOrNullText(valueFor(entry, "id")))
            posts.push_back(std::make_shared<Json>(entry));
    return posts;
}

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

bool FeedPostList::sendListRequest(Json parameters, double timeout, std::function<void(const Json&)> success,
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
    if (table_ && !posts_.empty())
        table_->reloadRowsAtIndexPaths({{postSection_, int(posts_.size())}}, TableViewRowAnimation::None);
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
    if (!posts_.empty()) parameters["maxIdNotIncludeSelf"] = textOf(*posts_.back(), "id");
    const bool first = posts_.empty();
    const bool keep = keepsPages();
    const int generation = listGeneration_;
    const bool sent = sendListRequest(
        parameters, kNextPageTimeout,
        [this, keep, generation](const Json& reply) {
            if (generation != listGeneration_) return;
            firstPageLoading_ = false;
            // Anything but a list is no page: the list stays as it was and offers a retry.
            if (!reply.is_array()) return listFailed();
            auto posts = postsOf(reply);
            if (!posts.empty()) {
                isLoading_ = true;
                for (auto& record : posts) posts_.push_back(std::move(record));
            } else {
                isLoading_ = false;
                if (posts_.empty()) banner(shell::NetworkMessageNoData);
            }
            if (keep) keepPage(reply);
            isFalse_ = false;
            showList();
            showEmptyState(posts_.empty());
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
    if (!posts_.empty()) {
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
    if (posts_.empty()) return;
    refreshAboveNewest();
}

void FeedPostList::sendRefresh(Json parameters,
                               std::function<void(std::vector<std::shared_ptr<Json>>, const Json&)> done,
                               std::function<void()> failed) {
    parameters["minIdNotIncludeSelf"] = textOf(*posts_.front(), "id");
    const int generation = listGeneration_;
    const bool sent = sendListRequest(
        parameters, refreshTimeout(),
        [this, done, generation](const Json& reply) {
            if (generation == listGeneration_) done(postsOf(reply), reply);
        },
        [this, failed, generation] {
            if (generation == listGeneration_) failed();
        });
    if (!sent) {
        banner(shell::NetworkMessageNoNetwork);
        showList();
    }
}

void FeedPostList::mergeNewPosts(const std::vector<std::shared_ptr<Json>>& posts) {
    // The listed posts are looked up by id once, not walked for every post of the reply;
    // the first with an id counts.
    std::unordered_map<std::string, std::shared_ptr<Json>> listed;
    for (const auto& record : posts_)
        if (const Json& id = valueFor(*record, "id"); !id.is_discarded()) listed.emplace(textOf(id), record);
    for (auto it = posts.rbegin(); it != posts.rend(); ++it) {
        const Json& id = valueFor(**it, "id");
        auto found = id.is_discarded() ? listed.end() : listed.find(textOf(id));
        if (found != listed.end()) {
            // What the reply leaves without a value stays as the listed post had it.
            Json merged = **it;
            for (const auto& [key, value] : found->second->items())
                if (isNoValue(valueFor(merged, key)) && !isNoValue(value)) merged[key] = value;
            *found->second = std::move(merged);
            continue;
        }
        posts_.insert(posts_.begin(), *it);
        if (!id.is_discarded()) listed[textOf(id)] = *it;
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
    if (indexPath.section != postSection_ || indexPath.row != int(posts_.size())) return;
    if (!isLoading_ || isMoring_) return;
    isMoring_ = true;
    later(0.01, [](FeedPostList& self) { self.getData(); });
}

void FeedPostList::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == postSection_ && indexPath.row < int(posts_.size())) toPresentViewWith(indexPath.row);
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
