/*
 * Drives what a user does to posts on the home feed (praising, voting, commenting, opening,
 * following people and links, copying) and checks the outcome in the places that must agree. Posts
 * are put into the local cache first and the service's list answers empty, so the screen shows
 * exactly what a test planted. A test then sets the service's reply, calls the home screen's own
 * handler and pumps until the list's record or an alert shows the result. The record in the list,
 * its copy in the cache and the visible cell are compared separately, since an action has to
 * update them together.
 */
#include "FeedFixture.h"

#include "details/MVTDetailsViewController.h"
#include "me/MVTTimeSpaceViewController.h"
#include "shell/MVTWebViewController.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

#include <functional>

using namespace platform;
using sample_service::Reply;

namespace {

// row() reads the record the list is showing and cachedPost() the stored one, so a test can tell a
// change that reached the screen from one that was also saved. Rows are counted within section 3,
// where the posts are.
class FeedActionsTest : public testing_support::FeedTest {
protected:
    // The home screen listing these posts (from the cache; refreshes find nothing new).
    void showPosts(const Json& list) {
        // The cache is filled and the empty reply set before show(), because the screen lists the
        // cached posts and asks for newer ones as it comes up. The posts are stored for user 1001,
        // the user whose cache cachedPost() reads.
        MVTtirraDataBase::insertDynamicWithArr(list, "1001");
        service().setReply("GET", listPath(), Reply::json(Json::array()));
        show();
        settle();
    }
    static std::string praisePath(long long id) {
        return "/services/norvo/user/1001/feed/" + std::to_string(id) + "/praise";
    }
    // Ids are compared as text, so a number and a string with the same digits match. A post that
    // is not in the cache gives null, which is how a test sees that it was removed.
    Json cachedPost(long long id) {
        for (const auto& record : MVTtirraDataBase::selectDynamicData("1001", 0))
            if (textOf(record, "id") == std::to_string(id)) return record;
        return nullptr;
    }
    // Praises the post of the row and waits until `handled` holds.
    void praise(int row, const std::function<bool()>& handled) {
        // The handler is called directly with the cell's button, so no tap is simulated and a
        // button that takes no touches does not stop it. The reply comes later, hence the wait on
        // a condition. A failed ASSERT here leaves this helper but not the test that called it.
        auto cell = home->cellAtRow(row);
        ASSERT_TRUE(cell);
        home->sendPraiseWith(*cell->praiseButton());
        ASSERT_TRUE(pumpUntil(handled));
        settle(1);
    }
    // The reference points into the list, so it must be asked for anew after anything that adds or
    // removes posts. An index past the end throws.
    const Json& row(int index) { return home->dataArray().at(size_t(index)).raw; }
    // Adds up the row reloads the table has recorded, so it is a total over the test and not the
    // effect of the last action. Updates of other kinds are passed over.
    int reloadsOfRow(int index) {
        int count = 0;
        for (const auto& update : home->myTable()->updates())
            if (update.kind == TableViewUpdate::Kind::ReloadRows)
                for (const auto& path : update.rows) count += path.row == index && path.section == 3;
        return count;
    }
    // Gives the first screen of the presented stack, not its top one, and null when nothing is
    // presented or the stack is empty.
    std::shared_ptr<ViewController> presentedRoot() {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(home->presentedViewController());
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : nullptr;
    }
};

TEST_F(FeedActionsTest, PraiseAddsTheUserAndRedrawsTheRowWhenTheLineAppears) {
    Json second = post(20);
    second["likeUsers"] = Json::array({{{"name", "李明"}, {"uid", 2001}}});
    second["likeCount"] = "1";
    showPosts(Json::array({post(21), second}));
    // Post 21 has no praisers, so the first praise brings a new line into its cell, and the row
    // has to be reloaded once to make room for it.
    service().setReply("GET", praisePath(21), Reply::json({{"success", 1}, {"count", 1}, {"love", 1}}));
    praise(0, [&] { return textOf(row(0), "love") == "1"; });
    EXPECT_EQ(textOf(row(0), "likeCount"), "1");
    EXPECT_EQ(row(0)["likeUsers"], Json::array({{{"name", "王老师"}, {"uid", "1001"}}}));
    EXPECT_EQ(reloadsOfRow(0), 1);
    Json cached = cachedPost(21);
    EXPECT_EQ(textOf(cached, "love"), "1");
    EXPECT_EQ(cached["likeUsers"], row(0)["likeUsers"]);

    // A post with praisers already: the line changes in place, the row stays.
    service().setReply("GET", praisePath(20), Reply::json({{"success", 1}, {"count", 2}, {"love", 1}}));
    // The user's name goes in front of the one already there, and the count shown is the service's
    // 2.
    praise(1, [&] { return textOf(row(1), "likeCount") == "2"; });
    EXPECT_EQ(reloadsOfRow(1), 0);
    EXPECT_EQ(home->cellAtRow(1)->praiseUsersLa()->text(), "王老师,李明");
    auto count = std::dynamic_pointer_cast<Label>(home->cellAtRow(1)->praiseButton()->viewWithTag(MVTPersonCell::kPraiseCountTag));
    EXPECT_EQ(count->text(), "2");
}

// The three posts differ in how the user's entry is found. In the first, uid 1001 goes and uid
// 1002 stays although the names are equal; in the second, the entry is told by its name; in the
// third, it is the last one, and an empty list must remain, in the cache too.
TEST_F(FeedActionsTest, WithdrawingRemovesTheUsersOwnEntry) {
    Json byId = post(30);
    byId["love"] = "1";
    byId["likeCount"] = "3";
    byId["likeUsers"] = Json::array({{{"name", "王老师"}, {"uid", 1001}}, {{"name", "王老师"}, {"uid", 1002}},
                                     {{"name", "李明"}, {"uid", 2001}}});
    Json byName = post(29);
    byName["love"] = "1";
    byName["likeCount"] = "2";
    byName["likeUsers"] = Json::array({{{"name", "王老师"}, {"uid", ""}}, {{"name", "李明"}, {"uid", ""}}});
    Json last = post(28);
    last["love"] = "1";
    last["likeCount"] = "1";
    last["likeUsers"] = Json::array({{{"name", "王老师"}, {"uid", 1001}}});
    showPosts(Json::array({byId, byName, last}));
    for (long long id : {30, 29, 28})
        service().setReply("GET", praisePath(id), Reply::json({{"success", 1}, {"count", 0}, {"love", 0}}));
    praise(0, [&] { return textOf(row(0), "love") == "0"; });
    // The other 王老师 (another user of the same name) keeps the praise.
    EXPECT_EQ(row(0)["likeUsers"], Json::array({{{"name", "王老师"}, {"uid", 1002}}, {{"name", "李明"}, {"uid", 2001}}}));
    praise(1, [&] { return textOf(row(1), "love") == "0"; });
    EXPECT_EQ(row(1)["likeUsers"], Json::array({{{"name", "李明"}, {"uid", ""}}}));
    praise(2, [&] { return textOf(row(2), "love") == "0"; });
    EXPECT_EQ(row(2)["likeUsers"], Json::array());
    EXPECT_EQ(cachedPost(28)["likeUsers"], Json::array());
    auto heart = std::dynamic_pointer_cast<ImageView>(home->cellAtRow(2)->praiseButton()->viewWithTag(MVTPersonCell::kPraiseIconTag));
    EXPECT_EQ(heart->image(), Image::imageNamed("like.png"));
}

TEST_F(FeedActionsTest, RefusedPraiseSaysWhatTheServiceSaid) {
    Json counted = post(40);
    counted["likeCount"] = "3";
    // Post 42 is praised last because its reply takes it off the list, which moves the other two
    // up a row.
    showPosts(Json::array({post(42), post(41), counted}));
    service().setReply("GET", praisePath(41), Reply::json({{"success", 0}, {"message", "已经赞过了，不能再赞了"}}));
    service().setReply("GET", praisePath(40), Reply::json({{"success", 0}, {"message", "已经赞过了，不能再赞了"}}));
    service().setReply("GET", praisePath(42), Reply::json({{"success", 0}, {"message", "该内容已被删除"}}));
    // A refusal saying the post was praised already is taken as news of the true state: the post
    // becomes praised and its button is switched off. Post 41 ends with a count of 1, while post
    // 40 keeps the 3 it had.
    praise(1, [&] { return textOf(row(1), "love") == "1"; });
    EXPECT_EQ(textOf(row(1), "likeCount"), "1");
    EXPECT_FALSE(home->cellAtRow(1)->praiseButton()->isUserInteractionEnabled());
    EXPECT_EQ(textOf(cachedPost(41), "love"), "1");
    praise(2, [&] { return textOf(row(2), "love") == "1"; });
    EXPECT_EQ(textOf(row(2), "likeCount"), "3");
    // A reply that the content was deleted removes the post from both the list and the cache.
    praise(0, [&] { return listedIds().size() == 2; });
    EXPECT_EQ(listedIds(), (std::vector<long long>{41, 40}));
    EXPECT_TRUE(cachedPost(42).is_null());

    settle(3);
    // Row 0 is post 41 by now. A reason of no known kind ends in the general failure text and not
    // in the service's own words.
    service().setReply("GET", praisePath(41), Reply::json({{"success", 0}, {"message", "别的原因"}}));
    // The progress display must exist and have stopped showing; if none is there yet, the wait
    // goes on.
    praise(0, [&] {
        auto hud = ProgressHUD::HUDForView(home->view());
        return hud && !hud->isShowing();
    });
    EXPECT_EQ(MVTAppDelegate::sharedAppDelegate()->netWorkLa()->text(), "请求失败,请稍后再试");
}

TEST_F(FeedActionsTest, AUserWithoutAClassIsAskedToJoinOne) {
    // An empty class list is what makes this user one without a class; the id stays 1001, so the
    // planted posts are still this user's.
    signIn("1001", "王老师", "teacher", "");
    showPosts(Json::array({post(50)}));
    // Called directly and not through praise(), since there is no reply to wait for: the alert is
    // up as soon as the handler returns, and no praise request is sent.
    home->sendPraiseWith(*home->cellAtRow(0)->praiseButton());
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), MVTHomeViewController::kJoinClassAlertTag);
    EXPECT_EQ(alert->message(), "请先加入班级，可以查看和分享更多精彩");
    pumpUntil([] { return true; }, 0.2);
    EXPECT_EQ(requestsTo(praisePath(50)), 0u);
}

