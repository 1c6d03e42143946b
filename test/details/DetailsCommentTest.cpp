// Commenting from the detail screen: text with faces, answers, voice, other modules, and
// replies of the wrong shape; the input bar's sizing and the return key.

#include "details/DetailsFixture.h"
#include "support/BannerTakedown.h"

#include "core/MVTPublicMethod.h"
#include "details/PostStore.h"
#include "details/PostComments.h"

#include "platform/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/UrlEncoding.h"
#include "platform/WorkUnderway.h"

#include <filesystem>

using namespace platform;
using testing_support::DetailsTest;

namespace {

// The concrete path for post 42 as user 1001, used to look up recorded requests and to set
// replies. Faults are set on the route's pattern with its %@ places instead, so a change of this
// route has to be made in both forms.
const std::string kCommentPath = "/services/norvo/user/1001/42/feedcomment";

// Every test here starts from the sample service's own data: the first page of post 42 fills 15
// rows while its count says 40. Many expectations below are those two numbers plus the comments a
// test sends.
class DetailsCommentTest : public DetailsTest {
protected:
    // The record is written to the cache of user 1001 before the screen opens on the same record,
    // so a test can compare the item shown with cachedPost(42) after a comment.
    void openSample() {
        Json post42 = samplePost(42);
        MVTtirraDataBase::insertDynamicWithArr(Json::array({post42}), "1001");
        open(post42);
    }
    // Replaces whatever the input holds and calls the send action directly, without a touch. It
    // returns once the screen has settled, so callers can check the result at once.
    void send(const std::string& text) {
        details->messageTextView()->setText(text);
        details->sendButton();
        settle();
    }
    // A comment on post 42 whose reply is lost after it reached the service, and so
    // is the lookup after it (the newest comment before the send was read first): its outcome
    // is unknown.
    void commentWhoseReplyAndLookupAreLost(const std::string& text) {
        sample_service::Fault lost(sample_service::Fault::Outcome::ActThenClose, 0, 1);
        // The hold keeps the reply back after the service has taken the comment. That gives a
        // moment in which the later lookup can be made to fail while the read before the send has
        // already succeeded.
        lost.hold = std::make_shared<sample_service::Hold>();
        service().setFault("POST", "services/norvo/user/%@/%@/feedcomment", lost);
        CommentDraft draft;
        draft.text = text;
        std::optional<StoreOutcome> outcome;
        PostComments::send("feed", "42", draft, [&](const StoreOutcome& told) { outcome = told; });
        // The request must have been recorded before the lookup is broken. Setting that fault
        // earlier would also hit the read of the newest comment that precedes the send.
        ASSERT_TRUE(pumpUntil([&] { return !requestsTo(kCommentPath).empty(); }));
        service().setFault("GET", "services/norvo/%@/%@/comments/1",
                           sample_service::Fault(sample_service::Fault::Outcome::ServerError));
        lost.hold->release();
        ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
        // A fatal assertion in a helper only leaves the helper. Callers therefore wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or they would go on without an unknown comment to find. They
        // also clear the faults before looking it up again.
        ASSERT_TRUE(outcome->unknown());
    }
};

TEST_F(DetailsCommentTest, ATextCommentWithAFaceGoesFirstEverywhere) {
    openSample();
    ASSERT_EQ(details->adjustlb()->text(), "40");
    // Taken after opening, because the store may publish changes of the item while the screen
    // loads. The opener skips keys whose module starts with "comments of ", so the check for one
    // more below counts the post's own change only.
    const int reloads = opener->reloads;
    send("好[em:3:]");
    auto request = service().lastRequest(kCommentPath);
    ASSERT_TRUE(request);
    // The exact list also proves that no replyId part goes with a plain comment.
    EXPECT_EQ(partNames(*request), std::vector<std::string>{"msg"});
    EXPECT_EQ(partOf(*request, "msg"), "好[em:3:]");

    ASSERT_EQ(details->dataArray().size(), 16u);
    EXPECT_EQ(details->dataArray().at(0).raw["content"], "好[em:3:]");
    EXPECT_EQ(details->dataArray().at(0).raw["role"], "teacher");
    // The state array has to grow with the rows, one entry for each: 15 loaded plus the new one.
    EXPECT_EQ(details->stateArr().size(), 16u);
    EXPECT_EQ(details->adjustlb()->text(), "41");
    EXPECT_EQ(textOf(*item, "commentCount"), "41");
    // The item carries a short list of newest comments, apart from the screen's 16 rows. The new
    // comment has to stand first in both, and the cached copy has to match the item.
    ASSERT_EQ((*item)["comments"].size(), 3u);
    EXPECT_EQ((*item)["comments"][0]["content"], "好[em:3:]");
    EXPECT_EQ(cachedPost(42)["comments"], (*item)["comments"]);
    EXPECT_EQ(textOf(cachedPost(42), "commentCount"), "41");
    EXPECT_EQ(opener->reloads, reloads + 1);
    EXPECT_EQ(details->messageTextView()->text(), "");
    EXPECT_FALSE(details->buttomToolView()->isHidden());

    // The shown count is the label's number plus one, whatever the service counts.
    send("再来一条");
    EXPECT_EQ(details->adjustlb()->text(), "42");
}

TEST_F(DetailsCommentTest, AnAnswerCarriesItsReplyIdAndACommentDoesNot) {
    openSample();
    // Copied before the send, since the new row goes in at index 0 and moves the answered one from
    // index 1 to 2.
    const Json answered = details->dataArray().at(1).raw;
    details->toSendCommentOtherPersonWith(details->dataArray().at(1));
    EXPECT_EQ(details->replyId(), textOf(answered, "id"));
    send("回复你");
    auto request = service().lastRequest(kCommentPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(partOf(*request, "replyId"), textOf(answered, "id"));
    EXPECT_EQ(details->dataArray().at(0).raw["replyName"], answered["name"]);
    // The reply id is dropped once the answer has gone. If it stayed, the next plain comment could
    // be sent as an answer to the same person.
    EXPECT_EQ(details->replyId(), "");

    details->toSendCommentForDynamic();
    send("评论本身");
    EXPECT_EQ(partOf(*service().lastRequest(kCommentPath), "replyId"), "<none>");
}

TEST_F(DetailsCommentTest, AVoiceCommentIsRecordedSentAndKeptUnderItsNewName) {
    openSample();
    details->toSendCommentForDynamic();
    EXPECT_TRUE(details->buttomToolView()->isHidden());
    EXPECT_EQ(details->messageType(), 1);
    // Switches the input from text, type 1, to voice, type 2. The choice is also stored in the
    // user defaults, which is why the fixture resets that key before each test.
    details->vedioClick();
    ASSERT_EQ(details->messageType(), 2);
    EXPECT_TRUE(UserDefaults::standard().boolForKey(MVTDetailsViewController::kIsTextKey));
    const Point button = driver->centerOf(*details->vedioImageView());
    // The recording lasts as long as the finger is down. Its sound is the tone source the fixture
    // installs, so no microphone is needed.
    const int finger = driver->beginTouch(button);
    ASSERT_TRUE(details->levelTimer());
    EXPECT_FALSE(details->recordingView()->isHidden());
    // The duration is sent in whole seconds: 2.2 seconds held arrive as "2" in the request below.
    driver->advance(2.2);
    driver->endTouch(finger);
    // The level timer ends with the recording.
    EXPECT_FALSE(details->levelTimer());
    EXPECT_TRUE(details->recordingView()->isHidden());
    // The row appears only after the upload has been answered, so the wait is for row 16 and not
    // just for the touch to end.
    ASSERT_TRUE(pumpUntil([&] { return details->dataArray().size() == 16u; }));
    settle();

    auto request = service().lastRequest(kCommentPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(partNames(*request), (std::vector<std::string>{"audio", "duration"}));
    const auto& audio = request->parts[0];
    EXPECT_EQ(audio.fileName, "来自" + percentEscape(MVTPublicMethod::currentDevicemodel()) + "的音频.amr");
    EXPECT_EQ(audio.contentType, "application/octet-stream");
    // These six bytes open every AMR file, so the check covers the data itself and not only the
    // name of the part.
    EXPECT_EQ(audio.bytes.substr(0, 6), "#!AMR\n");
    EXPECT_EQ(partOf(*request, "duration"), "2");

    const Json& row = details->dataArray().at(0).raw;
    // The id the service gave the attachment becomes the name of the local file. The recording
    // must exist under that name and no longer under its temporary wav path.
    const std::string resource = textOf(row["attachmentList"][0], "resModuleId");
    ASSERT_FALSE(resource.empty());
    EXPECT_TRUE(std::filesystem::exists(MVTDetailsViewController::returnAudioPath(resource)));
    EXPECT_FALSE(std::filesystem::exists(MVTPublicMethod::getPathByFileName(details->vedioPath(), "wav")));
    EXPECT_TRUE(details->buttomView()->isUserInteractionEnabled());

    // The recording was moved: sending again reports it too short.
    details->sendButton();
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "录音时间过短,请重新录制");
}

TEST_F(DetailsCommentTest, OfflineTheCommentStaysInTheInputAndNothingIsSent) {
    openSample();
    service().clearRequests();
    platform::Reachability::setOverride(platform::ReachabilityState::offline());
    // Takes down any banner already showing, so that the one checked below was raised by the send.
    testing_support::takeDownNetworkBanner();
    send("等网络");
    EXPECT_FALSE(service().lastRequest(kCommentPath));
    auto banner = MVTAppDelegate::sharedAppDelegate()->netWorkLa();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->text(), "没有网络,请检查网络连接");
    EXPECT_EQ(details->messageTextView()->text(), "等网络");
    // A send that never started must not leave the screen locked: the flag is down and the bar
    // still takes touches, so the user can try again.
    EXPECT_FALSE(details->isSubmitting());
    EXPECT_TRUE(details->buttomView()->isUserInteractionEnabled());
    EXPECT_EQ(details->dataArray().size(), 15u);
    EXPECT_EQ(textOf(*item, "commentCount"), "40");
}

TEST_F(DetailsCommentTest, RepliesOfTheWrongShapeKeepTheTextAndAddNothing) {
    struct Case {
        sample_service::Reply reply;
        const char* toast;
    };
    // The toast is the service's message when it has one and the generic text otherwise. A null
    // success counts as a refusal, and an array or an empty body with status 500 is handled like
    // one without a message.
    const Case cases[] = {
        {sample_service::Reply::json(Json::array()), "评论失败"},
        {sample_service::Reply::json({{"success", 0}, {"message", "不许评论"}}), "不许评论"},
        {sample_service::Reply::json({{"success", nullptr}, {"message", "不清楚"}}), "不清楚"},
        {sample_service::Reply::text("", "text/plain", 500), "评论失败"},
        // A refusal without a message of its own shows the generic text, never "(null)".
        {sample_service::Reply::json({{"success", 0}}), "评论失败"},
        {sample_service::Reply::json({{"success", 0}, {"message", nullptr}}), "评论失败"},
        {sample_service::Reply::json({{"success", 0}, {"message", "(null)"}}), "评论失败"},
    };
    openSample();
    // All cases run on one open screen, so each also shows that the refusal before it left the
    // screen able to send, with 15 rows and the count still 40.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        service().setReply("POST", kCommentPath, c.reply);
        send("留着我");
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(details->dataArray().size(), 15u);
        EXPECT_EQ(details->adjustlb()->text(), "40");
        EXPECT_EQ(details->messageTextView()->text(), "留着我");
        EXPECT_FALSE(details->isSubmitting());
        EXPECT_TRUE(details->buttomView()->isUserInteractionEnabled());
    }
}

