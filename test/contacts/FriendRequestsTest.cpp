// The friend requests: the flag and the post of every load, the empty label, answers
// that count only as the exact text "true", the accepted friend in the contacts cache and
// the one refresh of the list that opened the screen.

#include "ContactsFixture.h"

#include "contacts/MVTNewFriendViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Renderer.h"

using Json = nlohmann::json;
using sample_service::Reply;

namespace {

const Json kApplications = Json::array(
    {{{"friend_id", 71}, {"uid", 2001}, {"name", "李明"}, {"role", "student"}, {"post_script", "我是李明"}},
     {{"friend_id", 72}, {"uid", 3002}, {"name", "王芳家长"}, {"role", "parent"}, {"post_script", nullptr}}});

const Json kCache = {{"friend", Json::array({{{"name", "赵老师"}, {"role", "teacher"}, {"userId", 1002}}})},
                     {"teacher", Json::array()}};

struct Refreshes : addNewFriendDelegate {
    int count = 0;
    void refreshData() override { ++count; }
};

class FriendRequestsTest : public testing_support::ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        signIn("1001", "teacher", "11,12");
        MVTAccount::sharedInstance().setNewApply(true);
    }
    std::shared_ptr<MVTNewFriendViewController> open(const Json& applications) {
        service().setReply("GET", "/services/norvo/friend/1001/apply/list", Reply::json(applications));
        screen = std::make_shared<MVTNewFriendViewController>();
        screen->setDelegate(refreshes);
        showRoot(screen);
        EXPECT_TRUE(waitFor([&] { return screen->mytableview() != nullptr; }));
        return screen;
    }
    std::shared_ptr<platform::Button> rowButton(int row) {
        auto button = std::make_shared<platform::Button>();
        button->setTag(row);
        return button;
    }
    void answerWith(const std::string& body) {
        service().setReply("GET", "/services/norvo/friend/1001/apply/deel", Reply::text(body));
    }
    std::shared_ptr<MVTNewFriendViewController> screen;
    std::shared_ptr<Refreshes> refreshes = std::make_shared<Refreshes>();
};

TEST_F(FriendRequestsTest, EveryLoadClearsTheFlagAndAnEmptyListSaysSo) {
    auto marks = count(MVTNewFriendViewController::kMarkUpside);
    open(Json::array());
    EXPECT_FALSE(MVTAccount::sharedInstance().newApply());
    EXPECT_EQ(marks->count, 1);
    ASSERT_TRUE(screen->warringLabel());
    EXPECT_EQ(screen->warringLabel()->text(), "暂无好友请求");
    EXPECT_TRUE(screen->warringLabel()->superview());
}

// A reply that is no list of applications ({}, another shape, rows that only name
// themselves) failed the load: the requests waiting are never told away as "none", and the
// account's mark of requests waiting stays.
TEST_F(FriendRequestsTest, AReplyThatIsNoListKeepsTheMarkAndNeverSaysNone) {
    const Json replies[] = {
        Json::object(),
        Json{{"list", kApplications}},
        Json::array({{{"friend_id", 73}, {"uid", 2004}, {"name", nullptr}, {"role", "<null>"}, {"post_script", nullptr}}}),
        Json::array({{{"friend_id", 74}, {"uid", 2005}}}),
    };
    for (const Json& reply : replies) {
        SCOPED_TRACE(reply.dump());
        ASSERT_TRUE(waitUntil([&] { return bannerText().empty(); }));
        MVTAccount::sharedInstance().setNewApply(true);
        auto marks = count(MVTNewFriendViewController::kMarkUpside);
        open(reply);
        ASSERT_TRUE(waitForReplies());
        driver->settle();
        EXPECT_TRUE(MVTAccount::sharedInstance().newApply());
        EXPECT_EQ(marks->count, 0);
        EXPECT_FALSE(driver->byText("暂无好友请求"));
        EXPECT_EQ(bannerText(), "请求失败,请稍后再试");
    }
}

TEST_F(FriendRequestsTest, AcceptingAppendsTheFriendAndClosingRefreshesTheListOnce) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", kCache));
    open(kApplications);
    answerWith("true");
    auto agree = rowButton(0);
    screen->addFriend(*agree);
    ASSERT_TRUE(waitFor([&] { return screen->myApplyArray().size() == 1; }));
    ASSERT_TRUE(screen->resultLabel());
    EXPECT_EQ(screen->resultLabel()->text(), "添加好友成功");
    auto sent = requestsTo("friend/1001/apply/deel");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].queryValue("ids"), "71");
    EXPECT_EQ(sent[0].queryValue("agree"), "true");
    const Json friends = ContactsCacheStore::readObject("1001").value_or(Json())["friend"];
    ASSERT_EQ(friends.size(), 2u);
    EXPECT_EQ(friends[1], (Json{{"name", "李明"}, {"role", "student"}, {"userId", 2001}}));
    EXPECT_FALSE(screen->HUD() && screen->HUD()->isShowing());

    screen->goback();
    EXPECT_EQ(refreshes->count, 1);
}

