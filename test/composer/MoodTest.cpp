// The mood composer: the mood chosen at opening, phrases by role, the parts it sends, the
// replies, and one mood a day by the universal-time day.
#include "ComposerFixture.h"

#include "composer/MVTAddFeelingController.h"
#include "composer/PostQueue.h"

#include "platform/Dates.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextView.h"

#include <algorithm>

namespace {

using testing_support::ComposerTest;
using sample_service::Reply;

// The path is written without a leading slash, the form setReply and lastRequest are given here;
// publishes() puts the slash in front for requestsTo. The 12 in it is the same id the tests use in
// the "12FeelingTime" key and in sentToday("12").
constexpr const char* kPublish = "services/norvo/postMessage/essay/12/publish";

// Stands in for the home feed as the post queue's listener: counts the moods it hears of.
class MoodListener : public PostQueueListener {
public:
    void postSendWillStart() override {}
    void postSendDidEnd(bool, bool) override {}
    void moodPublished() override { ++heard; }
    int heard = 0;
};

// Each test runs with the local zone set to Shanghai and with its own listener on the shared post
// queue. Both settings outlive a test object, so TearDown undoes them before the base fixture is
// taken down.
class MoodTest : public ComposerTest {
protected:
    void SetUp() override {
        ComposerTest::SetUp();
        // Shanghai is eight hours ahead of universal time, so from 16:00 universal time on, the
        // two calendars show different days. A day worked out from local time would therefore give
        // itself away in the tests of the daily limit.
        platform::setLocalTimeZone("Asia/Shanghai");
        PostQueue::shared().setListener(listener_);
    }
    void TearDown() override {
        PostQueue::shared().setListener({});
        platform::setLocalTimeZone("");
        ComposerTest::TearDown();
    }
    // Hands back a composer that has been through init() and is on screen. It goes round the
    // publish menu, so a test can reach the composer even on a day when the menu would refuse to
    // open it.
    std::shared_ptr<MVTAddFeelingController> openMood() {
        auto mood = std::make_shared<MVTAddFeelingController>();
        mood->init();
        present(mood);
        return mood;
    }
    size_t publishes() { return requestsTo(std::string("/") + kPublish); }
    // Sends and waits for the reply.
    void send(MVTAddFeelingController& mood) {
        // Counted before the tap, because a test may send more than once: the wait below must see
        // a new request and not one left from an earlier send.
        const size_t before = publishes();
        mood.sendBtnClicked();
        // Both conditions are needed. The request reaches the service before its reply has been
        // dealt with, and issending by itself does not show that anything was sent. The result of
        // the wait is not checked here, so a send that never finishes shows up in the expectations
        // of the calling test.
        pumpUntil([&] { return publishes() > before && !mood.issending; });
        driver_->pump();
    }
    std::shared_ptr<MoodListener> listener_ = std::make_shared<MoodListener>();
};

// The opening phrase depends on the role, so the role is set before each composer is made. Moods
// are counted from 1, and the picture of the chosen mood takes no taps while another one, number
// 2, still does.
TEST_F(MoodTest, OpensOnTheFirstMoodWithThePhraseOfTheRole) {
    const std::pair<const char*, const char*> cases[] = {
        {"student", "新的一天又开始啦~让我们一起天天向上！"},
        {"teacher", "能看到你们每日的成长是老师最幸福的事情。"},
        {"parent", "能看到孩子们每日的成长是父母最幸福的事情。"},
    };
    for (const auto& [role, phrase] : cases) {
        SCOPED_TRACE(role);
        setRole(role);
        auto mood = openMood();
        EXPECT_EQ(mood->feelingNum, 1);
        EXPECT_EQ(mood->mytextView->text(), phrase);
        EXPECT_FALSE(mood->moodPicture(1)->isUserInteractionEnabled());
        EXPECT_TRUE(mood->moodPicture(2)->isUserInteractionEnabled());
        closePresented();
    }
    setRole("parent");
    EXPECT_EQ(MVTAddFeelingController::moodRecords("parent")[1].text, "要有一颗争当学霸的奋进之心！");
}

// Choosing a mood overwrites whatever stands in the text, even words typed by hand. The number
// goes out with 50 added: mood 5 is sent as "55", and the opening mood 1 as "51".
TEST_F(MoodTest, AChosenMoodReplacesTheTextAndIsSentAsItsNumberPlusFifty) {
    // A plain positive number as the reply counts as success: the listener hears of one mood and
    // the screen closes.
    service().setReply("POST", kPublish, Reply::text("801"));
    auto mood = openMood();
    mood->mytextView->setText("typed by hand");
    mood->selectFeeling(5);
    EXPECT_EQ(mood->mytextView->text(), "让我们那疲劳的眼睛看一看蓝天，让紧张的大脑吹进清风。");
    send(*mood);
    auto request = service().lastRequest(kPublish);
    ASSERT_TRUE(request);
    std::vector<std::string> names;
    for (const auto& part : request->parts) names.push_back(part.name);
    // The whole list of names is compared, so this also shows that no "relative" part is sent when
    // nobody is mentioned.
    EXPECT_EQ(names, (std::vector<std::string>{"content", "mood"}));
    EXPECT_EQ(request->parts[1].bytes, "55");
    EXPECT_EQ(request->parts[0].bytes, "让我们那疲劳的眼睛看一看蓝天，让紧张的大脑吹进清风。");
    EXPECT_EQ(listener_->heard, 1);
    driver_->settle();
    EXPECT_FALSE(tabs_->presentedViewController());
}

// Each returnList call adds one recipient to those already there. A recipient is written as "@",
// the name, a space, a colon and the user id, and the entries are joined by commas into a single
// part placed straight after the content.
TEST_F(MoodTest, MentionsGoAsOnePart) {
    service().setReply("POST", kPublish, Reply::text("9"));
    auto mood = openMood();
    mood->returnList(Recipient::fromJson({{"name", "王老师"}, {"user", "7"}}));
    mood->returnList(Recipient::fromJson({{"name", "李明"}, {"user", "8"}}));
    send(*mood);
    auto request = service().lastRequest(kPublish);
    ASSERT_TRUE(request);
    ASSERT_EQ(request->parts.size(), 3u);
    EXPECT_EQ(request->parts[1].name, "relative");
    EXPECT_EQ(request->parts[1].bytes, "@王老师 :7,@李明 :8");
}

// The limit is checked in two places, on opening from the menu and again on sending, and both are
// tried here. At 23:50 universal time on 5 January it is 07:50 on 6 January in Shanghai, yet the
// stored day must read 2026-01-05.
TEST_F(MoodTest, AMoodAtTenToMidnightUniversalTimeBlocksTheNextUntilMidnight) {
    service().setReply("POST", kPublish, Reply::text("12"));
    clock_->set(*platform::parseDate("2026-01-05 23:50:00", "yyyy-MM-dd HH:mm:ss", true));
    auto mood = openMood();
    send(*mood);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("12FeelingTime"), "2026-01-05");
    driver_->settle();