TEST_F(FeedActionsTest, VotesStoreTheServicesVoteOrSayWhyNot) {
    showPosts(Json::array({post(60)}));
    const std::string answer = "/services/norvo/user/1001/save/vote/7/answer";
    const std::string refresh = "/services/norvo/user/1001/refresh/7/vote";
    // The vote carries a choice in "answerList", which a vote needs to be accepted. It replaces
    // the post's vote whole, in the list and in the cache, and the failures below must leave it as
    // it is.
    Json vote = {{"id", 7}, {"showResult", 1}, {"count", 1}, {"answerList", Json::array({{{"id", 1}, {"count", 1}}})}};
    service().setReply("POST", answer, Reply::json({{"success", 1}, {"vote", vote}}));
    home->toSendVoteWith("60", "7", "1,2", 0);
    ASSERT_TRUE(pumpUntil([&] { return row(0)["vote"] == vote; }));
    EXPECT_EQ(service().lastRequest(answer)->formValue("answerIds"), "1,2");
    EXPECT_EQ(row(0)["vote"], vote);
    EXPECT_EQ(cachedPost(60)["vote"], vote);

    struct Case {
        std::string path;
        Reply reply;
        bool refresh;
        const char* title;
    };
    // A refusal's message becomes the alert's title, unless it reads as no value ("<null>"), when
    // a general text stands in. A failed status when sending has a text of its own, and the failed
    // refreshes share one.
    const Case cases[] = {
        {answer, Reply::json({{"success", 0}, {"message", "已截止"}}), false, "已截止"},
        {answer, Reply::json({{"success", "0"}, {"message", "<null>"}}), false, "投票失败"},
        {answer, Reply::json({{"success", 1}}, 500), false, "投票上传失败"},
        {refresh, Reply::json({{"success", 0}}), true, "刷新失败"},
        // A vote read back with no choices is a blank read, never the post's vote.
        {refresh,
         Reply::json({{"success", 1}, {"vote", {{"id", 7}, {"showResult", 1}, {"count", 1}, {"answerList", Json::array()}}}}),
         true, "刷新失败"},
        {refresh, Reply::text("", "application/json"), true, "刷新失败"},
        {refresh, Reply::text("x", "text/plain"), true, "刷新失败"},
    };
    // An error page instead of the vote's answer is looked up: the service counts the vote
    // without the user's answer, so it was not taken.
    service().setReply("GET", refresh, Reply::json({{"success", 1}, {"vote", {{"id", 7}, {"showResult", 0}}}}));
    // The order of the cases matters. Those that send a vote come first, while the refresh reply
    // set above is still in place for the status 500 case to look up; the refresh cases then
    // replace that reply.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // An alert left from the case before would end the wait below at once and be checked in
        // place of the new one.
        AlertView::clearVisible();
        service().setReply(c.refresh ? "GET" : "POST", c.path, c.reply);
        if (c.refresh) home->toRefreshVoteWith("60", "7", 0);
        else home->toSendVoteWith("60", "7", "1", 0);
        ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
        EXPECT_EQ(AlertView::topAlert()->title(), c.title);
        EXPECT_EQ(row(0)["vote"], vote);
    }
}

