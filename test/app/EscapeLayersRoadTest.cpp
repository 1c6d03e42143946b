// Escape on the topmost layer, one layer at a time, as a desktop user meets them: a finger
// opens the layer through the automation, then the driver goes back exactly as the window's
// Escape key does. Only the layer closes: the screen that was in front stays in front, and
// what it shows is there again and reachable by a finger (no layer left over it).

#include "RoadFixture.h"

#include "albums/MVTClassAlbumViewController.h"
#include "contacts/MVTContactViewController.h"
#include "core/MVTtirraDataBase.h"
#include "details/MVTRelevantMeViewController.h"
#include "feed/MVTActivitiesViewController.h"
#include "feed/MVTHomeViewController.h"
#include "feed/MVTPersonCell.h"
#include "files/MVTFilesManagersViewController.h"
#include "me/MVTAboutTirraViewController.h"
#include "shell/MVTIntroViewController.h"
#include "shell/myTableView.h"
#include "tests/MVTSchoolTimeTableViewController.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string_view>
#include <vector>

using namespace platform;

namespace {

class EscapeLayersRoadTest;

// One layer: who signs in, how a finger gets to the screen under it and opens it, how to
// tell it shows, and what of the screen under it must show again once it has closed.
struct LayerCase {
    const char* name;
    const char* user;
    std::function<void(EscapeLayersRoadTest&)> reach;
    std::function<void(EscapeLayersRoadTest&)> open;
    std::function<bool(EscapeLayersRoadTest&)> shows;
    // A text of the screen under the layer, shown and reachable once the layer is gone.
    const char* underText;
    // A view of the screen under the layer a finger must reach again (none: the text only).
    std::function<std::shared_ptr<View>(EscapeLayersRoadTest&)> underView;
    // The layer is a screen of its own (a picker): the screen in front before it opened
    // is the one in front again.
    bool isScreen = false;
};
void PrintTo(const LayerCase& layer, std::ostream* out) { *out << layer.name; }

class EscapeLayersRoadTest : public testing_support::RoadTest, public testing::WithParamInterface<LayerCase> {
public:
    // The rows' steps use the road's own.
    using RoadTest::driver;
    using RoadTest::tapOnceReachable;
    using RoadTest::waitFor;

    void beforeLaunch() override {
        MVTtirraDataBase::deleteSaveUser();
        std::filesystem::create_directories(home_ / "photos");
        std::ofstream(home_ / "photos" / "photo1.jpg", std::ios::binary)
            << Image::imageWithColor(Color::rgb255(70, 140, 210), {400, 300})->jpegData(0.9);
        ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, {home_ / "photos" / "photo1.jpg"});
    }
    void TearDown() override {
        ImagePickerController::resetSources();
        RoadTest::TearDown();
    }

    void go(const std::string& script) { ASSERT_EQ(run(script), 0) << messages.str(); }

