// The school circle inside the home feed against the sample service: its pages, refresh
// and empty states, that nothing reaches the feed cache, deletes and comments kept in step
// with the class circle, the action sheet's answers on both lists, and reports.

#include "FeedFixture.h"

#include "feed/MVTSquareViewController.h"

#include "details/MVTForwardViewController.h"
#include "shell/MVTReportViewController.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <deque>
#include <mutex>
#include <set>

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

class SquareTest : public testing_support::FeedTest {
protected:
    void SetUp() override {
        FeedTest::SetUp();
        // The class circle gets an empty list; the school circle the replies queued here
        // (an empty list once they run out).
        service().route("GET", "services/norvo/feed/%@/list/1", [this](const RecordedRequest& request) {
            std::lock_guard guard(mutex_);
            // The user's own posts, as a lookup after a lost reply reads them.
            if (request.queryValue("filter").value_or("") == "user:me") return Reply::json(ownPosts_);
            if (request.queryValue("filter").value_or("") != "square:school" || squareReplies_.empty())
                return Reply::json(Json::array());
            Reply reply = squareReplies_.front();
            squareReplies_.pop_front();
            return reply;
        });
    }
    void queue(Reply reply) {
        std::lock_guard guard(mutex_);
        squareReplies_.push_back(std::move(reply));
    }
    void showSquare() {
        show();
        square = home->squareViewController();
        ASSERT_TRUE(square);
        settle();
    }
    std::vector<long long> squareIds() const {
        std::vector<long long> ids;
        for (const auto& record : square->squareArray()) ids.push_back(integerValue(valueFor(record.raw, "id")));
        return ids;
    }
    std::vector<RecordedRequest> squareRequests() {
        std::vector<RecordedRequest> found;
        for (auto& r : service().requests())
            if (r.path == listPath() && r.queryValue("filter").value_or("") == "square:school") found.push_back(r);
        return found;
    }
    std::string banner() const {
        auto label = MVTAppDelegate::sharedAppDelegate()->netWorkLa();
        return label ? label->text() : std::string();
    }
    int rows() { return square->squareTable()->numberOfRowsInSection(0); }
    // The view or one inside it shows the text (a label's, or a button's title).
    static bool shows(const View& view, const std::string& text) {
        if (auto* label = dynamic_cast<const Label*>(&view); label && label->text() == text) return true;
        if (auto* button = dynamic_cast<const Button*>(&view); button && button->titleForState(ControlStateNormal) == text)
            return true;
        for (const auto& child : view.subviews())
            if (shows(*child, text)) return true;
        return false;
    }

    // What a sheet's answer showed over the home: "delete" (the confirmation), "report",
    // "forward", "detail", "other" or "".
    std::string sheetOutcome() {
        if (AlertView::topAlert() && AlertView::topAlert()->title() == "确认删除？") return "delete";
        auto presented = home->presentedViewController();
        if (!presented) return "";
        if (std::dynamic_pointer_cast<MVTReportViewController>(presented)) return "report";
        if (auto stack = presented->asNavigationController(); stack && !stack->viewControllers().empty()) {
            if (std::dynamic_pointer_cast<MVTForwardViewController>(stack->viewControllers().front())) return "forward";
            if (std::dynamic_pointer_cast<MVTDetailsViewController>(stack->viewControllers().front())) return "detail";
        }
        return "other";
    }
    void clearOutcome() {
        AlertView::clearVisible();
        if (home->presentedViewController()) home->dismissViewController(false);
        settle(0.5);
    }
    // Closes the sheet a list showed with its cancel button.
    void cancelSheet() {
        if (auto sheet = driver->sheet()) driver->pressSheetButton(sheet->cancelButtonIndex());
        settle(0.5);
    }

    std::mutex mutex_;
    std::deque<Reply> squareReplies_;
    Json ownPosts_ = Json::array();
    std::shared_ptr<MVTSquareViewController> square;
};

