// The screen as a person sees it, through the automation scripts against the sample
// service: a screen opened over a tab (李明's chat from 消息, a post from 动态) shows one
// navigation bar with its own title, and the screen under it is whole again once left;
// controls that show only a picture answer to their labels ("返回", "筛选", "评论", "按住说话").

#include "RoadFixture.h"
#include "chat/MVTChatViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "details/MVTDetailsViewController.h"
#include "feed/MVTHomeViewController.h"
#include "homework/MVTNHWDetailsViewController.h"
#include "homework/MVTNHWSubmitStudentsListViewController.h"
#include "homework/MVTNewHWListViewController.h"
#include "me/MVTTimeSpaceViewController.h"
#include "microlessons/MVTMicroLessonList.h"

#include "platform/Files.h"
#include "platform/WorkUnderway.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LazyImageView.h"
#include "platform/ui/Renderer.h"
#include "shell/myTableView.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Every node of a dump for which `match` holds, in drawing order.
void collect(const json& node, const std::function<bool(const json&)>& match, std::vector<const json*>& out) {
    if (match(node)) out.push_back(&node);
    if (node.contains("subviews"))
        for (const auto& sub : node["subviews"]) collect(sub, match, out);
}

class ScreenRoadTest : public testing_support::RoadTest {
protected:
    void beforeLaunch() override { MVTtirraDataBase::deleteSaveUser(); }

