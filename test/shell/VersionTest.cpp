/*
 * Checks how the application delegate turns the service's version reply into an update offer, and
 * what the alert for that offer does. One test hands replies straight to versionOfferFor; two
 * others set the running version and a prepared reply, call toupdate and pump the run loop until
 * the alert shows. The alert's tag carries the kind of offer, 100 for an optional update and 200
 * for a required one, and clicks are judged by the addresses the shared Application has recorded.
 * The remaining tests cover an alert with another tag and a missing network.
 */
#include "DelegateFixture.h"

#include "core/InternationalControl.h"

#include "platform/Reachability.h"

using namespace platform;
using Json = nlohmann::json;

namespace {

class VersionTest : public testing_support::DelegateTest {
protected:
    // Must run before toupdate, since the reply has to be in place when the delegate asks for it.
    void offer(const Json& reply) {
        service().setReply("GET", "services/norvo/config/iphone-version", sample_service::Reply::json(reply));
    }
};

TEST_F(VersionTest, OffersFollowTheNumericComparisonTheAddressAndTheForceFlag) {
    struct Case {
        std::string running;
        Json reply;
        long tag;  // 0: nothing offered
    };
    // As text "2.10.0" sorts before "2.9.0", but 10 is greater than 9, so it is offered. A version
    // given as a bare number still counts, a force of "abc" leaves the update optional, and a
    // reply without an address, or one that is an array, offers nothing.
    const Case cases[] = {
        {"2.4.1", {{"version", "2.4.2"}, {"url", "u"}}, 100},
        {"2.4.1", {{"version", "2.4.1"}, {"url", "u"}}, 0},
        {"2.4.1", {{"version", "2.4.0"}, {"url", "u"}}, 0},
        // Runs of digits compare as numbers.
        {"2.9.0", {{"version", "2.10.0"}, {"url", "u"}}, 100},
        {"2.0", {{"version", "10.0"}, {"url", "u"}}, 100},
        {"1.10", {{"version", "1.9"}, {"url", "u"}}, 0},
        {"2.0", {{"version", 10}, {"url", "u"}}, 100},
        {"2.4.1", {{"version", "2.4.2"}, {"url", "u"}, {"force", "abc"}}, 100},
        {"2.4.1", {{"version", "2.4.2"}, {"url", "u"}, {"force", 1}}, 200},
        {"2.4.1", {{"version", "2.4.2"}, {"url", "u"}, {"force", "1"}}, 200},
        {"2.4.1", {{"version", "2.4.2"}, {"url", "u"}, {"force", true}}, 200},
        {"2.4.1", {{"version", "2.4.2"}, {"url", "u"}, {"force", 0}}, 100},
        {"2.4.1", {{"version", "2.4.2"}, {"url", "u"}, {"force", "0"}}, 100},
        {"2.4.1", {{"version", "2.4.2"}, {"info", "新功能"}}, 0},
        {"2.4.1", Json::object(), 0},
        {"2.4.1", Json::array({{{"version", "9"}, {"url", "u"}}}), 0},
    };
    for (const auto& c : cases) {
        auto result = MVTAppDelegate::versionOfferFor(c.reply, c.running);
        // No offer is read as 0, so both kinds of row share one check.
        EXPECT_EQ(result ? result->tag : 0, c.tag) << c.running << " " << c.reply.dump();
    }
    auto result = MVTAppDelegate::versionOfferFor({{"version", "2.4.2"}, {"url", "http://x/d"}, {"info", "修复问题"}}, "2.4.1");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title, localized("版本更新") + "[2.4.2]");
    EXPECT_EQ(result->message, "修复问题");
    EXPECT_EQ(result->url, "http://x/d");
}

TEST_F(VersionTest, OptionalUpdateOpensThePageOnlyFromItsSecondButton) {
    MVTAppDelegate::setBundleShortVersionString("2.4.1");
    offer({{"version", "2.4.2"}, {"url", "http://example.test/download"}, {"info", "修复问题"}, {"force", 0}});
    // Opened addresses add up over both passes: button 0 leaves the count at 0 and button 1 then
    // makes it 1, so the index doubles as the expected count. The order 0, 1 matters.
    for (long index : {0L, 1L}) {
        // An alert left from an earlier pass would end the wait below at once.
        AlertView::clearVisible();
        app->toupdate();
        ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
        auto alert = AlertView::topAlert();
        EXPECT_EQ(alert->title(), localized("版本更新") + "[2.4.2]");
        EXPECT_EQ(alert->message(), "修复问题");
        EXPECT_EQ(alert->tag(), 100);
        ASSERT_EQ(alert->numberOfButtons(), 2);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), localized("暂不更新"));
        EXPECT_EQ(alert->buttonTitleAtIndex(1), localized("前往更新"));
        alert->clickButtonAtIndex(index);
        EXPECT_EQ(alert->tag(), 0);
        EXPECT_EQ(Application::shared().openedURLs().size(), size_t(index));
    }
    EXPECT_EQ(Application::shared().openedURLs().back(), "http://example.test/download");
}

TEST_F(VersionTest, RequiredUpdateHasOneButtonThatOpensThePage) {
    MVTAppDelegate::setBundleShortVersionString("2.4.1");
    offer({{"version", "3.0.0"}, {"url", "http://example.test/d"}, {"info", "必须更新"}, {"force", "1"}});
    app->toupdate();
    ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
    auto alert = AlertView::topAlert();
    EXPECT_EQ(alert->tag(), 200);
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), localized("更新版本"));
    alert->clickButtonAtIndex(0);
    EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string>{"http://example.test/d"});
    EXPECT_EQ(alert->tag(), 0);
    auto sent = service().lastRequest("services/norvo/config/iphone-version");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_TRUE(sent->query.empty());
    EXPECT_TRUE(sent->hasServiceCredentials());
}

TEST_F(VersionTest, OtherAlertsOfTheDelegateOpenNothing) {
    // Button 1 opens the page on an alert tagged 100; with tag 7 the same click must open nothing,
    // though the tag still goes back to 0.
    auto alert = AlertView::make("", "x", app, "确定", {"好"});
    alert->setTag(7);
    alert->setAccessibilityHint("http://example.test/");
    alert->show();
    alert->clickButtonAtIndex(1);
    EXPECT_TRUE(Application::shared().openedURLs().empty());
    EXPECT_EQ(alert->tag(), 0);
}

TEST_F(VersionTest, WithoutNetworkTheBannerShows) {
    launch();
    Reachability::setOverride(ReachabilityState::offline());
    app->toupdate();
    // Read without pumping, so the banner has to be set before toupdate returns.
    EXPECT_EQ(bannerText(), localized("没有网络,请检查网络连接"));
}

}  // namespace