// The service stored the comment but did not send it back: no row to show, and the text
// leaves the input, so that it is not sent (and stored) twice.
TEST_F(DetailsCommentTest, AStoredCommentWithoutItsRecordIsNoFailureAndLeavesTheInput) {
    // Success may come as 1, true or "true". The record may be null, absent or a plain string;
    // none of these can become a row.
    const sample_service::Reply replies[] = {
        sample_service::Reply::json({{"success", 1}, {"comment", nullptr}}),
        sample_service::Reply::json({{"success", true}}),
        sample_service::Reply::json({{"success", "true"}, {"comment", "文字"}}),
    };
    for (const auto& reply : replies) {
        // The screen is opened anew for each reply, so a toast or text from the pass before cannot
        // affect the checks.
        openSample();
        service().setReply("POST", kCommentPath, reply);
        // Opening the screen makes requests of its own, so the count is taken after it.
        const std::size_t sent = service().requests().size();
        send("只发一次");
        EXPECT_GT(service().requests().size(), sent);
        EXPECT_NE(toast(), "评论失败");
        EXPECT_EQ(details->messageTextView()->text(), "");
        EXPECT_EQ(details->dataArray().size(), 15u);
        EXPECT_FALSE(details->isSubmitting());
    }
}

TEST_F(DetailsCommentTest, EmptyTextIsRefusedAndSpacesAreSent) {
    openSample();
    send("");
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->title(), "内容不能为空。");
    EXPECT_FALSE(service().lastRequest(kCommentPath));
    AlertView::clearVisible();
    // Only an empty text is refused. Blanks count as content and are not trimmed away before the
    // check.
    send("  ");
    EXPECT_TRUE(service().lastRequest(kCommentPath));
}

