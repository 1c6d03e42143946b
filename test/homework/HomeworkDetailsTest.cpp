// The homework details screen and its attachment list against the sample service: the
// statistics button, read reports, the deleted homework, stars, the bottom bar, the
// description, voices and files.
#include "HomeworkFixture.h"

#include "core/MVTPublicMethod.h"
#include "homework/HomeworkAttachmentList.h"
#include "homework/HomeworkStore.h"
#include "homework/MVTNHWAddViewController.h"
#include "homework/MVTNHWAnswerInfoViewController.h"
#include "homework/MVTNHWDetailsViewController.h"
#include "homework/MVTNHWSubmitStudentsListViewController.h"
#include "shell/MVTWebViewController.h"

#include "platform/AudioPlayer.h"
#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace platform;
using sample_service::Reply;
using testing_support::delayedReply;

namespace {

// Opens the homework details screen over a plain root, feeds it replies registered by path on the
// sample service, and checks what it then shows, requests and reports to its delegate. A test
// signs a user in first, because the request path carries that user's id, then registers the
// reply, calls open, and waits until the request was recorded and the overlay is gone. The spy
// stands in for the list that opened the screen and keeps the calls in order. Each open replaces
// both spy and screen, so the fixture's members belong to the screen opened last.
class SpyDetailsDelegate : public MVTNHWDetailsViewDelegate {
public:
    void didReadHomework() override { calls.push_back("read"); }
    void reloadNewHomeworkData() override { calls.push_back("reload"); }
    std::vector<std::string> calls;
};

// Builds on the homework fixture, whose navigation stack, driver and request log the helpers below
// use. A test may open several screens in turn: the account, the registered replies and the
// recorded requests carry over from one to the next, while the spy and the screen do not.
class HomeworkDetailsTest : public testing_support::HomeworkTest {
protected:
    // The screen as the list opens it: set up, marked, given its delegate, pushed.
    std::shared_ptr<MVTNHWDetailsViewController> open(const std::string& id, const std::string& marker = "",
                                                      std::optional<std::string> subCount = std::nullopt,
                                                      bool star = false) {
        // A new spy for each screen, so that a call made for an earlier one cannot count for this
        // one.
        spy = std::make_shared<SpyDetailsDelegate>();
        details = std::make_shared<MVTNHWDetailsViewController>();
        details->setHwId(id);
        // Without a count the setter is not called at all, which is a different case from a count
        // of "0"; the statistics test opens the screen both ways.
        if (subCount) details->setSubCount(*subCount);
        details->setIsStar(star);
        details->setDidSubmit(false);
        // The marker travels as the view's accessibility value. Tests that open with "one un read"
        // expect a "read" call once a usable reply is in, while the star test opens without it and
        // expects no call. It goes on before the push, so it is in place before any reply can be
        // handled.
        if (!marker.empty()) details->view()->setAccessibilityValue(marker);
        details->setDelegate(spy);
        showPushed(details);
        return details;
    }
    // The path is relative to "services/norvo/", which requestsTo puts in front. The user id is
    // read at the time of the call, so this must run while the user who sent the request is still
    // signed in: for the student and "5001" it gives "homework/2001/content/5001".
    std::string contentPath(const std::string& id) const {
        return "homework/" + MVTAccount::sharedInstance().userId().value_or("") + "/content/" + id;
    }
    // The log is counted over the whole test, so one request is enough only for an id this user
    // has not opened before. On a second opening the earlier request already meets the count, and
    // only the overlay check still waits.
    bool waitForContent(const std::string& id) { return waitForRequests(contentPath(id), 1, details->view()); }
    // The file name asked for is a throwaway: only the folder it would lie in is used, and the
    // wanted name is put there instead.
    static fs::path cached(const std::string& file) {
        return fs::path(MVTPublicMethod::getPathByFileName("x", "x")).parent_path() / file;
    }