// The feed's own failure texts go through the string table, as the school circle's and
// the personal space's do: in English a failed vote says so in English.
TEST_F(FeedActionsTest, VoteFailuresSpeakTheUsersLanguage) {
    // Set before the screen is shown and the votes are sent, so the texts are looked up in
    // English.
    InternationalControl::setUserlanguage(InternationalControl::kEnglish, false);
    showPosts(Json::array({post(60)}));
    const std::string answer = "/services/norvo/user/1001/save/vote/7/answer";
    struct Case {
        Reply reply;
        const char* title;
    };
    const Case cases[] = {
        {Reply::json({{"success", "0"}, {"message", "<null>"}}), "Vote failed"},
        {Reply::json({{"success", 1}}, 500), "Vote upload failed"},
    };
    // The status 500 case asks for the vote again before it reports failure. "showResult" 0 tells
    // it that the answer was not counted; without this reply, the outcome of the lookup would be
    // left open.
    service().setReply("GET", "/services/norvo/user/1001/refresh/7/vote",
                       Reply::json({{"success", 1}, {"vote", {{"id", 7}, {"showResult", 0}}}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        AlertView::clearVisible();
        service().setReply("POST", answer, c.reply);
        home->toSendVoteWith("60", "7", "1", 0);
        ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
        EXPECT_EQ(AlertView::topAlert()->title(), c.title);
    }
}

TEST_F(FeedActionsTest, CommentsCountOnlyOnTheirOwnPost) {
    Json empty = post(71);
    empty["commentCount"] = "";
    Json missing = post(70);
    missing.erase("commentCount");
    showPosts(Json::array({empty, missing}));
    long long commentId = 900;
    // Each comment gets a new id, 901, 902 and 903, so none can be taken for a repeat of another.
    auto comment = [&](const char* id) {
        ASSERT_TRUE(commentOn(id, {{"id", ++commentId}, {"name", "王老师"}, {"content", "好"}}));
    };
    comment("71");
    comment("70");
    // No listed post has the id 7, but both listed ids begin with it. Were ids matched by their
    // beginning, post 70 would end with two comments instead of one.
    comment("7");
    EXPECT_EQ(textOf(row(0), "commentCount"), "");
    EXPECT_EQ(textOf(row(1), "commentCount"), "1");
    EXPECT_EQ(row(1)["comments"].size(), 1u);
    EXPECT_EQ(textOf(cachedPost(70), "commentCount"), "1");
    EXPECT_EQ(cachedPost(70)["comments"][0]["content"], "好");
    // The comment button asks the tab bar to open its comment bar.
    std::string asked;
    auto token = NotificationCenter::defaultCenter().addObserver(
        kToCommentDynamicNotification, [&](const Notification& n) { asked = textOf(n.object); });
    // The observer has run by the time this call returns, so the id can be checked without
    // pumping.
    home->cellAtRow(1)->readyToCommentDynamicWith(*home->cellAtRow(1)->commentButton());
    EXPECT_EQ(asked, "70");
}

// The bubble stands as far before its count as the heart before its own, however many
// digits the count has.
TEST_F(FeedActionsTest, EachCountStandsClearOfItsIcon) {
    const std::vector<std::string> counts = {"1", "40", "999"};
    Json list = Json::array();
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // The ids run down 90, 89, 88 in the order of the counts, so row i shows counts[i].
        Json p = post(90 - long(i));
        p["commentCount"] = counts[i];
        p["likeCount"] = counts[i];
        list.push_back(p);
    }
    showPosts(list);
    // Has to be the font the counts are drawn in, since the width of the digits is measured with
    // it.
    const Font font = Font::systemFontOfSize(12);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        SCOPED_TRACE(counts[i]);
        auto cell = home->cellAtRow(int(i));
        ASSERT_TRUE(cell);
        const double digits = TextMeasure::sizeWithFont(counts[i], font).width;
        // The bubble, and the comment count's text (set right in its label).
        auto button = cell->commentButton();
        // The image's frame is relative to its button, so the button's own x is added to compare
        // it with the label.
        const double bubbleRight = button->frame().x() + button->imageView()->frame().maxX();
        std::shared_ptr<Label> count;
        // The praise count has the same text, but its label lies inside the praise button and is
        // not a direct subview of the content view, so the match is the comment count.
        for (const auto& view : cell->contentView()->subviews())
            if (auto label = std::dynamic_pointer_cast<Label>(view); label && label->text() == counts[i]) count = label;
        ASSERT_TRUE(count);
        // The text is set right, so it begins at the label's right edge less the width of its
        // digits. With an edge at 300, digits 20 wide and a bubble ending at 275, the gap is 300 -
        // 20 - 275 = 5.
        EXPECT_NEAR(count->frame().maxX() - digits - bubbleRight, 5, 0.5);
        // The heart and its count (set left in its label).
        auto heart = cell->praiseButton()->viewWithTag(MVTPersonCell::kPraiseIconTag);
        auto likes = cell->praiseButton()->viewWithTag(MVTPersonCell::kPraiseCountTag);
        ASSERT_TRUE(heart && likes);
        EXPECT_NEAR(likes->frame().x() - heart->frame().maxX(), 5, 0.5);
    }
}

