// The share wrapper over the sharing kit stand-in: what it hands the kit, and which
// outcome texts reach the delegate.

#include "support/AppTest.h"

#include "core/MVTAccount.h"
#include "shell/MVTShareViewController.h"
#include "shell/MVTWebViewController.h"
#include "shell/myNavigationController.h"

#include "platform/ShareKit.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"

#include <thread>

using namespace platform;

namespace {

// Keeps the outcome texts in the order they came. An empty list shows that the delegate was not
// called at all, which several tests rely on.
struct Recorder : shareDelegate {
    void shareResult(const std::string& text) override { results.push_back(text); }
    std::vector<std::string> results;
};

// The kit and the wrapper are shared by the whole process, so the fixture sets the kit up before
// each test and takes it back to a bare state afterwards. The driver, the host screen and the
// sender button are made anew for each test.
class ShareTest : public testing_support::AppTest {
protected:
    // The resets come first, so that requests or registrations left by an earlier test cannot be
    // counted here. Registering the app and connecting WeChat gives the kit platforms to offer; a
    // test that wants none resets the kit again.
    void SetUp() override {
        AppTest::SetUp();
        Screen::mainScreen().reset();
        ShareKit::shared().reset();
        ShareKit::shared().registerApp("app-key");
        ShareKit::shared().connectWeChat("wx0123456789abcdef");
        driver_ = std::make_unique<UiDriver>();
        host_ = std::make_shared<ViewController>();
        driver_->show(host_);
        sender_ = Button::buttonWithType(ButtonType::Custom);
        host_->view()->addSubview(sender_);
        wrapper_ = MVTShareViewController::shareViewController();
    }
    // The wrapper outlives the test and owns its delegate, so the delegate is taken off here;
    // otherwise the last recorder would stay alive into the next test and could receive its
    // reports.
    void TearDown() override {
        wrapper_->setDelegate(nullptr);
        ShareKit::shared().reset();
        driver_.reset();
        AppTest::TearDown();
    }

    // What the caller does: share, then become the delegate.
    std::shared_ptr<Recorder> share(const Json& dictionary) {
        // The delegate is set after shareTo() has returned. A report made during that call would
        // go to the delegate of the share before it, or to none, so the order here is part of what
        // the tests check.
        auto recorder = std::make_shared<Recorder>();
        wrapper_->shareTo(dictionary, sender_.get());
        wrapper_->setDelegate(recorder);
        return recorder;
    }
    // Gives a missing attachment a readable text, so that a comparison fails with a message
    // instead of reading an empty optional.
    static std::string bytesOf(const std::optional<ShareAttachment>& attachment) {
        return attachment ? attachment->bytes : std::string("(missing)");
    }

