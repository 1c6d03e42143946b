// The lists of reactions: the relevant-to-me list with its pages, kinds and rows, and
// the praisers of a post.

#include "details/DetailsFixture.h"
#include "details/PostReads.h"

#include "details/MVTFeedLoveMemberViewController.h"
#include "details/MVTRelevantMeCell.h"
#include "details/MVTRelevantMeViewController.h"
#include "top/MVTAppDelegate.h"
#include "support/ListScrolling.h"
#include "support/BannerTakedown.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>

using namespace platform;
using testing_support::DetailsTest;

namespace {

// The trailing slash matters: pagePath() appends the page number and "/list" directly, so page 1
// becomes "/services/norvo/1001/relative/1/list".
const std::string kRelativePath = "/services/norvo/1001/relative/";

// A reply set on the service for a path stays until another is set for it, so each test sets its
// replies before the step that sends the request. Where a test sets none, the sample service
// answers with records of its own.
class ReactionListsTest : public DetailsTest {
protected:
    // The id is 7000 plus the argument, so reaction(2) is "7002". Each record concerns post "9"
    // and carries no "comment", "fname" or "resourceId". Tests that need another post or a taller
    // row overwrite or add those keys.
    static Json reaction(int id, const std::string& type = "comment") {
        return {{"id", std::to_string(7000 + id)}, {"uid", "2001"},      {"name", "李明"}, {"role", "student"},
                {"type", type},                    {"dateline", "1767800000"}, {"feedId", "9"}, {"feedType", "vote"}};
    }
    // `count` reactions from the `first`: a later page holds others than the first page's.
    static Json reactions(int count, int first = 0) {
        Json page = Json::array();
        // reactions(3, 10) gives the ids 7010 to 7012, which follow on from the 7000 to 7009 of
        // reactions(10) without a clash.
        for (int i = first; i < first + count; ++i) page.push_back(reaction(i));
        return page;
    }
    static std::string pagePath(int page) { return kRelativePath + std::to_string(page) + "/list"; }
    // Builds a new controller on each call, so a test that loops starts over from the first page.
    // The first page's reply has to be set before the call, because settle() returns once that
    // page has been handled. The list is the root of a navigation stack, which the tests that open
    // a post need.
    void showList() {
        list = std::make_shared<MVTRelevantMeViewController>();
        driver->show(myNavigationController::withRoot(list));
        settle();
    }
    // Counts the closing row as well as the records: nine reactions make ten rows. An empty list
    // has no closing row and gives 0.
    int rows() { return list->numberOfRowsInSection(*list->myTable(), 0); }
    // Asks the controller for the cell directly instead of the table, so the row need not be
    // scrolled into view first.
    std::shared_ptr<TableViewCell> row(int index) { return list->cellForRowAtIndexPath(*list->myTable(), {0, index}); }
    // Searches the view and its descendants depth first, and stops at the first match. The text
    // must match as a whole, and a button counts by its title for the normal state.
    static bool shows(const std::shared_ptr<View>& view, const std::string& text) {
        if (auto label = std::dynamic_pointer_cast<Label>(view); label && label->text() == text) return true;
        if (auto button = std::dynamic_pointer_cast<Button>(view); button && button->titleForState(ControlStateNormal) == text)
            return true;
        for (const auto& child : view->subviews())
            if (shows(child, text)) return true;
        return false;
    }
    std::shared_ptr<MVTRelevantMeViewController> list;
};

// A page holding fewer than ten records is the last one. Nine records leave the closing row at
// index 9 with the end text, while ten put it at index 10 offering more. The page index names the
// page to ask for next, so it is already 2 after page 1.
TEST_F(ReactionListsTest, PagesOfNineEndAndPagesOfTenLoadMoreWhenTheLastRowShows) {
    service().setReply("GET", pagePath(1), sample_service::Reply::json(reactions(9)));
    showList();
    ASSERT_EQ(rows(), 10);
    EXPECT_TRUE(shows(row(9), "已加载全部"));
    EXPECT_EQ(list->pageIndex(), 2);

    // Both replies are in place before the reload, since showing the last row further down asks
    // for page 2 at once.
    service().setReply("GET", pagePath(1), sample_service::Reply::json(reactions(10)));
    service().setReply("GET", pagePath(2), sample_service::Reply::json(Json::array()));
    // The reload goes back to page 1 although the index stands at 2, and it replaces the nine rows
    // instead of adding to them: 10 records and the closing row make 11.
    list->toReloadRelevantMeData();
    settle();
    ASSERT_EQ(rows(), 11);
    EXPECT_TRUE(shows(row(10), "更多..."));
    auto last = row(10);
    // Loading more hangs on the display of the closing row, so the test reports that row as about
    // to be shown instead of scrolling to it.
    list->willDisplayCell(*list->myTable(), *last, {0, 10});
    settle();
    ASSERT_TRUE(service().lastRequest(pagePath(2)));
    // An empty page still moves the page on and ends the list.
    EXPECT_EQ(list->pageIndex(), 3);
    EXPECT_FALSE(list->isLoading());
    EXPECT_TRUE(shows(row(10), "已加载全部"));
}

// The account's count of new reactions goes from 5 to 0 as soon as the first page is answered,
// even when the answer holds no records. The "markUpside" notification goes out once for that
// reply, not once per record.
TEST_F(ReactionListsTest, EveryRefreshReplyClearsTheCountEvenAnEmptyOne) {
    MVTAccount::sharedInstance().setNewRelevantMe(5);
    int marks = 0;
    // The callback writes to `marks` by reference. `marks` is declared first and so is destroyed
    // after the token.
    auto token = NotificationCenter::defaultCenter().addObserver("markUpside", [&](const Notification&) { ++marks; });
    service().setReply("GET", pagePath(1), sample_service::Reply::json(Json::array()));
    showList();
    // Without records there is no closing row either.
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(MVTAccount::sharedInstance().newRelevantMe(), 0);
    EXPECT_EQ(marks, 1);
}

// A refresh whose reply is no list is a failed refresh: the rows stay and the banner says
// so. The list is pulled and scrolled by a finger, its cells reused on the way.
TEST_F(ReactionListsTest, ARefreshThatBringsNoListKeepsTheRowsAndSaysItFailed) {
    service().setReply("GET", pagePath(1), sample_service::Reply::json(reactions(10)));
    showList();
    ASSERT_EQ(rows(), 11);
    ASSERT_TRUE(testing_support::scrollToEndAndBack(*driver, list->myTable()));
    // The second page here is the sample service's own, so its length is measured and not assumed.
    // The later checks compare with this number.
    const std::size_t shown = list->dataArray().size();  // the second page came on the way
    ASSERT_GE(shown, 10u);
    // Three replies that arrive but are no list: an object that merely contains one, an empty body
    // and a page of HTML. The first must not be unpacked into its three reactions.
    for (const auto& reply : {sample_service::Reply::json({{"list", reactions(3)}}), sample_service::Reply::text(""),
                              sample_service::Reply::text("<html>busy</html>", "text/html")}) {
        service().setReply("GET", pagePath(1), reply);
        // The rounds expect the same banner text, so the banner of the round before has to go
        // first. Otherwise it would satisfy the wait below before the new refresh had failed.
        testing_support::takeDownNetworkBanner();
        const std::size_t asked = service().requests().size();
        testing_support::pullDown(*driver, list->myTable());
        // A new request must have been sent and the banner must be on screen with its text. The
        // request count rules out a pull that never reached the service.
        ASSERT_TRUE(pumpUntil([&] {
            auto banner = MVTAppDelegate::sharedAppDelegate()->netWorkLa();
            return service().requests().size() > asked && banner && banner->superview() &&
                   banner->text() == "请求失败,请稍后再试";
        }));
        settle();
        EXPECT_EQ(list->dataArray().size(), shown);
        // The rows must still be drawn, not just held in the data.
        EXPECT_TRUE(driver->byText("李明"));
    }
}

// A failed page leaves the page index where it was. Page 2 answers 500, the index stays 2, and the
// closing row turns into the retry offer, so the retry asks for page 2 and not for page 3.
TEST_F(ReactionListsTest, AFailedLoadMoreOffersARetryOfTheSamePage) {
    service().setReply("GET", pagePath(1), sample_service::Reply::json(reactions(10)));
    service().setReply("GET", pagePath(2), sample_service::Reply::text("", "text/plain", 500));
    showList();
    list->willDisplayCell(*list->myTable(), *row(10), {0, 10});
    settle();
    EXPECT_TRUE(list->isFalse());
    EXPECT_EQ(list->pageIndex(), 2);
    EXPECT_TRUE(shows(row(10), "点击重新加载"));

    service().setReply("GET", pagePath(2), sample_service::Reply::json(reactions(3, 10)));
    // With the log cleared, a request found for page 2 can only be the retry's, not the failed
    // one's.
    service().clearRequests();
    // The retry is a method of the closing row's cell, so this also checks that the cell leads
    // back to the controller's loading.
    auto retry = std::static_pointer_cast<MVTRelevantMeCell>(row(10));
    retry->againToGetListData();
    settle();
    EXPECT_TRUE(service().lastRequest(pagePath(2)));
    // Ten rows from page 1, three from the retried page and the closing row.
    EXPECT_EQ(rows(), 14);
}

// Choosing a kind sends a request for page 1 with the kind in its "type" query, and the title and
// rows follow the reply. The button of the kind now shown stops taking touches, so that kind
// cannot be chosen twice in a row.
TEST_F(ReactionListsTest, ChoosingAKindAsksForItsFirstPage) {
    showList();
    ASSERT_TRUE(list->titleBtn()->isUserInteractionEnabled());
    list->toChangeTitle();
    settle();
    // The kind buttons are found by tag, counted up from kKindButtonTag. The one at +2 stands for
    // comments.
    auto comments = std::dynamic_pointer_cast<Button>(list->litebgView()->viewWithTag(MVTRelevantMeViewController::kKindButtonTag + 2));
    ASSERT_TRUE(comments);
    driver->tap(comments);
    settle();
    auto request = service().lastRequest(pagePath(1));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryValue("type").value_or(""), "comment");
    EXPECT_EQ(list->titleLa()->text(), "评论");
    EXPECT_FALSE(comments->isUserInteractionEnabled());
    // The panel of kinds has to leave the screen once a choice is made.
    EXPECT_FALSE(list->titleSelectView()->superview());
    for (const auto& record : list->dataArray()) EXPECT_EQ(textOf(record.raw, "type"), "comment");
}

