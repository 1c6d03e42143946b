// The campus news channels and articles and the discussion channels against the sample
// service: what a reply with rows, an empty reply and a failed one leave on screen, the
// article rows and pages, thread paging, the thread rows and pages, and bad replies.
#include "NoticeFixture.h"
#include "support/BannerTakedown.h"
#include "support/ListScrolling.h"

#include "notices/MVTChannelListViewController.h"
#include "notices/MVTSubscriptionListViewController.h"
#include "notices/MVTSubscriptionViewController.h"
#include "shell/MVTWebViewController.h"
#include "shell/myTableView.h"

#include "core/ServiceAddress.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// The tests act as the teacher, user 1001. Channel and article screens are handed to the test that
// opens them, while the thread screen is kept in threads because the paging helpers work on it, so
// openThreads() has to come before showLastThread().
class NewsChannelsTest : public testing_support::NoticeTest {
protected:
    void SetUp() override {
        NoticeTest::SetUp();
        signIn("teacher");
    }
    // Waits until the screen's request is answered and its overlay is gone.
    // The requests went out and the last one's reply has been handled (the article list
    // loads without an overlay to wait for).
    bool settled(const std::shared_ptr<NewsListScreen>& screen, const std::string& path, std::size_t count) {
        // The order matters: requestInFlight() can also be false before the request goes out, so
        // the count is waited for first. It is the total for this path over the whole test, so a
        // second load passes 2.
        return waitForRequests(path, count, screen->view()) && pumpUntil([&] { return !screen->requestInFlight(); });
    }
    std::shared_ptr<MVTSubscriptionViewController> openChannels() {
        auto screen = showRoot(std::make_shared<MVTSubscriptionViewController>());
        EXPECT_TRUE(settled(screen, "rss/1001/list", 1));
        return screen;
    }
    std::shared_ptr<MVTChannelListViewController> openThreads(const std::string& kind) {
        auto screen = std::make_shared<MVTChannelListViewController>();
        // The kind is set before the screen is shown, because the title and the type parameter of
        // the first request depend on it.
        screen->setTypeString(kind);
        threads = showRoot(screen);
        EXPECT_TRUE(pumpUntil([&] { return !threads->isLoading(); }));
        return threads;
    }
    std::vector<RecordedRequest> threadRequests() { return requestsTo("1001/bbs/thread/list"); }
    // What the table does when the last row comes on screen.
    void showLastThread(bool wait = true) {
        const int last = int(threads->dataArr().size()) - 1;
        auto cell = threads->cellForRowAtIndexPath(*threads->mytableview(), {0, last});
        threads->willDisplayCell(*threads->mytableview(), *cell, {0, last});
        if (wait) {
            EXPECT_TRUE(pumpUntil([&] { return !threads->isLoading(); }));
        }
    }
    std::string rowText(const std::shared_ptr<NewsListScreen>& screen, int row, int tag) {
        auto cell = screen->cellForRowAtIndexPath(*screen->mytableview(), {0, row});
        auto label = std::dynamic_pointer_cast<Label>(cell->contentView()->viewWithTag(tag));
        // A missing label gives a text of its own, so a wrong tag does not look like a label that
        // is empty.
        return label ? label->text() : "(no label)";
    }
    // The label object outlives its time on screen, so having one is not enough: it has to sit in
    // this screen's view.
    bool labelShown(const std::shared_ptr<MVTSubscriptionViewController>& screen) {
        return screen->movieInfoLabel() && screen->movieInfoLabel()->superview() == screen->view() &&
               screen->movieInfoLabel()->text() == "暂无数据";
    }
    // Web pages are presented in a navigation controller of their own, not pushed. The result is
    // null when nothing is presented or its top screen is not a web page.
    std::shared_ptr<MVTWebViewController> presentedPage(const std::shared_ptr<ViewController>& opener) {
        auto presented = std::dynamic_pointer_cast<NavigationController>(opener->presentedViewController());
        return presented ? std::dynamic_pointer_cast<MVTWebViewController>(presented->topViewController()) : nullptr;
    }

    std::shared_ptr<MVTChannelListViewController> threads;
};

