// The home feed's list: pages from the user's cache of posts, then from the service;
// pull-to-refresh with the refresh time, new posts and changed counts; the filtered view
// of the user's own posts, which comes from the service only.

#include "feed/MVTHomeViewController.h"
#include "details/PostStore.h"
#include "core/Routes.h"

#include "parts/FeedListParts.h"
#include "parts/PostRecord.h"

#include "shell/InternationalControl.h"
#include "shell/NetworkBanner.h"
#include "shell/AppTabBar.h"
#include "shell/myTableView.h"

#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/ServiceAddress.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <cstdio>

using namespace platform;

namespace {

// What the cache can keep of a reply: the posts the list takes of it (dictionaries with an
// id that show something beside it).
Json cacheable(const Json& reply) {
    auto page = listmerge::page(reply, ListShape{});
    return page ? std::move(page->pageRows) : Json::array();
}

// A praiser list from a refresh entry: names joined by "," (or, from a service that sends
// it so, a list of names or praisers).
Json praisersFrom(const Json& value) {
    Json list = Json::array();
    if (value.is_array()) {
        for (const auto& entry : value) {
            if (entry.is_object()) list.push_back(entry);
            else if (entry.is_string()) list.push_back({{"name", entry}, {"uid", ""}});
        }
        return list;
    }
    if (MVTPublicMethod::stringIsClassNull(value)) return list;
    const std::string names = textOf(value);
    std::size_t start = 0;
    while (true) {
        std::size_t comma = names.find(',', start);
        list.push_back({{"name", names.substr(start, comma == std::string::npos ? std::string::npos : comma - start)},
                        {"uid", ""}});
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return list;
}


}  // namespace

std::string MVTHomeViewController::getNowRefreshTime() {
    char text[64];
    std::snprintf(text, sizeof text, "%f", Clock::current()->now() * 1000.0);
    return std::string(text).substr(0, 10);
}

std::string MVTHomeViewController::filterFor(const std::string& label) const {
    const std::string key = label == localized("我的") ? localized("由我产生") : label;
    auto found = selectedDic_.find(key);
    return found == selectedDic_.end() ? std::string() : found->second;
}

std::string MVTHomeViewController::listFilter() const {
    return isSeleted_ ? filterFor(selectLa_ ? selectLa_->text() : "") : std::string();
}

void MVTHomeViewController::showEmptyState(bool show) { isNoDataNowWith(show, table_); }

// ---- Next page: the cache first, unfiltered; the pages the service sends go to the cache.

void MVTHomeViewController::myTableGetData() { getData(); }

bool MVTHomeViewController::listStoredPage() {
    if (isSeleted_) return false;
    const Json rows = MVTtirraDataBase::selectDynamicData(userId(), int(posts_.size()));
    if (!rows.is_array() || rows.empty()) return false;
    for (const auto& row : rows) posts_.push_back(std::make_shared<Json>(row));
    isLoading_ = true;
    auto weak = weakAs<MVTHomeViewController>();
    RunLoop::main().post([weak] {
        if (auto self = weak.lock()) self->initTable();
    });
    return true;
}

void MVTHomeViewController::keepPage(const Json& reply) {
    PostStore::shared().keepPage(ActionSession(), cacheable(reply));
}

// ---- Refresh

void MVTHomeViewController::myTableReloadNewData() {
    showEmptyState(false);
    if (posts_.empty()) return;
    if (isSeleted_) {
        sendRefresh(
            Json::object(),
            [this](std::vector<std::shared_ptr<Json>> posts, const Json&) {
                if (!posts.empty()) {
                    // More new posts than a page leave a gap: the list starts again from them.
                    const Json& total = valueFor(*posts.front(), "totalCount");
                    if (!post::isBlank(total) && integerValue(total) > kPageSize) posts_.clear();
                    mergeNewPosts(posts);
                    isLoading_ = !posts_.empty();
                    showEmptyState(posts_.empty());
                }
                initTable();
            },
            [this] { initTable(); });
        return;
    }
    auto stored = UserDefaults::standard().stringForKey(refreshTimeKey(userId()));
    const int generation = listGeneration_;
    const bool sent = sendReply(
        "GET", routes::feedList.url({userId()}),
        Json{{"minIdNotIncludeSelf", textOf(*posts_.front(), "id")},
             {"limit", std::to_string(kPageSize)},
             {"dateline", stored ? *stored : getNowRefreshTime()}},
        0,
        [this, generation](const Json& reply) {
            if (generation != listGeneration_) return;
            const std::string uid = userId();
            // A reply that is no list of posts ends the refresh and changes nothing.
            if (!reply.is_array() || reply.empty() || !reply[0].is_object()) {
                reloadNullTableView();
                showEmptyState(posts_.empty());
                return;
            }
            const Json& first = reply[0];
            // null, "<null>" and "(null)" are no value, as a missing key is: no time to send
            // back as "dateline", no new post (a first element without an id is the update
            // of listed posts, and must not empty the cache as a page of new posts would).
            const Json& updateTime = valueFor(first, "updateTime");
            UserDefaults::standard().setString(refreshTimeKey(uid), MVTPublicMethod::stringIsClassNull(updateTime)
                                                                        ? getNowRefreshTime()
                                                                        : textOf(updateTime));
            if (MVTPublicMethod::stringIsClassNull(valueFor(first, "id"))) {
                if (first.contains("updateData")) refreshPraiseAndCommentWith(first, true);
                else reloadNullTableView();
                showEmptyState(posts_.empty());
                return;
            }
            std::string message;
            bool replaces = false;
            const Json& total = valueFor(first, "totalCount");
            if (!post::isBlankOrNullText(total)) {
                const long long count = integerValue(total);
                if (count < 16) {
                    if (first.contains("updateData")) refreshPraiseAndCommentWith(first, false);
                    message = localized("发现") + " " + std::to_string(count) + " " + localized("条") + localized("动态");
                } else {
                    replaces = true;
                    message = post::fill(localized("发现 %d 条新动态"), {std::to_string(count)});
                }
            }
            const Json rows = PostStore::shared().keepRefresh(ActionSession(), cacheable(reply), replaces);
            posts_.clear();
            if (rows.is_array())
                for (const auto& row : rows) posts_.push_back(std::make_shared<Json>(row));
            isLoading_ = !posts_.empty();
            showReloadNews(message);
            if (auto* bar = tabs()) bar->cleanNewMarks(0);
            later(0, [](FeedPostList& self) { self.doneLoadingTableViewData(); });
            initTable();
            showEmptyState(posts_.empty());
        },
        [this, generation] {
            if (generation != listGeneration_) return;
            later(0, [](FeedPostList& self) { self.doneLoadingTableViewData(); });
            initTable();
        });
    if (!sent) {
        banner(shell::NetworkMessageNoNetwork);
        reloadNullTableView();
        MVTPublicMethod::stopWaitAnimation(view());
    }
}

void MVTHomeViewController::refreshPraiseAndCommentWith(const Json& first, bool redisplay) {
    const Json& updates = valueFor(first, "updateData");
    bool any = false;
    if (updates.is_array()) {
        for (const auto& entry : updates) {
            if (!entry.is_object()) continue;
            any = true;
            const std::string id = textOf(entry, "id");
            for (auto& record : posts_) {
                if (!post::hasId(*record, id)) continue;
                Json& post = *record;
                // What the entry leaves without a value stays as the post had it.
                for (const char* key : {"commentCount", "likeCount", "love"})
                    if (!isNoValue(valueFor(entry, key))) post[key] = textOf(entry, key);
                const Json& praisers = valueFor(entry, "likeUsers");
                if (!isNoValue(praisers)) post["likeUsers"] = praisersFrom(praisers);
                const Json& comments = valueFor(entry, "comments");
                if (comments.is_array()) post["comments"] = comments;
                PostStore::shared().keepCounts(ActionSession(), post);
            }
        }
    }
    if (!redisplay) return;
    if (any) initTable();
    else reloadNullTableView();
}

void MVTHomeViewController::toGetNewData() {
    auto weak = weakAs<MVTHomeViewController>();
    RunLoop::main().performAfter(0, [weak] {
        if (auto self = weak.lock()) self->getNewData();
    });
}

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
        if (selectLa_->text() == localized("班级圈")) getNewData();
        else changeOtherToDynamic();
    } else {
        changeOtherToDynamic();
    }
}

void MVTHomeViewController::changeOtherToDynamic() {
    dynamicSelectStr_ = localized("班级圈");
    setTitleText(dynamicSelectStr_);
    toGetNewData();
    isSeleted_ = false;
    posts_.clear();
    restartList();
    isLoading_ = true;
    if (listFirstCachePage()) return;
    MVTPublicMethod::showWaitAnimation(view(), true);
    getData();
}