    // The screen in front: up the presented chain from the root, then into the containers.
    std::shared_ptr<ViewController> frontScreen() const {
        std::shared_ptr<ViewController> front = app->window()->rootViewController();
        while (front) {
            if (auto shown = front->presentedViewController(); shown && !shown->isBeingDismissed()) front = shown;
            else if (auto* tabs = front->asTabBarController()) front = tabs->selectedViewController();
            else if (auto* stack = front->asNavigationController()) front = stack->topViewController();
            else break;
        }
        return front;
    }
    template <class Screen>
    std::shared_ptr<Screen> front() const {
        return std::dynamic_pointer_cast<Screen>(frontScreen());
    }
    std::shared_ptr<MVTHomeViewController> home() const {
        auto tabs = tabBar();
        auto stack = tabs && !tabs->viewControllers().empty() ? tabs->viewControllers().front()->asNavigationController()
                                                               : nullptr;
        return stack ? std::dynamic_pointer_cast<MVTHomeViewController>(stack->viewControllers().front()) : nullptr;
    }
    // Runs the taps that open the screen and waits until it is in front.
    template <class Screen>
    void reachScreen(const std::string& script) {
        go(script);
        ASSERT_TRUE(waitFor([this] { return front<Screen>() != nullptr; })) << screenText();
    }
    void toFeed() {
        ASSERT_TRUE(waitFor([this] { return home() && !home()->dataArray().empty(); })) << messages.str();
    }
    // The first post of the feed that shows a picture.
    int feedRowWithPicture() const {
        const auto& rows = home()->dataArray();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Json& attachments = rows[i]->value("attachments", Json::array());
            if (!attachments.is_array()) continue;
            for (const auto& attachment : attachments)
                if (textOf(attachment, "type") == "image") return int(i);
        }
        return -1;
    }
    // A finger on the middle of what `view` shows lands on it, on the control it lies in or
    // on one beside it (a row's button over its title): no layer lies over it.
    bool reachable(const std::shared_ptr<View>& view) const {
        if (!view) return false;
        const Rect shown = driver->visibleRectOf(*view);
        if (shown.isEmpty()) return false;
        auto hit = driver->window().viewAtPoint({shown.midX(), shown.midY()});
        auto parent = view->superview();
        return hit && (hit == view || hit->isDescendantOf(view.get()) || view->isDescendantOf(hit.get()) ||
                       (parent && hit->isDescendantOf(parent.get())));
    }
    bool textReachable(const std::string& text) const { return reachable(driver->byText(text)); }

    // Signs in as the row's user, goes to the screen the layer opens over (`before`: the
    // screen then in front) and opens the layer; no time passes after the tap that opens it.
    void reachAndOpen(const LayerCase& layer, std::shared_ptr<ViewController>& before) {
        const std::string user = layer.user;
        signIn(user, user + "123");
        ASSERT_NO_FATAL_FAILURE(layer.reach(*this));
        driver->settle();
        before = frontScreen();
        ASSERT_NO_FATAL_FAILURE(layer.open(*this));
    }

    // Exactly what the window's Escape key does, with `layer` open over the screens that
    // `before` was in front of: the layer alone closes.
    void escapeClosesTheLayerAlone(const LayerCase& layer, const std::shared_ptr<ViewController>& before) {
        const auto expectedFront = layer.isScreen ? before : frontScreen();
        ASSERT_TRUE(expectedFront);
        // The layer lies over the screen: a finger meant for the screen lands on the layer.
        if (layer.underView) {
            EXPECT_FALSE(reachable(layer.underView(*this))) << "the layer does not cover the screen under it";
        }
        ASSERT_TRUE(driver->goBack());
        EXPECT_TRUE(waitFor([&] { return !layer.shows(*this); })) << "the layer still shows: " << screenText();
        driver->settle();
        EXPECT_FALSE(layer.shows(*this));
        EXPECT_EQ(frontScreen(), expectedFront) << "Escape left the screen under the layer: " << screenText();
        EXPECT_TRUE(textReachable(layer.underText))
            << "\"" << layer.underText << "\" is not shown uncovered: " << screenText();
        if (layer.underView) {
            EXPECT_TRUE(reachable(layer.underView(*this))) << "the screen under is covered";
        }
        EXPECT_FALSE(Keyboard::shared().isVisible());
    }

    std::string screenText() const {
        std::string all;
        for (const auto& text : driver->visibleTexts()) all += " | " + text;
        return all;
    }
};

// The first view under `root` (itself included) for which `match` holds.
std::shared_ptr<View> firstUnder(const std::shared_ptr<View>& root, const std::function<bool(const View&)>& match) {
    if (!root) return nullptr;
    if (match(*root)) return root;
    for (const auto& child : root->subviews())
        if (auto found = firstUnder(child, match)) return found;
    return nullptr;
}

void signInTeacherToFeed(EscapeLayersRoadTest& t) { t.toFeed(); }

void toContacts(EscapeLayersRoadTest& t) {
    t.go("tap 联系人\n");
    ASSERT_TRUE(t.waitFor([&t] { return t.driver->byText("我的好友") != nullptr; })) << t.screenText();
}

void toClassAlbum(EscapeLayersRoadTest& t) { t.reachScreen<MVTClassAlbumViewController>("tap 发现\nwait 1\ntap 班级相册\n"); }

// The layer shows while something shows `text`.
std::function<bool(EscapeLayersRoadTest&)> showing(const char* text) {
    return [text](EscapeLayersRoadTest& t) { return t.driver->byText(text) != nullptr; };
}

std::shared_ptr<View> feedList(EscapeLayersRoadTest& t) { return t.home() ? t.home()->myTable() : nullptr; }

