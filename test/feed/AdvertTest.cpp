// The school's advert on the home feed: which banner shows to which role, the banner row's
// height from its picture, pictures fetched once and kept, the overlay above the window
// with its page and close button, and replies or pictures that are no advert (nothing of
// them held).

#include "FeedFixture.h"

#include "feed/MVTActivitiesViewController.h"

#include "shell/MVTExplainViewController.h"

#include "core/MVTPublicMethod.h"

#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"

#include <filesystem>
#include <map>
#include <mutex>

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// The route handlers read advertReply_ and pictures_ when a request comes in, so a test changes
// what the service answers by storing a new reply and needs no new route. Both sides take mutex_,
// because the handler and the test may touch these at the same moment.
class AdvertTest : public testing_support::FeedTest {
protected:
    void SetUp() override {
        FeedTest::SetUp();
        // The sizes are chosen for round row heights on a screen 320 wide: 640x200 gives 100 and
        // 640x320 gives 160. The bytes under "adText" go out as image/png too but do not decode,
        // which stands for a download that succeeds and still yields no picture.
        pictures_["ad640x200"] = Image::imageWithColor(Color::red(), {640, 200})->pngData();
        pictures_["ad640x320"] = Image::imageWithColor(Color::red(), {640, 320})->pngData();
        pictures_["ad480x640"] = Image::imageWithColor(Color::red(), {480, 640})->pngData();
        pictures_["adText"] = "no picture at all";
        service().route("GET", "services/norvo/%@/advertisement/new", [this](const RecordedRequest&) {
            std::lock_guard guard(mutex_);
            return advertReply_;
        });
        // The handler in place is taken before the route is replaced, so an id that pictures_ does
        // not hold still gets its former answer. Taken after the new route is set, it would be the
        // new handler itself, which would then call itself while holding the lock.
        auto others = service().handlerFor("GET", "resource/%@/download");
        service().route("GET", "resource/%@/download", [this, others](const RecordedRequest& request) {
            std::lock_guard guard(mutex_);
            auto found = pictures_.find(request.arguments.at(0));
            if (found != pictures_.end()) return Reply::text(found->second, "image/png");
            return others ? others(request) : Reply::text("", "text/plain", 404);
        });
    }
    void reply(Reply reply) {
        std::lock_guard guard(mutex_);
        advertReply_ = std::move(reply);
    }
    void adverts(const Json& list) { reply(Reply::json(list)); }
    // The advert page of the sample service.
    std::string page() const { return baseUrl() + "pages/advert"; }
    // A null role leaves the key out altogether instead of sending a null value, so one table of
    // cases can cover entries with and without a role.
    Json banner(const std::string& id, const Json& role) const {
        Json entry = {{"picSize", 1}, {"resourceModuleId", id}, {"url", page()}, {"title", "运动会"}};
        if (!role.is_null()) entry["role"] = role;
        return entry;
    }
    // Counts over the service's recorded requests, so the figure is a running total and not the
    // downloads of the last showing. After a second showing, an unchanged count means nothing was
    // fetched again.
    size_t downloadsOf(const std::string& id) {
        size_t n = 0;
        for (auto& r : service().requests())
            if (r.path == "/resource/" + id + "/download") ++n;
        return n;
    }
    void showHome() {
        show();
        settle();
    }
    // Section 0 of the table holds the banner's row; the posts are in section 3.
    int bannerRows() { return home->myTable()->numberOfRowsInSection(0); }
    // Null when nothing is presented, when what is presented is no navigation stack, or when its
    // top screen is of another type, so a test can assert on the result directly.
    std::shared_ptr<MVTExplainViewController> presentedPage() {
        auto nav = std::dynamic_pointer_cast<NavigationController>(home->presentedViewController());
        return nav ? std::dynamic_pointer_cast<MVTExplainViewController>(nav->topViewController()) : nullptr;
    }
    // An overlay that home holds but has not put up counts as false: its view must be loaded and
    // sit directly in the window, not somewhere inside home's own view.
    bool overlayOnWindow() {
        auto overlay = home->activitiesViewController();
        return overlay && overlay->isViewLoaded() && overlay->view()->superview().get() == driver->windowRef().get();
    }

