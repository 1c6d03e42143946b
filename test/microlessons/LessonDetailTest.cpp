// The lesson detail screen against the sample service: the three ways it opens, the 相关
// strip by lesson kind, the linked page's frame, the comments (list, send, reply, delete)
// and the player screen's start and turns.
#include "homework/HomeworkFixture.h"

#include "microlessons/LessonStore.h"
#include "microlessons/MVTCustomMoviePlayerViewController.h"
#include "microlessons/MVTLessionMovieDetailViewController.h"
#include "core/MVTPublicMethod.h"
#include "shell/myTableView.h"

#include "platform/DeviceOrientation.h"
#include "platform/media/MovieControlsView.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"

#include <numbers>

using namespace testing_support;
using platform::Json;
using platform::Point;
using platform::Rect;

namespace {

using Detail = MVTLessionMovieDetailViewController;

// Makes an mp4 lesson record whose description is the title followed by 的说明, so lesson 第二课 reads
// 第二课的说明. Tests look for that text on the screen, so a change of the suffix here breaks them. Keep
// id and resourceId different in a test: views, comments and recommendations go by the first, the
// stream address by the second.
Json lesson(const std::string& id, const std::string& resource, const std::string& title) {
    return {{"id", id}, {"resourceId", resource}, {"resourceName", title}, {"suffix", "mp4"},
            {"name", "张老师"}, {"description", title + "的说明"}};
}

// Base of the detail screen tests. The helpers set up the service's answers, open a lesson from a
// record at hand, press its tabs and read back what the 相关 tab shows. Lessons opened by their id
// are built in the tests themselves, since there the record has to come from the service.
class LessonDetailTest : public HomeworkTest {
protected:
    void SetUp() override {
        HomeworkTest::SetUp();
        // The store lives as long as the process: the newest comment a list read for an
        // earlier test would be the baseline of this test's comment.
        LessonStore::shared().forgetCommentsRead();
        // The device is one object for the whole process, so a test that ended turned to landscape
        // would hand its orientation to the next one. It is put back here as well as in TearDown.
        platform::Device::current().reset();
        // No stream in these tests: the player starts and waits.
        service().setReply("GET", "/micro/play", sample_service::Reply::held());
    }
    // Stops the player of the screen on top before the base fixture is taken down. The cast gives
    // null when another kind of screen is on top, and a linked page has no player. Only the
    // topmost detail screen is reached, so a test that opens several in a loop stops each player
    // itself before opening the next.
    void TearDown() override {
        if (auto detail = std::dynamic_pointer_cast<Detail>(top()); detail && detail->player())
            detail->player()->stopWhenBack();
        platform::Device::current().reset();
        HomeworkTest::TearDown();
    }
    // Read from the account at each call, so paths built with it follow the latest signIn or
    // setUserId. Build a path before changing the user if it is to name the earlier one.
    std::string user() const { return MVTAccount::sharedInstance().userId().value_or(""); }
    // Answers the comment list of this one lesson with a copy of the given comments. Since it is a
    // copy, changing the Json afterwards has no effect on the answers; a test that wants the list
    // to change calls this again with the new one.
    void serveComments(const std::string& lessonId, Json comments) {
        service().route("GET", "services/norvo/courseMicroComment/" + lessonId + "/list",
                        [comments](const sample_service::RecordedRequest&) {
                            return sample_service::Reply::json(comments);
                        });
    }
    // Unlike the comment lists, this route has placeholders for both the user and the lesson, so
    // one answer serves whichever lesson asks for recommendations.
    void serveRecommendations(Json reply) {
        service().route("GET", "services/norvo/global/micro/%@/recommed/%@/list",
                        [reply](const sample_service::RecordedRequest&) { return sample_service::Reply::json(reply); });
    }
    // Opens the screen with the record, the course's lessons and the kind already in hand. They
    // are set before the screen is pushed, because its first appearance already works from them. A
    // null list gives no related lessons, and an empty kind leaves the module type unset instead
    // of setting it to an empty text.
    std::shared_ptr<Detail> openWith(const Json& record, const Json& about, const std::string& kind) {
        auto detail = std::make_shared<Detail>();
        detail->setMovieDic(Lesson::fromJson(record));
        std::vector<Lesson> lessons;
        for (const auto& lesson : about) lessons.push_back(Lesson::fromJson(lesson));
        detail->setAboutArray(lessons);
        if (!kind.empty()) detail->setModuleType(kind);
        showPushed(detail);
        return detail;
    }
    // Calls the tab's handler directly instead of tapping the button, after checking that the
    // button exists. The ASSERT leaves this helper only, not the calling test, which goes on with
    // the failure recorded.
    void pressTab(Detail& detail, int tag) {
        ASSERT_TRUE(detail.tabButton(tag));
        detail.ChangeDetailViewShow(tag);
        driver->pump();
    }
    // Captions of the related lessons in the order they lie in the strip, taken from the labels
    // directly inside it. An empty result can mean that the 相关 view was not built, that it has no
    // strip, or that the strip holds no labels; pair it with messageShows to tell an empty list
    // from a missing one.
    std::vector<std::string> stripCaptions(Detail& detail) {
        std::vector<std::string> captions;
        if (!detail.aboutView()) return captions;
        auto strip = detail.aboutView()->viewWithTag(Detail::kStripTag);
        // A strip taken out of its parent counts as not shown, even if its object is still around.
        if (!strip || !strip->superview()) return captions;
        for (const auto& view : strip->subviews())
            if (auto label = std::dynamic_pointer_cast<platform::Label>(view)) captions.push_back(label->text());
        return captions;
    }
    // The label can outlive its time on the screen with its old text, so having a parent view is
    // part of showing. Text alone would let a message already taken away pass.
    bool messageShows(Detail& detail, const std::string& text) {
        return detail.movieInfoLabel() && detail.movieInfoLabel()->superview() &&
               detail.movieInfoLabel()->text() == text;
    }
};

// The screen knows only an id here, so title, player and tabs have to wait for the record. The
// reply is held back until the empty state has been checked, then released; without the hold the
// record might arrive before those checks.
TEST_F(LessonDetailTest, NewsCentreLessonLoadsByIdOnEveryAppearanceAndPlaysItsStream) {
    signIn("student");
    const Json record = lesson("501", "881001", "认识分数");
    auto held = std::make_shared<sample_service::Hold>();
    service().route("GET", "services/norvo/coursemicro/info/%@/%@", [record, held](const sample_service::RecordedRequest&) {
        auto reply = sample_service::Reply::json(record);
        // The hold is shared between this handler and the test: the handler attaches it to each
        // reply it makes, and the test releases it once.
        reply.hold = held;
        return reply;
    });
    auto detail = std::make_shared<Detail>();
    detail->setMovieId("501");
    detail->setIsNewShow(true);
    showPushed(detail);
    // Nothing shows until the record comes.
    EXPECT_EQ(detail->title(), "");
    EXPECT_FALSE(detail->player());
    held->release();
    ASSERT_TRUE(waitForRequests("coursemicro/info/" + user() + "/501", 1, detail->view()));
    EXPECT_EQ(detail->title(), "认识分数");
    ASSERT_TRUE(detail->player());
    // The stream is asked for by the record's resourceId 881001, not by the lesson id 501 the
    // screen was opened with.
    EXPECT_NE(detail->player()->movieURL().find("micro/play?id=881001&token="), std::string::npos);
    // The view is reported in a request of its own, which may reach the service later than the
    // record's, hence the wait. It goes by the lesson id, and without a moduleType, as no kind was
    // set on this screen.
    ASSERT_TRUE(pumpUntil([&] { return !requestsTo("coursemicro/viewlog/" + user() + "/501").empty(); }));
    EXPECT_FALSE(requestsTo("coursemicro/viewlog/" + user() + "/501").front().queryValue("moduleType"));
    EXPECT_TRUE(detail->tabButton(Detail::kDescriptionTab));

    // Back from a screen above it: loaded again.
    navigation->pushViewController(std::make_shared<ViewViewController>(), false);
    // Lets the pushed screen really cover the detail screen before it is popped again. Without
    // this pump the detail screen might never count as having left, and its second appearance is
    // what triggers the second load.
    driver->pump();
    navigation->popViewController(false);
    driver->pump();
    EXPECT_TRUE(waitForRequests("coursemicro/info/" + user() + "/501", 2, detail->view()));
}

// An array, a null and a text are all valid JSON but no object, so none can be a lesson record.
// The screen must then stay as it was before the reply: no player, no detail view and no title.
TEST_F(LessonDetailTest, ByIdReplyThatIsNoRecordShowsNothing) {
    signIn("student");
    const Json replies[] = {Json::array({1, 2}), Json(nullptr), Json("text")};
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.dump());
        service().route("GET", "services/norvo/coursemicro/info/%@/%@",
                        [reply](const sample_service::RecordedRequest&) { return sample_service::Reply::json(reply); });
        // Requests are not cleared between the passes, so each one waits for one more than were
        // there before: the first for 1, the second for 2, the third for 3. A fixed count of 1
        // would be met at once by an earlier pass's request.
        const std::size_t before = requestsTo("coursemicro/info/" + user() + "/7").size();
        auto detail = std::make_shared<Detail>();
        detail->setMovieId("7");
        detail->setIsNewShow(true);
        showPushed(detail);
        ASSERT_TRUE(waitForRequests("coursemicro/info/" + user() + "/7", before + 1, detail->view()));
        EXPECT_FALSE(detail->player());
        EXPECT_FALSE(detail->movieDetailView());
        EXPECT_EQ(detail->title(), "");
    }
}

