// Opening the detail screen: the item's counts first, then its comments page by page, and
// what a reply of the wrong shape does.

#include "details/DetailsFixture.h"
#include "support/BannerTakedown.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"

using namespace platform;
using testing_support::DetailsTest;

namespace {

// Builds a comments page as the service sends one, newest first: ids fall by one from `newest`, so
// comments(900, 15) runs from 900 down to 886. The rows share author and time, which leaves the id
// and the numbered text to tell them apart.
Json comments(long long newest, int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", newest - i}, {"uid", "2001"}, {"name", "李明"}, {"role", "student"},
                        {"content", "第" + std::to_string(i) + "条"}, {"attachmentList", Json::array()},
                        {"createDate", 1767500000}});
    return list;
}

class DetailsLoadingTest : public DetailsTest {};

// Walks through a post whose comments fill two pages and part of a third: 15, then 30, then 40
// rows. The short last page of 10 is what turns the footer off.
TEST_F(DetailsLoadingTest, CountsFirstThenCommentPagesOfFifteen) {
    Json post42 = samplePost(42);
    ASSERT_TRUE(post42.is_object());
    MVTtirraDataBase::insertDynamicWithArr(Json::array({post42}), "1001");
    // Requests made while fetching and caching the post would otherwise come first in the log, and
    // the checks of all[0] and all[1] below depend on the opening's own requests leading it.
    service().clearRequests();
    open(post42);

    const auto all = service().requests();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].path, "/services/norvo/user/1001/feed/42/stateCount");
    EXPECT_EQ(all[1].path, "/services/norvo/feed/42/comments/1");
    // The first page goes out with no query at all; the limit and the cursor appear from the
    // second page on.
    EXPECT_TRUE(all[1].query.empty());

    ASSERT_EQ(details->dataArray().size(), 15u);
    // stateArr runs parallel to dataArray, one "0" for each loaded comment, so the two must grow
    // together.
    EXPECT_EQ(details->stateArr(), std::vector<std::string>(15, "0"));
    EXPECT_EQ(details->footerBtn()->titleForState(ControlStateNormal), "点击加载更多");
    EXPECT_TRUE(details->footerBtn()->isEnabled());
    // The first page's three newest comments go into the item and its cached copy.
    ASSERT_EQ((*item)["comments"].size(), 3u);
    EXPECT_EQ(integerValue((*item)["comments"][0]["id"]), 139);
    EXPECT_EQ(cachedPost(42)["comments"], (*item)["comments"]);
    details->footerBtn()->sendActionsForControlEvents(ControlEventTouchUpInside);
    settle();
    auto page = service().lastRequest("/services/norvo/feed/42/comments/1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->queryValue("limit"), "15");
    // The cursor is the id of the last comment shown, and the service leaves that one out: the
    // first page holds 139 down to 125 (139 - 14), so the next page starts below 125 and repeats
    // nothing.
    EXPECT_EQ(page->queryValue("maxIdNotIncludeSelf"), "125");
    EXPECT_EQ(details->dataArray().size(), 30u);
    // Later pages leave the item's comments alone.
    EXPECT_EQ(integerValue((*item)["comments"][0]["id"]), 139);

    // Calling initData again asks for the next page just as the footer button does. It brings the
    // remaining 10 comments, 30 + 10 = 40, and fewer than 15 means there is nothing further to
    // load.
    details->initData();
    settle();
    EXPECT_EQ(details->dataArray().size(), 40u);
    EXPECT_EQ(details->footerBtn()->titleForState(ControlStateNormal), "已加载全部");
    EXPECT_FALSE(details->footerBtn()->isEnabled());
}

// A page of exactly 15 can't show whether more follow, so the footer has to stay enabled after it.
// The end is known once the next page comes back empty, and the 15 rows already loaded must
// survive that.
TEST_F(DetailsLoadingTest, ExactlyFifteenThenAnEmptyPage) {
    answerFor(501, {{"success", 1}, {"commentCount", "15"}, {"likeCount", "0"}, {"love", "0"}}, comments(900, 15));
    open(post(501));
    EXPECT_TRUE(details->footerBtn()->isEnabled());
    // Further pages use the same path and differ in the query alone, so the reply has to be
    // swapped between the two loads; otherwise the same 15 comments would be served again.
    service().setReply("GET", "/services/norvo/feed/501/comments/1", sample_service::Reply::json(Json::array()));
    details->initData();
    settle();
    EXPECT_EQ(details->dataArray().size(), 15u);
    EXPECT_EQ(details->footerBtn()->titleForState(ControlStateNormal), "已加载全部");
    EXPECT_FALSE(details->footerBtn()->isEnabled());
}

