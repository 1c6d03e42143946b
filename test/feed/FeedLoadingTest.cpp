#include "FeedFixture.h"

#include "platform/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"

#include <cmath>

using namespace platform;
using sample_service::Reply;

namespace {

class FeedLoadingTest : public testing_support::FeedTest {
protected:
    Json cached(int offset = 0) { return MVTtirraDataBase::selectDynamicData("1001", offset); }
    std::string message() const { return home->showCountLa() ? home->showCountLa()->text() : std::string(); }
};

TEST_F(FeedLoadingTest, TheCacheGivesPagesOfFifteenBeforeTheServiceIsAskedBelowTheOldestPost) {
    MVTtirraDataBase::insertDynamicWithArr(posts(120, 20), "1001");
    service().setReply("GET", listPath(), Reply::json(Json::array()));
    show();
    EXPECT_EQ(listedIds().size(), 15u);
    EXPECT_EQ(listedIds().front(), 120);
    settle();
    // The start's refresh asked for posts above the newest one.
    auto refresh = service().lastRequest(listPath());
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->queryValue("minIdNotIncludeSelf"), "120");
    EXPECT_TRUE(refresh->queryValue("dateline"));
    const auto before = requestsTo(listPath());

    home->getData();
    settle();
    EXPECT_EQ(listedIds().size(), 20u);
    EXPECT_EQ(requestsTo(listPath()), before);

    home->getData();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()) == before + 1; }));
    auto page = service().lastRequest(listPath());
    EXPECT_EQ(page->queryValue("maxIdNotIncludeSelf"), "101");
    EXPECT_EQ(page->queryValue("limit"), "15");
    EXPECT_FALSE(page->queryValue("minIdNotIncludeSelf"));
    EXPECT_FALSE(page->queryValue("filter"));
    settle();
    // The empty page ends the list: nothing more is asked for.
    EXPECT_FALSE(home->isLoading());
}

TEST_F(FeedLoadingTest, PostsThatNameNoTextOrCountShowNoPlaceholder) {
    Json reply = posts(300, 6);
    const Json none[] = {"(null)", "<null>", nullptr};
    for (std::size_t i = 0; i < reply.size(); ++i) {
        reply[i]["content"] = none[i % 3];
        reply[i]["likeCount"] = none[(i + 1) % 3];
        reply[i]["commentCount"] = none[(i + 2) % 3];
        reply[i]["love"] = none[i % 3];
        reply[i]["comments"] = Json::array({{{"id", 1}, {"name", none[(i + 1) % 3]}, {"content", "好"}}});
    }
    service().setReply("GET", listPath(), Reply::json(reply));
    show();
    settle();
    ASSERT_EQ(listedIds().size(), 6u);
    for (const std::string& text : driver->visibleTexts()) {
        EXPECT_EQ(text.find("<null>"), std::string::npos) << text;
        EXPECT_EQ(text.find("(null)"), std::string::npos) << text;
    }
    EXPECT_TRUE(driver->byText("0"));
}