// What the 相关 tab lists depends on the kind of lesson: a school lesson shows its neighbours in the
// course, an open lesson what the service recommends, and a lesson opened with neither list nor
// kind shows no strip and no message.
TEST_F(LessonDetailTest, RelatedStripFollowsTheLessonKind) {
    signIn("student");
    const Json shown = lesson("1", "900", "第一课");
    const Json other = lesson("2", "901", "第二课");
    serveRecommendations({{"description", "推荐后的说明"}, {"about", Json::array({lesson("8", "908", "推荐一"),
                                                                                   lesson("9", "909", "推荐二")})}});
    struct Case {
        const char* name;
        Json about;
        std::string kind;
        Json recommendations;  // null: the default above
        std::vector<std::string> captions;
        const char* message;  // nullptr: none
    };
    // The shown lesson is never listed as related to itself: the list {1} leaves nothing and
    // brings the message, while {1, 2} leaves 第二课. For an open lesson the list handed over does
    // not count, so {1} becomes the two recommended lessons, and an empty recommendation brings
    // the message again.
    const Case cases[] = {
        {"school lesson alone in its course", Json::array({shown}), "micro", nullptr, {}, "暂无相关视频"},
        {"school lesson with a neighbour", Json::array({shown, other}), "micro", nullptr, {"第二课"}, nullptr},
        {"open lesson: the recommendation replaces its list", Json::array({shown}), "global_micro", nullptr,
         {"推荐一", "推荐二"}, nullptr},
        {"open lesson without recommendations", Json::array({shown}), "global_micro",
         Json{{"about", Json::array()}}, {}, "暂无相关视频"},
        {"record alone", nullptr, "", nullptr, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.recommendations.is_null()) serveRecommendations(c.recommendations);
        auto detail = openWith(shown, c.about, c.kind);
        // Only the open lesson asks for recommendations. Its strip is rebuilt from the answer, so
        // the tab is pressed after that request and not before.
        if (c.kind == "global_micro") {
            ASSERT_TRUE(waitForRequests("global/micro/" + user() + "/recommed/1/list", 1, detail->view()));
        }
        pressTab(*detail, Detail::kAboutTab);
        EXPECT_EQ(stripCaptions(*detail), c.captions);
        if (c.message) {
            EXPECT_TRUE(messageShows(*detail, c.message));
        } else {
            // The label is dereferenced without a check, so the screen has to make it even when
            // there is no message; here it just must not hang in any view.
            EXPECT_FALSE(detail->movieInfoLabel()->superview());
        }
        detail->player()->stopWhenBack();
        // Clearing the requests makes the wait for one recommendation request in the next pass
        // count that pass's own. The default answer is set again because a case may have replaced
        // it with its own.
        service().clearRequests();
        serveRecommendations({{"description", "推荐后的说明"},
                              {"about", Json::array({lesson("8", "908", "推荐一"), lesson("9", "909", "推荐二")})}});
    }
}