    // Both are null until the first open.
    std::shared_ptr<SpyDetailsDelegate> spy;
    std::shared_ptr<MVTNHWDetailsViewController> details;
};

TEST_F(HomeworkDetailsTest, ATeachersStatisticsButtonComesFromTheCountOrFromTheReply) {
    signIn("teacher");
    // The count of 3 here against the "0" the screen is opened with shows which of the two wins.
    service().setReply("GET", "/services/norvo/homework/1001/content/7", Reply::json({{"content", "背诵"}, {"stdCount", 3}}));
    open("7", "", std::string("0"));
    // A count of "0" makes no button, so the one found after the wait can only come from the
    // reply, which also replaces the screen's own count with "3".
    EXPECT_EQ(details->rightBtn(), nullptr);
    ASSERT_TRUE(waitForContent("7"));
    ASSERT_NE(details->statisticsButton(), nullptr);
    EXPECT_EQ(details->statisticsButton()->currentTitle(), "提交统计(3)");
    EXPECT_TRUE(details->statisticsButton()->isEnabled());
    EXPECT_EQ(details->subCount(), std::optional<std::string>("3"));

    // The reply held back, so the button is seen before it comes.
    Reply held = Reply::json({{"content", "背诵"}, {"stdCount", 3}});
    // The hold is set before the reply is registered, and the pointer kept here is what lets the
    // reply go later.
    held.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/services/norvo/homework/1001/content/7", held);
    open("7", "", std::string("3"));
    ASSERT_NE(details->statisticsButton(), nullptr);
    // A count known at opening puts the button up at once, but it stays disabled until the content
    // is in.
    EXPECT_FALSE(details->statisticsButton()->isEnabled());
    held.hold->release();
    // Waiting for the button itself is the sharper test here: homework 7 was already requested by
    // the first opening, so the request count says nothing about this one.
    ASSERT_TRUE(pumpUntil([&] { return details->statisticsButton()->isEnabled(); }));
    EXPECT_EQ(details->title(), "作业详情");

    // No button for a count of 0 in the reply either.
    service().setReply("GET", "/services/norvo/homework/1001/content/8", Reply::json({{"content", "x"}, {"stdCount", 0}}));
    open("8");
    ASSERT_TRUE(waitForContent("8"));
    EXPECT_EQ(details->statisticsButton(), nullptr);

    // The button opens the statistics with the count and the id.
    open("7", "", std::string("3"));
    // The reply for 7 is still the one registered above, and its hold has been released, so it
    // comes without help. The tap must wait for it, since the button starts out disabled.
    ASSERT_TRUE(pumpUntil([&] { return details->statisticsButton()->isEnabled(); }));
    ASSERT_TRUE(driver->tap(details->statisticsButton()));
    driver->settle();
    // The cast gives null when another kind of screen is on top, so the check after it proves
    // which screen was opened.
    auto statistics = std::dynamic_pointer_cast<MVTNHWSubmitStudentsListViewController>(top());
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->hwId(), "7");
    EXPECT_EQ(statistics->title(), "提交统计(3)");
}

// Order matters here: the read report comes with the reply, before the person answers the alert,
// and the reload is asked for only when the alert is dismissed.
TEST_F(HomeworkDetailsTest, ADeletedHomeworkIsStillReportedReadThenClosesAndAsksForAReload) {
    signIn("student");
    service().setReply("GET", "/services/norvo/homework/2001/content/404", Reply::json({{"success", false}}));
    open("404", "one un read");
    ASSERT_TRUE(waitForContent("404"));
    // Exactly one call so far: the alert is up, but no reload has been asked for yet.
    EXPECT_EQ(spy->calls, std::vector<std::string>{"read"});
    auto alert = AlertView::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), 6336);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "当前没有学生作业或已经被删除");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
    // The star button must not stay disabled after a reply that brought no homework.
    EXPECT_TRUE(details->starButton()->isEnabled());
    ASSERT_TRUE(driver->pressAlertButton(0));
    driver->settle();
    EXPECT_EQ(spy->calls, (std::vector<std::string>{"read", "reload"}));
    // The screen has left the top of the stack, so the person is not left on a homework that no
    // longer exists.
    EXPECT_NE(top(), details);
}