TEST_F(NewsChannelsTest, AChannelOpensItsArticlesWhoseRowsAreOneLineAndWhosePageIsShared) {
    auto channels = openChannels();
    EXPECT_EQ(channels->title(), "校园资讯");
    ASSERT_EQ(channels->dataArr().size(), 3u);
    ASSERT_TRUE(channels->mytableview());
    EXPECT_FALSE(labelShown(channels));

    channels->didSelectRowAtIndexPath(*channels->mytableview(), {0, 0});
    auto articles = std::dynamic_pointer_cast<MVTSubscriptionListViewController>(top());
    ASSERT_TRUE(articles);
    EXPECT_EQ(articles->title(), "校园新闻");
    EXPECT_EQ(articles->rssId(), "301");
    // Articles are asked for by the channel's id, 301, where the channel list goes by the user id,
    // 1001.
    ASSERT_TRUE(settled(articles, "rss/301/content/list", 1));
    ASSERT_EQ(articles->dataArr().size(), 3u);

    // The line break of the first description and the tab of the second title are gone.
    EXPECT_EQ(rowText(articles, 0, MVTSubscriptionListViewController::kDescriptionTag),
              "四月十日，全校师生在操场上举行了春季运动会，各班同学踊跃参赛。");
    EXPECT_EQ(rowText(articles, 1, MVTSubscriptionListViewController::kTitleTag), "新图书馆正式开放");
    // The third article has no picture: the placeholder stays and nothing is asked.
    auto cell = articles->cellForRowAtIndexPath(*articles->mytableview(), {0, 2});
    auto picture = std::dynamic_pointer_cast<ImageView>(
        cell->contentView()->viewWithTag(MVTSubscriptionListViewController::kPictureTag));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->image(), Image::imageNamed("171"));

    articles->didSelectRowAtIndexPath(*articles->mytableview(), {0, 0});
    auto page = presentedPage(articles);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isNeedToShare());
    EXPECT_TRUE(page->isFromHomeView());
    // The article's title, link and picture travel in the dictionary handed to the page, link and
    // picture as full addresses on the service; the web view then loads that same link.
    EXPECT_EQ(textOf(page->myDict().raw, "title"), "我校举行春季运动会");
    EXPECT_EQ(textOf(page->myDict().raw, "link"), service().baseUrl() + "news/article/n1");
    EXPECT_EQ(textOf(page->myDict().raw, "image"), service().baseUrl() + "news/pictures/article-3.png");
    ASSERT_TRUE(page->web());
    EXPECT_EQ(page->web()->request().url(), service().baseUrl() + "news/article/n1");
    page->dismissViewController(false);
    driver->pump();

    // Back to the channels: their rows as they were, without another request.
    articles->goback();
    driver->pump();
    EXPECT_EQ(top(), channels);
    EXPECT_EQ(channels->dataArr().size(), 3u);
    EXPECT_EQ(requestsTo("rss/1001/list").size(), 1u);
}

TEST_F(NewsChannelsTest, AnEmptyFirstReplyShowsOnlyTheLabelAndRowsLaterTakeItAway) {
    service().setReply("GET", "/services/norvo/rss/1001/list", Reply::json(Json::array()));
    auto channels = openChannels();
    EXPECT_TRUE(labelShown(channels));
    // An empty first reply makes no table; one appears with the rows of the second load below.
    EXPECT_FALSE(channels->mytableview());

    service().clearReplies();
    channels->initDataArray();
    ASSERT_TRUE(settled(channels, "rss/1001/list", 2));
    EXPECT_FALSE(channels->movieInfoLabel()->superview());
    ASSERT_TRUE(channels->mytableview());
    EXPECT_EQ(channels->dataArr().size(), 3u);

    // An empty refresh lays the label over the rows it keeps, and the pull ends.
    service().setReply("GET", "/services/norvo/rss/1001/list", Reply::json(Json::array()));
    channels->reloadTableViewDataSource();
    EXPECT_TRUE(channels->reloading());
    ASSERT_TRUE(settled(channels, "rss/1001/list", 3));
    EXPECT_TRUE(labelShown(channels));
    EXPECT_EQ(channels->dataArr().size(), 3u);
    // An empty reply ends the pull without the clock being moved on.
    EXPECT_FALSE(channels->reloading());
}