bool advertOverlayShows(EscapeLayersRoadTest& t) {
    auto overlay = t.home() ? t.home()->activitiesViewController() : nullptr;
    return overlay && overlay->isViewLoaded() && overlay->view()->superview();
}

TEST_P(EscapeLayersRoadTest, EscapeClosesTheLayerAloneAndTheScreenUnderItShowsAgain) {
    const LayerCase& layer = GetParam();
    std::shared_ptr<ViewController> before;
    ASSERT_NO_FATAL_FAILURE(reachAndOpen(layer, before));
    ASSERT_TRUE(waitFor([&] { return layer.shows(*this); })) << "the layer did not open: " << screenText();
    escapeClosesTheLayerAlone(layer, before);
}

// Escape pressed while the layer is still coming in (a desktop user does not wait for the
// slide or the fade to end) closes it all the same.
class EscapeWhileComingInRoadTest : public EscapeLayersRoadTest {};

TEST_P(EscapeWhileComingInRoadTest, EscapeClosesTheLayerBeforeItHasComeToRest) {
    const LayerCase& layer = GetParam();
    std::shared_ptr<ViewController> before;
    ASSERT_NO_FATAL_FAILURE(reachAndOpen(layer, before));
    // No time has passed since the tap that opened it.
    ASSERT_TRUE(layer.shows(*this)) << "the layer did not open at once: " << screenText();
    ASSERT_GT(animationsInFlight(), 0) << "the layer is already at rest";
    escapeClosesTheLayerAlone(layer, before);
}