// A change of kind that fails keeps the rows shown under their own title: the list goes
// back to the kind it shows, and the next choice of the same kind asks again.
TEST_F(ReactionListsTest, AFailedChangeOfKindKeepsTheShownKindsTitle) {
    service().setReply("GET", pagePath(1), sample_service::Reply::json(reactions(4)));
    showList();
    ASSERT_EQ(list->dataArray().size(), 4u);
    // One round fails by its status and the other by a body that is no list. The second round also
    // proves that the same kind can be asked for again after the first one failed.
    for (const auto& reply : {sample_service::Reply::text("", "text/plain", 500), sample_service::Reply::text("<html>")}) {
        service().setReply("GET", pagePath(1), reply);
        list->toChangeTitle();
        settle();
        auto comments =
            std::dynamic_pointer_cast<Button>(list->litebgView()->viewWithTag(MVTRelevantMeViewController::kKindButtonTag + 2));
        ASSERT_TRUE(comments);
        driver->tap(comments);
        settle();
        // The request did carry the new kind. Only after it failed did the title and the type
        // return to those of the rows still shown.
        EXPECT_EQ(service().lastRequest(pagePath(1))->queryValue("type").value_or(""), "comment");
        EXPECT_EQ(list->titleLa()->text(), "与我相关");
        EXPECT_EQ(list->relevantMeType(), "");
        EXPECT_EQ(list->dataArray().size(), 4u);
        EXPECT_TRUE(comments->isUserInteractionEnabled()) << "the same kind can be chosen again";
    }
}