// A lesson the course notices open by its id has no list of related lessons: 相关 says so,
// in the interface language. Its write-a-comment button, only a picture, is named, so that
// a reader of the screen (or a script) finds it, and a tap on it by that name opens the input.
TEST_F(LessonDetailTest, ALessonFromTheCourseNoticesSaysItHasNoRelatedLessonsAndNamesItsCommentButton) {
    // Both texts are compared per language, so a string missing from one language's table fails in
    // that pass.
    struct Case {
        const char* language;
        const char* noneRelated;
        const char* commentButton;
    } cases[] = {{InternationalControl::kChinese, "暂无相关视频", "写评论"},
                 {InternationalControl::kEnglish, "No related videos", "Write a comment"}};
    const Json record = lesson("501", "881001", "认识分数");
    service().route("GET", "services/norvo/coursemicro/info/%@/%@", [record](const sample_service::RecordedRequest&) {
        return sample_service::Reply::json(record);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is set before the screen is made, so the texts it takes while it builds its
        // views are already in that language.
        InternationalControl::setUserlanguage(c.language, false);
        signIn("student");
        service().clearRequests();
        auto detail = std::make_shared<Detail>();
        detail->setMovieId("501");
        detail->setIsNewShow(true);
        showPushed(detail);
        ASSERT_TRUE(waitForRequests("coursemicro/info/" + user() + "/501", 1, detail->view()));
        pressTab(*detail, Detail::kAboutTab);
        EXPECT_TRUE(messageShows(*detail, c.noneRelated));
        EXPECT_NE(driver->dump().find(c.noneRelated), std::string::npos);

        pressTab(*detail, Detail::kCommentTab);
        ASSERT_TRUE(pumpUntil([&] { return detail->pointTableView() != nullptr; }));
        ASSERT_TRUE(waitForReplies());
        EXPECT_EQ(detail->commentBut()->accessibilityLabel(), c.commentButton);
        // Pulled down a little, the list shows the button; a tap by its name opens the input.
        auto table = detail->pointTableView();
        // A point in the middle of the table, 60 points down in the table's own coordinates,
        // converted to those of the window, in which the driver drags. The drag then goes 50
        // points straight down from there.
        const Point middle = table->convertPointTo({table->bounds().midX(), 60}, nullptr);
        driver->drag(middle, {middle.x, middle.y + 50});
        driver->settle();
        auto button = driver->byAccessibilityLabel(c.commentButton);
        ASSERT_TRUE(button);
        ASSERT_TRUE(driver->tap(button));
        driver->pump();
        ASSERT_TRUE(detail->messageTextView());
        EXPECT_TRUE(detail->messageTextView()->isFirstResponder());
        // Gives up the keyboard focus before the next pass opens its own screen, so that the focus
        // check there cannot be met by this input.
        detail->messageTextView()->resignFirstResponder();
        detail->player()->stopWhenBack();
    }
}

// Some records carry the printed form of a missing value as their title. The screen shows no title
// for them, and the neighbour in the strip keeps its place with an empty caption: one label is
// expected, not an empty strip.
TEST_F(LessonDetailTest, ALessonTitleGivenAsAPlaceholderShowsNoTitle) {
    signIn("student");
    for (const char* placeholder : {"(null)", "<null>"}) {
        SCOPED_TRACE(placeholder);
        const Json shown = lesson("1", "900", placeholder);
        auto detail = openWith(shown, Json::array({shown, lesson("2", "901", placeholder)}), "micro");
        EXPECT_EQ(detail->title(), "");
        ASSERT_TRUE(driver->tap(detail->tabButton(Detail::kAboutTab)));
        driver->pump();
        EXPECT_EQ(stripCaptions(*detail), std::vector<std::string>{""});
        detail->player()->stopWhenBack();
    }
}

// The recommendation's description takes the place of the one the lesson was opened with, both in
// the text on the screen and in the record the screen holds. That its list is empty does not keep
// the description from being used.
TEST_F(LessonDetailTest, OpenLessonRecommendationRebuildsTheDescription) {
    signIn("student");
    serveRecommendations({{"description", "推荐后的说明"}, {"about", Json::array()}});
    auto detail = openWith(lesson("1", "900", "第一课"), Json::array({lesson("1", "900", "第一课")}), "global_micro");
    ASSERT_TRUE(waitForRequests("global/micro/" + user() + "/recommed/1/list", 1, detail->view()));
    driver->pump();
    EXPECT_TRUE(driver->byTextContaining("推荐后的说明"));
    EXPECT_EQ(detail->movieDic().raw["description"], "推荐后的说明");
    // The view is told on its own request, which need not have arrived before the other.
    const std::string viewed = "coursemicro/viewlog/" + user() + "/1";
    ASSERT_TRUE(pumpUntil([&] { return !requestsTo(viewed).empty(); }));
    EXPECT_EQ(requestsTo(viewed).front().queryValue("moduleType"), "global_micro");
}

// Ids become segments of request paths, so one such as ../../x or a/b would lead to another
// address than the route meant, and a null might be written out as <null>. For these records the
// requests for the view, the comments and the recommendations are left out altogether.
TEST_F(LessonDetailTest, ALessonWhoseIdsCannotBePathSegmentsSendsNothingOutsideItsRoutes) {
    signIn("student");
    serveRecommendations({{"about", Json::array()}});
    struct Case {
        const char* name;
        Json id;
        Json resource;
    };
    for (const Case& c : {Case{"null", nullptr, nullptr}, Case{"parent folders", "../../x", "../PWN"},
                          Case{"empty", "", ""}, Case{"a slash", "a/b", "a/b"}}) {
        SCOPED_TRACE(c.name);
        service().clearRequests();
        Json record = lesson("1", "900", "第一课");
        record["id"] = c.id;
        record["resourceId"] = c.resource;
        // The open kind is chosen so that the screen has a reason to ask for recommendations too;
        // with the comments tab pressed next, each of the routes checked below would be used if
        // the ids allowed it.
        auto detail = openWith(record, Json::array(), "global_micro");
        pressTab(*detail, Detail::kCommentTab);
        driver->pump();
        // The comments stay empty and the stream has no address, as for a missing lesson.
        ASSERT_TRUE(detail->player());
        EXPECT_EQ(detail->player()->movieURL(), "");
        ASSERT_TRUE(pumpUntil([&] { return detail->pointTableView() != nullptr; }));
        // Looks through whatever was requested in this pass, not for one expected path: a fragment
        // of each route that takes an id must be absent, and so must the text of the bad ids. The
        // target is printed on failure, as it shows the request as it was sent.
        for (const auto& request : service().requests()) {
            EXPECT_EQ(request.path.find("<null>"), std::string::npos) << request.target;
            EXPECT_EQ(request.path.find("PWN"), std::string::npos) << request.target;
            EXPECT_EQ(request.path.find("viewlog"), std::string::npos) << request.target;
            EXPECT_EQ(request.path.find("courseMicroComment"), std::string::npos) << request.target;
            EXPECT_EQ(request.path.find("recommed"), std::string::npos) << request.target;
        }
        detail->player()->stopWhenBack();
        // Lets what this screen still had under way finish now, so that it does not land among the
        // requests of the next pass after they were cleared.
        driver->settle();
    }
}

// A tap on a related lesson changes the lesson inside the same screen. Title, strip, stream, view
// report, comments and description must all move from lesson 1 to lesson 2, and comments already
// read for lesson 1 must not stand in for those of lesson 2.
TEST_F(LessonDetailTest, RelatedTapSwitchesInPlaceAndTheCommentsFollowTheNewLesson) {
    signIn("student");
    serveComments("1", Json::array());
    serveComments("2", Json::array({{{"id", "c1"}, {"uid", "77"}, {"name", "小红"}, {"role", "student"},
                                      {"message", "第二课真好"}, {"showTime", "1分钟前"}, {"author", nullptr}}}));
    const Json first = lesson("1", "900", "第一课");
    auto detail = openWith(first, Json::array({first, lesson("2", "901", "第二课")}), "micro");
    pressTab(*detail, Detail::kCommentTab);
    ASSERT_TRUE(waitForRequests("courseMicroComment/1/list", 1, detail->view()));
    EXPECT_TRUE(messageShows(*detail, "暂无评论"));

    pressTab(*detail, Detail::kAboutTab);
    // The index counts the strip, which leaves out the lesson shown, not the list handed over: 0
    // is lesson 2 here, although lesson 1 comes first in that list. After the switch the strip
    // holds lesson 1 instead.
    detail->showMovie(0);
    driver->pump();
    EXPECT_TRUE(detail->movieChanged());
    EXPECT_EQ(detail->title(), "第二课");
    EXPECT_EQ(stripCaptions(*detail), std::vector<std::string>{"第一课"});
    EXPECT_NE(detail->player()->movieURL().find("id=901"), std::string::npos);
    EXPECT_TRUE(pumpUntil([&] { return !requestsTo("coursemicro/viewlog/" + user() + "/2").empty(); }));

    pressTab(*detail, Detail::kCommentTab);
    ASSERT_TRUE(waitForRequests("courseMicroComment/2/list", 1, detail->view()));
    ASSERT_EQ(detail->pointArray().size(), 1u);
    // The resource id is text in the record and a number here: "901" becomes 901, following the
    // new lesson rather than the 900 of the first.
    EXPECT_EQ(detail->micResourceId(), 901);
    pressTab(*detail, Detail::kDescriptionTab);
    EXPECT_TRUE(driver->byTextContaining("第二课的说明"));
}

// The frame is 10 points narrower than the width given, so 320 becomes 310.000000, and its height
// is fixed at 200. The exact text is compared, quotes and six decimals included.
TEST_F(LessonDetailTest, LinkLessonFramesItsPageAndTurningDoesNothing) {
    EXPECT_EQ(Detail::iframeHtml("http://example.org/p", 320),
              "<iframe src='http://example.org/p' allowtransparency='true' scrolling='no' border='0' "
              "frameborder='0' style='width:310.000000px;height:200px;'></iframe>");
    signIn("student");
    Json link = lesson("3", "903", "网页课");
    // The suffix decides what is built: link gives a web view on the record's filepath and no
    // player. With no player there is nothing to turn, so landscape must present nothing.
    link["suffix"] = "link";
    link["filepath"] = baseUrl() + "page";
    auto detail = openWith(link, nullptr, "");
    ASSERT_TRUE(detail->registerWeb());
    EXPECT_FALSE(detail->player());
    platform::Device::current().setOrientation(platform::DeviceOrientation::LandscapeLeft);
    driver->pump();
    EXPECT_FALSE(detail->isShow());
    EXPECT_FALSE(detail->presentedViewController());
}

// The picture is turned by a transform of its view, and landscape also presents it on a screen of
// its own. Portrait undoes both and puts the view back into the lesson at its usual size.
TEST_F(LessonDetailTest, PlayerTurnsByHandAndPortraitDismissesIt) {
    signIn("student");
    auto detail = openWith(lesson("1", "900", "第一课"), nullptr, "");
    auto player = detail->player();
    ASSERT_TRUE(player);
    using platform::DeviceOrientation;
    struct Case {
        DeviceOrientation orientation;
        double angle;
        bool presented;
    };
    // The cases run on one screen and build on each other. FaceUp comes right after LandscapeLeft
    // because it is no turn: angle and presentation must stay as they were. Placed elsewhere in
    // the list it would need other expected values.
    const Case cases[] = {
        {DeviceOrientation::LandscapeLeft, std::numbers::pi / 2, true},
        {DeviceOrientation::FaceUp, std::numbers::pi / 2, true},
        {DeviceOrientation::LandscapeRight, 3 * std::numbers::pi / 2, true},
        {DeviceOrientation::Portrait, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        platform::Device::current().setOrientation(c.orientation);
        driver->pump();
        const auto t = player->view()->transform();
        // atan2 reads the angle out of the transform and gives it between -π and π, so the
        // expected one is brought into the same range: 3π/2 becomes -π/2, while π/2 and 0 stay as
        // they are.
        EXPECT_NEAR(std::atan2(t.b, t.a), std::remainder(c.angle, 2 * std::numbers::pi), 1e-6);
        EXPECT_EQ(detail->presentedViewController() != nullptr, c.presented);
        EXPECT_EQ(player->statusBarState(), c.presented);
    }
    EXPECT_EQ(player->view()->bounds(), (platform::Rect{0, 0, 320, 200}));
    EXPECT_EQ(player->view()->superview().get(), detail->view().get());
}

// Turning the device while the film is in full screen must not present the landscape screen as
// well, and must leave a way back. The whole path runs twice, while playing and after the end,
// since the end adds a cover that could lie over the exit button.
TEST_F(LessonDetailTest, FullScreenTurnedAndTurnedBackLeavesByItsOwnButton) {
    // Playing, or come to its end (its cover then lies over the picture, never over the
    // controls): the way out is the topmost view where a finger touches it.
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "ended" : "playing");
        signIn("student");
        auto detail = openWith(lesson("1", "900", "第一课"), nullptr, "");
        auto player = detail->player();
        ASSERT_TRUE(player && player->moviePlayer());
        // Past the 0.3 seconds of waiting and the 0.3 of fading in, 0.6 together, so that the
        // picture and its controls are fully visible before they are tapped.
        advance(0.7);
        driver->pump();
        auto movie = player->moviePlayer();
        ASSERT_TRUE(driver->tap(driver->byAccessibilityLabel(platform::MovieControlsView::kEnterFullscreenLabel)));
        driver->settle();
        ASSERT_TRUE(movie->isFullscreen());
        for (auto turn : {platform::DeviceOrientation::LandscapeLeft, platform::DeviceOrientation::Portrait}) {
            platform::Device::current().setOrientation(turn);
            driver->settle();
        }
        EXPECT_FALSE(detail->presentedViewController());
        if (ended) {
            // There is no stream that could run out, so the end is reported by hand, while the
            // film is still in full screen.
            player->movieDidEnd();
            driver->settle();
        }
        // The way out shows and takes the picture back into the lesson, at its place there.
        auto exit = driver->byAccessibilityLabel(platform::MovieControlsView::kExitFullscreenLabel);
        ASSERT_TRUE(exit && platform::UiDriver::isOnScreen(*exit)) << driver->dump();
        const platform::Rect where = driver->visibleRectOf(*exit);
        // Asks the window which view a touch at the middle of the button would reach. Being on the
        // screen is not enough: a cover above the button would take the touch.
        EXPECT_EQ(driver->window().viewAtPoint({where.midX(), where.midY()}).get(), exit.get());
        ASSERT_TRUE(driver->tap(exit));
        driver->settle();
        EXPECT_FALSE(player->moviePlayer()->isFullscreen());
        EXPECT_FALSE(driver->byAccessibilityLabel(platform::MovieControlsView::kExitFullscreenLabel));
        auto shown = player->moviePlayer()->view();
        // Full screen moves the film's view elsewhere, so leaving it has to put the view back
        // inside the player's, at 320 by 200, with the player's own view still in the lesson.
        EXPECT_EQ(shown->superview().get(), player->view().get());
        EXPECT_EQ(shown->frame(), (platform::Rect{0, 0, 320, 200}));
        EXPECT_EQ(player->view()->superview().get(), detail->view().get());
        EXPECT_TRUE(platform::UiDriver::isOnScreen(*shown));
        if (ended) {
            EXPECT_EQ(player->showImageView()->superview().get(), shown.get());
        }
        player->stopWhenBack();
        platform::Device::current().reset();
    }
}