TEST_F(FeedLoadingTest, NewPostsAreCountedAndSixteenOrMoreDropTheUsersCache) {
    struct Case {
        const char* total;
        const char* message;
        bool cacheKept;
    };
    const Case cases[] = {{"15", "发现 15 条动态", true}, {"16", "发现 16 条新动态", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        MVTtirraDataBase::deleteDynamicWith("1001");
        MVTtirraDataBase::insertDynamicWithArr(posts(100, 15), "1001");
        Json reply = posts(116, 15);
        reply[0]["updateTime"] = "1767600100";
        reply[0]["totalCount"] = c.total;
        reply[0]["updateData"] = Json::array({{{"id", 100},
                                              {"commentCount", "7"},
                                              {"likeCount", "2"},
                                              {"love", "1"},
                                              {"likeUsers", "a,b"},
                                              {"comments", Json::array({{{"name", "a"}, {"content", "hi"}}})}}});
        service().setReply("GET", listPath(), Reply::json(reply));
        show();
        ASSERT_TRUE(pumpUntil([&] { return !listedIds().empty() && listedIds().front() == 116; }));
        EXPECT_EQ(listedIds().size(), 15u);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(UserDefaults::standard().stringForKey("user:1001"), "1767600100");
        const Json older = cached(15);
        if (c.cacheKept) {
            ASSERT_EQ(older.size(), 15u);
            EXPECT_EQ(textOf(older[0], "id"), "100");
            EXPECT_EQ(textOf(older[0], "commentCount"), "7");
            EXPECT_EQ(older[0]["likeUsers"], Json::array({{{"name", "a"}, {"uid", ""}}, {{"name", "b"}, {"uid", ""}}}));
        } else {
            EXPECT_TRUE(older.empty());
        }
        settle();
    }
}

// The result bar of a refresh that brought posts is seen: it slides in and becomes opaque
// (0.4 s), stays, and fades (0.4 s after 0.5 s), frame by frame on the screen. (Its fade
// was asked for a turn after its showing and started from the nearly clear bar of that
// moment, so that it went from clear to clear.)
TEST_F(FeedLoadingTest, TheResultBarOfARefreshShowsInItsFramesAndThenGoes) {
    MVTtirraDataBase::insertDynamicWithArr(posts(100, 15), "1001");
    Json reply = posts(103, 3);
    reply[0]["updateTime"] = "1767600100";
    reply[0]["totalCount"] = "3";
    service().setReply("GET", listPath(), Reply::json(reply));
    show();
    ASSERT_TRUE(pumpUntil([&] { return !listedIds().empty() && listedIds().front() == 103; }));
    auto bar = home->showCountLa();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), "发现 3 条动态");
    const Color green = Color::rgb255(58, 145, 32);
    auto seenGreen = [&] {
        auto frame = Renderer::renderScreen(driver->window());
        // Where the bar is drawn in this frame: its model frame is already where it goes next.
        const Rect place = bar->superview()->convertRectTo(bar->presentation().frame(), nullptr);
        const double scale = frame->pixelWidth() / driver->window().bounds().width();
        const Color c = frame->colorAt(int((place.minX() + 8) * scale), int(place.midY() * scale));
        return std::abs(c.r - green.r) < 0.03 && std::abs(c.g - green.g) < 0.03 && std::abs(c.b - green.b) < 0.03;
    };
    int shownFrames = 0;
    double first = -1;
    for (int frame = 1; frame <= 120; ++frame) {  // two seconds at 60 frames a second
        advance(1.0 / 60);
        RunLoop::main().pump();
        if (bar->presentation().alpha > 0.99 && std::abs(bar->presentation().frame().minY() - 5) < 0.01) {
            if (first < 0) first = frame / 60.0;
            // What the screen shows in such a frame: the bar's own green.
            if (shownFrames++ % 3 == 0) {
                EXPECT_TRUE(seenGreen()) << frame;
            }
        }
    }
    EXPECT_GT(shownFrames, 3) << "the bar stays whole between its showing and its fading";
    EXPECT_NEAR(first, 0.4, 0.05);
    // Gone in the end, above the list, clear.
    EXPECT_DOUBLE_EQ(bar->presentation().alpha, 0);
    EXPECT_FALSE(seenGreen());
}

TEST_F(FeedLoadingTest, ChangedCountsMatchWholeIdsOnlyAndDoNotReReadTheCache) {
    Json list = Json::array({post(115), post(15), post(5)});
    MVTtirraDataBase::insertDynamicWithArr(list, "1001");
    // No new posts: the first element is no post and carries only the changes.
    Json reply = Json::array({{{"updateTime", "1767600200"},
                               {"updateData", Json::array({{{"id", 5},
                                                            {"commentCount", "4"},
                                                            {"likeCount", "1"},
                                                            {"love", "1"},
                                                            {"likeUsers", "<null>"},
                                                            {"comments", Json::array()}}})}}});
    service().setReply("GET", listPath(), Reply::json(reply));
    show();
    ASSERT_TRUE(pumpUntil([&] { return textOf(home->dataArray().at(2).raw, "commentCount") == "4"; }));
    EXPECT_EQ(message(), "");
    EXPECT_EQ(textOf(home->dataArray().at(0).raw, "commentCount"), "0");
    EXPECT_EQ(textOf(home->dataArray().at(1).raw, "commentCount"), "0");
    EXPECT_EQ((home->dataArray().at(2).raw)["likeUsers"], Json::array());
    const Json stored = cached();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(textOf(stored[2], "commentCount"), "4");
    EXPECT_EQ(textOf(stored[1], "commentCount"), "0");
    EXPECT_EQ(stored[2]["likeUsers"], Json::array());

    // A comment for "15" goes to post 15, not 115.
    ASSERT_TRUE(commentOn("15", {{"id", 901}, {"name", "王老师"}, {"content", "好"}}));
    EXPECT_EQ(textOf(home->dataArray().at(1).raw, "commentCount"), "1");
    EXPECT_EQ(textOf(home->dataArray().at(0).raw, "commentCount"), "0");
    // A post deleted elsewhere: 5 goes, 15 and 115 stay, in the list and in the cache.
    PostStore::shared().postDeleted(ActionSession(), "5", nullptr);
    EXPECT_EQ(listedIds(), (std::vector<long long>{115, 15}));
    EXPECT_EQ(cached().size(), 2u);
}

