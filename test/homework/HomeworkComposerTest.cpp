// The homework composer against the sample service: publishing and answering, the form's
// parts, refused and failed sends, pictures from the camera and the library, and the
// voice take with its recording gesture, playback and conversion.
#include "HomeworkFixture.h"
#include "support/StoreActionFixture.h"

#include "core/MVTPublicMethod.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkPublish.h"
#include "homework/MVTNHWAddViewController.h"
#include "homework/MVTNHWGetStudentsViewController.h"
#include "store/StoreAction.h"

#include "platform/AudioPlayer.h"
#include "platform/AudioRecorder.h"
#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;
using Composer = MVTNHWAddViewController;

namespace {

// The rows of the homework published while it lives, as the homework store tells the list.
class PublishedRows {
public:
    // The callback captures this, so the object must stay where it was built; the fixture keeps it
    // in a shared_ptr and never copies it.
    PublishedRows()
        : token_(HomeworkStore::shared().observe([this](const HomeworkChange& change) {
              // Other kinds of change pass by unrecorded, so the size of rows is the number of
              // publishes told, and a test that wants exactly one catches a homework announced
              // twice.
              if (change.kind != HomeworkChange::Kind::Published) return;
              const auto homework = HomeworkStore::shared().record(change.itemId);
              // If the store has no record for the id, an empty Json is still pushed, so the
              // announcement is counted even when its content is missing.
              rows.push_back(homework ? homework->raw : Json());
          })) {}
    // Declared before the token on purpose: members are built in order and destroyed in reverse,
    // so the vector exists before the first callback can come and outlives the observation.
    std::vector<Json> rows;

private:
    // Holds the observation for as long as this object lives; nothing else is read from it.
    std::shared_ptr<void> token_;
};

// Shared steps for driving a composer through the fixture's simulated screen and sample service. A
// test calls open first, since every other helper works on the current composer, and may call it
// again to change role or start afresh.
class HomeworkComposerTest : public testing_support::HomeworkRecordingTest {
protected:

    // Signs in, then replaces both the spy and the composer, so publishes are counted from zero
    // for each opened screen. The request log of the service is not cleared here; tests that open
    // twice must count requests across both or clear the log themselves.
    std::shared_ptr<Composer> open(const std::string& role, const std::string& hwId = "") {
        signIn(role);
        spy = std::make_shared<PublishedRows>();
        composer = std::make_shared<Composer>();
        // The homework id goes in before the screen is shown, so it is already there when the view
        // is built. Without an id the composer is opened for a new homework.
        if (!hwId.empty()) composer->setHwId(hwId);
        showPushed(composer);
        return composer;
    }
    // Relative to the service's root, the form requestsTo takes. Where a test sets a canned reply,
    // it puts "/services/norvo/" in front.
    std::string publishPath() const { return "homework/publish/1001"; }
    // Picture files of the photo library stand-in, in the test's home.
    std::vector<fs::path> pictureFiles(int count) {
        // Each picture gets its own shade, with red going 0.0, 0.1, 0.2 and so on, and the name
        // library-0.png, library-1.png. The names restart at 0 on every call, so a second call
        // writes over the files of the first. A count of 0 gives an empty list.
        std::vector<fs::path> files;
        for (int i = 0; i < count; ++i) {
            auto image = Image::imageWithColor(Color::rgba(0.1 * i, 0.5, 0.8), {60, 40});
            fs::path file = home_ / ("library-" + std::to_string(i) + ".png");
            EXPECT_TRUE(writeFileAtomically(file, image->pngData()));
            files.push_back(file);
        }
        return files;
    }
    // Library pictures handed over as the asset picker hands them.
    void pickFromLibrary(const std::vector<fs::path>& files) {
        // Calls the composer's delegate method directly, with a picker that was never shown, so
        // the picker's own selection limit plays no part. The pictures may still be loading when
        // this returns; call loadPictures when a test needs them ready.
        std::vector<PickedAsset> assets;
        for (const auto& file : files) assets.push_back(PickedAsset{file});
        AssetsPickerController picker;
        composer->assetsPickerControllerDidFinishPickingAssets(picker, assets);
    }
    void loadPictures() {
        // The order matters: the background work has to be finished before the pump, so that its
        // results are waiting for the main loop when it runs.
        BackgroundQueue::shared().waitIdle();
        driver->pump();
    }
    void chooseRecipients(const std::string& classes, const std::string& students, int count) {
        composer->didSelectStudentsWith(classes, students, count, {}, {});
    }
    void type(const std::string& text) { composer->contentTextView()->setText(text); }
    // A finger on the record button for `seconds`, lifted on it or beside it.
    void record(double seconds, bool releaseInside = true) {
        // The finger goes down on the centre of the button and time runs with it held. For a
        // cancelled take it moves 200 points up before lifting, well clear of the button.
        const Point button = driver->centerOf(*composer->vedioImageView());
        const int finger = driver->beginTouch(button);
        driver->advance(seconds);
        if (!releaseInside) driver->moveTouch(finger, {button.x, button.y - 200});
        driver->endTouch(finger);
    }
    // The student's answer to 5002 by a take of 2.2 s, sent while the take is still being
    // converted: the real conversion finishes first, so the file is whole when the send goes;
    // then the recorder is told the file is still being written. The take's recorder.
    std::shared_ptr<MVTAudioRecordAndTransCoding> sendWhileTheTakeConverts() {
        open("student", "5002");
        record(2.2);
        auto recorder = composer->audioRecord();
        // Returns null instead of asserting, because Google Test's ASSERT macros work only in
        // functions that return void. Callers assert on the result.
        if (!recorder || !pumpUntil([&] { return recorder->isWavToAmrCompleted(); })) return nullptr;
        // Lets the real completion reach the composer before the flag is turned back. Otherwise
        // that late completion could release the send which the test wants to see held.
        driver->settle();
        recorder->setIsWavToAmrCompleted(false);
        composer->toSubmit();
        return recorder;
    }
    std::optional<RecordedRequest> waitForSend(const std::string& path, size_t count = 1) {
        // Waits for two things: enough requests at the service, and a composer no longer
        // submitting, which means the outcome has been handled and alerts or rows can be checked.
        // The count covers the whole request log, not just the latest send, so repeated sends need
        // a rising number. An empty result means the wait ran out.
        if (!pumpUntil([&] { return requestsTo(path).size() >= count && !composer->isSubmiting(); })) return {};
        return requestsTo(path).back();
    }
    // Keeps order and repeats, so comparing the result checks the sequence of the form's parts as
    // well as which ones are there.
    static std::vector<std::string> partNames(const RecordedRequest& request) {
        std::vector<std::string> names;
        for (const auto& part : request.parts) names.push_back(part.name);
        return names;
    }
    std::string model() const { return MVTPublicMethod::currentDevicemodel(); }

