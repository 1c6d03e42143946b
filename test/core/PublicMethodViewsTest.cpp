/*
 * Exercises the static view helpers of MVTPublicMethod: avatars, the waiting animation, the toast
 * and the navigation bar's buttons. An avatar test registers a service route, calls setFaceImage,
 * waits for the background queue, pumps the main loop, then reads the outcome from the view, the
 * cache file and the recorded requests. Waiting and pumping are separate steps because a
 * downloaded picture reaches the view only when the main loop runs. The other tests register no
 * route and inspect frames, images and labels; the toast test moves time on with advance().
 */
#include "core/MVTPublicMethod.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"
#include "support/ServiceFixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>

namespace fs = std::filesystem;
using platform::Color;
using platform::Image;
using platform::ImageRef;
using platform::Rect;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// The service fixture with what the view tests share: a screen reset before each test, an avatar
// timeout restored after it, and helpers that serve, count, age and recognise avatar pictures.
class PublicMethodViewsTest : public testing_support::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        platform::Screen::mainScreen().reset();
    }
    void TearDown() override {
        // The timeout is static, so it outlives a test. DeadServerIsGivenUpAfterTheTimeout lowers
        // it to 0.3; without this line the tests that follow in the same process would download
        // under that short limit.
        MVTPublicMethod::setAvatarTimeout(MVTPublicMethod::kDefaultAvatarTimeout);
        ServiceTest::TearDown();
    }

    // A plain square of one colour as PNG. The side tells pictures apart as well as the colour
    // does: a cached picture of side 30 cannot be taken for a served one of side 20.
    static std::string pictureBytes(const Color& color, int side = 20) {
        return Image::imageWithColor(color, {double(side), double(side)})->pngData();
    }

    // The avatar route answers a picture of `color` and counts the requests.
    void serveAvatar(const Color& color) {
        // Encoded once and captured by value, because the handler runs after this method has
        // returned.
        std::string bytes = pictureBytes(color);
        service().route("GET", "account/%@/avatar", [bytes](const RecordedRequest&) {
            return Reply::text(bytes, "image/png");
        });
    }

    // Counts by path, so other requests to the service do not disturb the number. It covers what
    // was recorded since the last clearRequests().
    std::size_t avatarRequests() const {
        std::size_t count = 0;
        for (const auto& r : service_->requests())
            if (r.path.find("/avatar") != std::string::npos) ++count;
        return count;
    }

    // The accessibility hint carries the user id: getFaceImage is given nothing but the view, so
    // the hint is where it finds whose avatar to ask for.
    static std::shared_ptr<platform::ImageView> avatarView(const std::string& userId) {
        auto view = std::make_shared<platform::ImageView>(Rect{0, 0, 40, 40});
        view->setAccessibilityHint(userId);
        return view;
    }

    // Ages a cache file without waiting: now minus 6 * 86400 makes it six days old. Fractions of a
    // second are dropped. A failed ASSERT_EQ leaves only this helper, so the calling test goes on
    // after it.
    static void setModified(const std::string& path, double seconds) {
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    // Finishes the background download, then hands its result to the main loop.
    void finishDownloads() {
        // The order matters: the pump can only run a result that the queue has already handed
        // over, so pumping first would leave the view unchanged.
        platform::BackgroundQueue::shared().waitIdle();
        platform::RunLoop::main().pump();
    }

    // Looks at the centre pixel alone and allows 0.05 for each channel, because an avatar read
    // back from the cache has been through JPEG and its colours may be slightly off. Alpha is not
    // compared, and no image counts as no match.
    static bool isColour(const ImageRef& image, const Color& color) {
        if (!image) return false;
        Color c = image->colorAt(image->pixelWidth() / 2, image->pixelHeight() / 2);
        return std::abs(c.r - color.r) < 0.05 && std::abs(c.g - color.g) < 0.05 && std::abs(c.b - color.b) < 0.05;
    }
};