TEST_F(FeedActionsTest, TheDetailScreenShowsTheRowsOwnRecordAndTheRowFollowsItsChanges) {
    showPosts(Json::array({post(82), post(81), post(80)}));
    service().setReply("GET", "/services/norvo/user/1001/feed/81/stateCount",
                       sample_service::Reply::json({{"success", 1}, {"commentCount", "0"}, {"likeCount", "0"}, {"love", "0"}}));
    home->toPresentViewWith(1);
    settle();
    auto details = std::dynamic_pointer_cast<MVTDetailsViewController>(presentedRoot());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->myDict().raw, home->dataArray().at(1).raw);
    EXPECT_EQ(details->modelName(), "feed");
    EXPECT_EQ(details->modelID(), "81");
    EXPECT_EQ(details->selfIndexStr(), "1");
    EXPECT_EQ(details->view()->tag(), 1);
    EXPECT_EQ(details->view()->accessibilityHint(), "feed");
    EXPECT_EQ(MVTAppDelegate::sharedAppDelegate()->nowPage(), MVTAppDelegate::VoicePageDetails);

    // The list lost its first row meanwhile: a change of post 81 still finds its row, and
    // the screen and the row show the one record.
    home->removeDataFromArr(0);
    // The detail screen was opened for row 1, but post 81 now stands in row 0. The change has to
    // be matched by the post's id; going by the remembered index would redraw post 80.
    PostStore::shared().stateRead(ActionSession(), {"feed", "81"}, "0", "9", false, std::nullopt);
    EXPECT_EQ(reloadsOfRow(0), 1);
    EXPECT_EQ(textOf(home->dataArray().at(0).raw, "commentCount"), "9");
    EXPECT_EQ(details->adjustlb()->text(), "9");
    // The post goes from the list while its detail screen is still open, and that screen must
    // still close normally afterwards.
    PostStore::shared().postGone(ActionSession(), "feed", "81");
    EXPECT_EQ(listedIds(), std::vector<long long>{80});
    details->goback();
    settle();
    EXPECT_FALSE(home->presentedViewController());
}