TEST_F(DetailsLoadingTest, CountsReachTheItemTheCacheAndTheOpenerOnlyWhenChanged) {
    struct Case {
        const char* name;
        Json state;
        int reloads;
        const char* cachedComments;
        const char* cachedLikes;
    };
    // The record starts with both counts at "0" and no praise, so "same" changes nothing and must
    // not reload the opener. In "likes" both likeCount and love move, yet the opener is reloaded
    // once, not once per field.
    const Case cases[] = {
        {"same", {{"success", 1}, {"commentCount", "0"}, {"likeCount", "0"}, {"love", "0"}}, 0, "0", "0"},
        {"likes", {{"success", 1}, {"commentCount", "0"}, {"likeCount", "2"}, {"love", "1"}}, 1, "0", "2"},
        {"comments", {{"success", 1}, {"commentCount", "4"}, {"likeCount", "0"}, {"love", "0"}}, 1, "4", "0"},
    };
    long long id = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh id per case keeps the cached counts of one case from becoming the starting point
        // of the next.
        ++id;
        Json record = post(id);
        record["likeUsers"] = Json::array({{{"name", "张老师"}, {"uid", "1002"}}});
        MVTtirraDataBase::insertDynamicWithArr(Json::array({record}), "1001");
        answerFor(id, c.state, Json::array());
        // The opener outlives the loop, so its counter is set back right before opening; then it
        // counts the reloads of this case alone.
        opener->reloads = 0;
        open(record);
        EXPECT_EQ(opener->reloads, c.reloads);
        EXPECT_EQ(textOf(*item, "likeCount"), textOf(c.state, "likeCount"));
        EXPECT_EQ(textOf(cachedPost(id), "commentCount"), c.cachedComments);
        EXPECT_EQ(textOf(cachedPost(id), "likeCount"), c.cachedLikes);
        // Without "likeUser" the praisers stay as they were, in the item and the cache.
        EXPECT_EQ((*item)["likeUsers"].size(), 1u);
        EXPECT_EQ(cachedPost(id)["likeUsers"].size(), 1u);
        // The button's wording follows love, the user's own praise, and not the number of likes.
        EXPECT_EQ(details->buttomLa()->text(), textOf(c.state, "love") == "0" ? "赞" : "已赞");
    }
}

// A count or praise the reply gives no value keeps what the item had: shown, listed and cached.
TEST_F(DetailsLoadingTest, AStateReplyThatNamesNoCountOrPraiseKeepsTheItemsOwn) {
    // Three ways of giving no value: the key is absent, the value is a JSON null, or it is a
    // string that spells out a null. The last kind is the easiest to let through, since it is a
    // non-empty string.
    const Json states[] = {
        {{"success", 1}},
        {{"success", 1}, {"commentCount", nullptr}, {"likeCount", nullptr}, {"love", nullptr}, {"content", nullptr}},
        {{"success", 1}, {"commentCount", "<null>"}, {"likeCount", "(null)"}, {"love", "(null)"}, {"content", "<null>"}},
    };
    long long id = 620;
    for (const Json& state : states) {
        SCOPED_TRACE(state.dump());
        ++id;
        Json record = post(id, "正文");
        // The starting values are neither zero nor equal to each other, so a count reset to "0",
        // or likes and comments mixed up, would fail the checks below.
        record["likeCount"] = "3";
        record["commentCount"] = "2";
        record["love"] = "1";
        MVTtirraDataBase::insertDynamicWithArr(Json::array({record}), "1001");
        answerFor(id, state, Json::array());
        open(record);
        // Looks through all visible texts and not just the count labels, because a null spelled
        // out as a string could surface in any label fed from the reply, the post's text included.
        for (const std::string& text : driver->visibleTexts()) {
            EXPECT_EQ(text.find("<null>"), std::string::npos) << text;
            EXPECT_EQ(text.find("(null)"), std::string::npos) << text;
        }
        ASSERT_TRUE(details->headView());
        auto praiseCount = std::dynamic_pointer_cast<Label>(details->headView()->viewWithTag(1121));
        ASSERT_TRUE(praiseCount);
        EXPECT_EQ(praiseCount->text(), "3");
        EXPECT_EQ(details->adjustlb()->text(), "2");
        EXPECT_EQ(details->buttomLa()->text(), "已赞");
        EXPECT_EQ(details->msgString(), "正文");
        EXPECT_EQ(textOf(cachedPost(id), "likeCount"), "3");
        EXPECT_EQ(textOf(cachedPost(id), "commentCount"), "2");
        EXPECT_EQ(textOf(cachedPost(id), "love"), "1");
    }
}