// Runs on the test's clock: at 0.29 seconds the picture is still invisible, at 0.31 the delay of
// 0.3 is over and the fade has begun, and at 0.61 it is complete.
TEST_F(LessonDetailTest, PlayerShowsLoadingThenFadesInAfterThreeTenths) {
    signIn("student");
    auto detail = openWith(lesson("1", "900", "第一课"), nullptr, "");
    auto player = detail->player();
    ASSERT_TRUE(player && player->moviePlayer());
    EXPECT_EQ(player->label()->text(), "加载中...");
    EXPECT_EQ(player->moviePlayer()->view()->alpha(), 0);
    advance(0.29);
    driver->pump();
    EXPECT_EQ(player->moviePlayer()->view()->alpha(), 0);
    advance(0.02);
    driver->pump();
    // The fade begins with the player in its 200-point frame.
    EXPECT_EQ(player->moviePlayer()->view()->frame(), (platform::Rect{0, 0, 320, 200}));
    advance(0.3);
    driver->pump();
    EXPECT_EQ(player->moviePlayer()->view()->alpha(), 1);

    // The end lays the cover over the video; playing again takes it away.
    player->movieDidEnd();
    // The cover is laid inside the film's own view, so it moves with the film when that changes
    // place.
    EXPECT_EQ(player->showImageView()->superview().get(), player->moviePlayer()->view().get());
    player->moviePlayer()->play();
    // Called by hand after play, as the change of state is what makes the player look again and
    // take the cover away.
    player->moviePlayStatueChange();
    EXPECT_FALSE(player->showImageView()->superview());
}