    std::unique_ptr<UiDriver> driver_;
    std::shared_ptr<ViewController> host_;
    std::shared_ptr<Button> sender_;
    std::shared_ptr<MVTShareViewController> wrapper_;
};

// Title and content mix named, decimal and hexadecimal entities with an unknown one and a bare
// ampersand. The link holds an entity too, to show that the decoding leaves it alone.
Json article() {
    return Json{{"title", "Tom &amp; Jerry &lt;3&gt;"},
                {"content", "&#20320;&#x597D; &quot;friends&quot; &nbsp;&bogus; & more"},
                {"image", Json::binary({'I', 'M', 'G'})},
                {"thumbImage", Json::binary({'T', 'H'})},
                {"url", "http://example.org/a?x=1&amp;y=2"}};
}

TEST_F(ShareTest, TheKitGetsTheGeneralContentAndTheThreeWeChatEntries) {
    share(article());
    ASSERT_EQ(ShareKit::shared().shareRequests().size(), 1u);
    const ShareRequest& request = ShareKit::shared().shareRequests()[0];

    const ShareContent& general = request.general;
    EXPECT_EQ(general.title, "Tom & Jerry <3>");
    // Decimal 20320 is hexadecimal 4F60, the first character; 597D is the second. The non-breaking
    // space becomes U+00A0 rather than a plain space, and the unknown entity and the lone
    // ampersand stay as written.
    EXPECT_EQ(general.text, "你好 \"friends\" \u00a0&bogus; & more");
    EXPECT_EQ(general.defaultText, "");
    EXPECT_EQ(bytesOf(general.image), "IMG");
    EXPECT_EQ(general.image->kind, "png");
    EXPECT_EQ(general.image->fileName, "share");
    // The link is taken as it is.
    EXPECT_EQ(general.url, "http://example.org/a?x=1&amp;y=2");
    EXPECT_EQ(general.description, "岚溪校讯");
    EXPECT_EQ(general.kind, ShareContentKind::News);

    // Pairs an entry of the request, by reference, with the preview bytes it should carry. The
    // session gets the full picture as its preview, the timeline and the favourites get the small
    // one; all three keep the full picture as their image.
    struct Entry {
        const std::optional<ShareContent>& content;
        std::string preview;
    };
    for (const Entry& e : {Entry{request.weChatSession, "IMG"}, Entry{request.weChatTimeline, "TH"},
                           Entry{request.weChatFav, "TH"}}) {
        ASSERT_TRUE(e.content);
        EXPECT_EQ(e.content->title, "Tom & Jerry <3>");
        EXPECT_EQ(e.content->text, general.text);
        EXPECT_EQ(e.content->url, general.url);
        EXPECT_EQ(e.content->kind, ShareContentKind::News);
        EXPECT_EQ(bytesOf(e.content->thumbImage), e.preview);
        EXPECT_EQ(bytesOf(e.content->image), "IMG");
    }

    EXPECT_EQ(request.options.editingTitle, "Tom & Jerry <3>");
    EXPECT_TRUE(request.options.autoAuth);
    EXPECT_FALSE(request.options.hasAuthCallback);
    EXPECT_TRUE(request.options.qqButtonHidden);
    EXPECT_TRUE(request.options.weChatSessionButtonHidden);
    EXPECT_TRUE(request.options.weChatTimelineButtonHidden);
    EXPECT_FALSE(request.options.autoShowKeyboard);
    EXPECT_TRUE(request.options.statusBarTips);
    EXPECT_TRUE(request.hadSender);
}

// With neither picture nor link in the dictionary the optionals stay empty, instead of holding an
// attachment without bytes or an empty address.
TEST_F(ShareTest, AMissingPictureOrLinkIsHandedOverAsMissing) {
    share(Json{{"title", "t"}, {"content", "c"}});
    const ShareRequest& request = ShareKit::shared().shareRequests().at(0);
    EXPECT_FALSE(request.general.image);
    EXPECT_FALSE(request.general.url);
    EXPECT_FALSE(request.weChatTimeline->thumbImage);
}

TEST_F(ShareTest, ChoosingAPlatformWithoutTheMessengerReportsTheKitsFailure) {
    auto recorder = share(article());
    auto sheet = driver_->sheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "微信好友");
    ASSERT_TRUE(driver_->pressSheetButton(1));
    // Nothing is pumped between the press and this check: the failure reaches the delegate within
    // the press itself. The text is the fixed failure word, a space and the kit's reason.
    EXPECT_EQ(recorder->results, std::vector<std::string>{"分享失败 尚未安装微信客户端"});
}

TEST_F(ShareTest, ACancelledShareReportsNothing) {
    auto recorder = share(article());
    auto sheet = driver_->sheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(driver_->pressSheetButton(sheet->cancelButtonIndex()));
    // Lets deferred work run first, so that the empty list also rules out a report that would come
    // late.
    driver_->settle();
    EXPECT_TRUE(recorder->results.empty());
    EXPECT_FALSE(ShareKit::shared().hasWaitingShare());
}

TEST_F(ShareTest, TheKitsReportsBecomeTheTwoOutcomeTexts) {
    auto recorder = share(article());
    // Calls the handler the wrapper gave the kit directly, which plays all four states without a
    // messenger. Begin and Cancel add no text, so four reports leave two entries.
    const auto& result = ShareKit::shared().shareRequests().at(0).result;
    result(ShareState::Begin, ShareKit::kWeChatSession, "");
    result(ShareState::Success, ShareKit::kWeChatSession, "");
    result(ShareState::Cancel, ShareKit::kWeChatSession, "");
    result(ShareState::Fail, ShareKit::kWeChatSession, "网络错误");
    EXPECT_EQ(recorder->results, (std::vector<std::string>{"分享成功", "分享失败 网络错误"}));
}

TEST_F(ShareTest, TheSecondOfTwoSharesReportsToTheSecondScreen) {
    auto first = share(article());
    // The first recorder is still the delegate while this call runs, so a report about the share
    // being given up would land in it and fail the check below.
    auto second = share(Json{{"title", "second"}});
    // The first sheet's share was given up when the second came.
    ASSERT_TRUE(driver_->sheet());
    driver_->pressSheetButton(0);
    EXPECT_TRUE(first->results.empty());
    EXPECT_EQ(second->results, std::vector<std::string>{"分享失败 尚未安装微信客户端"});
    // The wrapper keeps the last delegate alive.
    std::weak_ptr<Recorder> kept = second;
    second.reset();
    EXPECT_FALSE(kept.expired());
}

TEST_F(ShareTest, WithNoPlatformRegisteredTheFailureReachesTheDelegateSetAfterwards) {
    // Undoes the registration made in SetUp, so the kit has no platform to offer and shows no
    // sheet.
    ShareKit::shared().reset();
    auto recorder = share(article());
    EXPECT_FALSE(driver_->sheet());
    EXPECT_TRUE(recorder->results.empty());
    // The failure is deferred to the run loop. Were it reported inside shareTo(), the recorder,
    // set afterwards, would miss it.
    driver_->settle();
    EXPECT_EQ(recorder->results, std::vector<std::string>{"分享失败 没有可用的分享平台"});
}