TEST_F(DetailsCommentTest, AnotherModuleTakesAFormAndLeavesTheFeedCacheAlone) {
    // Built by hand because open() always sets the module to feed.
    details = std::make_shared<MVTDetailsViewController>();
    details->setDelegate(opener);
    details->setMyDict(Post::fromJson(Json{{"id", 77}, {"commentCount", "2"}, {"type", "lesson"}}));
    details->setModelName("micro");
    details->setModelID("77");
    // The state is answered under the feed path although the item belongs to micro. It repeats the
    // count 2, so the 3 expected at the end is that plus the one comment sent.
    service().setReply("GET", "/services/norvo/user/1001/feed/77/stateCount",
                       sample_service::Reply::json({{"success", 1}, {"commentCount", "2"}, {"likeCount", "0"}, {"love", "0"}}));
    driver->show(myNavigationController::withRoot(details));
    settle();
    EXPECT_FALSE(details->vedioBt());
    EXPECT_TRUE(service().lastRequest("/services/norvo/micro/77/comments/1"));
    details->toSendCommentOtherPersonWith(
        Post::fromJson({{"id", 5}, {"name", "张老师"}, {"module", "micro"}, {"moduleId", "77"}}));
    // Typed tags reach the service as text, as a post's comment does.
    send("好课<b>&");
    auto request = service().lastRequest("/services/norvo/user/1001/micro/77/comment");
    ASSERT_TRUE(request);
    // This route takes form fields, not parts. The text is escaped once: the ampersands of &lt;
    // and &gt; are not escaped again, and the row shows the same escaped text.
    EXPECT_EQ(request->formValue("msg"), "好课&lt;b&gt;&amp;");
    EXPECT_EQ(request->formValue("replyId"), "5");
    ASSERT_EQ(details->dataArray().size(), 1u);
    EXPECT_EQ(details->dataArray().at(0).raw["content"], "好课&lt;b&gt;&amp;");
    EXPECT_EQ(details->dataArray().at(0).raw["replyName"], "张老师");
    EXPECT_EQ(details->dataArray().at(0).raw["module"], "micro");
    EXPECT_EQ(textOf(*item, "commentCount"), "3");
    // Only the count changes here; the item gets no list of newest comments as a feed post does.
    EXPECT_FALSE(item->contains("comments"));
    // The input stays open for the next comment.
    EXPECT_TRUE(details->buttomToolView()->isHidden());
}