// Unlike the deleted homework, these replies give no verdict on the homework: no alert is shown
// and nothing is reported read, though the screen was opened as unread.
TEST_F(HomeworkDetailsTest, RepliesOfAnyOtherKindLeaveTheScreenEmptyAndUsable) {
    signIn("student");
    // In turn: valid JSON that is no object (an array, then a string), a web page, a server error,
    // and JSON cut off in the middle of a string.
    const Reply replies[] = {
        Reply::json(Json::array({1, 2})), Reply::json("homework"), Reply::text("<html></html>", "text/html"),
        Reply::text("oops", "text/plain", 500), Reply::text("{\"content\": \"cut", "application/json"),
    };
    int id = 900;
    for (const Reply& reply : replies) {
        // A new id for each reply, so that the wait for one request cannot be met by the request
        // of the round before.
        const std::string hw = std::to_string(id++);
        service().setReply("GET", "/services/norvo/homework/2001/content/" + hw, reply);
        open(hw, "one un read");
        ASSERT_TRUE(waitForContent(hw));
        EXPECT_TRUE(details->starButton()->isEnabled()) << reply.body;
        EXPECT_EQ(details->descriptionLabel(), nullptr) << reply.body;
        EXPECT_EQ(AlertView::topAlert(), nullptr) << reply.body;
        EXPECT_TRUE(spy->calls.empty()) << reply.body;
    }
}

// The content read for one user and answered after another signed in is nobody's: it reads
// nothing as read, shows nothing, and the overlay goes.
TEST_F(HomeworkDetailsTest, AContentAnsweredAfterAnotherSignInIsNotTaken) {
    signIn("student");
    // The content leaves the service only once the teacher has signed in, however slow the
    // machine.
    Reply content = Reply::json({{"content", "背诵课文"}, {"isAnswered", 0}, {"resList", Json::array()}});
    content.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "services/norvo/homework/2001/content/77", content);
    open("77", "one un read");
    EXPECT_TRUE(details->HUD() && details->HUD()->isShowing());
    // The request must be recorded before the account changes, or it would not be the student's.
    // waitForContent would not do: it also waits for the overlay to go, which cannot happen while
    // the reply is held.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(contentPath("77")).size() == 1; }));
    // The account changes underneath the open screen; the screen itself is neither closed nor
    // told.
    signIn("teacher");
    content.hold->release();
    // The overlay going is the sign that the late reply was dealt with, so the checks for absence
    // below do not pass merely because it had not come.
    ASSERT_TRUE(pumpUntil([&] { return !(details->HUD() && details->HUD()->isShowing()); }));
    EXPECT_TRUE(spy->calls.empty());
    EXPECT_EQ(details->descriptionLabel(), nullptr);
    const auto record = HomeworkStore::shared().record("77");
    // The store may know the homework or not; what counts is that no details were filed under it
    // from the dropped reply.
    EXPECT_TRUE(!record || !record->details.has_value());
}