// A refresh whose values are null, "<null>" or "(null)" has no values there: it neither
// empties the cache as a page of new posts would, nor writes "<null>" over cached counts,
// praisers or comments, nor sends "<null>" back as the next refresh's time.
TEST_F(FeedLoadingTest, ARefreshWithoutValuesNeitherWipesNorOverwritesTheCache) {
    Json list = posts(100, 15);
    list[0]["commentCount"] = "3";
    list[0]["likeCount"] = "2";
    list[0]["likeUsers"] = Json::array({{{"name", "a"}, {"uid", "7"}}});
    list[0]["comments"] = Json::array({{{"name", "a"}, {"content", "hi"}}});
    const Json changes = Json::array({{{"id", 100},
                                       {"commentCount", nullptr},
                                       {"likeCount", "<null>"},
                                       {"love", "(null)"},
                                       {"likeUsers", nullptr},
                                       {"comments", "<null>"}}});
    const Json cases[] = {
        {{"id", nullptr}, {"totalCount", 16}, {"updateTime", "1767600300"}},
        {{"id", "<null>"}, {"totalCount", "16"}, {"updateTime", "1767600300"}},
        {{"id", "(null)"}, {"totalCount", 40}, {"updateTime", "1767600300"}, {"updateData", changes}},
        {{"updateTime", nullptr}, {"updateData", changes}},
        {{"updateTime", "<null>"}, {"totalCount", nullptr}, {"updateData", changes}},
    };
    MVTtirraDataBase::insertDynamicWithArr(list, "1001");
    service().setReply("GET", listPath(), Reply::json(Json::array()));
    show();
    settle();
    ASSERT_EQ(listedIds().size(), 15u);
    for (const auto& first : cases) {
        SCOPED_TRACE(first.dump());
        service().setReply("GET", listPath(), Reply::json(Json::array({first})));
        const auto before = requestsTo(listPath());
        home->getNewData();
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()) == before + 1; }));
        settle(3);
        EXPECT_EQ(listedIds().size(), 15u);
        EXPECT_EQ(listedIds().front(), 100);
        const Json stored = cached();
        ASSERT_EQ(stored.size(), 15u);
        const Json shown = home->dataArray().at(0).raw;
        for (const Json* post : {&stored[0], &shown}) {
            EXPECT_EQ(textOf(*post, "commentCount"), "3");
            EXPECT_EQ(textOf(*post, "likeCount"), "2");
            EXPECT_EQ(textOf(*post, "love"), "0");
            EXPECT_EQ((*post)["likeUsers"], list[0]["likeUsers"]);
            EXPECT_EQ((*post)["comments"], list[0]["comments"]);
        }
        EXPECT_EQ(message(), "");
        // The next refresh sends a time, never "<null>" or "(null)".
        home->getNewData();
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()) == before + 2; }));
        const auto sent = service().lastRequest(listPath())->queryValue("dateline").value_or("");
        EXPECT_TRUE(!sent.empty() && std::isdigit(static_cast<unsigned char>(sent[0]))) << sent;
        settle(3);
    }
}