// Roles are matched exactly, case included: "Teacher" falls through to the student's picture, as
// an empty role does. Each picture is also loaded, so a name without a resource behind it fails
// here.
TEST_F(PublicMethodViewsTest, DefaultAvatarFollowsTheRole) {
    const std::pair<const char*, const char*> cases[] = {
        {"teacher", "default_teacher"}, {"system", "default_teacher"}, {"admin", "default_teacher"},
        {"parent", "default_parent"},   {"group", "avatar-group"},     {"student", "default_student"},
        {"", "default_student"},        {"Teacher", "default_student"},
    };
    for (const auto& [role, picture] : cases) {
        EXPECT_EQ(MVTPublicMethod::defaultFaceImageName(role), picture) << role;
        EXPECT_TRUE(Image::imageNamed(picture)) << picture;
    }
}

TEST_F(PublicMethodViewsTest, FreshCachedAvatarIsShownWithoutARequest) {
    serveAvatar(Color::red());
    std::string path = MVTPublicMethod::getPathByFileName("42", "png");
    ASSERT_TRUE(platform::writeFileAtomically(path, pictureBytes(Color::blue(), 30)));
    // Six days is still fresh, while the eight days used in other tests lead to a download. The
    // limit lies somewhere between the two; no test here pins it exactly.
    setModified(path, platform::now() - 6 * 86400);

    auto view = avatarView("42");
    MVTPublicMethod::setFaceImage(view, path, "teacher");
    // Needed although no download is expected: a request begun in the background might otherwise
    // arrive only after the count was read.
    finishDownloads();
    EXPECT_EQ(avatarRequests(), 0u);
    ASSERT_TRUE(view->image());
    // The cached picture is blue with side 30, the served one red with side 20, so both width and
    // colour show which of them the view got.
    EXPECT_EQ(view->image()->pixelWidth(), 30);
    EXPECT_TRUE(isColour(view->image(), Color::blue()));
    // A cached picture is shown without the clipping that comes with the default picture.
    EXPECT_FALSE(view->clipsToBounds());
}

// Four states of the cache that all lead to the same download. Being recent is not enough for a
// file to be shown: an empty one and one that holds no picture are replaced as well, though both
// are only 60 seconds old.
TEST_F(PublicMethodViewsTest, StaleEmptyOrMissingAvatarShowsTheDefaultThenTheDownloadOnTheMainThread) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // nothing: no cache file
        double age;                       // seconds before now
    };
    const Case cases[] = {
        {"missing", std::nullopt, 0},
        {"stale", pictureBytes(Color::blue()), 8 * 86400},
        {"fresh but empty", std::string(), 60},
        {"fresh but not a picture", std::string("<html>"), 60},
    };
    serveAvatar(Color::red());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the previous case's request, so that the count of one below belongs to this case
        // alone.
        service().clearRequests();
        std::string userId = "u";
        // A new id for each case, u1 to u4, so that no case meets the cache file another one left.
        userId += std::to_string(++n);
        std::string path = MVTPublicMethod::getPathByFileName(userId, "png");
        if (c.file) {
            ASSERT_TRUE(platform::writeFileAtomically(path, *c.file));
            setModified(path, platform::now() - c.age);
        }
        auto view = avatarView(userId);
        MVTPublicMethod::setFaceImage(view, path, "parent");
        EXPECT_EQ(view->image(), Image::imageNamed("default_parent"));
        EXPECT_TRUE(view->clipsToBounds());
        // Half of the view's side of 40, which turns the square into a circle.
        EXPECT_EQ(view->cornerRadius(), 20);

        // Downloaded and cached, but the view is only touched by the main loop.
        platform::BackgroundQueue::shared().waitIdle();
        // The queue is idle, so the download is over, yet the default is still shown. A view
        // changed from the background thread would fail here.
        EXPECT_EQ(view->image(), Image::imageNamed("default_parent"));
        platform::RunLoop::main().pump();
        EXPECT_TRUE(isColour(view->image(), Color::red()));

        // Asserted rather than expected, since back() on an empty list would be undefined.
        ASSERT_EQ(avatarRequests(), 1u);
        auto request = service().requests().back();
        EXPECT_EQ(request.path, "/account/" + userId + "/avatar");
        EXPECT_EQ(request.queryValue("default"), "false");
        EXPECT_FALSE(request.basicUser.has_value());

        // The service sent PNG, whose first byte is 0x89, but the file begins with 0xFF: the
        // picture is encoded again before it is kept, even though the path was made with "png".
        auto cached = platform::readFile(path);
        ASSERT_TRUE(cached);
        EXPECT_EQ(static_cast<unsigned char>((*cached)[0]), 0xFF);  // JPEG
        EXPECT_TRUE(isColour(Image::imageWithData(*cached), Color::red()));
    }
}