// The reply's likeUser is one comma-separated string, which is split into likeUsers: "张老师,李明"
// gives two entries, the second named "李明". The reply's content is added to the end of the item's
// own, "正文" + "（补充）", while shareContent is kept apart in SHStr.
TEST_F(DetailsLoadingTest, PraisersAndExtraTextOfTheStateReply) {
    answerFor(610, {{"success", 1}, {"commentCount", "0"}, {"likeCount", "2"}, {"love", "1"},
                    {"likeUser", "张老师,李明"}, {"content", "（补充）"}, {"shareContent", "原文"}},
              Json::array());
    open(post(610, "正文"));
    EXPECT_EQ(details->nameString(), "张老师,李明");
    ASSERT_EQ((*item)["likeUsers"].size(), 2u);
    EXPECT_EQ((*item)["likeUsers"][1]["name"], "李明");
    EXPECT_EQ(details->SHStr(), "原文");
    EXPECT_EQ(details->msgString(), "正文（补充）");
    ASSERT_TRUE(details->nameMember());
    EXPECT_EQ(details->nameMember()->superview(), details->headView());
}

TEST_F(DetailsLoadingTest, AGonePostIsDroppedEverywhere) {
    // Every way the service says no.
    long long id = 620;
    // Number, boolean and both string spellings must count as the same refusal.
    for (const Json& no : {Json(0), Json(false), Json("0"), Json("false")}) {
        SCOPED_TRACE(no.dump());
        Json record = post(++id);
        MVTtirraDataBase::insertDynamicWithArr(Json::array({record}), "1001");
        // Three comments stand ready at the service, so the check that no comments request was
        // sent shows that the screen stopped after the state reply.
        answerFor(id, {{"success", no}}, comments(10, 3));
        // Alerts and the opener's list carry over from the previous case; left in place, an old
        // alert could pass for the one this case must raise.
        AlertView::clearVisible();
        opener->deleted.clear();
        open(record, "3");
        auto alert = AlertView::topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->tag(), MVTDetailsViewController::kDeletedAlertTag);
        EXPECT_EQ(alert->title(), "该动态已被删除");
        // Comparing the whole list also proves that the opener is told once, and about this post
        // alone.
        EXPECT_EQ(opener->deleted, std::vector<std::string>{std::to_string(id)});
        EXPECT_TRUE(cachedPost(id).is_null());
        EXPECT_TRUE(requestsTo(commentsPath(id)).empty());
    }
}

// Only a definite no deletes: an answer that says neither yes nor no keeps the post, says
// the request failed and still shows the comments.
TEST_F(DetailsLoadingTest, AnUnclearStateAnswerKeepsThePostAndSaysTheRequestFailed) {
    // 2 says yes as 1 does (any number but 0): the item is there and nothing failed.
    const struct {
        Json success;
        const char* banner;
    } cases[] = {{nullptr, "请求失败,请稍后再试"},
                 {"deleted?", "请求失败,请稍后再试"},
                 {Json::array(), "请求失败,请稍后再试"},
                 {2, ""}};
    long long id = 650;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.success.dump());
        Json record = post(++id);
        MVTtirraDataBase::insertDynamicWithArr(Json::array({record}), "1001");
        answerFor(id, {{"success", c.success}}, comments(20, 2));
        AlertView::clearVisible();
        opener->deleted.clear();
        // The banner belongs to the shared app delegate and would keep its text between cases. The
        // last case expects an empty text and would otherwise read the failure message of the case
        // before it.
        testing_support::takeDownNetworkBanner();
        open(record, "3");
        EXPECT_FALSE(AlertView::topAlert());
        EXPECT_TRUE(opener->deleted.empty());
        EXPECT_FALSE(cachedPost(id).is_null());
        EXPECT_EQ(details->dataArray().size(), 2u);
        auto banner = MVTAppDelegate::sharedAppDelegate()->netWorkLa();
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->text(), c.banner);
    }
}