// Adds what the comment tests share: comment records, lesson 1 opened at its comments, the titles
// of the sheet a row brings up, and typing with the return key. A test sets the service's answers
// for lesson 1 before it calls openComments, which already reads the list.
class LessonCommentTest : public LessonDetailTest {
protected:
    // A comment on lesson 1 by the given user. The uid is what the tests vary to make a comment
    // one's own or someone else's; the name is made from the id, so rows can be told apart.
    Json comment(const std::string& id, const std::string& uid, const std::string& text) {
        return {{"id", id}, {"uid", uid}, {"name", "评论人" + id}, {"role", "student"}, {"message", text},
                {"showTime", "1分钟前"}, {"author", nullptr}, {"moduleType", "micro"}, {"moduleTypeId", "1"}};
    }
    // Returns once the service has seen the read, which need not mean that the rows are there; a
    // test that depends on their number waits for pointArray itself. The check is an EXPECT
    // because a fatal assertion cannot be used in a function that returns a value.
    std::shared_ptr<Detail> openComments(const std::string& kind) {
        auto detail = openWith(lesson("1", "900", "第一课"), Json::array({lesson("1", "900", "第一课")}), kind);
        pressTab(*detail, Detail::kCommentTab);
        EXPECT_TRUE(waitForRequests("courseMicroComment/1/list", 1, detail->view()));
        return detail;
    }
    // The titles in the order of their indexes, the same indexes clickButtonAtIndex takes. The
    // cancel button is among them, and an absent sheet gives an empty list.
    std::vector<std::string> sheetButtons() {
        std::vector<std::string> titles;
        auto sheet = platform::ActionSheet::topSheet();
        if (!sheet) return titles;
        for (long i = 0; i < sheet->numberOfButtons(); ++i) titles.push_back(sheet->buttonTitleAtIndex(i));
        return titles;
    }
    // Sets the text and then reports a typed line break, which is how the return key sends the
    // comment. The input has to be open already, through showCommentMessageTextView or the sheet,
    // since the text view is used without a check.
    void type(Detail& detail, const std::string& text) {
        detail.messageTextView()->setText(text);
        detail.textViewShouldChangeText(*detail.messageTextView(), "\n");
        driver->pump();
    }
};