TEST_F(HomeworkDetailsTest, TheDescriptionAndTheSeparatorBelowIt) {
    signIn("student");
    struct Case {
        Json reply;
        std::string text;
    };
    // The last two replies have no description text, yet each holds one usable value, an empty
    // list of files or a count. That is enough for a homework, so the placeholder text is shown
    // instead of the load failing.
    const Case cases[] = {
        {{{"content", "背诵古诗"}}, "背诵古诗"},
        {{{"content", ""}}, "暂无描述"},
        // A homework of files alone.
        {{{"content", nullptr}, {"resList", Json::array()}}, "暂无描述"},
        {{{"stdCount", "3"}}, "暂无描述"},
    };
    int id = 300;
    for (const Case& c : cases) {
        const std::string hw = std::to_string(id++);
        service().setReply("GET", "/services/norvo/homework/2001/content/" + hw, Reply::json(c.reply));
        open(hw);
        ASSERT_TRUE(waitForContent(hw));
        ASSERT_NE(details->descriptionLabel(), nullptr);
        EXPECT_EQ(details->descriptionLabel()->text(), c.text);
        // One line: at least the label's 20 points, and the separator 5 below it.
        const double line = std::max(20.0, TextMeasure::size(c.text, Font::systemFontOfSize(14), 300).height);
        // The label is as high as its text measured at 14 points and a width of 300, but never
        // under 20.
        EXPECT_EQ(details->descriptionLabel()->frame().height(), line);
        // The label's height decides where the separator goes: a line of 20 points puts it at 35 +
        // 20 + 5 = 60.
        EXPECT_EQ(details->separator()->frame().y(), 35 + line + 5);
        EXPECT_NE(driver->byText("作业描述:"), nullptr);
    }
}

// A reply holding none of what a homework's content is read from ({}, each of its keys
// null) failed the load, as a failed request does: the screen stays empty, with no word of
// a homework without a description.
TEST_F(HomeworkDetailsTest, AReplyOfNoValuesIsAFailedLoad) {
    signIn("student");
    int id = 320;
    // The count in the second reply is the text "<null>", which must be taken as no value, just
    // like a real null. With it taken as a value the homework would appear with the placeholder
    // description.
    for (const Json& reply : {Json::object(), Json{{"content", nullptr}, {"stdCount", "<null>"}, {"isAnswered", nullptr}}}) {
        SCOPED_TRACE(reply.dump());
        const std::string hw = std::to_string(id++);
        service().setReply("GET", "/services/norvo/homework/2001/content/" + hw, Reply::json(reply));
        open(hw);
        ASSERT_TRUE(waitForContent(hw));
        // The checks below look for things that are absent and would pass on a screen still
        // loading, so the replies are waited for and the screen settled first.
        ASSERT_TRUE(waitForReplies());
        driver->settle();
        EXPECT_EQ(details->descriptionLabel(), nullptr);
        EXPECT_FALSE(driver->byText("暂无描述"));
        EXPECT_FALSE(driver->byText("查看作业提交"));
    }
}

TEST_F(HomeworkDetailsTest, TheBottomBarOpensTheOwnAnswerOrTheAnswerComposer) {
    // 李明 handed in 5001 but not 5002.
    signIn("student");
    // The star is handed over at opening, which the check on the selected star button further down
    // relies on.
    open("5001", "", std::nullopt, true);
    ASSERT_TRUE(waitForContent("5001"));
    ASSERT_NE(details->downButton(), nullptr);
    EXPECT_EQ(details->downButton()->currentTitle(), "查看作业提交");
    // With the bar shown, the scrolling content gives up 104 points of the screen's height.
    EXPECT_EQ(details->contentScrol()->frame().height(), Screen::mainScreen().bounds().height() - 104);
    EXPECT_TRUE(details->starButton()->isSelected());
    ASSERT_TRUE(driver->tap(details->downButton()));
    driver->settle();
    auto answer = std::dynamic_pointer_cast<MVTNHWAnswerInfoViewController>(top());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->hwId(), "5001");

    open("5002");
    ASSERT_TRUE(waitForContent("5002"));
    ASSERT_NE(details->downButton(), nullptr);
    EXPECT_EQ(details->downButton()->currentTitle(), "提交作业");
    ASSERT_TRUE(driver->tap(details->downButton()));
    driver->settle();
    auto composer = std::dynamic_pointer_cast<MVTNHWAddViewController>(top());
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->hwId(), "5002");
    // The same composer class also publishes new homework; here it has to open for an answer to
    // 5002.
    EXPECT_FALSE(composer->isPublishMode());

    // A parent whose child's homework is shown: a bar only for an answer, and no star.
    signIn("parent");
    // The flag comes as the text "1" here and must count as answered, as a number would.
    service().setReply("GET", "/services/norvo/homework/3001/content/5003",
                       Reply::json({{"content", "x"}, {"isAnswered", "1"}}));
    open("5003");
    ASSERT_TRUE(waitForContent("5003"));
    EXPECT_EQ(details->starButton(), nullptr);
    ASSERT_NE(details->downButton(), nullptr);
    EXPECT_EQ(details->downButton()->currentTitle(), "查看作业提交");
    // The student opened 5001 above, but the path now carries the parent's id 3001, so the wait
    // still needs a request of its own.
    open("5001");
    ASSERT_TRUE(waitForContent("5001"));
    EXPECT_EQ(details->downButton(), nullptr);
}