TEST_F(FeedLoadingTest, MineIsAskedOfTheServiceATenthOfASecondLaterAndNeverCached) {
    MVTtirraDataBase::insertDynamicWithArr(posts(50, 3), "1001");
    service().setReply("GET", listPath(), Reply::json(Json::array()));
    show();
    settle();
    const auto before = requestsTo(listPath());
    Json mine = Json::array({post(48, "mine", "1001"), post(40, "mine too", "1001")});
    service().setReply("GET", listPath(), Reply::json(mine));
    home->toChangeSelecet(13);
    EXPECT_EQ(home->selectLa()->text(), "我的");
    EXPECT_EQ(requestsTo(listPath()), before);
    advance(0.1);
    ASSERT_TRUE(pumpUntil([&] { return listedIds() == std::vector<long long>{48, 40}; }));
    auto request = service().lastRequest(listPath());
    EXPECT_EQ(request->queryValue("filter"), "user:me");
    EXPECT_FALSE(request->queryValue("maxIdNotIncludeSelf"));
    EXPECT_EQ(requestsTo(listPath()), before + 1);
    EXPECT_TRUE(home->isSeleted());
    EXPECT_EQ(cached().size(), 3u);
    settle();

    // A refresh of "我的" sends the filter, not the refresh time.
    home->getNewData();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()) == before + 2; }));
    auto refresh = service().lastRequest(listPath());
    EXPECT_EQ(refresh->queryValue("filter"), "user:me");
    EXPECT_EQ(refresh->queryValue("minIdNotIncludeSelf"), "48");
    EXPECT_FALSE(refresh->queryValue("dateline"));
    settle();
    // Back to the class circle: the cached list again.
    home->toChangeSelecet(10);
    EXPECT_EQ(listedIds(), (std::vector<long long>{50, 49, 48}));
    EXPECT_FALSE(home->isSeleted());
}

// A refresh of a filtered view puts what is new at the top and changes a listed post in
// place (by id): a post the service sends again is never listed twice.
TEST_F(FeedLoadingTest, AFilteredRefreshMergesPostsByIdAsTheSchoolCircleDoes) {
    service().setReply("GET", listPath(), Reply::json(Json::array()));
    show();
    settle();
    service().setReply("GET", listPath(), Reply::json(Json::array({post(48, "mine", "1001"), post(40, "mine too", "1001")})));
    home->toChangeSelecet(13);
    advance(0.1);
    ASSERT_TRUE(pumpUntil([&] { return listedIds() == std::vector<long long>{48, 40}; }));
    settle();
    Json again = Json::array({post(49, "new", "1001"), post(48, "edited", "1001")});
    again[1]["likeCount"] = "3";
    service().setReply("GET", listPath(), Reply::json(again));
    const auto before = requestsTo(listPath());
    home->getNewData();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()) == before + 1; }));
    settle();
    EXPECT_EQ(service().lastRequest(listPath())->queryValue("minIdNotIncludeSelf"), "48");
    EXPECT_EQ(listedIds(), (std::vector<long long>{49, 48, 40}));
    EXPECT_EQ(textOf(home->dataArray().at(1).raw, "likeCount"), "3");
    EXPECT_EQ(textOf(home->dataArray().at(1).raw, "content"), "edited");
    EXPECT_EQ(home->myTable()->numberOfRowsInSection(MVTHomeViewController::kPostSection), 4);
}

// A filter chosen while the class circle's first page is on its way: that page comes
// late and is dropped, so the list shows the filter's posts only.
TEST_F(FeedLoadingTest, AFilterChosenWhileAPageLoadsDropsThatPage) {
    auto held = std::make_shared<sample_service::Hold>();
    service().route("GET", "services/norvo/feed/%@/list/1", [held](const sample_service::RecordedRequest& request) {
        if (request.queryValue("filter") || request.queryValue("maxIdNotIncludeSelf")) {
            const bool mine = request.queryValue("filter").value_or("") == "user:me";
            if (!mine || request.queryValue("maxIdNotIncludeSelf")) return Reply::json(Json::array());
            return Reply::json(Json::array({post(48, "mine", "1001")}));
        }
        Reply late = Reply::json(posts(30, 2));
        late.hold = held;
        return late;
    });
    show();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()) == 1; }));
    home->toChangeSelecet(13);
    advance(0.1);
    ASSERT_TRUE(pumpUntil([&] { return listedIds() == std::vector<long long>{48}; }));
    held->release();
    settle();
    EXPECT_EQ(listedIds(), (std::vector<long long>{48}));
    EXPECT_EQ(home->myTable()->numberOfRowsInSection(MVTHomeViewController::kPostSection), 2);
}