// Comment rows lie one under the other: everything a row shows is inside it, with one
// separator at its foot (a row made twice over laid an empty set of its parts under its own,
// its separator across the next row), whichever language the rows are read in.
TEST_F(LessonCommentTest, CommentRowsKeepTheirPartsInsideThemselves) {
    // Rows of different make-up: a plain comment, one that answers somebody, one with a voice
    // attachment and no text, and one of 120 letters without a break, whose height depends on how
    // it is wrapped.
    Json comments = Json::array({comment("31", "2003", "蛋糕的例子好懂！"), comment("32", "1001", "谢谢，记得做课后练习。"),
                                 comment("33", "3001", ""), comment("34", "2001", std::string(120, 'w'))});
    comments[1]["replyName"] = "王小红";
    comments[2]["attachmentList"] = Json::array({{{"type", "audio"}, {"resModuleId", "880001"}, {"duration", 6}}});
    for (const char* language : {InternationalControl::kChinese, InternationalControl::kEnglish}) {
        SCOPED_TRACE(language);
        InternationalControl::setUserlanguage(language, false);
        signIn("student");
        serveComments("1", comments);
        auto detail = openComments("micro");
        ASSERT_TRUE(pumpUntil([&] { return detail->pointArray().size() == 4; }));
        auto table = detail->pointTableView();
        table->layoutIfNeeded();
        std::vector<Rect> rows;
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            // The rows in view (the list is short on a handset's screen).
            auto cell = table->cellForRowAtIndexPath({0, row});
            // The table has no cell for a row out of view, so such a row is passed over here; the
            // check on the number of rows below keeps the test from passing with hardly anything
            // looked at.
            if (!cell) continue;
            const Rect frame = cell->convertRectTo(cell->bounds(), nullptr);
            rows.push_back(frame);
            int separators = 0;
            // Goes down through all visible parts of a row, comparing each with the row's frame in
            // window coordinates. It is a std::function because it calls itself by name. A hidden
            // part is skipped together with what it contains.
            std::function<void(const platform::View&)> inside = [&](const platform::View& part) {
                for (const auto& sub : part.subviews()) {
                    if (sub->isHidden()) continue;
                    const Rect shown = sub->convertRectTo(sub->bounds(), nullptr);
                    EXPECT_GE(shown.y(), frame.y() - 0.5) << sub->className();
                    EXPECT_LE(shown.maxY(), frame.maxY() + 0.5) << sub->className();
                    // A separator is known by its shape alone, less than 1 point high and more
                    // than 200 wide. One drawn thicker or much shorter would no longer be counted,
                    // and the row would fail with 0.
                    if (shown.height() < 1 && shown.width() > 200) ++separators;
                    inside(*sub);
                }
            };
            inside(*cell->contentView());
            EXPECT_EQ(separators, 1);
        }
        ASSERT_GE(rows.size(), 3u);
        // Each row has to end where the next begins or above it, with half a point allowed for
        // rounding.
        for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].maxY(), rows[i].y() + 0.5) << i;
        detail->player()->stopWhenBack();
    }
}

// The service is told a lesson's kind for open lessons only: as a moduleType in the query of the
// list and as a part of the comment sent. For micro it must be absent from both, not merely have
// another value.
TEST_F(LessonCommentTest, ListAndSendCarryTheKindOnlyForOpenLessons) {
    signIn("student");
    service().route("POST", "services/norvo/courseMicro/%@/%@/comment",
                    [](const sample_service::RecordedRequest&) { return sample_service::Reply::json({{"success", 1}}); });
    serveRecommendations({{"about", Json::array()}});
    for (const std::string kind : {"micro", "global_micro"}) {
        SCOPED_TRACE(kind);
        service().clearRequests();
        serveComments("1", Json::array());
        auto detail = openComments(kind);
        auto list = requestsTo("courseMicroComment/1/list").front();
        EXPECT_EQ(list.queryValue("moduleType").has_value(), kind == "global_micro");
        detail->showCommentMessageTextView();
        driver->pump();
        type(*detail, "讲得好");
        // The comments are read again once the service has the comment; every read of them
        // carries the lesson's kind as the first one did.
        const std::string send = "courseMicro/" + user() + "/1/comment";
        // The order of the requests is what counts: a read of the list that stands after the send.
        // The read made when the tab opened is also among the requests and would satisfy a plain
        // search.
        ASSERT_TRUE(pumpUntil([&] {
            bool sentYet = false;
            for (const auto& request : service().requests()) {
                if (request.path.ends_with(send)) sentYet = true;
                else if (sentYet && request.path.ends_with("courseMicroComment/1/list")) return true;
            }
            return false;
        }));
        for (const auto& read : requestsTo("courseMicroComment/1/list"))
            EXPECT_EQ(read.queryValue("moduleType").has_value(), kind == "global_micro");
        auto sent = requestsTo(send).front();
        std::vector<std::pair<std::string, std::string>> parts;
        for (const auto& part : sent.parts) parts.emplace_back(part.name, part.bytes);
        std::vector<std::pair<std::string, std::string>> expected = {{"msg", "讲得好"}};
        if (kind == "global_micro") expected.emplace_back("moduleType", "global_micro");
        expected.emplace_back("message", "");
        // Both sides are sorted, so the order of the parts does not matter, but their number does:
        // a part sent twice or one too many makes the lists differ.
        std::sort(parts.begin(), parts.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(parts, expected);
        detail->player()->stopWhenBack();
    }
}

// The comments are read when the 评论 tab first opens and once each comment was sent, and
// those reads are what a comment is told apart from: two comments, three reads, each new
// comment shown from the read after it.
TEST_F(LessonCommentTest, TheCommentsAreReadAtTheTabAndAfterEachCommentOnly) {
    signIn("student");
    Json listed = Json::array({comment("100", "77", "第一条")});
    int nextId = 100;
    // The list is captured by reference, so a comment the other handler adds appears in the next
    // read without the route being set again.
    service().route("GET", "services/norvo/courseMicroComment/1/list",
                    [&listed](const sample_service::RecordedRequest&) { return sample_service::Reply::json(listed); });
    service().route("POST", "services/norvo/courseMicro/%@/%@/comment",
                    [this, &listed, &nextId](const sample_service::RecordedRequest& request) {
                        std::string text;
                        for (const auto& part : request.parts)
                            if (part.name == "msg") text = part.bytes;
                        // Acts as the service would: the new comment gets the next number, 101 and
                        // then 102, the signed-in user as its author, and the first place in the
                        // list.
                        listed.insert(listed.begin(), comment(std::to_string(++nextId), user(), text));
                        return sample_service::Reply::json({{"success", 1}});
                    });
    auto detail = openComments("micro");
    ASSERT_TRUE(waitForReplies());
    driver->settle();
    EXPECT_EQ(requestsTo("courseMicroComment/1/list").size(), 1u);
    const std::string send = "courseMicro/" + user() + "/1/comment";
    // After the first comment there are 2 rows and 2 reads, after the second 3 and 3, the read at
    // the opening of the tab being the extra one.
    for (std::size_t sent = 1; sent <= 2; ++sent) {
        SCOPED_TRACE(sent);
        detail->showCommentMessageTextView();
        driver->pump();
        const std::string text = "讲得好" + std::to_string(sent);
        type(*detail, text);
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(send).size() == sent; }));
        ASSERT_TRUE(pumpUntil([&] { return detail->pointArray().size() == 1 + sent; }));
        ASSERT_TRUE(waitForReplies());
        // The count of reads is exact, so everything under way has to finish first; a read too
        // many that came late would otherwise be missed.
        driver->settle();
        EXPECT_EQ(requestsTo("courseMicroComment/1/list").size(), 1u + sent);
    }
    // Back to 详情 and to 评论 again: the comments held show without a read.
    pressTab(*detail, Detail::kDescriptionTab);
    pressTab(*detail, Detail::kCommentTab);
    driver->settle();
    EXPECT_EQ(requestsTo("courseMicroComment/1/list").size(), 3u);
    EXPECT_EQ(detail->pointArray().size(), 3u);
    detail->player()->stopWhenBack();
}