    // Belongs to the composer opened last; a publish from an earlier one is not looked for here.
    std::shared_ptr<PublishedRows> spy;
    std::shared_ptr<Composer> composer;
};

// Opens the same screen for both roles and checks what each one shows: text and recipients for a
// teacher, neither for a student, who gets a hint label instead.
TEST_F(HomeworkComposerTest, TheModeFollowsTheRole) {
    open("teacher");
    EXPECT_TRUE(composer->isPublishMode());
    EXPECT_EQ(composer->title(), "新作业");
    EXPECT_FALSE(composer->personBtn()->isHidden());
    EXPECT_EQ(composer->personCountLa()->text(), "0人");
    EXPECT_EQ(composer->contentLa()->text(), "添加作业内容");
    // The height taken by the text and recipients area. The layout below starts from it: the voice
    // button sits at 154 + 10 without pictures here, and at 0 + 10 for a student, where this
    // height is 0.
    EXPECT_EQ(composer->topH(), 154);
    EXPECT_EQ(composer->mindLa(), nullptr);

    open("student", "5002");
    EXPECT_FALSE(composer->isPublishMode());
    EXPECT_EQ(composer->title(), "提交作业");
    EXPECT_TRUE(composer->personBtn()->isHidden());
    EXPECT_TRUE(composer->contentTextView()->isHidden());
    EXPECT_TRUE(composer->contentLa()->isHidden());
    ASSERT_NE(composer->mindLa(), nullptr);
    EXPECT_EQ(composer->mindLa()->text(), "添加语音、图片");
    EXPECT_EQ(composer->topH(), 0);
}

// Runs a table of publishes and compares the form part by part. A kind of recipient that is empty
// has no part at all, rather than an empty one, and the content follows the recipients and comes
// before the pictures.
TEST_F(HomeworkComposerTest, ThePartsOfAPublishForOneAndTwoPicturesAndForClassesOnly) {
    struct Case {
        const char* name;
        int pictures;
        std::string classes, students;
        std::vector<std::string> parts;
        std::vector<std::string> fileNames;
    };
    // A single picture has no number in its file name, while two are numbered from 1. Both share
    // the part name "image", so only the file name and the order tell them apart.
    const Case cases[] = {
        {"classes only", 0, "11", "", {"classes", "content"}, {}},
        {"students only", 0, "", "2101,2102", {"students", "content"}, {}},
        {"one picture", 1, "11,12", "2203", {"classes", "students", "content", "image"}, {"来自" + model() + "的图片.png"}},
        {"two pictures",
         2,
         "12",
         "",
         {"classes", "content", "image", "image"},
         {"来自" + model() + "的图片1.png", "来自" + model() + "的图片2.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case, so that the request waited for and examined is the one
        // this case sent.
        service().clearRequests();
        open("teacher");
        type(" 背诵古诗《静夜思》");
        chooseRecipients(c.classes, c.students, 3);
        // For the cases with no pictures this hands over an empty selection, which must leave the
        // form without image parts.
        pickFromLibrary(pictureFiles(c.pictures));
        loadPictures();
        composer->toSubmit();
        auto request = waitForSend(publishPath());
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(partNames(*request), c.parts);
        EXPECT_TRUE(request->hasServiceCredentials());
        std::vector<std::string> names;
        for (const auto& part : request->parts) {
            if (part.name == "classes") {
                EXPECT_EQ(part.bytes, c.classes);
            } else if (part.name == "students") {
                EXPECT_EQ(part.bytes, c.students);
            } else if (part.name == "content") {
                // The text exactly as typed, leading blank and all.
                EXPECT_EQ(part.bytes, " 背诵古诗《静夜思》");
            }
            if (part.name == "image") {
                EXPECT_EQ(part.contentType, "application/octet-stream");
                EXPECT_TRUE(Image::isPicture(part.bytes));
                // The file name travels percent-escaped because it holds Chinese characters.
                // Decoding gives the readable name for the table, and escaping that again must
                // give back the same text, which pins the exact form of the escaping.
                names.push_back(percentDecode(part.fileName));
                EXPECT_EQ(part.fileName, percentEscape(names.back()));
            }
        }
        EXPECT_EQ(names, c.fileNames);
        // One per case rather than a growing number, since open made a new spy.
        ASSERT_EQ(spy->rows.size(), 1u);
    }
}

// Follows a successful publish from the tap to the list: the button is locked during the send, the
// store announces one row, and the screen is left after a short delay rather than at once.
TEST_F(HomeworkComposerTest, APublishedHomeworkGoesToTheListAndTheScreenLeavesAMomentLater) {
    open("teacher");
    type("口算练习第12页");
    chooseRecipients("11", "", 30);
    EXPECT_EQ(composer->personCountLa()->text(), "30人");
    composer->toSubmit();
    EXPECT_FALSE(composer->submitBtn()->isEnabled());
    ASSERT_TRUE(waitForSend(publishPath()).has_value());
    ASSERT_EQ(spy->rows.size(), 1u);
    const Json& row = spy->rows[0];
    // The row's counts are text, not numbers: nobody has handed in yet, so submitCount is "0";
    // stdCount is the 30 given with the recipients; and the teacher's own homework counts as read.
    EXPECT_EQ(row["content"], "口算练习第12页");
    EXPECT_EQ(row["submitCount"], "0");
    EXPECT_EQ(row["stdCount"], "30");
    EXPECT_EQ(row["readed"], "1");
    EXPECT_EQ(row["dateline"].get<std::string>().size(), 10u);
    EXPECT_NE(intValue(row["id"]), 0);
    // Checked before any time is advanced. The screen is still there although the publish is done,
    // and 0.06 s later it is gone, so the delay lies within that span.
    EXPECT_EQ(top(), composer);
    driver->advance(0.06);
    driver->settle();
    EXPECT_NE(top(), composer);
}

// One composer goes through six bad replies and then a good one. After each failure the text,
// pictures and recipients must be untouched, so that the next try sends the same homework without
// anything being entered again.
TEST_F(HomeworkComposerTest, ARefusedOrFailedPublishKeepsEverythingForAnotherTry) {
    // Only the last is a failed status. The others arrive as successful responses whose body is
    // not a positive number: zero, a page of HTML, zero among blanks, nothing, and digits followed
    // by letters.
    const Reply replies[] = {Reply::text("0"), Reply::text("<html><body>error</body></html>", "text/html"),
                             Reply::text(" 0 \n"), Reply::text(""), Reply::text("12abc"),
                             Reply::text("busy", "text/plain", 500)};
    open("teacher");
    type("作文");
    chooseRecipients("11", "2201", 31);
    pickFromLibrary(pictureFiles(2));
    loadPictures();
    size_t sent = 0;
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.body);
        service().setReply("POST", "/services/norvo/" + publishPath(), reply);
        composer->toSubmit();
        // The log is not cleared between tries, so the expected number of requests goes up by one
        // for each send; a fixed 1 would already be met by the first.
        ASSERT_TRUE(waitForSend(publishPath(), ++sent).has_value());
        auto alert = AlertView::topAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "发布失败");
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
        // Closed in each round, so that the alert found in the next one is its own.
        alert->clickButtonAtIndex(0);
        EXPECT_TRUE(spy->rows.empty());
        EXPECT_TRUE(composer->submitBtn()->isEnabled());
        EXPECT_EQ(composer->contentTextView()->text(), "作文");
        EXPECT_EQ(composer->picNum(), 2);
        EXPECT_EQ(composer->didClassIds(), "11");
        EXPECT_EQ(composer->didStudentIds(), "2201");
        // Longer than the 0.06 s after which a successful publish leaves, so a departure wrongly
        // scheduled by a refused reply would show here.
        driver->advance(0.1);
        EXPECT_EQ(top(), composer);
    }
    // With the canned replies gone the sample service answers for itself, and the same unchanged
    // composer succeeds.
    service().clearReplies();
    composer->toSubmit();
    ASSERT_TRUE(waitForSend(publishPath(), ++sent).has_value());
    EXPECT_EQ(spy->rows.size(), 1u);