// A praise from a row of this list goes to the post the row concerns, whatever a refresh did
// to the rows meanwhile: the store keeps it on the post; a post the service no longer has
// takes every reaction to it out of the list.
TEST_F(ReactionListsTest, APraiseReachesItsPostAfterTheListChangedAndAGonePostTakesItsReactions) {
    struct Case {
        const char* name;
        Json reply;
    };
    const Case cases[] = {
        {"praised", {{"success", 1}, {"count", 4}, {"love", 1}}},
        {"deleted", {{"success", 0}, {"message", "该内容已被删除"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The post has to be in the store before the praise. The "deleted" round waits for
        // cachedPost(9) to become null, which would be true at once if the post had never been
        // stored.
        MVTtirraDataBase::insertDynamicWithArr(Json::array({post(9)}), "1001");
        Json page = reactions(10);
        // Reaction 7005 is moved to post 8, so nine of the ten concern post 9 and one does not.
        page[5]["feedId"] = "8";
        service().setReply("GET", pagePath(1), sample_service::Reply::json(page));
        showList();
        ASSERT_EQ(textOf(list->dataArray().at(2).raw, "id"), "7002");
        sample_service::Reply late = sample_service::Reply::json(c.reply);
        // The hold keeps the praise unanswered until release(), which lets the refresh finish in
        // between.
        late.hold = std::make_shared<sample_service::Hold>();
        service().setReply("GET", "/services/norvo/user/1001/feed/9/praise", late);
        // The praise button of the third row, as its row draws it.
        auto button = Button::buttonWithType(ButtonType::Custom);
        // The tag is the index of the row and the hint is the id of its post. After the refresh
        // index 2 holds 7001 instead of 7002, so the tag alone no longer leads to the row that was
        // pressed.
        button->setTag(2);
        button->setAccessibilityHint("9");
        list->sendPraiseWith(*button);
        // A refresh brings a newer reaction to the top before the praise is answered.
        Json newer = page;
        newer.insert(newer.begin(), reaction(100));
        service().setReply("GET", pagePath(1), sample_service::Reply::json(newer));
        list->toReloadRelevantMeData();
        // Eleven records show that the refresh has been applied. Releasing the praise earlier
        // would not test a changed list.
        ASSERT_TRUE(pumpUntil([&] { return list->dataArray().size() == 11; }));
        late.hold->release();
        // Each case waits for its own trace in the store: the new like count for a praised post,
        // or the post's absence for a deleted one.
        ASSERT_TRUE(pumpUntil([&] {
            return std::string(c.name) == "praised" ? textOf(cachedPost(9), "likeCount") == "4" : cachedPost(9).is_null();
        }));
        settle();
        std::vector<std::string> ids;
        for (const auto& record : list->dataArray()) ids.push_back(record.id);
        if (std::string(c.name) == "praised") {
            EXPECT_EQ(ids.size(), 11u);
            EXPECT_EQ(textOf(cachedPost(9), "love"), "1");
        } else {
            // Only the reaction to another post is left.
            EXPECT_EQ(ids, std::vector<std::string>{"7005"});
        }
    }
}

// The height grows from 60 with what the record adds: 27 for a voice comment makes 87, and 80 for
// the quoted post with its picture makes 140. A comment that is the word "null" counts as none and
// adds nothing.
TEST_F(ReactionListsTest, RowHeightsByWhatTheyShow) {
    Json voice = reaction(1);
    voice["commentAudoResourceId"] = "880001";
    Json quote = reaction(2);
    quote["resourceId"] = "881001";
    quote["fname"] = "王老师";
    Json nullComment = reaction(3);
    nullComment["comment"] = "null";
    struct Case {
        Json record;
        double height;
    };
    const Case cases[] = {{reaction(0), 60}, {voice, 87}, {quote, 140}, {nullComment, 60}};
    for (const auto& c : cases) EXPECT_EQ(MVTRelevantMeCell::initWithtData(Post::fromJson(c.record))->frame().height(), c.height);

    // A comment of two lines is two list items each ending in the white full stop.
    const std::string markup = MVTRelevantMeCell::markupOf("一</br>二[em:12:]");
    EXPECT_NE(markup.find("<li>一<span style=\"color:white;\">.</span></li><li>二"), std::string::npos) << markup;
    EXPECT_NE(markup.find("src='12.png' width=16 height=16"), std::string::npos) << markup;

    // A video shows the round play icon, lower and smaller than a thumbnail.
    Json video = quote;
    // The record is the quoted one with isImage set to "0", which is what chooses the play icon
    // over the thumbnail.
    video["isImage"] = "0";
    video["message"] = "一段视频";
    auto cell = MVTRelevantMeCell::initWithtData(Post::fromJson(video));
    ASSERT_TRUE(cell->picture());
    EXPECT_EQ(cell->picture()->frame().width(), 40);
}

// Values a record lacks show as nothing, as in the praise rows: never "(null)" or "<null>".
TEST_F(ReactionListsTest, RowsPrintNoNullForWhatARecordLacks) {
    // The two records differ in how a value is lacking: here the name is missing altogether, in
    // the other it is present but null. Both must show as nothing.
    Json lacking = reaction(1, "share");
    lacking.erase("name");
    lacking["dateline"] = nullptr;
    lacking["fname"] = nullptr;
    lacking["message"] = "春游照片";
    Json nulls = reaction(2);
    nulls["name"] = nullptr;
    nulls["comment"] = "收到";
    nulls["resourceId"] = "881001";
    service().setReply("GET", pagePath(1), sample_service::Reply::json(Json::array({lacking, nulls})));
    showList();
    ASSERT_EQ(rows(), 3);  // the two and the end of the list
    settle();
    const auto shown = driver->visibleTexts();
    // Without this the loop below would pass on a blank screen.
    ASSERT_FALSE(shown.empty());
    for (const auto& text : shown) {
        EXPECT_EQ(text.find("(null)"), std::string::npos) << text;
        EXPECT_EQ(text.find("<null>"), std::string::npos) << text;
    }
    // The quoted author is null, so nothing stands before the colon and the line is just ":春游照片".
    EXPECT_NE(std::find(shown.begin(), shown.end(), ":春游照片"), shown.end()) << ::testing::PrintToString(shown);
}

// The picture's file name is kept with its ending changed, so reading.png becomes reading.gif. The
// text is divided at the full-width colons: the first part is the name, the last is the
// description, and the middle "获得" is dropped. Content without the picture, or without the tags
// around it, gives null.
TEST_F(ReactionListsTest, TheHonourBlockIsReadFromTheContent) {
    struct Case {
        const char* content;
        Json decoration;
    };
    const Case cases[] = {
        {"<img src=\"/static/images/honor/reading.png\"/><span>阅读之星：获得：坚持阅读</span>",
         {{"img", "reading.gif"}, {"name", "阅读之星"}, {"description", "坚持阅读"}}},
        {"<span>只有文字：说明</span>", nullptr},
        {"/static/images/honor/x.png 没有标签", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(PostReads::decorationFromContent(c.content), c.decoration);
}

TEST_F(ReactionListsTest, ARowOpensItsPostWithTheListAsDelegate) {
    showList();
    ASSERT_FALSE(list->dataArray().empty());
    list->didSelectRowAtIndexPath(*list->myTable(), {0, 0});
    settle();
    auto details = std::dynamic_pointer_cast<MVTDetailsViewController>(list->navigationController()->topViewController());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->modelID(), textOf(list->dataArray().at(0).raw, "feedId"));
    // The cast yields the address of the list's delegate part, which can differ from the address
    // of the list itself when a class has several bases. Comparing with the bare list pointer
    // could fail for the right object.
    EXPECT_EQ(details->delegate().get(), static_cast<MVTDetailsViewControllerDelegate*>(list.get()));
    // The reply alone does not decide the kind: the row's feedType becomes the "type" of the
    // opened post.
    EXPECT_EQ(textOf(details->myDict().raw, "type"), textOf(list->dataArray().at(0).raw, "feedType"));
}

// A row opens the post it reacted to as the service sends it, shown as the row's kind (a
// decoration's honour read from its content); a reply that is no post, a failed read or a
// row naming no usable post opens nothing, and the list answers touches again.
TEST_F(ReactionListsTest, ARowOpensThePostAsItsKindOrNothingWhenThereIsNone) {
    const std::string honour = "<img src=\"/static/images/honor/reading.png\"/><span>阅读之星：获得：坚持阅读</span>";
    // `decoration` is null where the opened post must carry none, and `banner` is the text the
    // network banner must hold at the end of the round.
    struct Case {
        const char* name;
        const char* feedId;
        const char* feedType;
        sample_service::Reply reply;
        bool opens;
        Json decoration;
        const char* banner;
    };
    // The failures differ in what the person is told. An empty object opens nothing and shows no
    // message, while a 500 and an id with a slash in it, "a/b", both bring up the banner.
    const Case cases[] = {
        {"a vote", "9", "vote", sample_service::Reply::json({{"id", "9"}, {"content", "投票"}}), true, nullptr, ""},
        {"a decoration", "9", "decoration", sample_service::Reply::json({{"id", "9"}, {"content", honour}}), true,
         Json{{"img", "reading.gif"}, {"name", "阅读之星"}, {"description", "坚持阅读"}}, ""},
        {"a decoration without its markup", "9", "decoration",
         sample_service::Reply::json({{"id", "9"}, {"content", "没有标签"}}), true, nullptr, ""},
        {"an empty reply", "9", "vote", sample_service::Reply::json(Json::object()), false, nullptr, ""},
        {"a refusal", "9", "vote", sample_service::Reply::text("oops", "text/plain", 500), false, nullptr,
         "网络堵车,请稍后再试"},
        {"no usable post", "a/b", "vote", sample_service::Reply::json({{"id", "9"}}), false, nullptr,
         "网络堵车,请稍后再试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json row = reaction(1);
        row["feedId"] = c.feedId;
        row["feedType"] = c.feedType;
        service().setReply("GET", pagePath(1), sample_service::Reply::json(Json::array({row})));
        service().setReply("GET", "/services/norvo/user/1001/feed/9/message", c.reply);
        // The label outlives a round, so its text is emptied here. Otherwise the banner of an
        // earlier case would be read as this one's.
        if (auto label = MVTAppDelegate::sharedAppDelegate()->netWorkLa()) label->setText("");
        showList();
        ASSERT_EQ(list->dataArray().size(), 1u);
        list->didSelectRowAtIndexPath(*list->myTable(), {0, 0});
        // The list refuses touches while the post is being fetched, so the return of touches marks
        // the end of the attempt, whether it opened something or not.
        ASSERT_TRUE(pumpUntil([&] { return list->view()->isUserInteractionEnabled(); }));
        settle();
        // If nothing was opened, the list itself is on top and the cast gives null.
        auto details = std::dynamic_pointer_cast<MVTDetailsViewController>(list->navigationController()->topViewController());
        ASSERT_EQ(bool(details), c.opens);
        auto label = MVTAppDelegate::sharedAppDelegate()->netWorkLa();
        EXPECT_EQ(label ? label->text() : std::string(), c.banner);
        if (!details) continue;
        EXPECT_EQ(details->modelID(), "9");
        EXPECT_EQ(textOf(details->myDict().raw, "type"), c.feedType);
        // A missing "decoration" key reads as null here, so it compares equal to the null of the
        // cases without one.
        EXPECT_EQ(details->myDict().raw.value("decoration", Json()), c.decoration);
    }
}

TEST_F(ReactionListsTest, PraisersAreListedAndAnEmptyRefreshKeepsThem) {
    auto praisers = std::make_shared<MVTFeedLoveMemberViewController>();
    // The module and its id make up the request path, "praise/feed/1/users", so they are set
    // before the screen is shown and loads.
    praisers->setModule("feed");
    praisers->setModuleId("1");
    praisers->setLoveCount("3");
    driver->show(myNavigationController::withRoot(praisers));
    settle();
    EXPECT_EQ(praisers->title(), "3个人赞过");
    ASSERT_EQ(praisers->dataArray().size(), 3u);
    EXPECT_EQ(praisers->dataArray()[0].role, "student");
    EXPECT_EQ(praisers->heightForRowAtIndexPath(*praisers->mytableview(), {0, 0}), 60);

    // A refresh with the same praisers fills the rows' reused cells again.
    const std::string first = praisers->dataArray()[0].name;
    praisers->netGetData();
    settle();
    praisers->mytableview()->reloadData();
    driver->pump();
    EXPECT_TRUE(driver->byText(first));

    service().setReply("GET", "/services/norvo/1001/praise/feed/1/users", sample_service::Reply::json(Json::array()));
    praisers->netGetData();
    settle();
    // An empty reply to a refresh does not clear this list, unlike an empty first page of the
    // praise-of-me list.
    EXPECT_EQ(praisers->dataArray().size(), 3u);

    praisers->clickHeadBtn(0);
    settle();
    EXPECT_EQ(praisers->navigationController()->topViewController()->className(), "MVTTimeSpaceViewController");
}

// A praiser row without an id (null, "<null>", none at all) is nobody: no blank row shows.
TEST_F(ReactionListsTest, PraiserRowsWithoutAnIdAreLeftOut) {
    service().setReply("GET", "/services/norvo/1001/praise/feed/1/users",
                       sample_service::Reply::json(Json::array({
                           {{"uid", nullptr}, {"name", nullptr}, {"role", nullptr}},
                           {{"uid", 2001}, {"name", "李明"}, {"role", "student"}},
                           {{"uid", "<null>"}, {"name", "<null>"}},
                           {{"name", "无名"}, {"role", "parent"}},
                           {{"userId", "2002"}, {"name", "陈小雨"}, {"role", "student"}},
                       })));
    auto praisers = std::make_shared<MVTFeedLoveMemberViewController>();
    praisers->setModule("feed");
    praisers->setModuleId("1");
    praisers->setLoveCount("5");
    driver->show(myNavigationController::withRoot(praisers));
    settle();
    ASSERT_EQ(praisers->dataArray().size(), 2u);
    EXPECT_EQ(praisers->dataArray()[0].name, "李明");
    EXPECT_EQ(praisers->dataArray()[1].name, "陈小雨");
    // This table has no closing row, so its rows are exactly the records.
    EXPECT_EQ(praisers->mytableview()->numberOfRowsInSection(0), 2);
}

TEST_F(ReactionListsTest, APraisersRequestThatFailsSaysSoUnderAnOverlayThatGoes) {
    service().setReply("GET", "/services/norvo/1001/praise/feed/1/users", sample_service::Reply::text("", "text/plain", 500));
    auto praisers = std::make_shared<MVTFeedLoveMemberViewController>();
    praisers->setModule("feed");
    praisers->setModuleId("1");
    praisers->setLoveCount("3");
    driver->show(myNavigationController::withRoot(praisers));
    // Checked straight after show() and before any settling, while the request is still under way
    // and the overlay is up.
    ASSERT_TRUE(praisers->waitingOverlay());
    ASSERT_TRUE(pumpUntil([&] {
        // The overlay is fetched anew on each turn, and both ways of going count: it may be
        // dropped or merely hidden.
        const auto& overlay = praisers->waitingOverlay();
        return !overlay || !overlay->isShowing();
    }));
    auto banner = MVTAppDelegate::sharedAppDelegate()->netWorkLa();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->text(), "请求失败,请稍后再试");
    EXPECT_TRUE(praisers->dataArray().empty());
    // The first read failed, so there is no table yet, not an empty one.
    EXPECT_EQ(praisers->mytableview(), nullptr);
}

}  // namespace