TEST_F(ShareTest, AnArticlesShareEndsInAGreenBannerThatRisesAndFades) {
    MVTAccount::resetSharedInstanceForTests();
    MVTAccount::sharedInstance().setUserId("12");
    MVTAccount::sharedInstance().setRole("teacher");
    MVTAccount::sharedInstance().setClassId("11");
    auto screen = std::make_shared<MVTWebViewController>();
    screen->setIsNeedToShare(true);
    screen->setMyDict(SharedArticle::fromJson({{"title", "春游"}, {"link", "http://example.org/a"}}));
    host_->presentViewController(myNavigationController::withRoot(screen), false);

    // The banner's top-left, clear of the rounded corner and the centred text, in the window.
    const Point spot = screen->view()->convertPointTo({15, 10}, nullptr);
    // Renders the window afresh at each call. At scale 1 a point is a pixel, so the window
    // position of the spot serves directly as the pixel index.
    auto colorAtSpot = [&] {
        return Renderer::render(driver_->window(), {320, 568}, 1)->colorAt(int(spot.x), int(spot.y));
    };
    // Taken before the banner exists: it is the background that the fading green is later mixed
    // with, and the colour that must return at the end.
    const Color before = colorAtSpot();

    ASSERT_TRUE(driver_->tap(screen->shareBtn()));
    ASSERT_TRUE(driver_->sheet());
    ASSERT_TRUE(driver_->pressSheetButton(0));
    auto banner = screen->shareBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->text(), "分享失败 尚未安装微信客户端");

    // Shown at once in full green; its model is already above the top, faded out.
    const Color green = Color::rgb255(58, 145, 32);
    // This is the end of the animation: 5 - 35 = -30. What is on screen meanwhile comes from
    // presentation(), which the checks after advance() read.
    EXPECT_EQ(banner->frame(), Rect(5, -30, 310, 26));
    auto near = [](const Color& a, const Color& b) {
        return std::abs(a.r - b.r) < 0.03 && std::abs(a.g - b.g) < 0.03 && std::abs(a.b - b.b) < 0.03;
    };
    EXPECT_TRUE(near(colorAtSpot(), green));

    // A quarter of the way through it has risen by 1/8 of 35 points (easing in and out)
    // and faded as much: still over the spot, half as strong again.
    advance(0.25);
    // Easing in and out gives 2 * 0.25 * 0.25 = 0.125 at a quarter of the way, so y is 5 - 4.375 =
    // 0.625 and the alpha 1 - 0.125 = 0.875.
    EXPECT_NEAR(banner->presentation().frame().y(), 5 - 35 * 0.125, 1e-3);
    const double alpha = banner->presentation().alpha;
    EXPECT_NEAR(alpha, 0.875, 1e-3);
    Color seen = colorAtSpot();
    // The expected colour is the banner's green weighted by its alpha plus the earlier background
    // weighted by the rest, 0.875 and 0.125 here.
    EXPECT_NEAR(seen.g, green.g * alpha + before.g * (1 - alpha), 0.03);
    EXPECT_NEAR(seen.r, green.r * alpha + before.r * (1 - alpha), 0.03);

    advance(0.8);  // gone
    EXPECT_TRUE(near(colorAtSpot(), before));
    host_->dismissViewController(false);
    MVTAccount::resetSharedInstanceForTests();
}

// Each thread writes its own variable and both are joined before the reads, so the test adds no
// race of its own. Both must get the very object that SetUp got.
TEST_F(ShareTest, TheWrapperIsMadeOnceEvenWhenAskedFromTwoThreads) {
    std::shared_ptr<MVTShareViewController> a, b;
    std::thread one([&] { a = MVTShareViewController::shareViewController(); });
    std::thread two([&] { b = MVTShareViewController::shareViewController(); });
    one.join();
    two.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, wrapper_);
    EXPECT_TRUE(a->viewDelegate());
}

TEST_F(ShareTest, KitScreensGetTheNavigationBarPictureOfTheirDeviceAndOrientation) {
    struct Case {
        bool tablet, fourInch, landscape;
        std::string picture;
    };
    // The 568h picture is expected for a four-inch phone in landscape; in portrait both phone
    // sizes share one picture. The tablet rows differ by orientation alone.
    for (const Case& c : {Case{true, false, false, "iPadNavigationBarBG.png"},
                          Case{true, false, true, "iPadLandscapeNavigationBarBG.png"},
                          Case{false, true, false, "iPhoneNavigationBarBG.png"},
                          Case{false, true, true, "iPhoneLandscapeNavigationBarBG-568h.png"},
                          Case{false, false, false, "iPhoneNavigationBarBG.png"},
                          Case{false, false, true, "iPhoneLandscapeNavigationBarBG.png"}}) {
        EXPECT_EQ(MVTShareViewDelegate::navigationBarBackground(c.tablet, c.fourInch, c.landscape), c.picture);
    }
}

}  // namespace