// Here the state reply lacks "success", is an array, isn't JSON, or is an empty HTTP 500. None of
// these is a refusal, so the post stays cached, no alert shows and the comments load all the same.
TEST_F(DetailsLoadingTest, StateRepliesOfTheWrongShapeDeleteNothing) {
    const sample_service::Reply replies[] = {
        sample_service::Reply::json({{"commentCount", "9"}}),  // no "success"
        sample_service::Reply::json(Json::array({1, 2})),
        sample_service::Reply::text("oops"),
        sample_service::Reply::text("", "text/plain", 500),
    };
    long long id = 630;
    for (const auto& reply : replies) {
        ++id;
        SCOPED_TRACE(id);
        Json record = post(id);
        MVTtirraDataBase::insertDynamicWithArr(Json::array({record}), "1001");
        answerFor(id, Json::object(), comments(20, 2));
        // Has to come after answerFor, which sets up the state reply along with the comments; this
        // replaces the former and leaves the two comments in place.
        service().setReply("GET", statePath(id), reply);
        AlertView::clearVisible();
        open(record);
        EXPECT_FALSE(AlertView::topAlert());
        EXPECT_TRUE(opener->deleted.empty());
        EXPECT_FALSE(cachedPost(id).is_null());
        EXPECT_EQ(details->dataArray().size(), 2u);
    }
}

// A bad page can be wrong as a whole, an object where an array belongs, or row by row. The first
// adds no rows but still leaves the head view in place; in the second the good rows are kept.
TEST_F(DetailsLoadingTest, CommentPagesOfTheWrongShapeAddNothing) {
    answerFor(640, {{"success", 1}, {"commentCount", "0"}, {"likeCount", "0"}, {"love", "0"}},
              Json{{"id", 1}});
    open(post(640));
    EXPECT_TRUE(details->dataArray().empty());
    ASSERT_TRUE(details->headView());
    // Of these five rows just the last is usable: the others are a string, a number, a row without
    // an id and a row whose content is null. One comment is added, id 7, and stateArr grows by one
    // with it.
    service().setReply("GET", "/services/norvo/feed/640/comments/1",
                       sample_service::Reply::json(Json::array(
                           {"x", 3, {{"content", "无编号"}}, {{"id", 8}, {"content", nullptr}}, {{"id", 7}, {"content", "有编号"}}})));
    details->initData();
    settle();
    ASSERT_EQ(details->dataArray().size(), 1u);
    EXPECT_EQ(integerValue(details->dataArray().at(0).raw["id"]), 7);
    EXPECT_EQ(details->stateArr().size(), 1u);
}

TEST_F(DetailsLoadingTest, ToolBarButtonsByKindAndAuthor) {
    struct Case {
        const char* type;
        const char* uid;
        std::vector<std::string> titles;
    };
    // The viewer is 1001. Forwarding and sharing are offered for essays and shares; reporting is
    // offered for essays, shares and votes when someone else wrote them. The remaining kinds get
    // praise and comment whoever the author is.
    const Case cases[] = {
        {"essay", "1001", {"赞", "评论", "转发", "分享"}},
        {"essay", "2001", {"赞", "评论", "转发", "分享", "举报"}},
        {"share", "2001", {"赞", "评论", "转发", "分享", "举报"}},
        {"vote", "1001", {"赞", "评论"}},
        {"vote", "2001", {"赞", "评论", "举报"}},
        {"decoration", "2001", {"赞", "评论"}},
        {"activity", "1001", {"赞", "评论"}},
        {"class_album", "2001", {"赞", "评论"}},
        {"lesson", "2001", {"赞", "评论"}},
    };
    for (const auto& c : cases) {
        Json record = post(1, "x", c.uid);
        record["type"] = c.type;
        EXPECT_EQ(postToolTitles(Post::fromJson(record), "1001"), c.titles) << c.type << " " << c.uid;
    }
    answerFor(650, {{"success", 1}, {"commentCount", "0"}, {"likeCount", "0"}, {"love", "0"}}, Json::array());
    open(post(650));
    // The real tool bar is checked against the title list: five titles give five buttons, each a
    // fifth of the screen's width. Subviews that aren't buttons are passed over in the count.
    const double W = Screen::mainScreen().bounds().width();
    int buttons = 0;
    for (const auto& view : details->buttomToolView()->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(view)) {
            ++buttons;
            EXPECT_DOUBLE_EQ(button->frame().width(), W / 5);
        }
    EXPECT_EQ(buttons, 5);
}