TEST_F(PublicMethodViewsTest, ButtonGetsTheAvatarForItsNormalState) {
    serveAvatar(Color::red());
    auto button = std::make_shared<platform::Button>(Rect{0, 0, 50, 50});
    button->setAccessibilityHint("7");
    MVTPublicMethod::setFaceImage(button, MVTPublicMethod::getPathByFileName("7", "png"), "group");
    EXPECT_EQ(button->imageForState(platform::ControlStateNormal), Image::imageNamed("avatar-group"));
    // Half of the button's side of 50, the same rounding an image view gets.
    EXPECT_EQ(button->cornerRadius(), 25);
    finishDownloads();
    EXPECT_TRUE(isColour(button->imageForState(platform::ControlStateNormal), Color::red()));
}

// The service answers, but with text that is no picture. The default stays, the stale blue picture
// is not shown in its place, and the old file is left byte for byte as it was.
TEST_F(PublicMethodViewsTest, FailedDownloadKeepsTheDefaultAndTheOldFile) {
    service().route("GET", "account/%@/avatar",
                    [](const RecordedRequest&) { return Reply::text("no avatar", "text/plain"); });
    std::string path = MVTPublicMethod::getPathByFileName("9", "png");
    std::string old = pictureBytes(Color::blue());
    ASSERT_TRUE(platform::writeFileAtomically(path, old));
    setModified(path, platform::now() - 8 * 86400);

    auto view = avatarView("9");
    MVTPublicMethod::setFaceImage(view, path, "student");
    finishDownloads();
    EXPECT_EQ(avatarRequests(), 1u);
    EXPECT_EQ(view->image(), Image::imageNamed("default_student"));
    EXPECT_EQ(platform::readFile(path), old);
}

TEST_F(PublicMethodViewsTest, ViewGoneBeforeTheDownloadEndsIsNotTouched) {
    serveAvatar(Color::red());
    std::string path = MVTPublicMethod::getPathByFileName("5", "png");
    std::weak_ptr<platform::ImageView> weak;
    {
        auto view = avatarView("5");
        weak = view;
        MVTPublicMethod::setFaceImage(view, path, "teacher");
    }
    // The view's only owner was the block above. A strong reference captured by a queued download
    // would keep it alive and fail this check.
    EXPECT_TRUE(weak.expired());  // the download does not keep the view alive
    // The result is delivered with no view left to take it, and the pump has to get through that.
    finishDownloads();
    EXPECT_EQ(avatarRequests(), 1u);
    EXPECT_TRUE(fs::exists(path));  // still cached for the next time
}

