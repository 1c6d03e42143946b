// The education web application (本地信息 in 发现, 教育服务 in 消息), driven through the
// automation scripts against the sample service: its page shows with no bar of the app's
// and closes itself through its own link; a page that does not load shows the failure, not
// the service's error page, and the bar's back button closes the screen.

#include "RoadFixture.h"
#include "core/MVTtirraDataBase.h"
#include "shell/MVTWebViewController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"

namespace {

using sample_service::Reply;

class EducationPageRoadTest : public testing_support::RoadTest {
protected:
    void beforeLaunch() override { MVTtirraDataBase::deleteSaveUser(); }
    bool showing(const std::string& text) {
        std::ostringstream quiet;
        return ScriptRunner(*driver, quiet).runText("expect " + text + "\n") == 0;
    }
};

TEST_F(EducationPageRoadTest, ThePageClosesItselfAndAPageThatFailsShowsTheFailureAndAWayBack) {
    signIn("teacher", "teacher123");
    struct Case {
        const char* opener;
        std::optional<Reply> reply;  // none: the sample service's own page
    };
    const Case cases[] = {
        {"tap 发现\nwait 1\ntap 本地信息\nwait 1\n", std::nullopt},
        {"tap 消息\nwait 1\ntap 教育服务\nwait 1\n", std::nullopt},
        {"tap 发现\nwait 1\ntap 本地信息\nwait 1\n",
         Reply::text("<html><body><h1>404 Not Found</h1></body></html>", "text/html", 404)},
        {"tap 消息\nwait 1\ntap 教育服务\nwait 1\n", Reply::text("{\"error\":\"busy\"}", "application/json", 503)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener + std::string(c.reply ? " failing" : ""));
        service().clearReplies();
        if (c.reply) service().setReply("GET", "/webapp/", *c.reply);
        ASSERT_EQ(run(c.opener), 0) << messages.str();
        std::shared_ptr<MVTWebViewController> page;
        ASSERT_TRUE(waitFor([&] {
            page = onTabPresentedTop<MVTWebViewController>();
            return page && page->web() && !page->web()->isLoading() && !page->web()->loadedRequests().empty();
        })) << messages.str();
        EXPECT_NE(page->web()->request().url().find("webapp/?wapid=teacher"), std::string::npos);
        if (!c.reply) {
            EXPECT_TRUE(page->navigationController()->isNavigationBarHidden());
            ASSERT_TRUE(showing("本地的教育资讯与服务即将上线。")) << ::testing::PrintToString(driver->visibleTexts());
        } else {
            ASSERT_TRUE(showing("加载失败")) << ::testing::PrintToString(driver->visibleTexts());
            EXPECT_FALSE(showing("404 Not Found"));
            EXPECT_FALSE(showing("{\"error\":\"busy\"}"));
            EXPECT_FALSE(page->navigationController()->isNavigationBarHidden());
        }
        // The page's own link, or the bar's back button.
        ASSERT_EQ(run("tap 返回\nwait 1\n"), 0) << messages.str();
        ASSERT_TRUE(waitFor([&] { return !onTabPresentedTop<MVTWebViewController>(); }))
            << ::testing::PrintToString(driver->visibleTexts());
    }
}

}  // namespace