// An acceptance whose reply was lost is known only when its lookup finds the application
// answered, perhaps at a later start and after a contacts list read before the service took
// it was cached: the contacts list is read again then, and the cache holds the new friend as
// the service lists them, beside every other contact the service lists.
TEST_F(FriendRequestsTest, AnAcceptanceKnownOnlyByItsLookupReadsTheContactsAgain) {
    // What a read before the acceptance cached: one friend, where the service lists more.
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", kCache));
    sample_service::Fault lost(sample_service::Fault::Outcome::ActThenClose);
    lost.times = 1;
    service().setFault("GET", "services/norvo/friend/%@/apply/deel", lost);
    screen = std::make_shared<MVTNewFriendViewController>();
    showRoot(screen);
    ASSERT_TRUE(waitFor([&] { return screen->myApplyArray().size() == 2; }));
    const std::size_t contactReads = requestsTo("pm/1001/receivers/group/classify").size();
    auto agree = rowButton(0);
    screen->addFriend(*agree);
    ASSERT_TRUE(waitFor([&] { return screen->myApplyArray().size() == 1; }));
    ASSERT_TRUE(waitForReplies());
    driver->settle();
    EXPECT_EQ(requestsTo("friend/1001/apply/deel").size(), 1u);
    EXPECT_EQ(requestsTo("pm/1001/receivers/group/classify").size(), contactReads + 1);
    const Json listed = serviceGet("pm/1001/receivers/group/classify")["friend"];
    const Json cached = ContactsCacheStore::readObject("1001").value_or(Json())["friend"];
    ASSERT_TRUE(listed.is_array());
    EXPECT_EQ(cached, listed);
    int accepted = 0;
    for (const auto& person : cached) accepted += platform::integerValue(platform::valueFor(person, "userId")) == 2103;
    EXPECT_EQ(accepted, 1);
}

TEST_F(FriendRequestsTest, IgnoringLeavesTheCacheAndNeedsNoRefresh) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", kCache));
    open(kApplications);
    answerWith("true");
    auto ignore = rowButton(1);
    screen->passThisOne(*ignore);
    ASSERT_TRUE(waitFor([&] { return screen->myApplyArray().size() == 1; }));
    EXPECT_EQ(screen->resultLabel()->text(), "忽略好友请求成功");
    EXPECT_EQ(requestsTo("friend/1001/apply/deel").at(0).queryValue("agree"), "false");
    EXPECT_EQ(ContactsCacheStore::readObject("1001"), kCache);
    screen->goback();
    EXPECT_EQ(refreshes->count, 0);
}

// The reply is read as the app reads every yes or no of the service: no other is an
// acceptance.
TEST_F(FriendRequestsTest, OnlyAYesIsAnAcceptance) {
    ASSERT_TRUE(ContactsCacheStore::writeObject("1001", kCache));
    open(kApplications);
    for (const std::string& body : {std::string("ok"), std::string("{\"success\":true}"), std::string("false")}) {
        answerWith(body);
        const std::size_t before = requestsTo("friend/1001/apply/deel").size();
        auto agree = rowButton(0);
        screen->addFriend(*agree);
        ASSERT_TRUE(waitFor([&] {
            return requestsTo("friend/1001/apply/deel").size() > before && screen->resultLabel() &&
                   screen->resultLabel()->text() == "添加好友失败" && !(screen->HUD() && screen->HUD()->isShowing());
        })) << body;
        EXPECT_EQ(screen->myApplyArray().size(), 2u) << body;
        EXPECT_EQ(ContactsCacheStore::readObject("1001"), kCache) << body;
    }
}

TEST_F(FriendRequestsTest, OfflineWhileAnsweringHidesTheOverlay) {
    open(kApplications);
    setOffline();
    auto agree = rowButton(0);
    screen->addFriend(*agree);
    driver->pump();
    EXPECT_FALSE(screen->HUD() && screen->HUD()->isShowing());
    EXPECT_EQ(bannerText(), "没有网络,请检查网络连接");
    EXPECT_TRUE(requestsTo("friend/1001/apply/deel").empty());
    EXPECT_EQ(screen->myApplyArray().size(), 2u);
}

// "同意" and "忽略" read as green titles on a pale button, not green on green.
TEST_F(FriendRequestsTest, TheAnswerButtonsShowTheirGreenTitlesOnAPaleGround) {
    open(kApplications);
    ASSERT_TRUE(waitFor([&] { return driver->byAccessibilityLabel("忽略") != nullptr; }));
    driver->settle();
    auto shot = platform::Renderer::renderScreen(driver->window());
    for (const char* title : {"同意", "忽略"}) {
        SCOPED_TRACE(title);
        auto button = driver->byAccessibilityLabel(title);
        ASSERT_TRUE(button);
        const platform::Rect frame = driver->visibleRectOf(*button);
        ASSERT_EQ(frame.width(), 50);
        int pale = 0, green = 0, all = 0;
        for (int y = int(frame.y() * 2) + 2; y < int(frame.maxY() * 2) - 2; ++y)
            for (int x = int(frame.x() * 2) + 2; x < int(frame.maxX() * 2) - 2; ++x, ++all) {
                const platform::Color c = shot->colorAt(x, y);
                if (c.r > 0.9 && c.g > 0.9 && c.b > 0.9) ++pale;
                if (c.g > c.r + 0.25 && c.g > c.b + 0.25 && c.g < 0.75) ++green;
            }
        EXPECT_GT(pale, all / 2);
        EXPECT_GT(green, 40);
    }
}

}  // namespace