    // What the dump of the window shows: the bars that show, and every text.
    struct Shown {
        std::vector<std::string> barTexts;  // the texts of each bar that shows, joined
        std::vector<std::string> texts;
        bool shows(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    };
    Shown shown() {
        json tree = json::parse(ScriptRunner::dumpJson(driver->window()));
        Shown out;
        std::vector<const json*> bars, texts;
        collect(tree, [](const json& n) { return n.value("class", "") == "NavigationBar" && !n.value("hidden", false); },
                bars);
        for (const json* bar : bars) {
            std::vector<const json*> inner;
            collect(*bar, [](const json& n) { return n.contains("text"); }, inner);
            std::string joined;
            for (const json* t : inner) {
                if (!joined.empty()) joined += '|';
                joined += (*t)["text"].get<std::string>();
            }
            out.barTexts.push_back(joined);
        }
        collect(tree, [](const json& n) { return n.contains("text"); }, texts);
        for (const json* t : texts) out.texts.push_back((*t)["text"]);
        return out;
    }
    // The picture views of `root` that show on screen and pass `pick`.
    std::vector<std::shared_ptr<platform::ImageView>> picturesShowing(
        platform::View& root, const std::function<bool(const platform::ImageView&)>& pick) const {
        std::vector<std::shared_ptr<platform::ImageView>> out;
        for (const auto& v : driver->findAll([&](const platform::View& view) {
                 auto* image = dynamic_cast<const platform::ImageView*>(&view);
                 return image && view.isDescendantOf(&root) && pick(*image) &&
                        driver->visibleRectOf(view).width() >= 10 && driver->visibleRectOf(view).height() >= 10;
             }))
            out.push_back(std::static_pointer_cast<platform::ImageView>(v));
        return out;
    }
    // Whether the screen, drawn now, shows `colour` in what shows of each view: in its middle,
    // or at the fractions `fx`, `fy` of its width and height.
    bool middlesShow(const std::vector<std::shared_ptr<platform::ImageView>>& views,
                     const std::function<bool(platform::Color)>& colour, double fx = 0.5, double fy = 0.5) {
        auto shot = platform::Renderer::renderScreen(driver->window());
        if (!shot || views.empty()) return false;
        for (const auto& v : views) {
            platform::Rect r = driver->visibleRectOf(*v);
            const double x = r.x() + r.width() * fx, y = r.y() + r.height() * fy;
            if (!colour(shot->colorAt(int(x * shot->scale()), int(y * shot->scale())))) return false;
        }
        return true;
    }
    // Turns the loop until `condition` holds, moving the app's clock on 20 ms a turn, but not
    // while a transfer or background work is underway (the picture on its way or being
    // decoded: however slow the machine, that is no time of the app's), and no further than
    // `appBound` seconds. Answers the app's seconds it took, or -1 when the condition did not
    // come within that time (or within the real-time bound of every wait).
    double appSecondsUntil(const std::function<bool()>& condition, double appBound) {
        const double from = clock_->now();
        const bool held = pumpUntil([&] {
            if (condition()) return true;
            if (!platform::workUnderway() && clock_->now() - from < appBound) driver->advance(0.02);
            else driver->pump();
            return condition();
        });
        const double took = clock_->now() - from;
        return held && took <= appBound ? took : -1;
    }
    // The screen on top of what the tab bar presented, once `ready` holds for it (null when
    // it does not within the bound).
    template <class Screen>
    std::shared_ptr<Screen> presentedOnceReady(const std::function<bool(Screen&)>& ready) {
        std::shared_ptr<Screen> screen;
        waitFor([&] {
            screen = onPresentedTop<Screen>();
            return screen && ready(*screen);
        });
        return screen && ready(*screen) ? screen : nullptr;
    }
    std::shared_ptr<MVTHomeViewController> home() const {
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(tabBar()->viewControllers().front());
        return navigation ? std::dynamic_pointer_cast<MVTHomeViewController>(navigation->viewControllers().front())
                          : nullptr;
    }
};

TEST_F(ScreenRoadTest, AScreenOverATabShowsOneBarAndTheTabComesBackWhole) {
    signIn("teacher", "teacher123");
    ASSERT_EQ(run("tap 消息\nwait 2\nexpect 李明\n"), 0) << messages.str();
    Shown centre = shown();
    ASSERT_EQ(centre.barTexts.size(), 1u);
    EXPECT_EQ(centre.barTexts[0], "消息列表");

    // 李明's chat: one bar, titled 李明; nothing of the message centre shows.
    ASSERT_EQ(run("tap 李明\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return onTabPresentedTop<MVTChatViewController>() != nullptr; })) << messages.str();
    Shown chat = shown();
    ASSERT_EQ(chat.barTexts.size(), 1u) << testing::PrintToString(chat.barTexts);
    EXPECT_NE(chat.barTexts[0].find("李明"), std::string::npos) << chat.barTexts[0];
    EXPECT_FALSE(chat.shows("消息列表"));
    EXPECT_FALSE(chat.shows("三年级一班"));

    ASSERT_EQ(run("tap 返回\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return presentedOverTab() == nullptr; })) << messages.str();
    Shown back = shown();
    EXPECT_EQ(back.barTexts, centre.barTexts);
    EXPECT_TRUE(back.shows("李明") && back.shows("三年级一班"));

    // A post from 动态: the detail's bar only; 班级圈 and the tab bar are gone meanwhile.
    ASSERT_EQ(run("tap 动态\nwait 1\nexpect 班级圈\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return home() && !home()->dataArray().empty(); }));
    ASSERT_EQ(run("tap 班级公约和寒假作业，请同学们下载\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return home()->presentedViewController() != nullptr; })) << messages.str();
    Shown post = shown();
    ASSERT_EQ(post.barTexts.size(), 1u) << testing::PrintToString(post.barTexts);
    EXPECT_NE(post.barTexts[0].find("详情"), std::string::npos) << post.barTexts[0];
    EXPECT_FALSE(post.shows("班级圈"));
    EXPECT_FALSE(post.shows("联系人"));

    ASSERT_EQ(run("tap 返回\nwait 2\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return home()->presentedViewController() == nullptr; })) << messages.str();
    ASSERT_EQ(run("expect 班级圈\nexpect 联系人\nexpect 班级公约和寒假作业，请同学们下载\n"), 0) << messages.str();
    EXPECT_EQ(shown().barTexts.size(), 1u);
}

// Controls that show a picture only carry the label a screen reader reads, so that a
// script's "tap LABEL" reaches them as a finger would: each row opens its screen, finds
// the labelled control showing no text, acts on it through the script and sees what it
// brings up (a text, a label or a kind of view), then, where the row says so, goes on and
// sees the screen it ends on. In a post's details the tool bar's 评论 lies in front of the
// bubble, so the script's tap goes there: that row's finger lands on the bubble itself.
TEST_F(ScreenRoadTest, ImageOnlyControlsAnswerToTheirLabels) {
    struct Case {
        const char* user;
        const char* password;
        const char* reach;    // the script that opens the control's screen
        const char* label;
        const char* act;      // "tap", "longpress 2s", or "finger" on the control found
        const char* brings;   // what shows after it and did not before
        const char* then;     // more script, and what it shows last
        const char* ends;
    };
    const Case cases[] = {
        // The post composer's back arrow asks first whether to give up what was written.
        {"student", "student123", "wait 1\ntap +\nwait 1\ntap 图文\nwait 1\ntap 文字内容\ntype 春游\nwait 1\n", "返回",
         "tap", "放弃此次编辑?", "alert 1\nwait 1\n", "班级圈"},
        // The arrow beside the feed's title opens the choice of what the feed shows.
        {"teacher", "teacher123", "wait 1\n", "筛选", "tap", "学校圈", "tap 我的\nwait 1\n", "我的"},
        // A post's comment bubble opens the tab bar's comment bar.
        {"teacher", "teacher123", "wait 1\n", "评论", "tap", "发送", "", ""},
        // The bubble in a post's details opens its comment input.
        {"teacher", "teacher123", "wait 1\ntap 班级公约和寒假作业，请同学们下载\nwait 1\n", "评论", "finger", "Keyboard", "", ""},
        // The homework composer's hold-to-talk picture takes a voice while held.
        {"teacher", "teacher123", "wait 1\ntap 发现\nwait 1\ntap 作业\nwait 1\ntap 新作业\nwait 1\n", "按住说话",
         "longpress 2s", "closeVideo", "", ""},
    };
    auto showing = [this](const std::string& text) {
        return !driver->findAll([&](const platform::View& v) {
                   return (v.accessibilityLabel() == text || v.displayedText() == text || v.className() == text) &&
                          !driver->visibleRectOf(v).isEmpty();
               }).empty();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " after " + c.reach);
        messages.str("");
        signIn(c.user, c.password);
        ASSERT_EQ(run(c.reach), 0) << messages.str();
        // The control shows no text of its own: only its label names it.
        std::shared_ptr<platform::View> control;
        ASSERT_TRUE(waitFor([&] {
            auto found = driver->findAll([&](const platform::View& v) {
                return v.accessibilityLabel() == c.label && v.displayedText().empty() && !driver->visibleRectOf(v).isEmpty();
            });
            control = found.empty() ? nullptr : found.back();
            return control != nullptr;
        })) << testing::PrintToString(driver->visibleTexts());
        ASSERT_FALSE(showing(c.brings));
        if (std::string(c.act) == "finger")
            ASSERT_EQ(driver->touchLikeAFinger(control), platform::UiDriver::Landing::Touched);
        else
            ASSERT_EQ(run(std::string(c.act) + " " + c.label + "\n"), 0) << messages.str();
        EXPECT_TRUE(waitFor([&] { return showing(c.brings); })) << testing::PrintToString(driver->visibleTexts());
        if (*c.then == '\0') continue;
        ASSERT_EQ(run(c.then), 0) << messages.str();
        EXPECT_TRUE(waitFor([&] { return showing(c.ends); })) << testing::PrintToString(driver->visibleTexts());
    }
}

// A user's space with picture posts: the thumbnails, once fetched, show in the rows on screen
// within a second, with no finger on the screen meanwhile.
TEST_F(ScreenRoadTest, TheSpaceShowsItsPicturePostsOnceTheyArrive) {
    signIn("teacher", "teacher123");
    // 我 → the row 动态 (the first row under the header; the tab of that name lies below).
    ASSERT_EQ(run("tap 我\nwait 1\nexpect 与我相关\n"), 0) << messages.str();
    auto row = driver->findAll([](const platform::View& v) {
        return v.displayedText() == "动态" && v.convertRectTo(v.bounds(), nullptr).y() < 400;
    });
    ASSERT_FALSE(row.empty());
    ASSERT_EQ(driver->touchLikeAFinger(row.back()), platform::UiDriver::Landing::Touched);
    std::shared_ptr<MVTTimeSpaceViewController> space;
    ASSERT_TRUE(waitFor([&] {
        auto tabs = tabBar();
        auto stack = tabs ? tabs->selectedViewController() : nullptr;
        auto* nav = stack ? stack->asNavigationController() : nullptr;
        space = nav ? std::dynamic_pointer_cast<MVTTimeSpaceViewController>(nav->topViewController()) : nullptr;
        if (!space) space = onTabPresentedTop<MVTTimeSpaceViewController>();
        return space && !space->dataArray().empty();
    })) << messages.str();
    // The grey boxes of the picture posts on screen.
    const platform::Color grey = platform::Color::white(0.949);
    auto boxes = picturesShowing(*space->tableView(), [&](const platform::ImageView& v) {
        return v.backgroundColor() == grey && v.frame().width() <= 60;
    });
    ASSERT_GE(boxes.size(), 3u);
    // Arrived: the thumbnail files are kept. Then the rows show them within a second.
    namespace fs = std::filesystem;
    ASSERT_TRUE(pumpUntil([&] {
        driver->advance(0.02);
        return fs::exists(MVTPublicMethod::getPathByFileName("account_881001", "png")) &&
               fs::exists(MVTPublicMethod::getPathByFileName("account_881002", "png"));
    }));
    const double took = appSecondsUntil([&] {
        return middlesShow(boxes, [&](platform::Color c) { return std::abs(c.r - grey.r) + std::abs(c.g - grey.g) > 0.05; });
    }, 1.0);
    EXPECT_GE(took, 0) << "the picture posts stay grey boxes for a second of the app's time";
}

// The hand-in statistics of a homework: each row's avatar, once it arrived, shows on the row
// that asked for it within a second (the sample faces are coloured, the default one grey).
TEST_F(ScreenRoadTest, TheHomeworkStatisticsShowTheAvatarsOnceTheyArrive) {
    signIn("teacher", "teacher123");
    ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 作业\nwait 1\n"), 0) << messages.str();
    auto list = presentedOnceReady<MVTNewHWListViewController>([](auto& l) { return !l.dataArray().empty(); });
    ASSERT_TRUE(list) << messages.str();
    // The newest homework, then its 提交统计.
    auto rows = driver->findAll([&](const platform::View& v) {
        return dynamic_cast<const platform::TableViewCell*>(&v) && v.isDescendantOf(list->myTable().get()) &&
               !driver->visibleRectOf(v).isEmpty();
    });
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(driver->touchLikeAFinger(rows.front()), platform::UiDriver::Landing::Touched);
    auto details = presentedOnceReady<MVTNHWDetailsViewController>(
        [](auto& d) { return d.statisticsButton() && d.statisticsButton()->isEnabled(); });
    ASSERT_TRUE(details) << messages.str();
    ASSERT_EQ(driver->touchLikeAFinger(details->statisticsButton()), platform::UiDriver::Landing::Touched);
    auto statistics =
        presentedOnceReady<MVTNHWSubmitStudentsListViewController>([](auto& l) { return !l.dataArray().empty(); });
    ASSERT_TRUE(statistics) << messages.str();
    auto avatars = picturesShowing(*statistics->myTable(), [](const platform::ImageView& v) {
        return v.tag() == MVTNHWSubmitStudentsListViewController::kAvatarTag;
    });
    ASSERT_GE(avatars.size(), 5u);
    // Arrived: every row on screen has its picture. Then each row shows its face's colour.
    ASSERT_TRUE(pumpUntil([&] {
        driver->advance(0.02);
        for (const auto& a : avatars)
            if (!statistics->faceImageDic().contains(a->accessibilityValue())) return false;
        return true;
    }));
    auto coloured = [](platform::Color c) {
        return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.08;
    };
    // Near a corner, on the face's background rather than its white figure.
    const double took = appSecondsUntil([&] { return middlesShow(avatars, coloured, 0.2, 0.2); }, 1.0);
    EXPECT_GE(took, 0) << "the rows keep the grey default avatar for a second of the app's time";
}

// The first screen of a lesson list asks for its thumbnails with no scrolling, and shows
// each on the row that asked for it.
TEST_F(ScreenRoadTest, TheFirstScreenOfALessonListShowsItsThumbnails) {
    const auto red = platform::Image::imageWithColor(platform::Color::red(), {158, 99})->pngData();
    service().route("GET", "resource/view/img_thumb/95%@", [red](const sample_service::RecordedRequest&) {
        return sample_service::Reply::text(red, "image/png");
    });
    signIn("student", "student123");
    ASSERT_EQ(run("wait 1\nlaunch 微课\nwait 1\n"), 0) << messages.str();
    auto list = presentedOnceReady<MVTMicroLessonViewController>([](auto& l) { return !l.dataArr().empty(); });
    ASSERT_TRUE(list) << messages.str();
    auto thumbnails = picturesShowing(*list->mytableview(), [](const platform::ImageView& v) {
        return dynamic_cast<const platform::LazyImageView*>(&v) != nullptr;
    });
    ASSERT_GE(thumbnails.size(), 3u);
    const double took = appSecondsUntil([&] {
        return middlesShow(thumbnails, [](platform::Color c) { return c.r > 0.9 && c.g < 0.1 && c.b < 0.1; });
    }, 20);
    EXPECT_GE(took, 0) << "the thumbnails of the first screen do not show";
    for (const auto& t : thumbnails) {
        auto lazy = std::static_pointer_cast<platform::LazyImageView>(t);
        const std::string& url = lazy->url();
        const std::size_t from = url.find("resource/");
        ASSERT_NE(from, std::string::npos) << url;
        std::string path = "/";
        path += url.substr(from, url.find('?') - from);
        EXPECT_TRUE(service().lastRequest(path).has_value()) << url;
    }
}

}  // namespace