    // In Shanghai it is already the next morning; the day that counts is the universal one.
    tabs_->whichMenuClickedWith("3");
    EXPECT_EQ(alertMessage(), "一天之内只可以发送一次心情哦");
    EXPECT_FALSE(tabs_->presentedViewController());
    // The menu's alert carries the same words as the composer's, so it is cleared first; otherwise
    // the second check could be met by the alert of the first.
    platform::AlertView::clearVisible();
    // Opened directly, past the menu's refusal, to reach the check made in sendBtnClicked. That
    // check stops the mood before a request is made, which is why the count stays at its earlier
    // value.
    auto again = openMood();
    const size_t before = publishes();
    again->sendBtnClicked();
    EXPECT_EQ(alertMessage(), "一天之内只可以发送一次心情哦");
    EXPECT_EQ(publishes(), before);
    closePresented();

    // Ten minutes later, on the very first second of the new universal day, the menu opens again.
    // The limit follows the calendar day and does not wait for 24 hours to pass.
    clock_->set(*platform::parseDate("2026-01-06 00:00:00", "yyyy-MM-dd HH:mm:ss", true));
    tabs_->whichMenuClickedWith("3");
    driver_->settle();
    EXPECT_EQ(alertMessage(), "");
    EXPECT_TRUE(tabs_->presentedViewController());
}