// A list renewed by a page (a space's first page again) keeps a listed post whose row is
// only ids and nulls, in that row's place and as it was: such a row is no content.
TEST_F(DetailsLoadingTest, ARenewedListKeepsAPostWhoseRowIsIdsAndNulls) {
    auto& store = PostStore::shared();
    auto list = store.makeList(PostList::Kind::Space, "1001");
    ASSERT_TRUE(store.take(*list, Json::array({post(3, "三"), post(2, "二"), post(1, "一")}), PostStore::Placement::Instead).taken);
    // Nested rows count as well: the comment and the attachment carry an id and nulls, so they
    // don't turn the row into content either.
    const Json blank{{"id", 2},
                     {"uid", 2001},
                     {"content", nullptr},
                     {"comments", Json::array({{{"id", 9}, {"content", nullptr}}})},
                     {"attachments", Json::array({{{"id", 71}, {"name", nullptr}}})}};
    // Post 3 is absent from the new page and leaves the list, and 4 comes in. Post 2 holds its
    // place between 4 and 1, with its old text "二" instead of the null.
    ASSERT_TRUE(store.take(*list, Json::array({post(4, "四"), blank, post(1, "一")}), PostStore::Placement::Instead).taken);
    std::vector<std::string> ids;
    for (const auto& key : list->ids()) ids.push_back(key.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"4", "2", "1"}));
    EXPECT_EQ(list->at(1).content, "二");
}

// A page of posts tells its screen what moved in the list: the whole list when rows came or
// went, the rows whose post changed, or nothing when the page shows the list as it is.
TEST_F(DetailsLoadingTest, APageOfPostsTellsWhatMovedInTheList) {
    struct Case {
        const char* what;
        Json page;
        PostStore::Placement placement;
        std::vector<std::string> ids;
        ListChange::Kind kind;
        std::vector<int> rows;
        std::size_t added;
    };
    const Json blank{{"id", 2}, {"content", nullptr}};
    const Case cases[] = {
        {"the same page again", Json::array({post(3, "三"), post(2, "二"), post(1, "一")}),
         PostStore::Placement::Instead, {"3", "2", "1"}, ListChange::Kind::None, {}, 0},
        {"a listed post changed", Json::array({post(3, "三"), post(2, "贰"), post(1, "一")}),
         PostStore::Placement::Instead, {"3", "2", "1"}, ListChange::Kind::Changed, {1}, 0},
        {"a listed post changed on a further page", Json::array({post(1, "壹")}), PostStore::Placement::After,
         {"3", "2", "1"}, ListChange::Kind::Changed, {2}, 0},
        {"a row of ids and nulls", Json::array({post(3, "三"), blank, post(1, "一")}), PostStore::Placement::Instead,
         {"3", "2", "1"}, ListChange::Kind::None, {}, 0},
        {"a newer post above", Json::array({post(4, "四")}), PostStore::Placement::Before, {"4", "3", "2", "1"},
         ListChange::Kind::All, {}, 1},
        {"a post gone from the first page", Json::array({post(3, "三"), post(1, "一")}),
         PostStore::Placement::Instead, {"3", "1"}, ListChange::Kind::All, {}, 0},
    };
    auto& store = PostStore::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = store.makeList(PostList::Kind::Space, "1001");
        // Each case starts from a new list filled with 3, 2, 1. The store is shared, so this fill
        // also puts back the texts an earlier case changed, such as "贰" for post 2. Filling an
        // empty list counts as a change of the whole list.
        ASSERT_TRUE(store.take(*list, Json::array({post(3, "三"), post(2, "二"), post(1, "一")}),
                               PostStore::Placement::Instead)
                        .change.whole());
        const PageResult taken = store.take(*list, c.page, c.placement);
        ASSERT_TRUE(taken.taken);
        std::vector<std::string> ids;
        for (const auto& key : list->ids()) ids.push_back(key.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(taken.change.kind, c.kind);
        // Rows are positions in the list, not in the page: post 1 is row 0 of the further page "壹"
        // came on, but row 2 of the list, and 2 is what the screen must redraw. When the whole
        // list changed, no rows are named.
        EXPECT_EQ(taken.change.rows, c.rows);
        // Counts posts new to the list, not rows in the page: the same three again add 0, and a
        // post that goes away changes the whole list while still adding 0.
        EXPECT_EQ(taken.added, c.added);
        list.reset();
    }
}

}  // namespace