const LayerCase kLayers[] = {
    {"PictureViewer", "teacher", signInTeacherToFeed,
     [](EscapeLayersRoadTest& t) {
         const int row = t.feedRowWithPicture();
         ASSERT_GE(row, 0);
         // The post's picture, scrolled to until a finger reaches it, opens the viewer.
         ASSERT_TRUE(t.tapOnceReachable(*t.home()->myTable(), [&t, row]() -> std::shared_ptr<View> {
             return firstUnder(t.home()->cellAtRow(row), [](const View& v) {
                 return dynamic_cast<const ImageView*>(&v) && !v.gestureRecognizers().empty();
             });
         }));
     },
     showing("原图"),
     "班级圈", feedList},
    {"AdvertOverlay", "parent", signInTeacherToFeed, [](EscapeLayersRoadTest&) {}, advertOverlayShows, "班级圈",
     feedList},
    {"FeedCommentBar", "teacher", signInTeacherToFeed,
     [](EscapeLayersRoadTest& t) { ASSERT_TRUE(t.driver->tap(t.home()->cellAtRow(0)->commentButton())); },
     showing("发送"), "班级圈", feedList},
    {"FeedViewMenu", "teacher", signInTeacherToFeed, [](EscapeLayersRoadTest& t) { t.go("tap 筛选\n"); },
     [](EscapeLayersRoadTest& t) { return t.driver->byClass("MVTDynamicSelectTitleDownSelectView") != nullptr; },
     "班级圈", feedList},
    {"FeedComposerMenu", "teacher", signInTeacherToFeed,
     [](EscapeLayersRoadTest& t) { ASSERT_TRUE(t.driver->tap(t.home()->selectBtn())); },
     [](EscapeLayersRoadTest& t) { return t.driver->byClass("MVTFeedTitleDownSelectView") != nullptr; }, "班级圈",
     feedList},
    {"ContactSearch", "teacher", toContacts, [](EscapeLayersRoadTest& t) { t.go("tap 请输入联系人姓名\n"); },
     showing("取消"), "我的好友", nullptr},
    // Searched: the keyboard has gone and the hits show; the search still closes by its 取消.
    {"ContactSearchHits", "teacher", toContacts,
     [](EscapeLayersRoadTest& t) {
         t.go("tap 请输入联系人姓名\ntype 张\nkey return\n");
         ASSERT_TRUE(t.waitFor([&t] { return t.driver->byText("张三") != nullptr; })) << t.screenText();
         EXPECT_FALSE(Keyboard::shared().isVisible());
     },
     showing("取消"), "我的好友", nullptr},
    {"ChatPicturePicker", "teacher",
     [](EscapeLayersRoadTest& t) {
         t.go("tap 消息\nwait 1\ntap 李明\n");
         ASSERT_TRUE(t.waitFor([&t] { return t.driver->byAccessibilityLabel("图片") != nullptr; })) << t.screenText();
     },
     [](EscapeLayersRoadTest& t) { t.go("tap 图片\nwait 1\ntap 相册\n"); },
     showing("相机胶卷"), "李明",
     [](EscapeLayersRoadTest& t) { return t.driver->byAccessibilityLabel("图片"); }, true},
    {"IntroPager", "teacher", [](EscapeLayersRoadTest& t) { t.go("tap 我\n"); },
     [](EscapeLayersRoadTest& t) { t.go("tap 关于岚溪\n"); },
     [](EscapeLayersRoadTest& t) {
         auto about = t.front<MVTAboutTirraViewController>();
         auto intro = about ? about->introViewController() : nullptr;
         return intro && intro->isViewLoaded() && intro->view()->window();
     },
     "检测新版本", nullptr},
    {"RelevantMeKinds", "teacher",
     [](EscapeLayersRoadTest& t) { t.reachScreen<MVTRelevantMeViewController>("tap 我\nwait 1\ntap 与我相关\n"); },
     [](EscapeLayersRoadTest& t) {
         // The title takes no tap while the list loads: a person waits for the rows.
         auto title = t.front<MVTRelevantMeViewController>()->titleBtn();
         ASSERT_TRUE(t.waitFor([&] { return title->isUserInteractionEnabled(); }));
         ASSERT_TRUE(t.driver->tap(title));
     },
     showing("提到我的"), "与我相关", nullptr},
    {"ClassAlbumMenu", "teacher", toClassAlbum,
     [](EscapeLayersRoadTest& t) { ASSERT_TRUE(t.driver->tap(t.front<MVTClassAlbumViewController>()->selectBtn())); },
     showing("上传照片"), "班级相册", nullptr},
    {"ContactsMenu", "teacher", toContacts,
     [](EscapeLayersRoadTest& t) { ASSERT_TRUE(t.driver->tap(t.front<MVTContactViewController>()->selectBtn())); },
     showing("创建群组"), "我的好友", nullptr},
    {"ClassFilesMenu", "teacher",
     [](EscapeLayersRoadTest& t) {
         t.reachScreen<MVTFilesManagersViewController>("tap 发现\nwait 1\ntap 班级文件\n");
     },
     [](EscapeLayersRoadTest& t) {
         ASSERT_TRUE(t.driver->tap(t.front<MVTFilesManagersViewController>()->selectBtn()));
     },
     showing("上传视频"), "班级文件", nullptr},
    {"TimetableDayPicker", "teacher",
     [](EscapeLayersRoadTest& t) {
         t.reachScreen<MVTSchoolTimeTableViewController>("wait 1\nlaunch 课程表\n");
         ASSERT_TRUE(t.waitFor([&t] { return t.driver->byText("第1节") != nullptr; })) << t.screenText();
     },
     [](EscapeLayersRoadTest& t) {
         ASSERT_TRUE(t.driver->tap(t.front<MVTSchoolTimeTableViewController>()->titleBtn()));
     },
     [](EscapeLayersRoadTest& t) { return t.driver->byClass("RBCustomDatePickerView") != nullptr; }, "第1节",
     nullptr},
};

// The rows of kLayers of these names.
std::vector<LayerCase> layersNamed(std::initializer_list<std::string_view> names) {
    std::vector<LayerCase> rows;
    for (const LayerCase& layer : kLayers)
        for (std::string_view name : names)
            if (name == layer.name) rows.push_back(layer);
    return rows;
}

// Once the layer has closed, the next Escape is the screen's own going back: the 班级相册
// screen under the "+" menu leaves with it.
TEST_F(EscapeLayersRoadTest, TheEscapeAfterTheAlbumMenuLeavesTheAlbum) {
    signIn("teacher", "teacher123");
    ASSERT_NO_FATAL_FAILURE(toClassAlbum(*this));
    ASSERT_TRUE(driver->tap(front<MVTClassAlbumViewController>()->selectBtn()));
    ASSERT_TRUE(waitFor([this] { return driver->byText("上传照片") != nullptr; }));
    ASSERT_TRUE(driver->goBack());
    ASSERT_TRUE(waitFor([this] { return driver->byText("上传照片") == nullptr; })) << screenText();
    ASSERT_TRUE(front<MVTClassAlbumViewController>());
    ASSERT_TRUE(driver->goBack());
    EXPECT_TRUE(waitFor([this] { return front<MVTClassAlbumViewController>() == nullptr; })) << screenText();
    EXPECT_FALSE(textReachable("上传照片"));
}