    // The rule applied to the reply: the whole body, apart from surrounding blanks, must be a
    // number above zero. So " 42\n" passes, while "000" is still zero, "-3" is below it, and a
    // number inside markup does not count.
    for (const char* body : {"1", "5017", " 42\n"}) EXPECT_TRUE(HomeworkPublish::isPublishedReply(body)) << body;
    for (const char* body : {"0", "000", "", "-3", "ok", "<html>7</html>"}) EXPECT_FALSE(HomeworkPublish::isPublishedReply(body)) << body;
}

// The publish's reply is lost before the service acted, and the lookup right after finds
// nothing: that proves nothing yet (the service may still be acting), so the outcome is not
// known and said so, and the composer keeps what was written. Once the service can no longer
// be acting, the lookup tells: published late, the composer leaves as after its reply and the
// list has it once; never taken, the failure is told and 完成 publishes it once.
TEST_F(HomeworkComposerTest, APublishNotKnownYetEndsAsTheServiceLaterShows) {
    for (const bool actsLate : {true, false}) {
        SCOPED_TRACE(actsLate ? "the service acts after the time-out" : "the service never acts");
        open("teacher");
        type(actsLate ? "迟到的作业" : "没到的作业");
        chooseRecipients("11", "", 30);
        testing_support::SlowRoute slow(service(), "POST", "services/norvo/homework/publish/%@");
        ASSERT_TRUE(driver->tap(composer->submitBtn()));
        // The request has reached the service, yet the composer has stopped waiting for it. That
        // is the state in which nobody knows whether the homework exists.
        ASSERT_TRUE(pumpUntil([&] { return slow.came() && !composer->isSubmiting(); }));
        ASSERT_TRUE(waitForQuiet());
        EXPECT_FALSE(AlertView::topAlert()) << "an outcome not known told as a failure";
        EXPECT_EQ(top(), composer);
        EXPECT_TRUE(composer->submitBtn()->isEnabled());
        // Ends the held request, either letting the service act on it now or dropping it for good.
        slow.end(actsLate);

        // Moves past the point after which an empty lookup counts as proof. The entry then has to
        // leave the list of unknown outcomes, whichever way it was settled.
        advance(120 + store_action::kSettleMargin);
        ASSERT_TRUE(pumpUntil([] { return store_action::unknownEntries().empty(); }));
        ASSERT_TRUE(waitForQuiet());
        driver->advance(0.1);
        driver->settle();
        if (actsLate) {
            EXPECT_NE(top(), composer) << "the composer stayed over a published homework";
            EXPECT_EQ(spy->rows.size(), 1u);
            // A single request shows that the late homework was found by looking it up and not by
            // sending it again.
            EXPECT_EQ(requestsTo(publishPath()).size(), 1u);
            continue;
        }
        auto alert = AlertView::topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "发布失败");
        EXPECT_EQ(AlertView::visibleAlerts().size(), 1u) << "told twice";
        alert->clickButtonAtIndex(0);
        EXPECT_EQ(top(), composer);
        EXPECT_EQ(composer->contentTextView()->text(), "没到的作业");
        EXPECT_TRUE(spy->rows.empty());
        ASSERT_TRUE(driver->tap(composer->submitBtn()));
        // Three, because the log runs on from the first round: its one request, then this round's
        // dropped one, then this new send.
        ASSERT_TRUE(waitForSend(publishPath(), 3).has_value());
        EXPECT_EQ(spy->rows.size(), 1u);
    }
    // Asks the service itself instead of the spy. Each match adds 1, and with one homework from
    // each round the total is 2; a resend that doubled either would raise it.
    int published = 0;
    for (const auto& row : serviceGet("homework/list/1001", {{"page", "1"}, {"limit", "50"}}))
        published += textOf(row, "content") == "迟到的作业" || textOf(row, "content") == "没到的作业";
    EXPECT_EQ(published, 2);
}