// A page of the class circle that comes once another user has signed in is that user's
// no more than the one who asked: it is neither listed nor kept in either user's cache,
// and the screen shows no failure for it.
TEST_F(FeedLoadingTest, APageThatComesOnceAnotherUserSignedInIsNeitherListedNorCached) {
    auto held = std::make_shared<sample_service::Hold>();
    service().route("GET", "services/norvo/feed/%@/list/1", [held](const sample_service::RecordedRequest&) {
        Reply late = Reply::json(posts(30, 2));
        late.hold = held;
        return late;
    });
    show();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()) == 1; }));
    signIn("2002", "张老师", "teacher", "11");
    held->release();
    settle();
    EXPECT_TRUE(listedIds().empty());
    EXPECT_TRUE(cached().empty());
    EXPECT_TRUE(MVTtirraDataBase::selectDynamicData("2002", 0).empty());
    EXPECT_FALSE(home->isFalse());
}

TEST_F(FeedLoadingTest, RepliesThatAreNoListOfPostsChangeNothingAndEndTheLoad) {
    const std::pair<const char*, Reply> cases[] = {
        {"object", Reply::json({{"success", 0}})},
        {"text", Reply::text("hello", "text/plain")},
        {"non-JSON", Reply::text("[{\"id\": 3,", "application/json")},
        {"error status", Reply::json(posts(90, 2), 500)},
        {"huge", Reply::text(std::string(MVTHomeViewController::kMaxReplyBytes + 10, ' '), "application/json")},
    };
    MVTtirraDataBase::insertDynamicWithArr(posts(80, 2), "1001");
    service().setReply("GET", listPath(), Reply::json(Json::array()));
    show();
    settle();
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        service().setReply("GET", listPath(), reply);
        // A refresh of the listed posts.
        const auto before = requestsTo(listPath());
        home->getNewData();
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()) == before + 1; }));
        settle(3);
        EXPECT_FALSE(home->isReloading());
        EXPECT_EQ(listedIds(), (std::vector<long long>{80, 79}));
        EXPECT_EQ(cached().size(), 2u);
        // A next page: the load-more row offers a retry.
        home->againGetListData();
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()) == before + 2; }));
        settle(3);
        EXPECT_TRUE(home->isFalse());
        EXPECT_FALSE(home->isLoading());
        EXPECT_EQ(listedIds(), (std::vector<long long>{80, 79}));
        EXPECT_EQ(cached().size(), 2u);
    }
    EXPECT_EQ(MVTAppDelegate::sharedAppDelegate()->netWorkLa()->text(), "请求失败,请稍后再试");
}

TEST_F(FeedLoadingTest, PostsOfOddShapesAreListedWithoutHarm) {
    Json reply = Json::array({
        {{"id", 9}},
        {{"id", "8"}, {"content", 5}, {"likeUsers", "x"}, {"comments", {{"a", 1}}}, {"attachments", "none"},
         {"vote", Json::array({1})}, {"share", "s"}, {"activity", {{"id", 1}}}, {"uid", nullptr},
         {"commentCount", nullptr}, {"lesson", {{"courseName", 3}}}, {"links", Json::array({1, "x"})}},
        {{"id", 7}, {"attachments", Json::array({5, {{"type", "image"}}, {{"type", "audio"}}, {{"type", 3}}})},
         {"likeUsers", Json::array({5, Json::object(), "名字"})}, {"comments", Json::array({"c", {{"attachmentList", 1}}})}},
        3,
        "text",
        nullptr,
    });
    service().setReply("GET", listPath(), Reply::json(reply));
    show();
    // The post that holds nothing but its id shows nothing: it is left out.
    ASSERT_TRUE(pumpUntil([&] { return listedIds().size() == 2; }));
    settle();
    EXPECT_EQ(listedIds(), (decltype(listedIds()){8, 7}));
    // Every row was drawn: two posts and the load-more row.
    EXPECT_EQ(home->myTable()->numberOfRowsInSection(MVTHomeViewController::kPostSection), 3);
    EXPECT_TRUE(home->cellAtRow(0));
    EXPECT_EQ(cached().size(), 2u);
}