// The star runs through three requests on one path: a refused one, then a star, then an unstar.
// The store may announce a change only for the last two.
TEST_F(HomeworkDetailsTest, AStarChangeIsToldOnlyWhenTheServiceTookIt) {
    signIn("student");
    // The lists hear a star as the homework store's change.
    std::vector<std::string> stars;
    auto token = HomeworkStore::shared().observe([&stars](const HomeworkChange& change) {
        // Other kinds of store change are passed over, so that only star changes are recorded.
        if (change.kind != HomeworkChange::Kind::Starred) return;
        // The change is used only for its id; the star is read back from the store, so the test
        // also proves that the record was updated before observers were told. A missing record
        // would be noted as "unstar".
        const auto homework = HomeworkStore::shared().record(change.itemId);
        stars.push_back(change.itemId + (homework && homework->star == true ? " star" : " unstar"));
    });
    open("5002");
    ASSERT_TRUE(waitForContent("5002"));
    auto star = details->starButton();
    ASSERT_FALSE(star->isSelected());
    // The refusal is held back, so the tap is seen while the request is out.
    Reply refused = Reply::json({{"success", 0}});
    refused.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", "/services/norvo/homework/2001/fav/5002/star", refused);
    ASSERT_TRUE(driver->tap(star));
    // While the request is out the button takes no taps, so a second tap cannot send a competing
    // request.
    EXPECT_FALSE(star->isUserInteractionEnabled());
    refused.hold->release();
    ASSERT_TRUE(waitForRequests("homework/2001/fav/5002/star", 1, details->view()));
    EXPECT_TRUE(star->isUserInteractionEnabled());
    // After the refusal the button looks as it did before the tap and can be used again.
    EXPECT_FALSE(star->isSelected());
    EXPECT_TRUE(stars.empty());

    // Drops the refusal, so that the sample service answers the star by itself from here on.
    service().clearReplies();
    ASSERT_TRUE(driver->tap(star));
    // Requests add up over the test: the refused one was the first, so this is the second and the
    // unstar the third.
    ASSERT_TRUE(waitForRequests("homework/2001/fav/5002/star", 2, details->view()));
    EXPECT_EQ(requestsTo("homework/2001/fav/5002/star").back().queryValue("flag"), "1");
    EXPECT_TRUE(star->isSelected());
    ASSERT_TRUE(driver->tap(star));
    ASSERT_TRUE(waitForRequests("homework/2001/fav/5002/star", 3, details->view()));
    EXPECT_EQ(requestsTo("homework/2001/fav/5002/star").back().queryValue("flag"), "0");
    EXPECT_EQ(stars, (std::vector<std::string>{"5002 star", "5002 unstar"}));
    // Star changes reach the lists through the store, not through the delegate.
    EXPECT_TRUE(spy->calls.empty());
}