TEST_F(SquareTest, AFullPageListsSixteenRowsAndTheLoadMoreRowAsksBelowTheFifteenth) {
    queue(Reply::json(posts(300, 15)));
    showSquare();
    ASSERT_EQ(squareIds().size(), 15u);
    EXPECT_EQ(rows(), 16);
    const IndexPath more{0, 15};
    EXPECT_EQ(square->heightForRowAtIndexPath(*square->squareTable(), more), 40);
    auto first = squareRequests();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].queryValue("limit"), "15");
    EXPECT_FALSE(first[0].queryValue("maxIdNotIncludeSelf"));
    EXPECT_FALSE(first[0].queryValue("dateline"));

    queue(Reply::json(posts(285, 3)));
    auto cell = square->cellForRowAtIndexPath(*square->squareTable(), more);
    square->willDisplayCell(*square->squareTable(), *cell, more);
    EXPECT_EQ(squareRequests().size(), 1u);  // 0.01 s later, not at once
    advance(0.01);
    ASSERT_TRUE(pumpUntil([&] { return squareRequests().size() == 2; }));
    EXPECT_EQ(squareRequests()[1].queryValue("maxIdNotIncludeSelf"), "286");
    settle();
    // A short page still leaves the spinner; only an empty page ends the list.
    EXPECT_EQ(squareIds().size(), 18u);
    EXPECT_TRUE(square->isLoading());
    square->getData();
    settle();
    EXPECT_FALSE(square->isLoading());
    // Nothing of the school circle reaches the user's cache of posts.
    EXPECT_TRUE(MVTtirraDataBase::selectDynamicData("1001", 0).empty());
}

TEST_F(SquareTest, AnEmptyFirstPageShowsNoRowsAndARefreshAsksForTheFirstPageAgain) {
    showSquare();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(banner(), "暂时没有数据");
    queue(Reply::json(posts(10, 2)));
    square->reloadTableViewDataSource();
    settle();
    auto requests = squareRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].queryValue("maxIdNotIncludeSelf"));
    EXPECT_FALSE(requests[1].queryValue("minIdNotIncludeSelf"));
    EXPECT_EQ(squareIds(), (std::vector<long long>{10, 9}));
}

// A pull on the empty circle (or the home's page switch) while its first page is on the
// way asks for nothing more: the page is listed once.
TEST_F(SquareTest, APullWhileTheFirstPageIsOnItsWayListsItsPostsOnce) {
    auto held = std::make_shared<sample_service::Hold>();
    service().route("GET", "services/norvo/feed/%@/list/1", [held](const RecordedRequest& request) {
        if (request.queryValue("filter").value_or("") != "square:school" || request.queryValue("maxIdNotIncludeSelf"))
            return Reply::json(Json::array());
        Reply reply = Reply::json(posts(30, 2));
        reply.hold = held;
        return reply;
    });
    show();
    square = home->squareViewController();
    ASSERT_TRUE(square);
    ASSERT_TRUE(pumpUntil([&] { return squareRequests().size() == 1; }));
    square->reloadTableViewDataSource();
    square->getNewData();
    held->release();
    ASSERT_TRUE(pumpUntil([&] { return !squareIds().empty(); }));
    settle();
    EXPECT_EQ(squareIds(), (std::vector<long long>{30, 29}));
    size_t firstPages = 0;
    for (const auto& request : squareRequests()) firstPages += !request.queryValue("maxIdNotIncludeSelf");
    EXPECT_EQ(firstPages, 1u);
    EXPECT_EQ(rows(), 3);
}

// A page that comes back as anything but a list is a failed page, not the end of the
// list: the load-more row offers a retry, which asks below the same post.
TEST_F(SquareTest, APageThatIsNoListOffersARetryInsteadOfEndingTheList) {
    queue(Reply::json(posts(20, 2)));
    showSquare();
    for (const Reply& bad : {Reply::json({{"success", 0}}), Reply::text("<html>", "text/html")}) {
        queue(bad);
        square->againGetListData();
        settle();
        EXPECT_TRUE(square->isFalse());
        EXPECT_FALSE(square->isLoading());
        EXPECT_EQ(banner(), "请求失败,请稍后再试");
        auto more = square->cellForRowAtIndexPath(*square->squareTable(), {0, 2});
        EXPECT_TRUE(shows(*more, "点击重新加载"));
        EXPECT_FALSE(shows(*more, "已加载全部"));
    }
    queue(Reply::json(posts(18, 2)));
    square->againGetListData();
    settle();
    EXPECT_EQ(squareRequests().back().queryValue("maxIdNotIncludeSelf"), "19");
    EXPECT_EQ(squareIds(), (std::vector<long long>{20, 19, 18, 17}));
}