// The intro over the about page turns its pages as a swipe does (the window's Left and
// Right keys) and its dots follow.
TEST_F(EscapeLayersRoadTest, TheIntroPagerTurnsBothWays) {
    signIn("teacher", "teacher123");
    ASSERT_NO_FATAL_FAILURE(reachScreen<MVTAboutTirraViewController>("tap 我\nwait 1\ntap 关于岚溪\n"));
    std::shared_ptr<MVTIntroViewController> intro;
    ASSERT_TRUE(waitFor([&] {
        auto about = front<MVTAboutTirraViewController>();
        intro = about ? about->introViewController() : nullptr;
        return intro && intro->isViewLoaded() && intro->view()->window();
    }));
    const double width = intro->scrollView()->bounds().width();
    ASSERT_GT(intro->scrollView()->contentSize().width, 2 * width) << "too few pages to turn";
    auto pageShown = [&] { return int(std::lround(intro->scrollView()->contentOffset().x / width)); };
    auto dotShows = [&](int page) {
        auto dot = std::dynamic_pointer_cast<ImageView>(
            intro->pageView()->viewWithTag(MVTIntroViewController::kDotTagBase + page));
        return dot && dot->image() && dot->image() == Image::imageNamed("doting.png");
    };
    ASSERT_EQ(pageShown(), 0);
    ASSERT_TRUE(driver->page(true));
    EXPECT_TRUE(waitFor([&] { return pageShown() == 1; })) << intro->scrollView()->contentOffset().x;
    EXPECT_TRUE(dotShows(1));
    ASSERT_TRUE(driver->page(false));
    EXPECT_TRUE(waitFor([&] { return pageShown() == 0; })) << intro->scrollView()->contentOffset().x;
    EXPECT_TRUE(dotShows(0));
    EXPECT_TRUE(intro->view()->window()) << "turning a page ended the intro";
}

INSTANTIATE_TEST_SUITE_P(Layers, EscapeLayersRoadTest, testing::ValuesIn(kLayers),
                         [](const auto& info) { return std::string(info.param.name); });
// The layers that come in animated from the tap that opens them.
INSTANTIATE_TEST_SUITE_P(Layers, EscapeWhileComingInRoadTest,
                         testing::ValuesIn(layersNamed({"PictureViewer", "FeedViewMenu", "FeedComposerMenu",
                                                        "RelevantMeKinds", "ClassAlbumMenu", "ContactsMenu",
                                                        "ClassFilesMenu"})),
                         [](const auto& info) { return std::string(info.param.name); });

// Escape twice in a row over a drop-down: the first closes it, the second, pressed while it
// is still going away, is the screen's own going back.
class EscapeTwiceRoadTest : public EscapeLayersRoadTest {};

TEST_P(EscapeTwiceRoadTest, TheSecondEscapeLeavesTheScreenWhileTheLayerGoesAway) {
    const LayerCase& layer = GetParam();
    std::shared_ptr<ViewController> under;
    ASSERT_NO_FATAL_FAILURE(reachAndOpen(layer, under));
    ASSERT_TRUE(under);
    ASSERT_TRUE(waitFor([&] { return layer.shows(*this); })) << "the layer did not open: " << screenText();
    ASSERT_TRUE(driver->goBack());
    ASSERT_GT(animationsInFlight(), 0) << "the layer went at once";
    ASSERT_TRUE(driver->goBack());
    EXPECT_TRUE(waitFor([&] { return !under->view()->window(); }))
        << "the second Escape did not leave: " << screenText();
    EXPECT_NE(frontScreen(), under);
    EXPECT_FALSE(layer.shows(*this));
}

// Drop-downs over screens that have a way back.
INSTANTIATE_TEST_SUITE_P(Layers, EscapeTwiceRoadTest,
                         testing::ValuesIn(layersNamed({"RelevantMeKinds", "ClassFilesMenu"})),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