    std::mutex mutex_;
    Reply advertReply_ = Reply::json(Json::array());
    std::map<std::string, std::string> pictures_;
};

TEST_F(AdvertTest, TheBannerShowsOnlyToTheRolesItsCodeNames) {
    struct Case {
        Json role;  // null: no "role" key
        std::string userRole;
        bool shown;
    };
    // The same code is tried against different users: "3" shows to a teacher, an admin and a
    // parent but not to a student. A code that is no number ("abc") still shows, as the number 0
    // does, while a missing key hides the banner.
    const Case cases[] = {
        {"3", "teacher", true},  {"3", "admin", true},    {"3", "parent", true},  {"3", "student", false},
        {"1", "admin", true},    {"2", "teacher", false}, {"4", "student", true}, {"5", "parent", false},
        {"6", "student", true},  {"7", "teacher", false}, {"-1", "parent", false}, {"abc", "student", true},
        {0, "parent", true},     {nullptr, "teacher", false},
    };
    adverts(Json::array());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role.dump() + " for " + c.userRole);
        // The user signs in before the home screen is shown, since the role decides both the
        // request's "role" value and which banner passes.
        signIn("1001", "王老师", c.userRole, "11,12");
        adverts(Json::array({banner("ad640x200", c.role)}));
        showHome();
        EXPECT_EQ(bannerRows(), c.shown ? 1 : 0);
    }
    const auto& last = service().requests();
    // Searched from the back, because each case has sent requests to this path. The latest belongs
    // to the last case, whose user is a teacher.
    auto asked = std::find_if(last.rbegin(), last.rend(),
                              [](const RecordedRequest& r) { return r.path == "/services/norvo/1/advertisement/new"; });
    ASSERT_NE(asked, last.rend());
    EXPECT_EQ(asked->queryValue("role"), "teacher");
}

TEST_F(AdvertTest, TheLaterBannerRowIsAsHighAsItsPictureOnTheScreenWidthAndOpensItsPage) {
    // Both banners may show to this user, and the later one wins. The first one's picture is not
    // even requested, so the choice is made before anything is downloaded.
    adverts(Json::array({banner("ad640x320", "0"), banner("ad640x200", "0")}));
    showHome();
    ASSERT_EQ(bannerRows(), 1);
    ASSERT_TRUE(home->advert());
    EXPECT_EQ(home->advert()->resourceId, "ad640x200");
    EXPECT_EQ(downloadsOf("ad640x320"), 0u);
    EXPECT_DOUBLE_EQ(home->adH(), 100);  // 200 / 640 x 320
    EXPECT_DOUBLE_EQ(home->myTable()->rectForRowAtIndexPath({0, 0}).height(), 100);
    EXPECT_TRUE(fileExists(MVTActivitiesViewController::pictureFile("ad640x200")));

    // The banner is found by its accessibility value, which carries the address of the page it
    // opens.
    ASSERT_TRUE(driver->tap(driver->byAccessibilityValue(page())));
    settle(1);
    auto page = presentedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->aTag(), 1);
    EXPECT_TRUE(page->isFromHomeView());
    EXPECT_EQ(page->titleLa()->text(), "运动会");
    home->dismissViewController(false);
    settle(1);

    // Closing the banner takes away its row in section 0, while section 3 still has one row more
    // than there are posts.
    home->toCloseAdView();
    settle(1);
    EXPECT_EQ(bannerRows(), 0);
    EXPECT_EQ(home->myTable()->numberOfRowsInSection(3), int(home->dataArray().size()) + 1);
}