// The same publish never taken, its composer left while its outcome was not known: once the
// lookup finds it not taken, the person hears it in words wherever they are, and 重新发送
// publishes it once; with the composer still open, only the composer tells it.
TEST_F(HomeworkComposerTest, APublishFoundNotTakenAfterItsComposerWasLeftIsToldWithTheChoiceToSendAgain) {
    open("teacher");
    type("没到的作业");
    chooseRecipients("11", "", 30);
    testing_support::SlowRoute slow(service(), "POST", "services/norvo/homework/publish/%@");
    ASSERT_TRUE(driver->tap(composer->submitBtn()));
    ASSERT_TRUE(pumpUntil([&] { return slow.came() && !composer->isSubmiting(); }));
    ASSERT_TRUE(waitForQuiet());
    // Dropped before the screen is left, so the homework can no longer appear late and the lookup
    // must find it missing.
    slow.end(false);
    // The weak pointer watches the composer without keeping it. The test's own reference has to go
    // as well as the navigation's, or the screen would live on and tell the failure itself.
    std::weak_ptr<Composer> left = composer;
    composer->navigationController()->popViewController(false);
    composer.reset();
    driver->settle();
    ASSERT_TRUE(left.expired()) << "the composer outlived its screen";

    advance(120 + store_action::kSettleMargin);
    ASSERT_TRUE(pumpUntil([] { return store_action::unknownEntries().empty(); }));
    ASSERT_TRUE(waitForQuiet());
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert) << "a homework that never went was told to nobody";
    EXPECT_EQ(alert->message(), "作业“没到的作业”没有发出，是否重新发送？");
    // Finding out sends nothing: there is still only the first request until the person chooses.
    EXPECT_EQ(requestsTo(publishPath()).size(), 1u);
    alert->clickButtonAtIndex(1);
    // Waits for the second request first, then for quiet, so that a third one would have had time
    // to arrive before the exact count is checked.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(publishPath()).size() >= 2; }));
    ASSERT_TRUE(waitForQuiet());
    EXPECT_EQ(requestsTo(publishPath()).size(), 2u);
    int published = 0;
    for (const auto& row : serviceGet("homework/list/1001", {{"page", "1"}, {"limit", "50"}}))
        published += textOf(row, "content") == "没到的作业";
    EXPECT_EQ(published, 1);
    EXPECT_EQ(AlertView::topAlert(), nullptr);
}

