// What the screens show, looked at in their pixels and their hit tests, driven through the
// automation against the sample service: the dot that ends a line of a post, a chat bubble
// and a notice is never dark; nothing floats over the feed's rows; an alert whose message is
// taller than the screen keeps its buttons on screen, where they work; a chat bubble shows
// no seam at any scale.

#include "RoadFixture.h"
#include "chat/MVTChatViewController.h"
#include "feed/MVTHomeViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

class ScreenPixelsRoadTest : public testing_support::RoadTest {
protected:
    std::shared_ptr<MVTHomeViewController> home() const {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(tabBar()->viewControllers().front());
        return std::dynamic_pointer_cast<MVTHomeViewController>(navigation->viewControllers().front());
    }
    // The text view on screen whose text holds `text`.
    std::shared_ptr<HtmlTextView> textViewShowing(const std::string& text) const {
        auto found = driver->find([&](const View& v) {
            return dynamic_cast<const HtmlTextView*>(&v) && v.displayedText().find(text) != std::string::npos &&
                   !driver->visibleRectOf(v).isEmpty();
        });
        return std::dynamic_pointer_cast<HtmlTextView>(found);
    }
    // Pixels of the screen, where `view` shows its text (its pictures left aside), that are
    // nearly black: the texts checked here are grey or white, so a dark pixel is a dot drawn
    // in the wrong colour.
    int darkPixelsOf(const View& view) const {
        auto screen = Renderer::renderScreen(driver->window());
        const double scale = screen->pixelWidth() / driver->window().bounds().width();
        const Rect shown = driver->visibleRectOf(view);
        std::vector<Rect> pictures;
        for (const auto& sub : view.subviews()) pictures.push_back(sub->convertRectTo(sub->bounds(), nullptr));
        int dark = 0;
        for (int y = int(std::ceil(shown.minY() * scale)); y < int(shown.maxY() * scale); ++y)
            for (int x = int(std::ceil(shown.minX() * scale)); x < int(shown.maxX() * scale); ++x) {
                const Point at{(x + 0.5) / scale, (y + 0.5) / scale};
                if (std::any_of(pictures.begin(), pictures.end(), [&](const Rect& r) { return r.contains(at); })) continue;
                const Color c = screen->colorAt(x, y);
                if (std::max({c.r, c.g, c.b}) < 0.25) ++dark;
            }
        return dark;
    }
    // Drags the feed up, page after page, until the post whose content holds `text` shows.
    bool showPost(const std::string& text) {
        return dragUntil("drag 160 450 160 150\n", [&] { return textViewShowing(text) != nullptr; });
    }
};