// A picture made the user's own while a download of their avatar is under way: what the
// download fetched (the picture the service had before) neither replaces the kept file nor
// shows; a download begun afterwards does both again.
TEST_F(PublicMethodViewsTest, AnAvatarDownloadBegunBeforeANewPictureWasKeptLeavesIt) {
    // A gate between the test's thread and the service's handler. The mutex guards both flags:
    // `arrived` tells the test that the request is under way, `released` lets the handler answer.
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool arrived = false;
        bool released = false;
    };
    // Shared with the handler, which captures it by value, so the gate outlives this test's body
    // if the route still needs it.
    auto hold = std::make_shared<Hold>();
    const std::string old = pictureBytes(Color::red());
    service().route("GET", "account/%@/avatar", [hold, old](const RecordedRequest&) {
        std::unique_lock lock(hold->mutex);
        hold->arrived = true;
        hold->changed.notify_all();
        // The wait has a limit so that a test ending early does not block the handler for good.
        // `released` is never set back, so the second download below passes straight through.
        hold->changed.wait_for(lock, std::chrono::minutes(10), [&] { return hold->released; });
        return Reply::text(old, "image/png");
    });
    const std::string path = MVTPublicMethod::getPathByFileName("12", "png");
    auto view = avatarView("12");
    MVTPublicMethod::setFaceImage(view, path, "teacher");
    {
        std::unique_lock lock(hold->mutex);
        // Keeping the new picture has to come after the download has begun, and the arrived
        // request proves that it has. Without this wait keepFaceImage could run first, and the
        // situation under test would not arise.
        ASSERT_TRUE(hold->changed.wait_for(lock, std::chrono::minutes(2), [&] { return hold->arrived; }));
    }
    const std::string kept = pictureBytes(Color::blue());
    EXPECT_TRUE(MVTPublicMethod::keepFaceImage("12", kept));
    {
        // Set under the mutex the handler waits with, so the change cannot slip in between its
        // check of the flag and its going to sleep.
        std::lock_guard lock(hold->mutex);
        hold->released = true;
    }
    hold->changed.notify_all();
    finishDownloads();
    EXPECT_EQ(platform::readFile(path), kept);
    // Says only what must not be shown; whether the view has the default or the kept picture is
    // left open.
    EXPECT_FALSE(isColour(view->image(), Color::red())) << "the replaced picture is not shown";

    // The next download is the service's word again.
    fs::remove(path);
    // With the kept file removed there is nothing cached to show, so this call has to download. No
    // picture is kept meanwhile, and the fetched red one is both shown and written.
    auto later = avatarView("12");
    MVTPublicMethod::setFaceImage(later, path, "teacher");
    finishDownloads();
    EXPECT_TRUE(isColour(later->image(), Color::red()));
    EXPECT_TRUE(isColour(Image::imageWithData(platform::readFile(path).value_or("")), Color::red()));
}

// Calls getFaceImage directly. No default picture is set on this path, which is why the view's
// image is still null after the download has been given up.
TEST_F(PublicMethodViewsTest, DeadServerIsGivenUpAfterTheTimeout) {
    // The service holds the request until it stops: only the timeout can bring the call back.
    service().route("GET", "account/%@/avatar", [](const RecordedRequest&) { return Reply::held(); });
    MVTPublicMethod::setAvatarTimeout(0.3);
    auto view = avatarView("11");
    std::string path = MVTPublicMethod::getPathByFileName("11", "png");

    MVTPublicMethod::getFaceImage(view);  // blocks the calling thread until it gives up
    // Pumped so that a result handed over by mistake would reach the view and be noticed.
    platform::RunLoop::main().pump();
    EXPECT_EQ(view->image(), nullptr);
    EXPECT_FALSE(fs::exists(path));
    // One request: giving up is not followed by another try.
    EXPECT_EQ(avatarRequests(), 1u);
}

