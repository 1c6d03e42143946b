/*
 * Sends requests from a ViewViewController to the sample service and checks what the screen hears
 * back, together with the loading overlay and the network banner. A test sets the service's
 * answer, sends, then pumps until a callback has run, so the state between the two is that of a
 * request under way. Answers delayed by 0.3 seconds keep that stretch long enough to look at the
 * overlay, cancel, close the screen or change the account. The banner belongs to the shared app
 * delegate and can outlast a request, so it is taken down before each request whose banner is
 * checked.
 */
#include "support/BannerTakedown.h"
#include "support/ServiceFixture.h"

#include "core/InternationalControl.h"
#include "shell/MVTAppDelegate.h"
#include "shell/ViewViewController.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"

#include "platform/HttpMultipartForm.h"
#include "platform/Reachability.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"

#include <optional>
#include <vector>

using namespace platform;
using sample_service::Reply;

namespace {

class ScreenRequestTest : public testing_support::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Screen::mainScreen().reset();
        InternationalControl::setUserlanguage("zh-Hans", false);
        driver_ = std::make_unique<UiDriver>();
        screen_ = std::make_shared<ViewViewController>();
        driver_->show(screen_);
        testing_support::takeDownNetworkBanner();
    }
    void TearDown() override {
        screen_.reset();
        driver_.reset();
        ServiceTest::TearDown();
    }

    // The network banner's text while it is on the screen, empty otherwise.
    std::string bannerShown() const {
        // The label may exist without being on the screen, so its text counts only while it has a
        // superview.
        auto banner = MVTAppDelegate::sharedAppDelegate()->netWorkLa();
        return banner && banner->superview() ? banner->text() : "";
    }
    bool overlayShown() const {
        auto overlay = ProgressHUD::HUDForView(screen_->view());
        return overlay && overlay->isShowing();
    }

    // Sends to `path` and waits until the screen has heard back.
    bool send(const std::string& path, const RequestOptions& options) {
        // Results of an earlier call are cleared, or the wait below would end at once on them.
        reply_.reset();
        failures_ = 0;
        // Nothing is sent when this is false, so no callback is due and the wait is skipped. The
        // Chinese value puts text beyond ASCII into the parameters.
        const bool sent = screen_->sendRequest(
            "GET", serviceUrl(path), {{"page", 2}, {"name", "三年级"}}, options,
            [this](const ServiceReply& reply) { reply_ = reply; }, [this] { ++failures_; });
        if (sent) {
            EXPECT_TRUE(pumpUntil([this] { return reply_ || failures_ > 0; }));
        }
        return sent;
    }

    std::unique_ptr<UiDriver> driver_;
    std::shared_ptr<ViewViewController> screen_;
    std::optional<ServiceReply> reply_;
    int failures_ = 0;
};

TEST_F(ScreenRequestTest, TheReplyArrivesAsARecordWithTheOverlayShownMeanwhile) {
    struct Case {
        Json body;
        bool succeeded;
        const char* message;
    };
    // The text "true", the number 1 and the text "2" count as success; 0 and the bracketed null
    // text do not. The message is taken from `msg` or `message` and is empty when neither is
    // there.
    const Case cases[] = {
        {{{"success", "true"}, {"list", {1, 2}}}, true, ""},
        {{{"success", 1}}, true, ""},
        {{{"success", 0}, {"msg", "没有权限"}}, false, "没有权限"},
        {{{"success", "2"}, {"message", "已提交"}}, true, "已提交"},
        {{{"success", "<null>"}, {"message", "稍后再试"}}, false, "稍后再试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        Reply slow = Reply::json(c.body);
        slow.delay = 0.3;
        service().setReply("GET", "/services/norvo/class/list", slow);
        RequestOptions options;
        options.overlayText = "正在加载";
        reply_.reset();
        ASSERT_TRUE(screen_->sendRequest("GET", serviceUrl("class/list"), {{"page", 2}}, options,
                                         [this](const ServiceReply& reply) { reply_ = reply; }));
        ASSERT_TRUE(overlayShown());
        EXPECT_EQ(ProgressHUD::HUDForView(screen_->view())->labelText(), "正在加载");
        ASSERT_TRUE(pumpUntil([this] { return reply_.has_value(); }));
        EXPECT_FALSE(overlayShown());
        EXPECT_EQ(reply_->succeeded(), c.succeeded);
        EXPECT_EQ(reply_->message(), c.message);
        EXPECT_EQ(reply_->json(), c.body);
    }
    // Looks at the last of the five requests: the number 2 travels as text in the query, and the
    // service credentials go along as basic authentication.
    const auto request = service().lastRequest("/services/norvo/class/list");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->query, (sample_service::Pairs{{"page", "2"}}));
    EXPECT_EQ(request->basicUser, MVTPublicMethod::kServiceUser);
    EXPECT_EQ(request->basicPassword, MVTPublicMethod::kServicePassword);
}