TEST_F(HomeworkDetailsTest, AVoiceIsFetchedConvertedAndPlayedThenPlayedFromTheCache) {
    // 5001 carries the three-second sample voice, a text file and a picture.
    signIn("student");
    open("5001", "one un read");
    ASSERT_TRUE(waitForContent("5001"));
    EXPECT_EQ(spy->calls, std::vector<std::string>{"read"});
    auto list = details->attachments();
    ASSERT_NE(list->videoBtn(), nullptr);
    EXPECT_EQ(list->duaLa()->text(), "00:03");
    // The voice button sits 5 points under the separator, so a longer description moves it down.
    EXPECT_EQ(list->videoBtn()->frame().y(), details->separator()->frame().y() + 5);
    EXPECT_EQ(list->resListArr().size(), 1u);

    ASSERT_TRUE(driver->tap(list->videoBtn()));
    // There is no player before the first voice is ready, hence the check for null before asking
    // whether it plays.
    ASSERT_TRUE(pumpUntil([&] { return list->attAudio() && list->attAudio()->isPlaying(); }));
    // Both the downloaded file and its playable conversion stay in the cache, named after the
    // attachment's id. This is what lets the later tap do without a request.
    EXPECT_TRUE(fs::exists(cached("attachs_880002.amr")));
    EXPECT_TRUE(fs::exists(cached("attachs_880002.wav")));
    EXPECT_TRUE(list->videoPalyView()->isAnimating());
    // A tap while it plays stops it; the next plays the cached file with no request.
    ASSERT_TRUE(driver->tap(list->videoBtn()));
    EXPECT_FALSE(list->attAudio()->isPlaying());
    EXPECT_FALSE(list->videoPalyView()->isAnimating());
    // Taken just before the tap, so an unchanged count proves that playback came from the cache.
    const size_t fetched = service().requests().size();
    ASSERT_TRUE(driver->tap(list->videoBtn()));
    EXPECT_TRUE(list->attAudio()->isPlaying());
    // Playing again starts from the beginning, not from where the tap stopped it.
    EXPECT_EQ(list->attAudio()->currentTime(), 0);
    EXPECT_EQ(service().requests().size(), fetched);
    // It ends by itself after its three seconds.
    driver->advance(3.5);
    EXPECT_FALSE(list->videoPalyView()->isAnimating());

    // Leaving while it plays silences it.
    ASSERT_TRUE(driver->tap(list->videoBtn()));
    // The player is held here so that it can still be asked after the screen was left.
    auto player = list->attAudio();
    details->goback();
    EXPECT_FALSE(player->isPlaying());
}

// A file the service names without a size shows none, in either language, rather than a
// size of nothing ("0.0B").
TEST_F(HomeworkDetailsTest, AFileWithoutASizeShowsNoSize) {
    // Two files without a size, one null and one empty, and one of 2048 bytes as a control: 2048 /
    // 1024 gives "2.0KB", which shows that sizes are drawn at all.
    const Json resources = Json::array({
        {{"id", "5"}, {"fileType", "file"}, {"suffix", "doc"}, {"resourceName", "无大小.doc"}, {"size", nullptr}},
        {{"id", "6"}, {"fileType", "file"}, {"suffix", "doc"}, {"resourceName", "空大小.doc"}, {"size", ""}},
        {{"id", "7"}, {"fileType", "file"}, {"suffix", "doc"}, {"resourceName", "有大小.doc"}, {"size", "2048"}},
    });
    service().setReply("GET", "/services/norvo/homework/1001/content/21", Reply::json({{"content", "x"}, {"resList", resources}}));
    std::size_t opened = 0;
    for (const char* language : {InternationalControl::kChinese, InternationalControl::kEnglish}) {
        SCOPED_TRACE(language);
        // The language is set before the screen is built. The fixture's SetUp puts Chinese back
        // for the next test.
        InternationalControl::setUserlanguage(language, false);
        signIn("teacher");
        open("21");
        // Both rounds ask for the same path, so the count needed grows with each: the second round
        // must see two requests, or the first round's would satisfy it.
        ASSERT_TRUE(waitForRequests(contentPath("21"), ++opened, details->view()));
        const std::string shown = driver->dump();
        EXPECT_NE(shown.find("2.0KB"), std::string::npos) << shown;
        // "2.0KB" does not contain "0.0B", so the control file cannot upset this search.
        EXPECT_EQ(shown.find("0.0B"), std::string::npos) << shown;
        for (const char* id : {"5", "6"}) {
            auto row = driver->byAccessibilityValue(id);
            ASSERT_TRUE(row) << id;
            for (const auto& part : row->subviews())
                if (auto label = std::dynamic_pointer_cast<Label>(part)) {
                    EXPECT_NE(label->text(), "0.0B") << id;
                }
        }
    }
}