TEST_F(PublicMethodViewsTest, WaitAnimationWithTextShowsTheFramesAndTheLabel) {
    auto view = std::make_shared<platform::View>(Rect{0, 0, 320, 400});
    EXPECT_FALSE(MVTPublicMethod::isShowingAnimation(view));
    MVTPublicMethod::showWaitAnimation(view, true);
    ASSERT_TRUE(MVTPublicMethod::isShowingAnimation(view));

    // The overlay is found by its tags, 3333 for the container and 1 for the picture inside it.
    auto container = view->viewWithTag(3333);
    ASSERT_TRUE(container);
    // A band 40 high over the full width, centred in the view: (400 - 40) / 2 = 180.
    EXPECT_EQ(container->frame(), (Rect{0, 180, 320, 40}));
    auto picture = std::dynamic_pointer_cast<platform::ImageView>(container->viewWithTag(1));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->frame(), (Rect{100, 5, 30, 30}));
    EXPECT_EQ(picture->image(), Image::imageNamed("load_1"));
    // The still image is load_1, so the sequence starts at load_2 and closes with load_1. Eight
    // frames in 0.8 seconds give each 0.1.
    std::vector<ImageRef> frames;
    for (const char* name : {"load_2", "load_3", "load_4", "load_5", "load_6", "load_7", "load_8", "load_1"})
        frames.push_back(Image::imageNamed(name));
    EXPECT_EQ(picture->animationImages(), frames);
    EXPECT_DOUBLE_EQ(picture->animationDuration(), 0.8);
    EXPECT_TRUE(picture->isAnimating());

    std::shared_ptr<platform::Label> label;
    for (auto& sub : container->subviews())
        if (auto l = std::dynamic_pointer_cast<platform::Label>(sub)) label = l;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "加载中");
    EXPECT_EQ(label->frame(), (Rect{140, 5, 80, 35}));
    EXPECT_EQ(label->textColor(), Color::rgb255(60, 60, 60));

    MVTPublicMethod::stopWaitAnimation(view);
    EXPECT_FALSE(MVTPublicMethod::isShowingAnimation(view));
    // `picture` is still held here, so this shows that stopping ends the animation itself and does
    // not merely take the container away.
    EXPECT_FALSE(picture->isAnimating());
}

// Without the text the band moves from the middle to y 0 and the picture shrinks from 30 to 20. A
// view whose hint is "homework" gets its picture 5 lower, at 10 instead of 5.
TEST_F(PublicMethodViewsTest, WaitAnimationWithoutTextSitsAtTheTop) {
    struct Case {
        const char* hint;
        Rect picture;
    };
    const Case cases[] = {{"", {100, 5, 20, 20}}, {"homework", {100, 10, 20, 20}}};
    for (const auto& c : cases) {
        auto view = std::make_shared<platform::View>(Rect{0, 0, 320, 400});
        view->setAccessibilityHint(c.hint);
        MVTPublicMethod::showWaitAnimation(view, false);
        auto container = view->viewWithTag(3333);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->frame(), (Rect{0, 0, 320, 40})) << c.hint;
        EXPECT_EQ(container->viewWithTag(1)->frame(), c.picture) << c.hint;
        EXPECT_EQ(container->subviews().size(), 1u);
    }
}

// A second start adds another container under the same tag instead of reusing the first, so every
// start needs a stop of its own before the view counts as idle.
TEST_F(PublicMethodViewsTest, EachStopRemovesOneOfTwoAnimations) {
    auto view = std::make_shared<platform::View>(Rect{0, 0, 320, 400});
    MVTPublicMethod::showWaitAnimation(view, true);
    MVTPublicMethod::showWaitAnimation(view, false);
    EXPECT_EQ(view->subviews().size(), 2u);
    MVTPublicMethod::stopWaitAnimation(view);
    EXPECT_EQ(view->subviews().size(), 1u);
    EXPECT_TRUE(MVTPublicMethod::isShowingAnimation(view));
    MVTPublicMethod::stopWaitAnimation(view);
    EXPECT_FALSE(MVTPublicMethod::isShowingAnimation(view));
    MVTPublicMethod::stopWaitAnimation(view);  // nothing left: nothing happens
}