// Walks through the checks made before a send, in their order: the text first, then the
// recipients. For an answer the only demand is a picture or a voice take.
TEST_F(HomeworkComposerTest, MissingTextOrRecipientsOrAnswerContentIsToldAndNothingIsSent) {
    open("teacher");
    pickFromLibrary(pictureFiles(1));
    loadPictures();
    // Blanks and line breaks alone count as no text, even with a picture attached. The trimming
    // serves only this check, as a leading blank in real text is sent as typed.
    type(" \n \n");
    chooseRecipients("11", "", 30);
    composer->toSubmit();
    ASSERT_NE(AlertView::topAlert(), nullptr);
    EXPECT_EQ(AlertView::topAlert()->title(), "请输入作业内容");
    AlertView::clearVisible();
    type("作业");
    chooseRecipients("", "", 0);
    composer->toSubmit();
    ASSERT_NE(AlertView::topAlert(), nullptr);
    EXPECT_EQ(AlertView::topAlert()->title(), "请选择接收人");
    AlertView::clearVisible();

    open("student", "5002");
    composer->toSubmit();
    ASSERT_NE(AlertView::topAlert(), nullptr);
    EXPECT_EQ(AlertView::topAlert()->title(), "请添加图片、语音");
    // Gives a send that was started by mistake the time to reach the service before the log is
    // checked to be empty.
    driver->settle();
    EXPECT_TRUE(service().requests().empty());
}

// Shows where the limit for a take lies: 0.4 s is turned down and leaves no trace, while 0.6 s is
// kept and counted as 1 second.
TEST_F(HomeworkComposerTest, ATakeUnderASecondIsRefusedAndOneOfAboutASecondIsKept) {
    open("student", "5002");
    record(0.4);
    auto alert = AlertView::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "录音时间过短,请重新录制");
    alert->clickButtonAtIndex(0);
    EXPECT_TRUE(composer->videoBtn()->isHidden());
    EXPECT_EQ(composer->vedioPath(), "");
    // A refused take must also stop its clock and leave the recording state, or the next press
    // would start from a half-finished one.
    EXPECT_EQ(composer->timer(), nullptr);
    EXPECT_FALSE(composer->vedioing());

    driver->advance(1.0);  // a new take name
    record(0.6);
    EXPECT_EQ(AlertView::topAlert(), nullptr);
    EXPECT_FALSE(composer->videoBtn()->isHidden());
    EXPECT_EQ(composer->videoLength(), 1);
    EXPECT_EQ(composer->duaLa()->text(), "00:01");
    EXPECT_EQ(composer->lastVedio(), composer->vedioPath());
    EXPECT_TRUE(composer->mindLa()->isHidden());
    // The top at 10 is the student's area height of 0 plus the margin of 10, with no picture strip
    // in between.
    EXPECT_EQ(composer->videoBtn()->frame(), Rect(10, 10, 142, 43));
    EXPECT_EQ(composer->recordPanel()->superview(), nullptr);
}

// Checks that a take belongs to the finger that went down on the button, and that where the finger
// is lifted decides between keeping and cancelling.
TEST_F(HomeworkComposerTest, TheRecordingGestureBelongsToTheRecordButton) {
    open("student", "5002");
    // A finger that lands beside the button never records, even when it moves onto it.
    const Point button = driver->centerOf(*composer->vedioImageView());
    int finger = driver->beginTouch({button.x, button.y - 150});
    EXPECT_FALSE(composer->vedioing());
    driver->moveTouch(finger, button);
    driver->endTouch(finger);
    EXPECT_FALSE(composer->vedioing());
    // No recorder exists at all yet, so the stray touch did not even prepare a take.
    EXPECT_EQ(composer->audioRecord(), nullptr);

    // Off the button during a take: the hint; back on it: gone; released off it: cancelled.
    record(1.4);
    // Remembered so that the cancelled take below can be shown to leave this earlier one in place.
    const std::string kept = composer->vedioPath();
    ASSERT_FALSE(kept.empty());
    driver->advance(1.0);
    finger = driver->beginTouch(button);
    EXPECT_TRUE(composer->vedioing());
    EXPECT_NE(composer->recordPanel()->superview(), nullptr);
    EXPECT_EQ(composer->vedioImageView()->image(), Image::imageNamed("record_ing"));
    ASSERT_NE(composer->timer(), nullptr);
    driver->advance(0.3);
    // Leaving the button only changes the picture and shows the hint; the take goes on, since
    // coming back removes the hint and nothing is decided until the finger lifts.
    driver->moveTouch(finger, {button.x, button.y - 200});
    ASSERT_NE(composer->cancelHint(), nullptr);
    EXPECT_NE(composer->cancelHint()->superview(), nullptr);
    EXPECT_EQ(composer->vedioImageView()->image(), Image::imageNamed("record_begin"));
    driver->moveTouch(finger, button);
    EXPECT_EQ(composer->cancelHint()->superview(), nullptr);
    driver->advance(1.5);
    driver->moveTouch(finger, {button.x, button.y - 200});
    driver->endTouch(finger);
    EXPECT_FALSE(composer->vedioing());
    EXPECT_EQ(composer->vedioPath(), kept);
    // The cancelled take ran for 0.3 + 1.5 = 1.8 s, more than a second and so long enough to be
    // kept. The length still being 1 shows that it was dropped because of where it ended.
    EXPECT_EQ(composer->videoLength(), 1);
    EXPECT_EQ(composer->timer(), nullptr);
    // Passes when there is no inner recorder or when there is one that has stopped; both mean that
    // the microphone is no longer in use.
    EXPECT_FALSE(composer->audioRecord()->recorder() && composer->audioRecord()->recorder()->isRecording());
}