TEST_F(NewsChannelsTest, AFailedFirstLoadLeavesAnEmptyTableThatCanBePulledAgain) {
    // The third reply has a list, but inside an object, and the fourth is a list whose items are
    // not objects: both count as failures. The last is 3 MiB of opening brackets, a nesting that
    // never closes.
    const std::vector<Reply> failures = {
        Reply::text("busy", "text/plain", 500),
        Reply::text("<html>not json</html>", "text/html"),
        Reply::json({{"list", Json::array({{{"name", "x"}}})}}),
        Reply::json(Json::array({1, "two"})),
        Reply::text(std::string(3 * 1024 * 1024, '['), "application/json"),
    };
    std::size_t asked = 0;
    for (const auto& failure : failures) {
        service().setReply("GET", "/services/norvo/rss/1001/list", failure);
        auto channels = openChannels();
        // Each round opens a new screen on the same service, so the requests add up and the pull
        // below is awaited as one more than the count so far.
        asked = requestsTo("rss/1001/list").size();
        // A failure leaves a table without rows, where an empty reply leaves the label and no
        // table: the table is what can be pulled to ask again. The message cuts the body to 40
        // characters because one of the bodies is 3 MiB.
        ASSERT_TRUE(channels->mytableview()) << failure.body.substr(0, 40);
        EXPECT_TRUE(channels->dataArr().empty());
        EXPECT_FALSE(labelShown(channels));
        EXPECT_FALSE(driver->alert());

        service().clearReplies();
        channels->reloadTableViewDataSource();
        ASSERT_TRUE(settled(channels, "rss/1001/list", asked + 1));
        EXPECT_EQ(channels->dataArr().size(), 3u);
    }

    // No network: the banner, the overlay gone, nothing else.
    Reachability::setOverride(ReachabilityState::offline());
    // openChannels() is not used here: it waits for a request, and without a network none goes
    // out.
    auto channels = showRoot(std::make_shared<MVTSubscriptionViewController>());
    ASSERT_TRUE(pumpUntil([&] { return bannerText() == "没有网络,请检查网络连接"; }));
    auto hud = ProgressHUD::HUDForView(channels->view());
    EXPECT_TRUE(!hud || !hud->isShowing());
    EXPECT_FALSE(channels->mytableview());
}

TEST_F(NewsChannelsTest, EveryOutcomeOfAPullEndsItAndAPullDuringALoadIsDropped) {
    auto channels = openChannels();
    ASSERT_EQ(channels->dataArr().size(), 3u);
    // No reply set means the sample service's own three rows; offline cuts the network in place of
    // a reply.
    struct Case {
        std::string what;
        std::optional<Reply> reply;
        bool offline;
    };
    const std::vector<Case> cases = {
        {"rows", std::nullopt, false},
        {"empty", Reply::json(Json::array()), false},
        {"failure", Reply::text("busy", "text/plain", 500), false},
        {"not a list", Reply::json({{"name", "x"}}), false},
        {"no network", std::nullopt, true},
    };
    std::size_t asked = requestsTo("rss/1001/list").size();
    for (const auto& c : cases) {
        service().clearReplies();
        if (c.reply) service().setReply("GET", "/services/norvo/rss/1001/list", *c.reply);
        Reachability::setOverride(c.offline ? ReachabilityState::offline() : ReachabilityState::viaWifi());
        channels->reloadTableViewDataSource();
        if (!c.offline) {
            // asked grows just in the rounds with a network: from 1 after opening to 5 after four
            // of them. The check behind the loop then shows that the offline pull sent nothing.
            ASSERT_TRUE(settled(channels, "rss/1001/list", ++asked)) << c.what;
        }
        advance(MVTSubscriptionViewController::kEndPullDelay);
        EXPECT_TRUE(pumpUntil([&] { return !channels->reloading(); })) << c.what;
        EXPECT_EQ(channels->dataArr().size(), 3u) << c.what;
        testing_support::takeDownNetworkBanner();
    }
    EXPECT_EQ(requestsTo("rss/1001/list").size(), asked);

    // The last round left the network off, and the held load below needs it.
    Reachability::setOverride(ReachabilityState::viaWifi());
    service().clearReplies();
    Reply slow = Reply::json(Json::array({{{"name", "慢"}, {"id", 9}}}));
    slow.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/services/norvo/rss/1001/list", slow);
    channels->initDataArray();
    ASSERT_TRUE(channels->requestInFlight());
    channels->reloadTableViewDataSource();
    EXPECT_FALSE(channels->reloading());
    slow.hold->release();
    ASSERT_TRUE(settled(channels, "rss/1001/list", asked + 1));
    // One row, not four: a channel reply replaces the rows and does not add to them.
    EXPECT_EQ(channels->dataArr().size(), 1u);
    EXPECT_EQ(requestsTo("rss/1001/list").size(), asked + 1);
}