TEST_F(SquareTest, ARefreshAddsWhatIsNewReplacesAListedPostByIdAndCountsTheWholeReply) {
    queue(Reply::json(posts(20, 3)));
    showSquare();
    Json reply = Json::array({post(21, "new"), post(20, "changed")});
    reply[1]["likeCount"] = "5";
    queue(Reply::json(reply));
    square->reloadTableViewDataSource();
    ASSERT_TRUE(pumpUntil([&] { return squareIds().size() == 4; }));
    EXPECT_EQ(squareRequests().back().queryValue("minIdNotIncludeSelf"), "20");
    EXPECT_EQ(squareIds(), (std::vector<long long>{21, 20, 19, 18}));
    EXPECT_EQ(textOf(square->squareArray().at(1).raw, "likeCount"), "5");
    ASSERT_TRUE(square->showCountLa());
    EXPECT_EQ(square->showCountLa()->text(), "发现 2 条动态");
}

// A refresh that brings no new post but changes a listed one draws that row again, with the
// load-more row below the posts; the rows it left as they were are not drawn again.
TEST_F(SquareTest, ARefreshThatChangesOneListedPostDrawsOnlyThatRowAndTheLoadMoreRow) {
    queue(Reply::json(posts(20, 2)));
    showSquare();
    const std::size_t before = square->squareTable()->updates().size();
    Json reply = Json::array({post(20, "changed")});
    queue(Reply::json(reply));
    square->reloadTableViewDataSource();
    ASSERT_TRUE(pumpUntil([&] { return square->squareArray().at(0).content == "changed"; }));
    settle();
    std::set<int> drawn;
    const auto& updates = square->squareTable()->updates();
    for (std::size_t i = before; i < updates.size(); ++i) {
        ASSERT_EQ(updates[i].kind, TableViewUpdate::Kind::ReloadRows);
        for (const auto& path : updates[i].rows) drawn.insert(path.row);
    }
    EXPECT_EQ(drawn, (std::set<int>{0, 2}));
    EXPECT_EQ(squareIds(), (std::vector<long long>{20, 19}));
}

TEST_F(SquareTest, RepliesOfTheWrongShapeListNothingAndLoseNothing) {
    queue(Reply::json(posts(20, 2)));
    showSquare();
    const Reply bad[] = {Reply::json({{"success", 0}}), Reply::text("<html>", "text/html"),
                         Reply::json(Json::array({1, "x", nullptr})), Reply::text("", "text/plain", 500)};
    for (const auto& reply : bad) {
        queue(reply);
        square->reloadTableViewDataSource();
        settle();
        EXPECT_EQ(squareIds(), (std::vector<long long>{20, 19}));
    }
}

TEST_F(SquareTest, DeletesAndCommentsStayInStepWithTheClassCircleBothWays) {
    Json shared = posts(50, 2);
    shared[0]["uid"] = "1001";
    queue(Reply::json(shared));
    showSquare();
    ASSERT_EQ(squareIds().size(), 2u);

    // A comment sent from the tab bar raises the count where the post is listed.
    ASSERT_TRUE(commentOn("50", {{"id", 901}, {"content", "好"}}));
    EXPECT_EQ(textOf(square->squareArray().at(0).raw, "commentCount"), "1");
    EXPECT_EQ(textOf(square->squareArray().at(0).raw.at("comments")[0], "content"), "好");

    // A delete in the class circle or on the detail screen removes it here.
    PostStore::shared().postDeleted(ActionSession(), "49", nullptr);
    EXPECT_EQ(squareIds(), (std::vector<long long>{50}));

    // A delete here tells the class circle, through the posts' store, with the post as it was.
    std::vector<std::string> told;
    auto token = PostStore::shared().observe([&](const PostChange& change) {
        if (change.kind == PostChange::Kind::Deleted && change.record) told.push_back(textOf(change.record->raw, "id"));
    });
    service().setReply("GET", "/services/norvo/user/1001/feed/50/message/delete", Reply::json({{"success", 1}}));
    square->toDeleteDynamicWith("50", 0);
    ASSERT_TRUE(pumpUntil([&] { return squareIds().empty(); }));
    EXPECT_EQ(told, std::vector<std::string>{"50"});
}