// A send asked for during the conversion is held, with the button locked and no request made, and
// goes out once the completion is reported. Otherwise an unfinished file could be sent.
TEST_F(HomeworkComposerTest, ASendRightAfterATakeWaitsForItsConversion) {
    auto recorder = sendWhileTheTakeConverts();
    ASSERT_TRUE(recorder);
    ASSERT_FALSE(composer->videoBtn()->isHidden());
    EXPECT_TRUE(composer->isWaitingToSend());
    EXPECT_TRUE(composer->isSubmiting());
    EXPECT_FALSE(composer->submitBtn()->isEnabled());
    EXPECT_TRUE(requestsTo("homework/2001/answer/5002").empty());
    // No new take while a send is on its way.
    const std::string take = composer->vedioPath();
    // Long enough to be kept at any other time, so the unchanged path shows that the press was
    // ignored. A new take here would swap the file under the waiting send.
    record(1.5);
    EXPECT_EQ(composer->vedioPath(), take);
    driver->settle();
    EXPECT_TRUE(requestsTo("homework/2001/answer/5002").empty());

    // The recorder reports the file complete: the send goes.
    recorder->setIsWavToAmrCompleted(true);
    composer->wavToAmrComplete();
    auto request = waitForSend("homework/2001/answer/5002");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->queryValue("default"), "false");
    // No image part is expected, as a take alone is enough for an answer, and the sound comes
    // before its length.
    EXPECT_EQ(partNames(*request), (std::vector<std::string>{"amr", "duration"}));
    const std::string amr = *readFile(MVTAudioRecordAndTransCoding::amrPathForName(take));
    EXPECT_EQ(request->parts[0].bytes, amr);
    EXPECT_EQ(percentDecode(request->parts[0].fileName), "来自" + model() + "的音频.amr");
    // The length goes as text in whole seconds: the take of 2.2 s is sent as "2".
    EXPECT_EQ(request->parts[1].bytes, "2");
    // The answer is kept by the service; the screen returns to the root.
    driver->advance(0.06);
    driver->settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// Left while the send it was asked for waits for the take's conversion: the answer still
// goes, once, when the take is whole, and the take's files go after its outcome.
TEST_F(HomeworkComposerTest, ASendAskedForGoesWhenTheComposerIsLeftWhileTheTakeConverts) {
    auto recorder = sendWhileTheTakeConverts();
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(composer->isWaitingToSend());
    const std::string take = composer->vedioPath();
    const std::string amrPath = MVTAudioRecordAndTransCoding::amrPathForName(take);
    // Read now, because the file is expected to be gone by the end, and the bytes that were sent
    // are compared with this copy.
    const std::string amr = *readFile(amrPath);

    ASSERT_TRUE(driver->goBack());
    driver->settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // After the reset the test no longer holds the screen. Whatever keeps it alive from here on is
    // there for the waiting send, and the pointer must expire once that is over.
    std::weak_ptr<Composer> left = composer;
    composer.reset();
    EXPECT_TRUE(requestsTo("homework/2001/answer/5002").empty());
    EXPECT_TRUE(fs::exists(amrPath)) << "the take went with the screen before it was sent";

    recorder->setIsWavToAmrCompleted(true);
    // The completion goes through the recorder's delegate, as the test has no composer to call any
    // more. A null delegate would mean that nobody is left to send the answer.
    ASSERT_TRUE(recorder->delegate());
    recorder->delegate()->wavToAmrComplete();
    ASSERT_TRUE(pumpUntil([&] { return !requestsTo("homework/2001/answer/5002").empty(); }));
    ASSERT_TRUE(waitForReplies());
    driver->settle();
    const auto sent = requestsTo("homework/2001/answer/5002");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_FALSE(sent[0].parts.empty());
    EXPECT_EQ(sent[0].parts[0].bytes, amr);
    EXPECT_TRUE(left.expired()) << "the screen stays after its send went";
    EXPECT_FALSE(fs::exists(amrPath)) << "the take's files stay after the outcome";
}