TEST_F(NewsChannelsTest, TwentyFiveTeacherThreadsComeInAFullPageAndAShortOne) {
    openThreads("teacherChannel");
    EXPECT_EQ(threads->title(), "教师频道");
    ASSERT_EQ(threads->dataArr().size(), 20u);
    EXPECT_TRUE(threads->isHaveMore());
    // Twenty rows fill the limit, so the next page to ask for is 2. The five rows of that page are
    // under the limit and end the paging at 25.
    EXPECT_EQ(threads->currentPage(), 2);
    ASSERT_EQ(threadRequests().size(), 1u);
    EXPECT_EQ(threadRequests()[0].queryValue("limit"), "20");
    EXPECT_EQ(threadRequests()[0].queryValue("page"), "1");
    EXPECT_EQ(threadRequests()[0].queryValue("type"), "teacher");

    showLastThread();
    ASSERT_EQ(threadRequests().size(), 2u);
    EXPECT_EQ(threadRequests()[1].queryValue("page"), "2");
    EXPECT_EQ(threads->dataArr().size(), 25u);
    EXPECT_FALSE(threads->isHaveMore());
    // Index 20 is the first row of page 2, so this shows that the new rows went behind the old
    // twenty.
    EXPECT_EQ(threads->dataArr().at(20).subject, "教学反思如何写");

    showLastThread();
    driver->pump();
    EXPECT_EQ(threadRequests().size(), 2u);

    // A finger scrolls to the end and back: the rows' cells are cleared and filled again.
    ASSERT_TRUE(testing_support::scrollToEndAndBack(*driver, threads->mytableview()));
    EXPECT_TRUE(driver->byText(threads->dataArr().at(0).subject));
    threads->mytableview()->reloadData();
    driver->pump();
    EXPECT_TRUE(driver->byText(threads->dataArr().at(0).subject));
}

TEST_F(NewsChannelsTest, AnEmptyPageAfterAFullOneAndAnEmptyRefreshKeepTheRows) {
    bool empty = false;
    // Page 1 gives twenty threads with tids 10 to 29, other pages none. The flag empty is captured
    // by reference and read at each request, so setting it below empties page 1 as well.
    service().route("GET", "services/norvo/%@/bbs/thread/list", [&](const RecordedRequest& r) {
        Json rows = Json::array();
        if (r.queryValue("page") == "1" && !empty)
            for (int i = 0; i < 20; ++i) rows.push_back({{"tid", 10 + i}, {"subject", "话题"}});
        return Reply::json(rows);
    });
    openThreads("teacherChannel");
    ASSERT_EQ(threads->dataArr().size(), 20u);
    showLastThread();
    EXPECT_EQ(threadRequests().back().queryValue("page"), "2");
    EXPECT_EQ(threads->dataArr().size(), 20u);
    // Here an empty page does end the paging: currentPage() stays 2 but isHaveMore() turns false,
    // so the last row shown again sends no third request.
    EXPECT_EQ(threads->currentPage(), 2);
    EXPECT_FALSE(threads->isHaveMore());
    showLastThread();
    EXPECT_EQ(threadRequests().size(), 2u);

    empty = true;
    threads->reloadTableViewDataSource();
    // Waits for the third request as well as for the end of loading, so that a pull that was
    // dropped fails here and does not pass unseen.
    ASSERT_TRUE(pumpUntil([&] { return threadRequests().size() == 3 && !threads->isLoading(); }));
    EXPECT_EQ(threadRequests().back().queryValue("page"), "1");
    EXPECT_EQ(threads->dataArr().size(), 20u);
    advance(MVTChannelListViewController::kEndPullDelay);
    EXPECT_TRUE(pumpUntil([&] { return !threads->reloading(); }));
}

TEST_F(NewsChannelsTest, TheParentChannelByAnyOtherKindWithItsAnonymousAuthorAndMissingReplies) {
    for (const std::string kind : {"parentChannel", ""}) {
        openThreads(kind);
        EXPECT_EQ(threads->title(), "家长频道");
        EXPECT_EQ(threadRequests().back().queryValue("type"), "parent");
        ASSERT_EQ(threads->dataArr().size(), 8u);
        EXPECT_FALSE(threads->isHaveMore());
    }
    EXPECT_EQ(rowText(threads, 0, MVTChannelListViewController::kAuthorTag), "李明家长");
    EXPECT_EQ(rowText(threads, 2, MVTChannelListViewController::kAuthorTag), "匿名");
    EXPECT_EQ(rowText(threads, 4, MVTChannelListViewController::kRepliesTag), "12");
    EXPECT_EQ(rowText(threads, 5, MVTChannelListViewController::kRepliesTag), "0");
    struct Case {
        Json author;
        std::string shown;
    };
    // A null, an empty text and the two texts that spell out a null count as no author and show
    // 匿名, as does a thread without the field, checked after the loop. A number is shown as text,
    // so 7 gives "7".
    for (const auto& c : std::vector<Case>{{nullptr, "匿名"}, {"", "匿名"}, {"<null>", "匿名"}, {"(null)", "匿名"},
                                           {"王老师", "王老师"}, {7, "7"}}) {
        EXPECT_EQ(MVTChannelListViewController::authorOf(ChannelThread::fromJson({{"author", c.author}})), c.shown) << c.author.dump();
    }
    EXPECT_EQ(MVTChannelListViewController::authorOf(ChannelThread::fromJson(Json::object())), "匿名");
}