TEST_F(FeedLoadingTest, AFirstPageOnItsWayIsNotAskedForASecondTime) {
    // The first page comes late; pages below it are empty.
    auto held = std::make_shared<sample_service::Hold>();
    service().route("GET", "services/norvo/feed/%@/list/1", [held](const sample_service::RecordedRequest& request) {
        if (request.queryValue("maxIdNotIncludeSelf")) return Reply::json(Json::array());
        Reply reply = Reply::json(Json::array({Json{{"id", 3}, {"content", "a"}}, Json{{"id", 2}, {"content", "b"}}}));
        reply.hold = held;
        return reply;
    });
    show();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(listPath()) == 1; }));
    // What a view change or a pull asks for while the list is still empty.
    home->getNewData();
    home->reloadTableViewDataSource();
    held->release();
    ASSERT_TRUE(pumpUntil([&] { return listedIds().size() == 2; }));
    settle();
    // The first page once, then the (empty) page below it.
    size_t firstPages = 0;
    for (const auto& request : service().requests())
        if (request.path == listPath() && !request.queryValue("maxIdNotIncludeSelf") && !request.queryValue("filter"))
            ++firstPages;
    EXPECT_EQ(firstPages, 1u);
    EXPECT_EQ(listedIds(), (std::vector<long long>{3, 2}));
}

TEST_F(FeedLoadingTest, TheTabBarsReloadButtonRestsFromEachLoadToTheEndOfItsClosingAnimation) {
    MVTtirraDataBase::insertDynamicWithArr(posts(115, 15), "1001");
    service().setReply("GET", listPath(), Reply::json(Json::array()));
    home = std::make_shared<MVTHomeViewController>();
    auto tabs = std::make_shared<MyTabBarController>();
    tabs->addMyitems();
    std::vector<std::shared_ptr<ViewController>> stacks{myNavigationController::withRoot(home)};
    for (int i = 1; i < 5; ++i) stacks.push_back(myNavigationController::withRoot(std::make_shared<ViewController>()));
    tabs->setViewControllers(stacks);
    tabs->setSelectedIndex(0);
    driver->show(tabs);
    settle();
    auto reload = tabs->reloadDynamicBtn();
    ASSERT_TRUE(reload);
    EXPECT_TRUE(reload->isUserInteractionEnabled());

    struct Case {
        const char* name;
        Reply reply;
    };
    Reply late = Reply::json(posts(117, 2));
    late.hold = std::make_shared<sample_service::Hold>();
    Reply failed = Reply::text("busy", "text/plain", 500);
    failed.hold = std::make_shared<sample_service::Hold>();
    const Case cases[] = {{"new posts", late}, {"a failed refresh", failed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = requestsTo(listPath());
        service().setReply("GET", listPath(), c.reply);
        home->reloadNewData();
        EXPECT_FALSE(reload->isUserInteractionEnabled());
        c.reply.hold->release();
        // Answered and handled, the closing animation still to run: still resting.
        ASSERT_TRUE(pumpUntil([&] {
            BackgroundQueue::shared().waitIdle();
            return requestsTo(listPath()) == before + 1 && HttpEngine::shared().activeCount() == 0 &&
                   !RunLoop::main().hasPendingTasks();
        }));
        advance(0.6);
        EXPECT_FALSE(reload->isUserInteractionEnabled());
        settle();
        EXPECT_TRUE(reload->isUserInteractionEnabled());
    }
    EXPECT_EQ(listedIds().front(), 117);
    tabs->clearNotif();
}

TEST_F(FeedLoadingTest, AnEmptyFirstPageSaysSoAndOfflineListsNothing) {
    service().setReply("GET", listPath(), Reply::json(Json::array()));
    show();
    settle();
    EXPECT_TRUE(listedIds().empty());
    EXPECT_EQ(home->myTable()->numberOfRowsInSection(MVTHomeViewController::kPostSection), 0);
    EXPECT_EQ(MVTAppDelegate::sharedAppDelegate()->netWorkLa()->text(), "暂时没有数据");
}

TEST_F(FeedLoadingTest, TheLocalRefreshTimeIsTheMillisecondTimeCutToTenDigits) {
    clock_->set(1767600123.456);
    EXPECT_EQ(MVTHomeViewController::getNowRefreshTime(), "1767600123");
}

}  // namespace