TEST_F(PublicMethodViewsTest, ToastSlidesInForOneSecondAndOutForOneSecond) {
    auto view = std::make_shared<platform::View>(Rect{0, 0, 320, 400});
    MVTPublicMethod::showMessage("已保存", view);
    ASSERT_EQ(view->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<platform::Label>(view->subviews()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "已保存");
    EXPECT_EQ(label->backgroundColor(), Color::rgb255(58, 145, 32));
    EXPECT_EQ(label->textColor(), Color::whiteColor());
    EXPECT_EQ(label->cornerRadius(), 4);
    // The frame already holds its end position while the slide-in runs: 5 from each edge, so 320 -
    // 2 * 5 = 310 wide.
    EXPECT_EQ(label->frame(), (Rect{5, 5, 310, 26}));
    EXPECT_EQ(label->alpha(), 1);
    EXPECT_DOUBLE_EQ(platform::lastAnimation().duration, 1.0);

    advance(0.9);
    EXPECT_EQ(label->frame(), (Rect{5, 5, 310, 26}));
    advance(0.2);  // the slide-out has begun
    // At 1.1 seconds the frame again has its final value at once: from y -30, a label 26 high ends
    // at -4, wholly above the view. It stays a subview until this second animation is over.
    EXPECT_EQ(label->frame(), (Rect{5, -30, 310, 26}));
    EXPECT_EQ(label->alpha(), 0);
    EXPECT_EQ(label->superview(), view);
    advance(1.0);
    EXPECT_TRUE(view->subviews().empty());
}

TEST_F(PublicMethodViewsTest, BackButtonAndPictureButton) {
    auto back = MVTPublicMethod::navigationleftBarButton();
    EXPECT_EQ(back->frame(), (Rect{0, 0, 40, 40}));
    EXPECT_EQ(back->imageForState(platform::ControlStateNormal), Image::imageNamed("backbt"));
    EXPECT_EQ(back->imageForState(platform::ControlStateHighlighted), Image::imageNamed("backbt-press"));
    // Guards the comparison of the normal image above: two pictures that failed to load would both
    // be null and compare equal.
    EXPECT_TRUE(back->imageForState(platform::ControlStateNormal));
    EXPECT_EQ(back->imageEdgeInsets(), (platform::EdgeInsets{0, -10, 0, 20}));

    auto right = MVTPublicMethod::navigationrightBarButtonWithImage("default_teacher");
    EXPECT_EQ(right->frame(), (Rect{0, 0, 22, 22}));
    EXPECT_EQ(right->imageForState(platform::ControlStateNormal), Image::imageNamed("default_teacher"));
    EXPECT_EQ(right->imageForState(platform::ControlStateHighlighted), Image::imageNamed("default_teacher"));
}

// For 59 characters the label is as wide as the text measures, but at most 320; at 60 it is a flat
// 60. The two long titles stand on either side of that switch.
TEST_F(PublicMethodViewsTest, TextButtonIsAsWideAsItsTitleUpToSixtyCharacters) {
    const platform::Font font = platform::Font::boldSystemFontOfSize(14);
    const std::string shortTitle = "发送";
    const std::string sixty(60, 'a');
    const std::string fiftyNine(59, 'm');
    struct Case {
        std::string title;
        double width;
    };
    const Case cases[] = {
        {shortTitle, platform::TextMeasure::sizeWithFont(shortTitle, font).width},
        {fiftyNine, std::min(platform::TextMeasure::sizeWithFont(fiftyNine, font).width, 320.0)},
        {sixty, 60},
    };
    for (const auto& c : cases) {
        auto button = MVTPublicMethod::navigationrightBarButton(c.title);
        ASSERT_EQ(button->subviews().empty(), false);
        std::shared_ptr<platform::Label> label;
        for (auto& sub : button->subviews())
            if (auto l = std::dynamic_pointer_cast<platform::Label>(sub); l && l->text() == c.title) label = l;
        ASSERT_TRUE(label) << c.title;
        EXPECT_EQ(label->frame(), (Rect{5, 2.5, c.width, 20})) << c.title;
        // The label has 5 on each side and 2.5 above and below: width + 10, and 20 + 5 = 25 high.
        EXPECT_EQ(button->frame(), (Rect{5, 0, c.width + 10, 25})) << c.title;
        EXPECT_EQ(button->cornerRadius(), 6);
        EXPECT_TRUE(button->clipsToBounds());
        auto highlighted = button->backgroundImageForState(platform::ControlStateHighlighted);
        ASSERT_TRUE(highlighted);
        EXPECT_EQ(highlighted->pixelAt(0, 0), 0xFF3E9FD4u);
        EXPECT_EQ(button->backgroundImageForState(platform::ControlStateNormal)->pixelAt(0, 0) >> 24, 0u);
    }
    // A long title that is narrower than 60 characters still fits the screen.
    EXPECT_LE(MVTPublicMethod::navigationrightBarButton(fiftyNine)->frame().width(), 330);
}

}  // namespace