TEST_F(ScreenRequestTest, FailuresReachTheScreenWithTheBannersItAskedFor) {
    struct Case {
        Reply reply;
        std::size_t maxBytes;
        bool failureBanner;
        const char* banner;
    };
    // The same 500 runs with and without the banner asked for. The last reply is sound JSON that
    // reports success, and fails only by its size: more than 4096 bytes where 1024 are allowed.
    const Case cases[] = {
        {Reply::text("", "text/plain", 500), 0, true, "请求失败,请稍后再试"},
        {Reply::text("", "text/plain", 500), 0, false, ""},
        {Reply::json({{"success", true}, {"list", std::string(4096, 'x')}}), 1024, true, "请求失败,请稍后再试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.body.substr(0, 40));
        // A banner left by the first case would otherwise still be up in the second, which expects
        // none.
        testing_support::takeDownNetworkBanner();
        service().setReply("GET", "/services/norvo/class/list", c.reply);
        RequestOptions options;
        options.maxBytes = c.maxBytes;
        options.failureBanner = c.failureBanner;
        ASSERT_TRUE(send("class/list", options));
        EXPECT_EQ(failures_, 1);
        EXPECT_FALSE(reply_);
        EXPECT_FALSE(overlayShown());
        EXPECT_EQ(bannerShown(), c.banner);
    }
}

TEST_F(ScreenRequestTest, WithoutANetworkNothingIsSentAndTheBannerSaysSoWhenAsked) {
    Reachability::setOverride(ReachabilityState::offline());
    for (bool offlineBanner : {true, false}) {
        testing_support::takeDownNetworkBanner();
        service().clearRequests();
        RequestOptions options;
        options.offlineBanner = offlineBanner;
        EXPECT_FALSE(send("class/list", options));
        EXPECT_FALSE(overlayShown());
        EXPECT_EQ(bannerShown(), offlineBanner ? "没有网络,请检查网络连接" : "");
        EXPECT_EQ(service().requestCount(), 0u);
    }
    // No address is no request either, and says nothing about the network.
    Reachability::setOverride(ReachabilityState::viaWifi());
    testing_support::takeDownNetworkBanner();
    // With the network back, only the empty address can stop this request.
    EXPECT_FALSE(screen_->sendRequest("GET", "", Json::object(), {}, [](const ServiceReply&) { FAIL(); }));
    EXPECT_EQ(bannerShown(), "");
}

TEST_F(ScreenRequestTest, AScreenClosedMeanwhileHearsNothing) {
    Reply slow = Reply::json({{"success", true}});
    slow.delay = 0.3;
    service().setReply("GET", "/services/norvo/class/list", slow);
    bool told = false;
    {
        // No driver shows this screen, so its view is loaded by hand, and the end of the block
        // drops the test's one reference while the answer is still on its way.
        auto gone = std::make_shared<ViewViewController>();
        gone->view();
        ASSERT_TRUE(gone->sendRequest("GET", serviceUrl("class/list"), Json::object(), {},
                                      [&told](const ServiceReply&) { told = true; }, [&told] { told = true; }));
    }
    ASSERT_TRUE(waitForReplies());
    // The request did reach the service, so the silence comes from the closed screen and not from
    // a request that never went out.
    EXPECT_EQ(service().requestCount(), 1u);
    EXPECT_FALSE(told);
}

// An action's reply is applied wherever the user has gone: with outlivesScreen its reply
// and its failure reach their callbacks after the screen closed, but no reply reaches
// anyone once the person signed in has changed (signed out, or another account).
TEST_F(ScreenRequestTest, AnActionsReplyOutlivesItsScreenButNotItsSession) {
    Reply slow = Reply::json({{"success", true}});
    slow.delay = 0.3;
    service().setReply("GET", "/services/norvo/class/list", slow);
    // For this path the service waits as long, then closes the connection without a reply, so the
    // failure too comes only after the screen is gone.
    service().setFaults("GET services/norvo/class/gone=delay:0.3,act-then-close");
    // Whether the request outlives its screen matters only while the account stays the same:
    // class/list is heard with the option and not without it, and after a switch both the reply
    // and the failure go unheard.
    struct Case {
        const char* path;
        bool outlives;
        bool switchAccount;
        const char* heard;  // "reply", "failure" or "nothing"
    } cases[] = {
        {"class/list", true, false, "reply"},
        {"class/gone", true, false, "failure"},
        {"class/list", false, false, "nothing"},
        {"class/list", true, true, "nothing"},
        {"class/gone", true, true, "nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.outlives ? " outliving" : "") + (c.switchAccount ? " switched" : ""));
        // Set anew each round, since a case that switches leaves 2001 signed in.
        MVTAccount::sharedInstance().setUserId("1001");
        // Declared outside the block below because the callbacks write to it after the screen is
        // gone.
        std::string heard = "nothing";
        RequestOptions options;
        options.outlivesScreen = c.outlives;
        {
            auto gone = std::make_shared<ViewViewController>();
            gone->view();
            ASSERT_TRUE(gone->sendRequest("GET", serviceUrl(c.path), Json::object(), options,
                                          [&heard](const ServiceReply&) { heard = "reply"; },
                                          [&heard] { heard = "failure"; }));
        }
        // The switch comes after sending, so the request was made under 1001 and its answer
        // arrives under 2001.
        if (c.switchAccount) MVTAccount::sharedInstance().setUserId("2001");
        ASSERT_TRUE(waitForReplies());
        EXPECT_EQ(heard, c.heard);
    }
}

TEST_F(ScreenRequestTest, ACancelledRequestTellsNobodyAndTakesItsOverlayAway) {
    Reply slow = Reply::json({{"success", true}});
    slow.delay = 0.3;
    service().setReply("GET", "/services/norvo/class/list", slow);
    bool told = false;
    auto page = screen_->sendRequest("GET", serviceUrl("class/list"), {{"page", 1}}, {},
                                     [&told](const ServiceReply&) { told = true; }, [&told] { told = true; });
    ASSERT_TRUE(page);
    ASSERT_TRUE(overlayShown());
    EXPECT_TRUE(page.isRunning());
    // Cancelling takes effect within the call: the handle stops running and the overlay goes
    // before anything is pumped.
    page.cancel();
    EXPECT_FALSE(page.isRunning());
    EXPECT_FALSE(overlayShown());
    // The page that replaces it is heard, and the cancelled one stays unheard though its
    // answer was on the way first.
    ASSERT_TRUE(send("class/list", {}));
    EXPECT_TRUE(reply_ && reply_->succeeded());
    EXPECT_FALSE(told);
    EXPECT_FALSE(overlayShown());
}

// Two requests of one screen share the view the overlay is looked up on. The first handle is
// cancelled after its answer came, while the second request is still waiting; taking the overlay
// down then would hide that the second is under way.
TEST_F(ScreenRequestTest, CancellingAnAnsweredRequestLeavesTheNextOnesOverlay) {
    service().setReply("GET", "/services/norvo/class/list", Reply::json({{"success", true}}));
    bool answered = false;
    auto first = screen_->sendRequest("GET", serviceUrl("class/list"), Json::object(), {},
                                      [&answered](const ServiceReply&) { answered = true; });
    ASSERT_TRUE(pumpUntil([&answered] { return answered; }));
    Reply slow = Reply::json({{"success", true}});
    slow.delay = 0.3;
    service().setReply("GET", "/services/norvo/class/list", slow);
    bool second = false;
    ASSERT_TRUE(screen_->sendRequest("GET", serviceUrl("class/list"), Json::object(), {},
                                     [&second](const ServiceReply&) { second = true; }));
    first.cancel();
    EXPECT_TRUE(overlayShown());
    ASSERT_TRUE(pumpUntil([&second] { return second; }));
    EXPECT_FALSE(overlayShown());
}

TEST_F(ScreenRequestTest, MultipartFormsAndPlainRepliesGoAsTheScreenAsks) {
    struct Case {
        Reply reply;
        bool plainReply;
        Json heard;  // the record's JSON; null when the request failed
    };
    // With plainReply the body is handed over as a JSON string, even when it reads like an object
    // or comes as text/html; without it the body is parsed. The null in the last case marks an
    // expected failure.
    const Case cases[] = {
        {Reply::text("true"), true, Json("true")},
        {Reply::text("{\"success\":true}", "text/html"), true, Json("{\"success\":true}")},
        {Reply::json({{"success", true}}), false, Json{{"success", true}}},
        // A text reply is no JSON: a screen that did not ask for text hears a failure.
        {Reply::text("true"), false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.body);
        service().clearRequests();
        service().setReply("POST", "/services/norvo/forum/7/set/update", c.reply);
        RequestOptions options;
        options.plainReply = c.plainReply;
        options.multipart = [](HttpMultipartForm& form) {
            // Eight bytes, the last two being control characters, check that a file part arrives
            // byte for byte.
            form.appendPart("audio", "voice.amr", "application/octet-stream", std::string("#!AMR\n\x01\x02", 8));
            form.appendPart("duration", "3");
        };
        reply_.reset();
        failures_ = 0;
        ASSERT_TRUE(screen_->sendRequest(
            "POST", serviceUrl("forum/7/set/update"), {{"set", 2}}, options,
            [this](const ServiceReply& reply) { reply_ = reply; }, [this] { ++failures_; }));
        EXPECT_TRUE(overlayShown());
        ASSERT_TRUE(pumpUntil([this] { return reply_ || failures_ > 0; }));
        EXPECT_FALSE(overlayShown());
        if (c.heard.is_null()) {
            EXPECT_EQ(failures_, 1);
        } else {
            ASSERT_TRUE(reply_);
            EXPECT_EQ(reply_->json(), c.heard);
        }
        const auto request = service().lastRequest("/services/norvo/forum/7/set/update");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        EXPECT_TRUE(request->hasServiceCredentials());
        // The request's own parameter comes first, its number written as text, then the form's
        // parts in the order they were appended.
        ASSERT_EQ(request->parts.size(), 3u);
        EXPECT_EQ(request->parts[0].name, "set");
        EXPECT_EQ(request->parts[0].bytes, "2");
        EXPECT_EQ(request->parts[1].name, "audio");
        EXPECT_EQ(request->parts[1].fileName, "voice.amr");
        EXPECT_EQ(request->parts[1].bytes, std::string("#!AMR\n\x01\x02", 8));
        EXPECT_EQ(request->parts[2].name, "duration");
        EXPECT_EQ(request->parts[2].bytes, "3");
    }
}

}  // namespace