// A comment from the class circle's bar (no count of its own) whose reply and lookup were
// lost, found at the next lookup after a refresh of the post has already counted it: the
// post counts it once, as the service does, not once more.
TEST_F(DetailsCommentTest, ACommentFoundLaterIsCountedAsTheServiceCountsItAfterARefresh) {
    MVTtirraDataBase::insertDynamicWithArr(Json::array({samplePost(42)}), "1001");
    ASSERT_EQ(textOf(cachedPost(42), "commentCount"), "40");
    ASSERT_NO_FATAL_FAILURE(commentWhoseReplyAndLookupAreLost("收到"));
    EXPECT_EQ(textOf(cachedPost(42), "commentCount"), "40") << "nothing applied while unknown";

    // A refresh of the class circle brings the post as the service holds it now.
    service().clearFaults();
    // Fetched again from the service, which did store the comment, so its count is already 41.
    // Adding one for the comment found afterwards would give 42.
    const Json refreshed = samplePost(42);
    ASSERT_EQ(textOf(refreshed, "commentCount"), "41");
    MVTtirraDataBase::insertDynamicWithArr(Json::array({refreshed}), "1001");

    store_action::lookUpAgain("1001");
    // An empty list of unknown entries is not enough: work may still be running. The cache writes
    // are finished after that too, before the cache is read.
    ASSERT_TRUE(pumpUntil([] { return store_action::unknownEntries().empty() && !platform::workUnderway(); }));
    MVTtirraDataBase::finishWrites();
    EXPECT_EQ(textOf(cachedPost(42), "commentCount"), "41");
    EXPECT_EQ(textOf(cachedPost(42)["comments"][0], "content"), "收到");
    EXPECT_TRUE(requestsTo("/services/norvo/user/1001/42/feedcomment").size() == 1) << "sent again";
}