TEST_F(FeedActionsTest, PeopleLinksAndCopying) {
    showPosts(Json::array({post(90, "复制我")}));
    // A person whose role is "system" has no personal space, so choosing one presents nothing,
    // while the student below opens one.
    home->chooseNamed(Person::fromJson({{"uid", 1}, {"name", "系统消息"}, {"role", "system"}}));
    EXPECT_FALSE(home->presentedViewController());
    home->chooseNamed(Person::fromJson({{"uid", 2001}, {"name", "李明"}, {"role", "student"}}));
    settle();
    auto space = std::dynamic_pointer_cast<MVTTimeSpaceViewController>(presentedRoot());
    ASSERT_TRUE(space);
    EXPECT_EQ(space->userDict().raw["name"], "李明");
    // The id reaches the space as the record gave it.
    EXPECT_EQ(space->userDict().raw["id"], 2001);
    EXPECT_EQ(space->title(), "个人动态");
    // The space has to be closed before the link is tried, because the checks look at whatever
    // home is presenting.
    space->goback();
    settle();

    home->sendLinkWith(baseUrl() + "pages/advert", "园地");
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<MVTWebViewController>(presentedRoot()));
    home->dismissViewController(false);
    settle();

    // Calling this opens the shared menu but copies nothing yet; the text reaches the pasteboard
    // when the first item is performed.
    home->readyToCopyContentWith({65, 60, 200, 20}, 0, "复制我");
    auto& menu = MenuController::shared();
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_TRUE(menu.performItem(0));
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "复制我");
}

}  // namespace