TEST_F(AdvertTest, APictureIsFetchedOnceAndAStoredFileThatNoLongerDecodesCountsAsMissing) {
    adverts(Json::array({banner("ad640x200", "0")}));
    showHome();
    ASSERT_EQ(downloadsOf("ad640x200"), 1u);
    showHome();
    EXPECT_EQ(bannerRows(), 1);
    EXPECT_EQ(downloadsOf("ad640x200"), 1u);

    // Bytes that do not decode are planted under the picture's file name before its first showing.
    // The single download shows that the file was not taken for a stored picture, and
    // storedPicture() afterwards shows that the fetched one took its place. The height is 320 /
    // 640 x 320 = 160.
    ASSERT_TRUE(writeFileAtomically(MVTActivitiesViewController::pictureFile("ad640x320"), "broken"));
    adverts(Json::array({banner("ad640x320", "0")}));
    showHome();
    EXPECT_EQ(downloadsOf("ad640x320"), 1u);
    ASSERT_EQ(bannerRows(), 1);
    EXPECT_DOUBLE_EQ(home->adH(), 160);
    EXPECT_TRUE(MVTActivitiesViewController::storedPicture("ad640x320"));
}

// The banner's picture is decoded once, off the main thread: the row shows it each time it is
// filled without reading or decoding its file again (here gone from the disk meanwhile).
TEST_F(AdvertTest, TheBannerRowShowsItsPictureWithoutDecodingItAgainEachTimeItIsFilled) {
    adverts(Json::array({banner("ad640x200", "0")}));
    showHome();
    ASSERT_EQ(bannerRows(), 1);
    // With the file gone, a row that read it again while being filled would have no picture. The
    // count of downloads at the end rules out the other way round, a second fetch.
    ASSERT_TRUE(std::filesystem::remove(MVTActivitiesViewController::pictureFile("ad640x200")));
    for (int i = 0; i < 3; ++i) {
        home->myTable()->reloadData();
        settle();
        auto cell = home->myTable()->cellForRowAtIndexPath({0, 0});
        ASSERT_TRUE(cell);
        std::shared_ptr<ImageView> picture;
        // The width tells the banner's picture from smaller image views in the cell. 640 below is
        // the picture's own width in pixels, not the width it is drawn at.
        for (const auto& view : cell->contentView()->subviews())
            if (auto shown = std::dynamic_pointer_cast<ImageView>(view); shown && shown->frame().width() > 100) picture = shown;
        ASSERT_TRUE(picture);
        ASSERT_TRUE(picture->image());
        EXPECT_EQ(picture->image()->pixelWidth(), 640);
    }
    EXPECT_EQ(downloadsOf("ad640x200"), 1u);
}

// The adverts are the signed-in user's school's and role's: a reply that comes once another
// user has signed in shows neither its banner nor its overlay.
TEST_F(AdvertTest, AdvertsThatComeOnceAnotherUserSignedInShowNothing) {
    Reply late = Reply::json(Json::array({banner("ad640x200", "0"),
                                          {{"picSize", 0}, {"resourceModuleId", "ad480x640"}, {"url", page()}}}));
    // The hold is set before reply() copies the Reply, so both copies share one Hold and the
    // release further down reaches the reply the service is keeping back.
    late.hold = std::make_shared<sample_service::Hold>();
    reply(late);
    show();
    // The request has to be out before the user changes; otherwise it could be sent for the new
    // user, and the reply would not be a late one.
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& r : service().requests())
            if (r.path == "/services/norvo/1/advertisement/new") return true;
        return false;
    }));
    signIn("2002", "张老师", "teacher", "11");
    late.hold->release();
    settle();
    EXPECT_EQ(bannerRows(), 0);
    EXPECT_FALSE(home->advert());
    EXPECT_FALSE(home->activitiesViewController());
    EXPECT_EQ(downloadsOf("ad640x200"), 0u);
    EXPECT_EQ(downloadsOf("ad480x640"), 0u);
}