// Whatever the failure, the person can try again: the text stays, the button works and the
// listener hears nothing. Only "-1" records the day, since it says that a mood was already
// published today.
TEST_F(MoodTest, RepliesOtherThanSuccessKeepTheScreenAndTheText) {
    struct Case {
        const char* name;
        Reply reply;
        const char* message;
        bool stored;
    };
    // Two wordings tell the failures apart. A reply of ordinary size that is no success gives
    // 保存失败, while a server error or an oversized body gives 发送失败. The huge body consists of digits
    // only, so it is its 64 KB that keeps it from being read as a success.
    const Case cases[] = {
        {"already posted", Reply::text("-1"), "今天你已经发布过心情", true},
        {"refused", Reply::text("0"), "保存失败,请重新发送", false},
        {"a web page", Reply::text("<html><body>502</body></html>", "text/html"), "保存失败,请重新发送", false},
        {"empty", Reply::text(""), "保存失败,请重新发送", false},
        {"huge", Reply::text(std::string(64 * 1024, '7')), "发送失败,请重新发送", false},
        {"server error", Reply::text("oops", "text/plain", 500), "发送失败,请重新发送", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "already posted" case records the day, and that record would stop the following
        // cases before they sent anything.
        platform::UserDefaults::standard().removeObjectForKey("12FeelingTime");
        service().setReply("POST", kPublish, c.reply);
        auto mood = openMood();
        mood->mytextView->setText("今天很好");
        send(*mood);
        EXPECT_EQ(alertMessage(), c.message);
        EXPECT_EQ(MVTAddFeelingController::sentToday("12"), c.stored);
        EXPECT_EQ(mood->mytextView->text(), "今天很好");
        EXPECT_TRUE(mood->sendButton()->isEnabled());
        EXPECT_TRUE(tabs_->presentedViewController());
        EXPECT_EQ(listener_->heard, 0);
        closePresented();
    }
}

// The same mood already on its way (sent again at the person's choice, say) when 发送 is
// tapped: nothing goes twice, and the tap is answered (whether the service takes it is not
// known yet). The composer stays, ready to be tapped again or left.
TEST_F(MoodTest, ATapWhileTheSameMoodIsOnItsWayIsAnsweredAndTheScreenStays) {
    Reply late = Reply::text("801");
    late.hold = std::make_shared<sample_service::Hold>();
    service().setReply("POST", kPublish, late);
    auto mood = openMood();
    std::optional<StoreOutcome> first;
    // Put into the queue directly, with the values the untouched composer would send: its opening
    // text, no mentions, and 51 for mood 1. It has to be the same mood, since that is what lets
    // the queue hold back the second one.
    PostQueue::shared().publishMood(mood->mytextView->text(), "", "51",
                                    [&first](const StoreOutcome& outcome) { first = outcome; });
    ASSERT_TRUE(pumpUntil([&] { return publishes() == 1; }));
    mood->sendBtnClicked();
    // The tap is over while the first request is still waiting for its reply, so the composer does
    // not hang on the held answer.
    ASSERT_TRUE(pumpUntil([&] { return !mood->issending; }));
    driver_->pump();
    ASSERT_TRUE(app_->netWorkLa());
    EXPECT_EQ(app_->netWorkLa()->text(), "暂时无法确认是否已送达,稍后将自动确认");
    EXPECT_EQ(alertMessage(), "");
    EXPECT_TRUE(mood->sendButton()->isEnabled());
    EXPECT_TRUE(tabs_->presentedViewController());
    // The day is not recorded while the outcome is unknown; recording it would block the person
    // for a mood that may never have arrived.
    EXPECT_FALSE(MVTAddFeelingController::sentToday("12"));

    late.hold->release();
    // The optional stays empty until the queue calls back, so having a value marks the end of the
    // first send. Only then does the count of one show that the tap added no request of its own.
    ASSERT_TRUE(pumpUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(first->done());
    EXPECT_EQ(publishes(), 1u) << "the mood went twice";
}

TEST_F(MoodTest, TheSampleServiceTakesOneMoodADayAndEveryOtherPost) {
    // With no scripted replies left, the sample service answers by its own rules, among them the
    // limit of one mood a day.
    service().clearReplies();
    auto mood = openMood();
    send(*mood);
    driver_->settle();
    EXPECT_FALSE(tabs_->presentedViewController());
    // The handset forgets its day: the service still refuses a second mood that day.
    platform::UserDefaults::standard().removeObjectForKey("12FeelingTime");
    auto again = openMood();
    send(*again);
    EXPECT_EQ(alertMessage(), "今天你已经发布过心情");
    // The removed record is back: a refusal by the service restores the day on the handset, so the
    // next try is stopped without a request.
    EXPECT_TRUE(MVTAddFeelingController::sentToday("12"));
    platform::AlertView::clearVisible();
    // Posts without a mood go on being published.
    closePresented();
    auto composer = open<AddFeedViewController>();
    composer->mytextView->setText("一篇动态");
    composer->sendBtnClicked(composer->sendControl().get());
    // An ordinary post leaves through the queue, so the test waits until the queue is empty before
    // it looks at the last request, which goes to the same path as a mood.
    pumpUntil([&] { return queued().empty(); });
    auto post = service().lastRequest(kPublish);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->parts.front().bytes, "一篇动态");
}

TEST_F(MoodTest, EmptyOrTooLongTextsAreRefusedBeforeAnyRequest) {
    auto mood = openMood();
    mood->mytextView->setText("");
    mood->sendBtnClicked();
    EXPECT_EQ(alertMessage(), "你还没有添加内容哦");
    platform::AlertView::clearVisible();
    // One character over the limit, the shortest text that must be refused for its length. The
    // letters take one byte each, so bytes and characters come to the same number here.
    mood->mytextView->setText(std::string(1001, 'x'));
    mood->sendBtnClicked();
    EXPECT_EQ(alertMessage(), "内容不能超过1000个字");
    EXPECT_EQ(publishes(), 0u);
}

}  // namespace