// Takes the voice button through its states: a tap plays, a second tap stops, and playback that
// reaches its end resets itself. Removing the take or leaving the screen must silence it too.
TEST_F(HomeworkComposerTest, PlayingTheTakeAndRemovingIt) {
    open("student", "5002");
    record(1.2);
    ASSERT_TRUE(driver->tap(composer->videoBtn()));
    ASSERT_NE(composer->myplayer(), nullptr);
    EXPECT_TRUE(composer->myplayer()->isPlaying());
    EXPECT_TRUE(composer->videoPalyView()->isAnimating());
    ASSERT_TRUE(driver->tap(composer->videoBtn()));
    EXPECT_EQ(composer->myplayer(), nullptr);
    EXPECT_FALSE(composer->videoPalyView()->isAnimating());
    ASSERT_TRUE(driver->tap(composer->videoBtn()));
    // The take lasts 1.2 s, so 2 s carries playback past its end, and the player has to be gone
    // without another tap.
    driver->advance(2.0);
    EXPECT_EQ(composer->myplayer(), nullptr);

    // Removing the take while it plays silences it, and it is not sent.
    ASSERT_TRUE(driver->tap(composer->videoBtn()));
    // Keeps its own reference, since the composer may let go of the player when the take is
    // removed; the silence can then still be checked on the player itself.
    auto player = composer->myplayer();
    ASSERT_NE(player, nullptr);
    composer->closeVideo();
    EXPECT_TRUE(composer->videoBtn()->isHidden());
    EXPECT_FALSE(player->isPlaying());
    composer->toSubmit();
    ASSERT_NE(AlertView::topAlert(), nullptr);
    EXPECT_EQ(AlertView::topAlert()->title(), "请添加图片、语音");
    AlertView::clearVisible();

    // A new take shows the button again; leaving stops its playback.
    driver->advance(1.0);
    record(1.2);
    EXPECT_FALSE(composer->videoBtn()->isHidden());
    ASSERT_TRUE(driver->tap(composer->videoBtn()));
    player = composer->myplayer();
    composer->goback();
    EXPECT_FALSE(player->isPlaying());
}

// A send asked for while pictures are loading waits for them, and a picture that fails to load is
// taken out instead of blocking the send or going as an empty part.
TEST_F(HomeworkComposerTest, ASendWaitsForLibraryPicturesAndOneThatCannotLoadLeavesTheStrip) {
    open("student", "5002");
    auto files = pictureFiles(3);
    // Deleted after the list was made, so the composer is handed a path that no longer leads to a
    // file.
    fs::remove(files[1]);
    pickFromLibrary(files);
    // Pictures take their places in the strip as soon as they are picked, before loading, so the
    // count is 3 here and falls to 2 when the missing one fails.
    EXPECT_EQ(composer->picNum(), 3);
    EXPECT_FALSE(composer->pictureLoaded(0));
    composer->toSubmit();
    EXPECT_TRUE(composer->isWaitingToSend());
    EXPECT_TRUE(requestsTo("homework/2001/answer/5002").empty());
    auto request = waitForSend("homework/2001/answer/5002");
    ASSERT_TRUE(request.has_value());
    // The picture that went away is not sent, as nothing or otherwise.
    EXPECT_EQ(partNames(*request), (std::vector<std::string>{"image", "image"}));
    for (const auto& part : request->parts) EXPECT_TRUE(Image::isPicture(part.bytes));
    EXPECT_EQ(composer->picNum(), 2);
    // The second place in the strip starts at 10 + 85 = 95, so the last picture has moved up into
    // the gap.
    EXPECT_EQ(composer->thumbnailAt(1)->frame().x(), 95);

    // With every picture unreadable nothing is left to hand in.
    open("student", "5002");
    pickFromLibrary({home_ / "gone.png"});
    // The composer cannot refuse at once, because a picture is still pending. The alert comes only
    // when loading has failed and the answer turns out to be empty, and the submitting state has
    // to be released with it.
    composer->toSubmit();
    ASSERT_TRUE(pumpUntil([&] { return AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(AlertView::topAlert()->title(), "请添加图片、语音");
    EXPECT_FALSE(composer->isSubmiting());
    EXPECT_EQ(composer->picNum(), 0);
}

TEST_F(HomeworkComposerTest, NinePicturesAtMostAndDeletingClosesTheGap) {
    // Ten files for a limit of nine, so that there is a tenth to be refused.
    ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, pictureFiles(10));
    open("teacher");
    composer->getPhotoLibrary();
    driver->settle();
    auto picker = std::dynamic_pointer_cast<AssetsPickerController>(composer->presentedViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->maximumNumberOfSelection(), 9u);
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(picker->toggleAssetAtIndex(i));
    picker->finish();
    loadPictures();
    driver->settle();
    EXPECT_EQ(composer->picNum(), 3);
    EXPECT_FALSE(composer->picScrollView()->isHidden());
    // Each picture takes 85 points and the strip has a margin of 10, so three give a content width
    // of 265.
    EXPECT_EQ(composer->picScrollView()->contentSize().width, 3 * 85 + 10);

    record(1.2);
    // With pictures the voice button sits 100 below the form's top area, at 254, leaving room for
    // the strip; once the last picture is gone it returns to 154 + 10 = 164.
    EXPECT_EQ(composer->videoBtn()->frame().y(), 154 + 100);
    // Held to show that deleting moves the same view along instead of building a new one.
    auto third = composer->thumbnailAt(2);
    composer->deleteImage(1);
    EXPECT_EQ(composer->picNum(), 2);
    EXPECT_EQ(composer->thumbnailAt(1), third);
    EXPECT_EQ(third->frame().x(), 95);
    // Tags follow the position in the strip, so after the deletion the third picture's tag has
    // become 1. A stale tag would point at the wrong picture.
    EXPECT_EQ(third->tag(), 1);
    composer->deleteImage(0);
    // The index is 0 again because the remaining picture has moved to the front after the first
    // deletion.
    composer->deleteImage(0);
    EXPECT_EQ(composer->videoBtn()->frame().y(), 154 + 10);
    EXPECT_FALSE(composer->picScrollView()->isHidden());

    composer->getPhotoLibrary();
    driver->settle();
    picker = std::dynamic_pointer_cast<AssetsPickerController>(composer->presentedViewController());
    ASSERT_NE(picker, nullptr);
    // All nine can be chosen because the strip was emptied before; the tenth is turned down by the
    // picker itself.
    for (size_t i = 0; i < 9; ++i) ASSERT_TRUE(picker->toggleAssetAtIndex(i));
    EXPECT_FALSE(picker->toggleAssetAtIndex(9));
    picker->finish();
    loadPictures();
    driver->settle();
    EXPECT_EQ(composer->picNum(), 9);
    // Both ways of adding a picture check the limit first. That is why takePhoto speaks of nine
    // pictures here, although the device has no camera.
    for (auto action : {&Composer::getPhotoLibrary, &Composer::takePhoto}) {
        (composer.get()->*action)();
        auto alert = AlertView::topAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), "最多添加9张图片");
        alert->clickButtonAtIndex(0);
    }
    // Down to eight pictures, the limit no longer stands in the way, and the missing camera is
    // what gets reported.
    composer->deleteImage(8);
    composer->takePhoto();
    ASSERT_NE(AlertView::topAlert(), nullptr);
    EXPECT_EQ(AlertView::topAlert()->message(), "设备没有照相功能");
    EXPECT_EQ(AlertView::topAlert()->buttonTitleAtIndex(0), "确定");
}