TEST_F(AdvertTest, TheOverlayCoversTheWindowAndOpensItsPageOrCloses) {
    Json overlay = {{"resourceModuleId", "ad480x640"}, {"url", page()}, {"title", "开放日"}};
    adverts(Json::array({overlay}));  // no "picSize": an overlay
    showHome();
    ASSERT_TRUE(overlayOnWindow());
    EXPECT_EQ(bannerRows(), 0);
    auto screen = home->activitiesViewController();
    const double W = Screen::mainScreen().bounds().width(), H = Screen::mainScreen().bounds().height();
    // The picture is 40 narrower than the screen and keeps its 480:640 shape: on a width of 320 it
    // is 280 wide and 640 x 280 / 480, about 373, high. (H - h) / 2 is its top when centred, and
    // the close button's frame starts 20 above that.
    const double h = 640 * (W - 40) / 480;
    EXPECT_DOUBLE_EQ(screen->pictureView()->frame().height(), h);
    EXPECT_DOUBLE_EQ(screen->closeButton()->frame().y(), (H - h) / 2 - 20);

    ASSERT_TRUE(driver->tap(screen->pictureView()));
    settle(1);
    // The local pointer keeps the overlay's controller alive after home has let go of it, so its
    // view can still be asked whether it left the window.
    EXPECT_FALSE(screen->view()->superview());
    EXPECT_FALSE(home->activitiesViewController());
    auto page = presentedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleLa()->text(), "开放日");
    home->dismissViewController(false);
    settle(1);

    // Without a page the picture takes no tap; the close button still closes.
    overlay.erase("url");
    adverts(Json::array({overlay}));
    showHome();
    ASSERT_TRUE(overlayOnWindow());
    // Fetched again, since this showing has a controller of its own and the earlier one is already
    // off the window.
    screen = home->activitiesViewController();
    driver->tap(screen->pictureView());
    settle(1);
    EXPECT_TRUE(overlayOnWindow());
    ASSERT_TRUE(driver->tap(screen->closeButton()));
    settle(1);
    EXPECT_FALSE(screen->view()->superview());
    EXPECT_FALSE(home->presentedViewController());
}

TEST_F(AdvertTest, RepliesAndPicturesThatAreNoAdvertShowNothing) {
    // The first replies have the wrong shape: an object, a string, and a list whose entries are no
    // objects. Then come a "picSize" that is neither banner nor overlay, pictures that do not
    // decode, ids with a slash in them, and an error status.
    const Reply replies[] = {
        Reply::json(Json::object({{"picSize", 1}})),
        Reply::json("adverts"),
        Reply::json(Json::array({1, "x", nullptr, Json::array()})),
        Reply::json(Json::array({{{"picSize", 2}, {"resourceModuleId", "ad480x640"}}})),
        Reply::json(Json::array({banner("adText", "0"), {{"picSize", 0}, {"resourceModuleId", "adText"}}})),
        Reply::json(Json::array({banner("../ad640x200", "0"), {{"picSize", "0"}, {"resourceModuleId", "a/b"}}})),
        Reply::text("<html>busy</html>", "text/html", 500),
        // Overlays that name no picture: no id, a blank one, one that reads as no value.
        Reply::json(Json::array({{{"picSize", "0"}, {"url", "https://example.com/a"}}})),
        Reply::json(Json::array({{{"picSize", 0}, {"resourceModuleId", nullptr}}})),
        Reply::json(Json::array({{{"picSize", "(null)"}, {"resourceModuleId", "(null)"}, {"title", "(null)"}}})),
        Reply::json(Json::array({{{"picSize", "<null>"}, {"resourceModuleId", "<null>"}}})),
    };
    for (std::size_t i = 0; i < std::size(replies); ++i) {
        SCOPED_TRACE(i);
        reply(replies[i]);
        showHome();
        EXPECT_EQ(bannerRows(), 0);
        EXPECT_FALSE(overlayOnWindow());
        // Nor is an overlay held that will never show (a start would wait on it for ever).
        EXPECT_FALSE(home->activitiesViewController());
    }
    // The undecodable picture may be downloaded, but its bytes must not be kept as a picture file.
    // An id containing a path leads to no download.
    EXPECT_FALSE(fileExists(MVTActivitiesViewController::pictureFile("adText")));
    EXPECT_EQ(downloadsOf("../ad640x200"), 0u);
    EXPECT_EQ(MVTActivitiesViewController::pictureFile("../ad640x200"), "");
}

}  // namespace