// A comment whose reply and lookup were lost, then a second one that went: when the first is
// found at last it takes its place below the second, on the screen and in the post's newest
// comments, and the second stays.
TEST_F(DetailsCommentTest, AnEarlierCommentFoundLateGoesBelowTheOneSentSince) {
    openSample();
    // This comment goes through PostComments and not through the screen, so its row can reach the
    // open screen only by way of the store.
    ASSERT_NO_FATAL_FAILURE(commentWhoseReplyAndLookupAreLost("第一句"));

    service().clearFaults();
    send("补充一句");
    ASSERT_EQ(details->dataArray().at(0).raw["content"], "补充一句");

    store_action::lookUpAgain("1001");
    ASSERT_TRUE(pumpUntil([] { return store_action::unknownEntries().empty() && !platform::workUnderway(); }));
    settle();
    MVTtirraDataBase::finishWrites();
    ASSERT_GE(details->dataArray().size(), 2u);
    EXPECT_EQ(details->dataArray().at(0).raw["content"], "补充一句");
    EXPECT_EQ(details->dataArray().at(1).raw["content"], "第一句");
    // The item on the screen and the cached post are separate copies, and both have to show the
    // later comment first.
    for (const Json& post : {*item, cachedPost(42)}) {
        const Json& newest = post["comments"];
        ASSERT_TRUE(newest.is_array() && newest.size() >= 2u) << post.dump();
        EXPECT_EQ(newest[0]["content"], "补充一句");
        EXPECT_EQ(newest[1]["content"], "第一句");
    }
    EXPECT_EQ(requestsTo(kCommentPath).size(), 2u) << "each comment sent once";
}

TEST_F(DetailsCommentTest, ReturnClosesTheInputAndTheBarGrowsWithTheText) {
    openSample();
    details->toSendCommentForDynamic();
    ASSERT_TRUE(details->messageTextView()->isFirstResponder());
    // Typing goes to the first responder, so the input must have the focus first. Return then
    // gives up the focus and leaves the text as it was, with no line break added and nothing
    // cleared.
    ASSERT_TRUE(driver->type("一"));
    details->messageTextView()->returnKeyPressed();
    EXPECT_FALSE(details->messageTextView()->isFirstResponder());
    EXPECT_EQ(details->messageTextView()->text(), "一");

    EXPECT_DOUBLE_EQ(details->buttomView()->frame().height(), 54);
    details->messageTextView()->setText(std::string(400, 'x'));
    // Called directly because the text is set from code here. The bar ends up 22 higher than the
    // text view: 76 and 98.
    details->changeButtomViewFrame();
    EXPECT_DOUBLE_EQ(details->messageTextView()->frame().height(), 76);
    EXPECT_DOUBLE_EQ(details->buttomView()->frame().height(), 98);

    details->messageTextView()->setText("你好");
    // A chosen face is appended to the text as its tag, the same form in which it is sent.
    details->selectedFacialView("[em:7:]");
    EXPECT_EQ(details->messageTextView()->text(), "你好[em:7:]");
}

}  // namespace