// Three replies that do not confirm the answer: an explicit success of 0, JSON of the wrong shape,
// and text that is not JSON. Each must be told as a failure and leave the picture ready for
// another try.
TEST_F(HomeworkComposerTest, ARefusedAnswerIsToldAndKept) {
    open("student", "5002");
    pickFromLibrary(pictureFiles(1));
    loadPictures();
    for (const Reply& reply : {Reply::json({{"success", 0}}), Reply::json(Json::array()), Reply::text("ok")}) {
        service().setReply("POST", "/services/norvo/homework/2001/answer/5002", reply);
        // Counted before the send, so the wait is for one request more than there were, whatever
        // earlier rounds left in the log.
        const size_t sent = requestsTo("homework/2001/answer/5002").size();
        composer->toSubmit();
        ASSERT_TRUE(waitForSend("homework/2001/answer/5002", sent + 1).has_value());
        ASSERT_NE(AlertView::topAlert(), nullptr);
        EXPECT_EQ(AlertView::topAlert()->title(), "提交失败");
        AlertView::clearVisible();
        EXPECT_EQ(composer->picNum(), 1);
        EXPECT_TRUE(composer->submitBtn()->isEnabled());
    }
}

// The picker starts from the composer's selection but works on its own copy, so changes made there
// and then abandoned must not reach the homework.
TEST_F(HomeworkComposerTest, TheRecipientsPickerGetsCopiesAndItsBackButtonChangesNothing) {
    open("teacher");
    const HomeworkRecipients::WholeClasses whole = {{"11", "30"}};
    const HomeworkRecipients::PupilsByClass single = {{"12", {"2201", "2202"}}};
    // The count of 32 is the 30 pupils of the whole class 11 plus the two chosen one by one from
    // class 12. It is handed in with the selection, and the label shows it.
    composer->didSelectStudentsWith("11", "2201,2202", 32, whole, single);
    ASSERT_TRUE(driver->tap(composer->personBtn()));
    driver->settle();
    auto picker = std::dynamic_pointer_cast<MVTNHWGetStudentsViewController>(top());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->selectClassDic(), whole);
    EXPECT_EQ(picker->selectStudentsDic(), single);
    // The pupils come from the service, so the test waits for them before it uses the button that
    // works on the whole list.
    ASSERT_TRUE(pumpUntil([&] { return !picker->allStudentsDic().empty(); }));
    driver->settle();
    // Changes in the picker...
    picker->toSelectAllOrClear(*picker->selectAllBtn());
    EXPECT_TRUE(picker->selectClassDic().empty());
    // ...are dropped by its back button.
    picker->goback();
    driver->settle();
    EXPECT_EQ(top(), composer);
    // Compared with the values handed in at the start. Had the two screens shared one map, the
    // clearing above would have emptied the composer's too.
    EXPECT_EQ(composer->selectClassDic(), whole);
    EXPECT_EQ(composer->selectStudentsDic(), single);
    EXPECT_EQ(composer->allSelectCount(), 32);
    EXPECT_EQ(composer->personCountLa()->text(), "32人");
}

}  // namespace