// The reply target is kept after a send: picked once for comment 7001, it goes with the next
// comment too, until toSender drops it. The third comment is then sent without a replyId.
TEST_F(LessonCommentTest, ReplyTargetOutlivesSendsUntilTheCrossIsPressed) {
    signIn("student");
    // The service numbers its comments: what a comment's lookup reads them by.
    serveComments("1", Json::array({comment("7001", "77", "第一条")}));
    service().route("POST", "services/norvo/courseMicro/%@/%@/comment",
                    [](const sample_service::RecordedRequest&) { return sample_service::Reply::json({{"success", 1}}); });
    auto detail = openComments("micro");
    // The row belongs to user 77, not to the one signed in, so the sheet has no delete button and
    // its buttons are reply, comment and cancel, at 0, 1 and 2.
    detail->didSelectRowAtIndexPath(*detail->pointTableView(), platform::IndexPath::forRow(0, 0));
    driver->pump();
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"回 复", "评 论", "取 消"}));
    platform::ActionSheet::topSheet()->clickButtonAtIndex(0);
    driver->pump();
    EXPECT_TRUE(detail->isRe());
    type(*detail, "回复一");
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("courseMicro/" + user() + "/1/comment").size() == 1; }));
    detail->showCommentMessageTextView();
    driver->pump();
    type(*detail, "回复二");
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("courseMicro/" + user() + "/1/comment").size() == 2; }));
    detail->toSender();
    detail->showCommentMessageTextView();
    driver->pump();
    type(*detail, "普通评论");
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("courseMicro/" + user() + "/1/comment").size() == 3; }));
    auto sends = requestsTo("courseMicro/" + user() + "/1/comment");
    // Gives the word none when the part is missing, so that a replyId sent empty would not be
    // taken for one left out.
    auto replyIdOf = [](const sample_service::RecordedRequest& r) {
        for (const auto& part : r.parts)
            if (part.name == "replyId") return part.bytes;
        return std::string("none");
    };
    EXPECT_EQ(replyIdOf(sends[0]), "7001");
    EXPECT_EQ(replyIdOf(sends[1]), "7001");
    EXPECT_EQ(replyIdOf(sends[2]), "none");
}