TEST_F(NewsChannelsTest, AThreadOpensItsPageOnTheServerWithoutShare) {
    openThreads("teacherChannel");
    threads->didSelectRowAtIndexPath(*threads->mytableview(), {0, 1});
    auto page = presentedPage(threads);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isNeedToShare());
    EXPECT_TRUE(page->isFromHomeView());
    EXPECT_EQ(textOf(page->myDict().raw, "tid"), "4101");
    ASSERT_TRUE(page->web());
    // The address is built from the thread's id, 4101, on the app's service address; an article by
    // contrast brings its own link.
    EXPECT_EQ(page->web()->request().url(), ServiceAddress::baseUrl() + "forum/bbs/thread/4101/index");
    // The title comes from the loaded page, so it arrives later than the request and is waited
    // for.
    EXPECT_TRUE(pumpUntil([&] { return page->webTitle() == "关于集体备课的建议"; }));
}

TEST_F(NewsChannelsTest, BadThreadRepliesShowTheFailureBannerAndKeepRowsAndPage) {
    openThreads("teacherChannel");
    const std::vector<Reply> replies = {
        Reply::text("<html>busy</html>", "text/html"),
        Reply::json({{"list", Json::array()}}),
        Reply::json(Json::array({1, 2, 3})),
        Reply::json(Json::array(), 500),
        Reply::text(std::string(3 * 1024 * 1024, '['), "application/json"),
    };
    for (const auto& reply : replies) {
        service().setReply("GET", "/services/norvo/1001/bbs/thread/list", reply);
        // A failure leaves currentPage() at 2 and isHaveMore() true, so each round asks for page 2
        // anew and meets the next bad reply.
        showLastThread();
        EXPECT_EQ(bannerText(), "请求失败,请稍后再试");
        EXPECT_EQ(threads->dataArr().size(), 20u);
        EXPECT_EQ(threads->currentPage(), 2);
        EXPECT_TRUE(threads->isHaveMore());
        testing_support::takeDownNetworkBanner();
    }
    // A failed pull ends 0.1 s later.
    threads->reloadTableViewDataSource();
    EXPECT_TRUE(pumpUntil([&] { return !threads->isLoading(); }));
    EXPECT_TRUE(threads->reloading());
    advance(MVTChannelListViewController::kFailedPullDelay);
    EXPECT_TRUE(pumpUntil([&] { return !threads->reloading(); }));
    testing_support::takeDownNetworkBanner();

    Reachability::setOverride(ReachabilityState::offline());
    showLastThread();
    EXPECT_EQ(bannerText(), "没有网络,请检查网络连接");
    EXPECT_EQ(threads->dataArr().size(), 20u);
}

TEST_F(NewsChannelsTest, APullWhileAPageIsOnItsWayIsDropped) {
    openThreads("teacherChannel");
    Reply slow = Reply::json(Json::array({{{"tid", 1}, {"subject", "慢"}}}));
    slow.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/services/norvo/1001/bbs/thread/list", slow);
    // Does not wait: the reply is held, so the load cannot end before release().
    showLastThread(false);
    ASSERT_TRUE(threads->isLoading());
    threads->reloadTableViewDataSource();
    EXPECT_FALSE(threads->reloading());
    EXPECT_EQ(threads->currentPage(), 2);
    slow.hold->release();
    ASSERT_TRUE(pumpUntil([&] { return !threads->isLoading(); }));
    // The late page is appended as page 2, not taken for a new page 1.
    EXPECT_EQ(threads->dataArr().size(), 21u);
    // Two requests in all: the opening and page 2. The dropped pull sent none and is not made up
    // for later.
    EXPECT_EQ(threadRequests().size(), 2u);
}

}  // namespace