TEST_F(SquareTest, AFailedDeleteTellsTheUserAndKeepsThePost) {
    queue(Reply::json(posts(50, 1)));
    showSquare();
    // After an answer that is no answer (an error page) the service is asked whether it has
    // the post still: the user's own posts list it.
    {
        std::lock_guard guard(mutex_);
        ownPosts_ = posts(50, 1);
    }
    for (const Reply& reply : {Reply::json({{"success", 0}, {"message", "只能删除自己的动态"}}),
                               Reply::text("oops", "text/plain", 500)}) {
        service().setReply("GET", "/services/norvo/user/1001/feed/50/message/delete", reply);
        square->toDeleteDynamicWith("50", 0);
        ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
        EXPECT_EQ(AlertView::topAlert()->title(), "删除失败,请重新删除");
        AlertView::clearVisible();
        EXPECT_EQ(squareIds(), (std::vector<long long>{50}));
    }
}

TEST_F(SquareTest, SheetAnswersMeanWhatTheirKindSaysOnBothLists) {
    queue(Reply::json(posts(60, 2)));
    MVTtirraDataBase::insertDynamicWithArr(posts(60, 2), "1001");
    showSquare();
    struct Case {
        int kind;
        const char* answer;
        const char* expected;  // "forward", "delete", "report" or ""
    };
    const Case cases[] = {{0, "4", "report"}, {0, "1", ""},       {1, "1", "forward"}, {1, "4", "report"},
                          {2, "1", "delete"}, {2, "4", "delete"}, {3, "1", "delete"},  {3, "2", "forward"},
                          {3, "4", ""},       {5, "1", ""}};
    for (bool onSquare : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(onSquare ? "square " : "home ") + std::to_string(c.kind) + " " + c.answer);
            if (onSquare) square->deleteDynamicWith("60", 0, c.kind);
            else home->deleteDynamicWith("60", 0, c.kind);
            cancelSheet();
            if (onSquare) square->showSquareSelectedWhichWith(std::stoll(c.answer));
            else home->showSelectedWhichWith(std::stoll(c.answer));
            settle(0.5);
            EXPECT_EQ(sheetOutcome(), c.expected);
            clearOutcome();
        }
    }
}

// The sheet a list asks for shows the buttons of the post's kind; the button a finger
// presses is carried out by that list, which then waits for no sheet.
TEST_F(SquareTest, TheSheetShowsTheKindsButtonsAndThePressedOneActsOnTheListThatAsked) {
    queue(Reply::json(posts(60, 2)));
    MVTtirraDataBase::insertDynamicWithArr(posts(60, 2), "1001");
    // The service holds the post the detail screen opens: one it has not is gone from every list.
    service().setReply("GET", "/services/norvo/user/1001/feed/60/stateCount", Reply::json({{"success", 1}}));
    showSquare();
    const std::vector<std::string> view{"查 看", "举 报"}, share{"查 看", "转 发", "举 报"}, own{"查 看", "删 除"},
        ownShared{"查 看", "删 除", "转 发"};
    struct Case {
        int kind;
        const std::vector<std::string>& buttons;
        long press;
        const char* expected;  // as sheetOutcome
    };
    const Case cases[] = {{0, view, 0, "detail"},      {0, view, 1, "report"},       {1, share, 1, "forward"},
                          {1, share, 2, "report"},     {2, own, 1, "delete"},        {3, ownShared, 1, "delete"},
                          {3, ownShared, 2, "forward"}, {3, ownShared, 3, ""}};
    for (bool onSquare : {true, false}) {
        FeedPostList& list = onSquare ? static_cast<FeedPostList&>(*square) : *home;
        FeedPostList& other = onSquare ? static_cast<FeedPostList&>(*home) : *square;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(onSquare ? "square " : "home ") + std::to_string(c.kind) + "/" +
                         std::to_string(c.press));
            list.deleteDynamicWith("60", 0, c.kind);
            auto sheet = driver->sheet();
            ASSERT_TRUE(sheet);
            EXPECT_EQ(sheet->tag(), 10 + c.kind);
            ASSERT_EQ(sheet->numberOfButtons(), long(c.buttons.size()) + 1);
            EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "取 消");
            for (size_t i = 0; i < c.buttons.size(); ++i) EXPECT_EQ(sheet->buttonTitleAtIndex(long(i)), c.buttons[i]);
            EXPECT_TRUE(list.showAS());
            EXPECT_FALSE(other.showAS());
            ASSERT_TRUE(driver->pressSheetButton(c.press));
            settle(0.5);
            EXPECT_FALSE(driver->sheet());
            EXPECT_FALSE(list.showAS());
            EXPECT_EQ(sheetOutcome(), c.expected);
            clearOutcome();
        }
    }
}