namespace {

// Every mood of the nine is a cheerful one ("天天开心", "放松心情" among them): each face's
// mouth is a smile, its corners above its middle, on the grid's picture and on the chosen
// one's.
TEST_F(MoodTest, EveryMoodFaceSmiles) {
    // Eighteen pictures are measured: nine moods, each as it stands in the grid and as it looks
    // when chosen.
    for (int number = 1; number <= 9; ++number) {
        for (const std::string name : {"feeling_", "feeling_hover_"}) {
            auto face = platform::Image::imageNamed(name + std::to_string(number));
            ASSERT_TRUE(face) << name << number;
            const int w = face->pixelWidth(), h = face->pixelHeight();
            // The mouth: the dark pixels of the lower half, by column.
            auto mouthY = [&](int x) {
                double sum = 0;
                int n = 0;
                for (int y = h * 3 / 5; y < h * 9 / 10; ++y) {
                    const platform::Color c = face->colorAt(x, y);
                    // A pixel counts as dark when it is nearly opaque and even its brightest
                    // channel is low, so strong colours and see-through edges are left out.
                    if (c.a > 0.9 && std::max({c.r, c.g, c.b}) < 0.35) {
                        sum += y;
                        ++n;
                    }
                }
                return n ? sum / n : -1.0;
            };
            // The distance to the corner grows with the picture: at a width of 120 the columns are
            // 60 and 40, at 60 they are 30 and 20. Only the left corner is measured.
            const double middle = mouthY(w / 2), corner = mouthY(w / 2 - w * 20 / 120);
            // These two checks catch the -1 of a column without a mouth, which would otherwise
            // enter the comparison as if it were a row.
            ASSERT_GT(middle, 0) << name << number;
            ASSERT_GT(corner, 0) << name << number;
            // Rows are counted downwards, so the middle of a smile has the larger number. It must
            // lie more than one pixel lower, so a flat mouth does not pass.
            EXPECT_GT(middle, corner + 1) << name << number << ": the corners of the mouth hang down";
        }
    }
}

}  // namespace
