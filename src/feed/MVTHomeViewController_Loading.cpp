// The home feed's list: pages from the user's cache of posts, then from the service;
// pull-to-refresh with the refresh time, new posts and changed counts; the filtered view
// of the user's own posts, which comes from the service only.

#include "feed/MVTHomeViewController.h"
#include "details/PostStore.h"
#include "details/PostPages.h"
#include "core/Routes.h"

#include "parts/FeedListParts.h"
#include "parts/PostRecord.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/AppTabBar.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <cstdio>

using namespace platform;

void MVTHomeViewController::showEmptyState(bool show) { isNoDataNowWith(show, table_); }

// ---- Next page: the cache first, unfiltered; the pages the service sends go to the cache.

void MVTHomeViewController::myTableGetData() { getData(); }

// Answers whether a page came from the cache. The filtered view gets false at once, since its
// posts are not taken from there, and so does a cache with no page to give.
bool MVTHomeViewController::listStoredPage() {
    if (isSeleted_) return false;
    if (!PostPages::listCachedPage(*posts_)) return false;
    isLoading_ = true;
    auto weak = weakAs<MVTHomeViewController>();
    // The table is redrawn on a later turn of the run loop, after the call that asked for the page
    // has returned, while isLoading_ is already set here.
    RunLoop::main().post([weak] {
        if (auto self = weak.lock()) self->initTable();
    });
    return true;
}

// ---- Refresh

void MVTHomeViewController::myTableReloadNewData() {
    showEmptyState(false);
    if (posts_->empty()) return;
    if (isSeleted_) {
        // More new posts than a page leave a gap: the store starts the list again from them.
        loadNewer(
            [this](const PageResult& page) {
                // A reply without rows leaves isLoading_ and the empty state alone, but its change
                // still goes to showList.
                if (page.rows != 0) {
                    isLoading_ = !posts_->empty();
                    showEmptyState(posts_->empty());
                }
                showList(page.change);
            },
            [this] { initTable(); });
        return;
    }
    // The page handed to the success callback is ignored: the store's own summary of the refresh,
    // posts_->refresh(), tells circleRefreshed what to show. The other callback ends the pull and
    // redraws what is already listed.
    const bool sent = loadPosts(
        PostStore::Placement::Before,
        [this](const PageResult&) { circleRefreshed(posts_->refresh()); },
        [this] {
            later(0, [](FeedPostList& self) { self.doneLoadingTableViewData(); });
            initTable();
        });
    // The request did not go out, so the user is told here and the table and wait animation are
    // put back.
    if (!sent) {
        banner(shell::NetworkMessageNoNetwork);
        reloadNullTableView();
        MVTPublicMethod::stopWaitAnimation(view());
    }
}

// Sorts a refresh into three outcomes: nothing new, changed counts only, or new posts. Only the
// last shows a message and clears the tab bar's marks.
void MVTHomeViewController::circleRefreshed(const CircleRefresh& refresh) {
    using Kind = CircleRefresh::Kind;
    // A refresh of kind Counts that carries no counts is treated like one that found nothing.
    if (refresh.kind == Kind::Nothing || (refresh.kind == Kind::Counts && !refresh.counts)) {
        reloadNullTableView();
        showEmptyState(posts_->empty());
        return;
    }
    if (refresh.kind == Kind::Counts) {
        initTable();
        showEmptyState(posts_->empty());
        return;
    }
    std::string message;
    // With a total of 5, a replaced list reads "发现 5 条新动态" and an extended one "发现 5 条动态", before
    // localization. Without a total the message stays empty.
    if (refresh.total) {
        const std::string count = std::to_string(*refresh.total);
        message = refresh.replaced ? post::fill(localized("发现 %d 条新动态"), {count})
                                   : localized("发现") + " " + count + " " + localized("条") + localized("动态");
    }
    isLoading_ = !posts_->empty();
    showReloadNews(message);
    if (auto* bar = tabs()) bar->cleanNewMarks(0);
    later(0, [](FeedPostList& self) { self.doneLoadingTableViewData(); });
    initTable();
    showEmptyState(posts_->empty());
}

// Puts the refresh off to a later turn, so the caller finishes first. changeOtherToDynamic relies
// on this: it calls here before startList, yet the refresh meets the new list.
void MVTHomeViewController::toGetNewData() {
    auto weak = weakAs<MVTHomeViewController>();
    RunLoop::main().performAfter(0, [weak] {
        if (auto self = weak.lock()) self->getNewData();
    });
}

// Refreshes the page in front: the school circle while isMytable_ is false, otherwise this
// screen's own list.
void MVTHomeViewController::getNewData() {
    if (!isMytable_) {
        if (squareViewController_) squareViewController_->getNewData();
        return;
    }
    FeedPostList::getNewData();
}

void MVTHomeViewController::newFeedReloadData() {
    ++reloadCount_;
    if (!selectLa_) return;
    const std::string title = selectLa_->text();
    if (title == localized("班级圈")) {
        getNewData();
    } else if (title == localized("学校圈")) {
        toChangeSelecet(10);
        // Tag 10 normally leaves the title at 班级圈, and the list is refreshed. While a reload runs,
        // toChangeSelecet returns early and the title is unchanged, so the other branch is taken.
        if (selectLa_->text() == localized("班级圈")) getNewData();
        else changeOtherToDynamic();
    } else {
        changeOtherToDynamic();
    }
}

// Starts the class circle afresh from whatever view was shown. A cached first page is listed at
// once and the queued refresh follows; without one, the wait animation covers the request to the
// service.
void MVTHomeViewController::changeOtherToDynamic() {
    dynamicSelectStr_ = localized("班级圈");
    setTitleText(dynamicSelectStr_);
    toGetNewData();
    isSeleted_ = false;
    startList(PostList::Kind::ClassCircle);
    isLoading_ = true;
    if (listFirstCachePage()) return;
    MVTPublicMethod::showWaitAnimation(view(), true);
    getData();
}