TEST_F(HomeworkDetailsTest, LeavingDuringADownloadCancelsItAndLeavesNoFile) {
    signIn("student");
    service().setReply("GET", "/resource/880003/download", delayedReply("text/plain", "slow"));
    open("5002");
    ASSERT_TRUE(waitForContent("5002"));
    // Kept so that the download's state can still be read after the screen was left.
    auto list = details->attachments();
    ASSERT_FALSE(list->resListArr().empty());
    auto row = driver->byAccessibilityValue("880003");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(driver->tap(row));
    EXPECT_TRUE(list->overlay()->attDownloading());
    // Leaving waits until the service has the request, so that a download truly under way is
    // cancelled and not one that never started.
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest("/resource/880003/download").has_value(); }));
    details->goback();
    EXPECT_FALSE(list->overlay()->attDownloading());
    // No partial file may stay behind, since a later tap could take it for a finished download.
    EXPECT_FALSE(fs::exists(cached("attachs_880003.txt")));
    EXPECT_EQ(list->overlay()->download()->operation(), nullptr);
}

TEST_F(HomeworkDetailsTest, TheAttachmentListLaysOutOneVoiceThenTheFiles) {
    signIn("teacher");
    // The voices are mixed in among the files and the suffixes vary in case, so the layout cannot
    // lean on the order or the spelling of the reply.
    const Json resources = Json::array({
        {{"id", "1"}, {"fileType", "audio"}, {"suffix", "amr"}, {"resourceName", "一.amr"}, {"duration", "5"}},
        {{"id", "2"}, {"fileType", "file"}, {"suffix", "PDF"}, {"resourceName", "说明.pdf"}, {"size", "1023"}},
        {{"id", "3"}, {"fileType", "audio"}, {"suffix", "amr"}, {"resourceName", "二.amr"}, {"duration", "65"}},
        {{"id", "4"}, {"fileType", "image"}, {"suffix", "JPG"}, {"resourceName", "板书.jpg"}, {"size", 1572864}},
    });
    service().setReply("GET", "/services/norvo/homework/1001/content/20",
                       Reply::json({{"content", "x"}, {"resList", resources}}));
    open("20");
    ASSERT_TRUE(waitForContent("20"));
    auto list = details->attachments();
    // Only the last voice is offered.
    ASSERT_TRUE(list->audioDic().has_value());
    EXPECT_EQ(list->audioDic()->id, "3");
    // 65 seconds are one minute and five, written with two digits each.
    EXPECT_EQ(list->duaLa()->text(), "01:05");
    EXPECT_EQ(list->videoBtn()->accessibilityValue(), "3");
    EXPECT_EQ(list->videoBtn()->accessibilityLabel(), "amr");
    // Neither voice counts here, not even the first one, which is not offered: only the PDF and
    // the picture remain.
    ASSERT_EQ(list->resListArr().size(), 2u);
    auto pdf = driver->byAccessibilityValue("2");
    auto jpg = driver->byAccessibilityValue("4");
    ASSERT_NE(pdf, nullptr);
    ASSERT_NE(jpg, nullptr);
    // Rows are 45 points apart: 110, then 155. The voice button takes up one such step above them,
    // which is why a list without a voice starts at 65.
    EXPECT_EQ(pdf->frame().y(), 110);
    EXPECT_EQ(jpg->frame().y(), 155);
    EXPECT_EQ(pdf->accessibilityLabel(), "pdf");
    EXPECT_EQ(pdf->accessibilityHint(), "说明.pdf");
    EXPECT_NE(driver->byText("1023.0B"), nullptr);
    EXPECT_NE(driver->byText("1.5M"), nullptr);

    struct Size {
        Json bytes;
        const char* text;
    };
    // Numbers and numeric text count alike, even with a blank in front. A size of 0 is a real size
    // and is shown, while null, its spelled-out forms, empty text, words and arrays give no text.
    // The unit changes at 1024: 1023 stays in bytes, and 1572864 / 1048576 gives "1.5M".
    for (const Size& s : {Size{1023, "1023.0B"}, Size{1024, "1.0KB"}, Size{"1572864", "1.5M"}, Size{0, "0.0B"},
                          Size{" 2048", "2.0KB"}, Size{nullptr, ""}, Size{"<null>", ""}, Size{"(null)", ""}, Size{"", ""},
                          Size{"大", ""}, Size{Json::array(), ""}})
        EXPECT_EQ(HomeworkAttachmentList::sizeText(MVTFIleInfo::fromJson({{"size", s.bytes}})), s.text) << s.bytes.dump();
    struct Icon {
        const char* suffix;
        const char* picture;
    };
    // Letter case does not matter, and an empty suffix still gets a picture, the same one as a
    // PDF.
    for (const Icon& i : {Icon{"PDF", "word.png"}, Icon{"JPG", "picture.png"}, Icon{"txt", "text.png"},
                          Icon{"RAR", "zip.png"}, Icon{"pptx", "ppt.png"}, Icon{"xls", "excel.png"}, Icon{"", "word.png"}})
        EXPECT_EQ(HomeworkAttachmentList::iconNameForSuffix(i.suffix), i.picture);

    // A reply with files only: the first row takes the voice button's place.
    service().setReply("GET", "/services/norvo/homework/1001/content/21",
                       Reply::json({{"content", "x"}, {"resList", Json::array({resources[1]})}}));
    open("21");
    ASSERT_TRUE(waitForContent("21"));
    EXPECT_EQ(details->attachments()->videoBtn(), nullptr);
    EXPECT_EQ(driver->byAccessibilityValue("2")->frame().y(), 65);
}