// "</br>" in a text ends a line with a white full stop that keeps an empty line its height:
// never a dark dot, on a post's row, in a chat bubble or on a notice.
TEST_F(ScreenPixelsRoadTest, TheDotThatEndsALineIsNeverDark) {
    signIn("teacher", "teacher123");
    ASSERT_TRUE(waitFor([this] { return !home()->dataArray().empty(); }));
    ASSERT_TRUE(showPost("今天的作业我做完啦"));
    auto post = textViewShowing("今天的作业我做完啦");
    EXPECT_NE(post->html().find("color:white;\">.</span></li><li>"), std::string::npos) << post->html();
    EXPECT_EQ(darkPixelsOf(*post), 0) << "post";
    ASSERT_EQ(run(shot("line-dot-post")), 0) << messages.str();

    ASSERT_EQ(run("tap 消息\nwait 2\ntap 李明\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return textViewShowing("继续保持") != nullptr; }));
    EXPECT_EQ(darkPixelsOf(*textViewShowing("继续保持")), 0) << "chat";
    ASSERT_EQ(run(shot("line-dot-chat") + "tap 返回\nwait 2\n"), 0) << messages.str();

    ASSERT_EQ(run("tap 发现\nwait 1\ntap 班级通知\nwait 2\ntap 三年级  一班\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return textViewShowing("期末考试定于下周一开始") != nullptr; }));
    EXPECT_EQ(darkPixelsOf(*textViewShowing("期末考试定于下周一开始")), 0) << "notice";
    ASSERT_EQ(run(shot("line-dot-notice")), 0) << messages.str();
}

// Nothing floats over the feed's rows: wherever a finger lands on the list between the bars
// it reaches the list (the publish menu's green "+" lay over posts at the bottom).
TEST_F(ScreenPixelsRoadTest, NoControlLiesOverTheFeedsRows) {
    signIn("teacher", "teacher123");
    ASSERT_TRUE(waitFor([this] { return !home()->dataArray().empty(); }));
    driver->settle();
    for (const char* tab : {"动态", "消息", "动态"}) ASSERT_EQ(run(std::string("tap ") + tab + "\nwait 1\n"), 0);
    auto table = home()->myTable();
    const Rect area = driver->visibleRectOf(*table);
    ASSERT_FALSE(area.isEmpty());
    std::vector<std::string> covered;
    for (double y = area.minY() + 2; y < area.maxY(); y += 7)
        for (double x = area.minX() + 2; x < area.maxX(); x += 7) {
            auto hit = driver->window().viewAtPoint({x, y});
            if (hit && hit != table && !hit->isDescendantOf(table.get()))
                covered.push_back(hit->className() + " at " + std::to_string(int(x)) + "," + std::to_string(int(y)));
        }
    EXPECT_TRUE(covered.empty()) << covered.size() << " points, the first " << covered.front();
    EXPECT_EQ(tabBar()->addMenuBgView()->window(), nullptr);
}

// A service's message of 2,000 characters (the update offer's release note): the alert's
// message scrolls and its buttons stay whole on screen, where a finger works them.
TEST_F(ScreenPixelsRoadTest, AnAlertTallerThanTheScreenKeepsItsButtonsOnScreen) {
    std::string note;
    while (utf16Length(note) < 2000) note += "修复了若干问题，提升了稳定性。";
    service().setReply("GET", "services/norvo/config/iphone-version",
                       sample_service::Reply::json({{"version", "99.0"},
                                                    {"force", 0},
                                                    {"info", note},
                                                    {"url", baseUrl() + "download/"}}));
    start();
    ASSERT_TRUE(waitFor([] { return AlertView::topAlert() != nullptr; }));
    auto alert = AlertView::topAlert();
    EXPECT_EQ(alert->message(), note);
    const Rect screen = driver->window().bounds();
    for (const auto& button : alert->buttons()) {
        const Rect whole = button->convertRectTo(button->bounds(), nullptr);
        EXPECT_TRUE(whole.minX() >= screen.minX() && whole.minY() >= screen.minY() && whole.maxX() <= screen.maxX() &&
                    whole.maxY() <= screen.maxY())
            << button->titleForState(ControlStateNormal);
        EXPECT_EQ(driver->visibleRectOf(*button).height(), whole.height());
    }
    ASSERT_EQ(run(shot("long-alert") + "tap 前往更新\n"), 0) << messages.str();
    EXPECT_FALSE(AlertView::topAlert());
    ASSERT_FALSE(Application::shared().openedURLs().empty());
    EXPECT_EQ(Application::shared().openedURLs().back(), baseUrl() + "download/");
    // The login screen under it works.
    EXPECT_EQ(run("expect 登录\n"), 0) << messages.str();
}

// The stretched bubble of a chat message is drawn without the light seams that showed where
// its nine parts met, at every scale of the screen.
TEST_F(ScreenPixelsRoadTest, AChatBubbleShowsNoSeamAtAnyScale) {
    signIn("teacher", "teacher123");
    ASSERT_EQ(run("tap 消息\nwait 2\ntap 李明\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return textViewShowing("继续保持") != nullptr; }));
    auto text = textViewShowing("继续保持");
    // The bubble is the stretched picture that holds the text; drawn without its text.
    auto bubble = std::dynamic_pointer_cast<ImageView>(text->superview());
    ASSERT_TRUE(bubble && bubble->image() && bubble->image()->isStretchable());
    text->setHidden(true);
    // A view is drawn where its frame puts it: the picture reaches to the bubble's far corner.
    const Rect body = bubble->frame();
    ASSERT_GT(body.height(), 40);
    for (double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        auto picture = Renderer::render(*bubble, {body.maxX(), body.maxY()}, scale);
        ASSERT_TRUE(picture);
        // Inside the rounded corners (18 points) and the tail (12 points) every row and column
        // of the body is the bubble's own colour: a seam is a row or column that is lighter.
        const Color fill = picture->colorAt(int(body.midX() * scale), int(body.midY() * scale));
        int seams = 0;
        for (int y = int((body.minY() + 18) * scale); y < int((body.maxY() - 18) * scale); ++y)
            for (int x = int((body.minX() + 18) * scale); x < int((body.maxX() - 18) * scale); ++x) {
                const Color c = picture->colorAt(x, y);
                if (std::abs(c.r - fill.r) + std::abs(c.g - fill.g) + std::abs(c.b - fill.b) > 0.06) ++seams;
            }
        EXPECT_EQ(seams, 0);
    }
    text->setHidden(false);
}

}  // namespace