// Text that is empty never leaves the screen: an alert says so and no request is made. What the
// service refuses shows the service's reason if it gave a usable one, and otherwise the screen's
// general words.
TEST_F(LessonCommentTest, EmptyTextIsRefusedAndRefusalsShowTheirMessage) {
    signIn("student");
    serveComments("1", Json::array());
    auto detail = openComments("micro");
    detail->showCommentMessageTextView();
    driver->pump();
    type(*detail, "");
    ASSERT_TRUE(detail->lastAlert());
    EXPECT_EQ(detail->lastAlert()->title(), "评论内容不能为空");
    EXPECT_TRUE(requestsTo("courseMicro/" + user() + "/1/comment").empty());

    struct Case {
        sample_service::Reply reply;
        const char* alert;
    };
    // A refusal is more than success 0: an answer that is a list, one that is not JSON at all, and
    // success 1 under status 500 count as failures too. The status outweighs the body in the last
    // one.
    const Case cases[] = {
        {sample_service::Reply::json({{"success", 0}, {"message", "含有敏感词"}}), "含有敏感词"},
        // A refusal without a reason: the failure's own words, never "(null)" or "<null>".
        {sample_service::Reply::json({{"success", 0}}), "发送失败,请重新发送"},
        {sample_service::Reply::json({{"success", 0}, {"message", nullptr}}), "发送失败,请重新发送"},
        {sample_service::Reply::json({{"success", 0}, {"message", "(null)"}}), "发送失败,请重新发送"},
        {sample_service::Reply::json(Json::array()), "发送失败,请重新发送"},
        {sample_service::Reply::text("not json"), "发送失败,请重新发送"},
        {sample_service::Reply::json({{"success", 1}}, 500), "发送失败,请重新发送"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        service().setReply("POST", "/services/norvo/courseMicro/" + user() + "/1/comment", c.reply);
        detail->showCommentMessageTextView();
        driver->pump();
        type(*detail, "一条评论");
        ASSERT_TRUE(pumpUntil([&] { return detail->lastAlert() && detail->lastAlert()->title() == c.alert; }));
        EXPECT_EQ(detail->commentString(), "");
        detail->lastAlert()->clickButtonAtIndex(0);
    }
}

// The delete button depends on the comment's uid being that of the signed-in user. The comment to
// remove is held by its id from the moment the row was picked, because the list can change while
// the question is still open.
TEST_F(LessonCommentTest, OnlyOnesOwnCommentIsDeletedAndByItsId) {
    signIn("student");  // user 2001
    serveComments("1", Json::array({comment("c1", "77", "别人的"), comment("c2", "2001", "自己的")}));
    service().route("GET", "services/norvo/courseMicroComment/%@/%@/remove",
                    [](const sample_service::RecordedRequest&) { return sample_service::Reply::json({{"success", 1}}); });
    auto detail = openComments("micro");
    detail->didSelectRowAtIndexPath(*detail->pointTableView(), platform::IndexPath::forRow(1, 0));
    driver->pump();
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"回 复", "评 论", "删 除", "取 消"}));
    // One's own comment has delete at 2 and cancel at 3; without the delete button, cancel itself
    // moves to 2, as further down in this test.
    platform::ActionSheet::topSheet()->clickButtonAtIndex(2);
    driver->pump();
    ASSERT_TRUE(detail->lastAlert());
    EXPECT_EQ(detail->lastAlert()->tag(), Detail::kDeleteAlertTag);
    // Meanwhile the list reloads with a new comment in front: the row number now names
    // someone else's comment.
    serveComments("1", Json::array({comment("c0", "55", "新的"), comment("c1", "77", "别人的"),
                                    comment("c2", "2001", "自己的")}));
    // Reads the list again while the alert is still waiting. Row 1 was c2 when it was picked and
    // is c1 now, so going by the row would remove another user's comment.
    detail->initPointArray();
    ASSERT_TRUE(waitForRequests("courseMicroComment/1/list", 2, detail->view()));
    detail->lastAlert()->clickButtonAtIndex(1);
    // The path names c2 and the user who asks. Once the answer is handled, c0 and c1 are left of
    // the three.
    ASSERT_TRUE(waitForRequests("courseMicroComment/" + user() + "/c2/remove", 1, detail->view()));
    // The request has gone; its answer takes the row away once it is handled.
    ASSERT_TRUE(pumpUntil([&] { return detail->pointArray().size() == 2; }));
    std::vector<std::string> left;
    for (const auto& c : detail->pointArray()) left.push_back(c.id);
    EXPECT_EQ(left, (std::vector<std::string>{"c0", "c1"}));

    // Someone else's comment, whatever the role, offers no delete; a 64-bit uid is not cut.
    signIn("teacher");
    detail->didSelectRowAtIndexPath(*detail->pointTableView(), platform::IndexPath::forRow(1, 0));
    driver->pump();
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"回 复", "评 论", "取 消"}));
    platform::ActionSheet::topSheet()->clickButtonAtIndex(2);
    // Cut to 32 bits this id would be 77, the author of the comment in row 1, and the sheet would
    // wrongly offer to delete it. Ids have to be compared in full.
    MVTAccount::sharedInstance().setUserId("4294967373");  // 77 + 2^32
    detail->didSelectRowAtIndexPath(*detail->pointTableView(), platform::IndexPath::forRow(1, 0));
    driver->pump();
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"回 复", "评 论", "取 消"}));
}

TEST_F(LessonCommentTest, UserWithoutClassIsAskedToJoinFirst) {
    signIn("student");
    serveComments("1", Json::array());
    auto detail = openComments("micro");
    // The class is taken away after the screen is open, and the check happens when the input is
    // asked for: an alert comes instead and the input bar is not built.
    MVTAccount::sharedInstance().setClassId("");
    detail->showCommentMessageTextView();
    driver->pump();
    ASSERT_TRUE(detail->lastAlert());
    EXPECT_EQ(detail->lastAlert()->tag(), 10010);
    EXPECT_FALSE(detail->buttomView());
}

}  // namespace

namespace {

// The sample service's own lesson and comments, as the running app sees them.
TEST_F(LessonCommentTest, SampleLessonCommentsAreSentAndRemovedByTheirAuthor) {
    // Runs against the data and the handlers the sample service brings along, with no route
    // replaced, so sending and removing really change its list: 3 comments, 4 after the send and 3
    // again after the removal.
    signIn("parent");  // 3001, the author of the voice comment
    auto detail = std::make_shared<Detail>();
    detail->setMovieId("6001");
    detail->setIsNewShow(true);
    showPushed(detail);
    ASSERT_TRUE(waitForRequests("coursemicro/info/" + user() + "/6001", 1, detail->view()));
    EXPECT_EQ(detail->title(), "分数的初步认识");
    pressTab(*detail, Detail::kCommentTab);
    ASSERT_TRUE(waitForRequests("courseMicroComment/6001/list", 1, detail->view()));
    // A request seen by the service is not yet an answer handled: wait for the rows.
    ASSERT_TRUE(pumpUntil([&] { return detail->pointArray().size() == 3u; }));
    EXPECT_TRUE(driver->byTextContaining("回复 王小红"));

    detail->showCommentMessageTextView();
    driver->pump();
    type(*detail, "孩子说听懂了");
    ASSERT_TRUE(waitForRequests("courseMicroComment/6001/list", 2, detail->view()));
    ASSERT_TRUE(pumpUntil([&] { return detail->pointArray().size() == 4u; }));
    // The sample service lists a new comment last, so it is found at the back. The rows before it
    // keep their numbers, and the voice comment is still row 2 when it is picked next.
    EXPECT_EQ(detail->pointArray().back().raw["message"], "孩子说听懂了");

    // The voice comment (row 2) is the parent's own: removed.
    detail->didSelectRowAtIndexPath(*detail->pointTableView(), platform::IndexPath::forRow(2, 0));
    driver->pump();
    // The signed-in parent wrote this comment, so the sheet has the delete button and it stands at
    // 2. The alert that follows is confirmed with its button 1, and only then does the removal go
    // out.
    platform::ActionSheet::topSheet()->clickButtonAtIndex(2);
    driver->pump();
    detail->lastAlert()->clickButtonAtIndex(1);
    ASSERT_TRUE(waitForRequests("courseMicroComment/" + user() + "/80003/remove", 1, detail->view()));
    EXPECT_TRUE(pumpUntil([&] { return detail->pointArray().size() == 3u; }));
}

}  // namespace