TEST_F(HomeworkDetailsTest, AttachmentsWithoutALengthSuffixOrNameShowNoPlaceholders) {
    signIn("teacher");
    // The three spellings of nothing, a real null, "(null)" and "<null>", change places from row
    // to row, so that each field meets each of them once.
    const struct {
        Json duration;
        Json suffix;
        Json name;
    } cases[] = {{nullptr, nullptr, "(null)"}, {"(null)", "<null>", nullptr}, {"<null>", "(null)", "<null>"}};
    int homework = 30;
    for (const auto& c : cases) {
        const std::string id = std::to_string(homework++);
        SCOPED_TRACE(id);
        const Json resources = Json::array({
            {{"id", "5"}, {"fileType", "audio"}, {"suffix", "amr"}, {"resourceName", "一.amr"}, {"duration", c.duration}},
            {{"id", "6"}, {"fileType", "file"}, {"suffix", c.suffix}, {"resourceName", c.name}, {"size", "10"}},
        });
        service().setReply("GET", "/services/norvo/homework/1001/content/" + id,
                           Reply::json({{"content", "x"}, {"resList", resources}}));
        open(id);
        ASSERT_TRUE(waitForContent(id));
        auto list = details->attachments();
        ASSERT_TRUE(list->videoBtn());
        // A voice without a length can still be played; its label stays empty instead of showing a
        // time.
        EXPECT_EQ(list->duaLa()->text(), "");
        auto file = driver->byAccessibilityValue("6");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->accessibilityLabel(), "");
        EXPECT_EQ(file->accessibilityHint(), "");
        // Searches all the text on the screen, so a placeholder that slipped into some other label
        // is caught too.
        for (const auto& text : driver->visibleTexts()) EXPECT_EQ(text.find("null"), std::string::npos) << text;
    }
}

}  // namespace