TEST_F(SquareTest, APostOfNoKnownKindShowsNoSheetAndTheNextOneStillDoes) {
    queue(Reply::json(posts(60, 2)));
    showSquare();
    square->deleteDynamicWith("60", 0, 5);
    settle(0.5);
    EXPECT_FALSE(driver->sheet());
    EXPECT_FALSE(square->showAS());
    square->deleteDynamicWith("60", 0, 1);
    auto sheet = driver->sheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), 11);
}

// The lists share the sheet's answers but one: a sheet of kind 2 (the user's own post)
// asks to delete on any later button from the class circle, on the second, third and
// fifth only from the school circle.
TEST_F(SquareTest, AKindTwoSheetsFourthButtonDeletesOnlyFromTheClassCircle) {
    queue(Reply::json(posts(60, 2)));
    MVTtirraDataBase::insertDynamicWithArr(posts(60, 2), "1001");
    showSquare();
    for (bool onSquare : {true, false}) {
        SCOPED_TRACE(onSquare ? "square" : "home");
        if (onSquare) square->deleteDynamicWith("60", 0, 2);
        else home->deleteDynamicWith("60", 0, 2);
        cancelSheet();
        if (onSquare) square->showSquareSelectedWhichWith(3);
        else home->showSelectedWhichWith(3);
        settle(0.5);
        auto alert = AlertView::topAlert();
        EXPECT_EQ(alert && alert->title() == "确认删除？", !onSquare);
        AlertView::clearVisible();
    }
}

TEST_F(SquareTest, OneSheetIsPendingAndAnOutgoingHomeIgnoresAnswers) {
    queue(Reply::json(posts(60, 2)));
    showSquare();
    square->deleteDynamicWith("60", 0, 0);
    square->deleteDynamicWith("59", 1, 2);
    ASSERT_EQ(ActionSheet::visibleSheets().size(), 1u);
    EXPECT_EQ(driver->sheet()->tag(), 10);
    // The second request still chose the post the open sheet acts on.
    EXPECT_EQ(square->dynamicId(), "59");
    EXPECT_EQ(square->showATag(), 2);
    cancelSheet();

    home->deleteDynamicWith("60", 0, 2);
    home->setIsSetNil(true);
    ASSERT_TRUE(driver->sheet());
    driver->pressSheetButton(1);  // "删 除"
    settle(0.5);
    EXPECT_EQ(AlertView::topAlert(), nullptr);
}

TEST_F(SquareTest, AReportNameWithAmpersandAndChineseStaysOneValue) {
    Json list = posts(70, 1);
    list[0]["name"] = "李&明=1";
    list[0]["uid"] = "2001";
    queue(Reply::json(list));
    showSquare();
    square->deleteDynamicWith("70", 0, 0);
    ASSERT_TRUE(driver->sheet());
    ASSERT_EQ(driver->sheet()->buttonTitleAtIndex(1), "举 报");
    driver->pressSheetButton(1);
    settle(0.5);
    auto report = std::dynamic_pointer_cast<MVTReportViewController>(home->presentedViewController());
    ASSERT_TRUE(report);
    // The home's join-a-class check came first: 王老师 has classes, so the page opened.
    auto request = service().lastRequest("/report/70");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryValue("name"), "李&明=1");
    EXPECT_EQ(request->queryValue("targetUid"), "2001");
    EXPECT_EQ(request->queryValue("uid"), "1001");
    EXPECT_EQ(request->queryValue("type"), "essay");
    EXPECT_EQ(request->queryValue("mobile"), "1");

    // A sheet for a row the list no longer has reports no author of the sheet before it.
    home->dismissViewController(false);
    settle(0.5);
    square->deleteDynamicWith("71", 5, 0);
    ASSERT_TRUE(driver->sheet());
    driver->pressSheetButton(1);
    settle(0.5);
    auto unlisted = service().lastRequest("/report/71");
    ASSERT_TRUE(unlisted);
    EXPECT_EQ(unlisted->queryValue("targetUid"), "");
    EXPECT_EQ(unlisted->queryValue("name"), "");
}

}  // namespace
