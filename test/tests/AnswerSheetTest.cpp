// The answer sheet against the sample service: loading, the confirmation, sending and
// merging, the completion report, and replies that are no sheet.
#include "TestsFixture.h"

#include "homework/HomeworkStore.h"
#include "homework/TestAnswers.h"
#include "tests/MVTCourseListViewController.h"
#include "shell/NetworkBannerView.h"
#include "shell/myTableView.h"

#include "platform/JsonText.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

using namespace testing_support;
using platform::Json;

namespace {

// The tests whose completion the test list is told to count, as the homework store tells it.
struct CountReports {
    // Holds one entry per report, so a test reported twice would show up as two ids rather than
    // one.
    std::vector<std::string> counts;
    // The callback keeps a raw this, so the object has to stay where it was built: a copy would
    // share the token while the callback went on filling the first object. The vector is declared
    // before the token and so exists before a report can arrive.
    std::shared_ptr<void> token = HomeworkStore::shared().observe([this](const HomeworkChange& change) {
        // A change that answers a test without completing it is dropped here, which is why a
        // partial send leaves counts empty.
        if (change.kind == HomeworkChange::Kind::TestAnswered && change.completes)
            counts.push_back(change.itemId);
    });
};

// Five true/false questions, none answered.
Json fiveQuestions() {
    // Ids run from t0 to t4. The right answer "1" is what the first button of a true/false
    // question records, so answerTrue gives a right answer on each of these rows.
    Json sheet = Json::array();
    for (int i = 0; i < 5; ++i) {
        std::string id = "t";
        id += std::to_string(i);
        sheet.push_back({{"id", id}, {"questionType", 5}, {"options", "判断"}, {"answer", "1"}});
    }
    return sheet;
}

// Fixture for a sheet driven through its controller. A test signs in, sets the replies, opens the
// sheet, answers rows and sends. The reply for kSheetPath must be set before open(), because
// showing the sheet loads it.
class AnswerSheetTest : public HomeworkTest {
protected:
    // Student 2001 and test 77 in both paths are the ids open() hands to the sheet; change them
    // together, or the replies set here are not the ones the sheet gets.
    static constexpr const char* kSheetPath = "/services/norvo/course/exam/2001/77/new";
    static constexpr const char* kSendPath = "/services/norvo/courseExam/2001/anwser";

    // The tag decides whether a completed test is reported: the tests pass 1 for a test from the
    // list and 0 for a searched one. The complete count starts at 7, so one reported completion
    // makes it 8.
    std::shared_ptr<MVTCourseListViewController> open(int tag, const std::string& mode = "homeView") {
        auto sheet = std::make_shared<MVTCourseListViewController>();
        sheet->setWhereShow(mode);
        sheet->setExamId("77");
        sheet->setTitleStr("单元测验");
        sheet->setCompleteCount(7);
        sheet->setStdId("2001");
        sheet->view()->setTag(tag);
        showPushed(sheet);
        // A sheet without a HUD counts as loaded. The result of the wait is dropped, so a load
        // that never ends shows up in the caller's own checks.
        pumpUntil([&] { return !sheet->HUD() || !sheet->HUD()->isShowing(); });
        return sheet;
    }
    void answerTrue(MVTCourseListViewController& sheet, int row) {
        // A failed ASSERT_TRUE leaves this helper alone, not the test that called it, so after a
        // missing cell the test goes on to its next check.
        auto cell = sheet.cellAtRow(row);
        ASSERT_TRUE(cell);
        // Calls the button's handler directly, with no tap through the driver.
        cell->toSelectBtn(*cell->allBtnArr()[0]);
    }
    std::string alertTitle() {
        // With no alert up the title is empty, so comparing with "" checks that nothing was told.
        auto alert = platform::AlertView::topAlert();
        return alert ? alert->title() : std::string();
    }
    // Asks for confirmation, confirms it and waits for the request. The number is the total sent
    // to the address during the whole test, not the new ones: a second send passes 2. An alert
    // left standing from before would pass for the confirmation, so clear it first.
    bool send(MVTCourseListViewController& sheet, std::size_t requests) {
        sheet.toSubmit();
        if (!platform::AlertView::topAlert()) return false;
        // Button 1 is the one that confirms; nothing goes out before it is pressed.
        platform::AlertView::topAlert()->clickButtonAtIndex(1);
        return waitForRequests("courseExam/2001/anwser", requests, sheet.view());
    }

    // Created with the fixture and so listening before the first send; held by pointer so that the
    // address its callback captured stays good.
    std::shared_ptr<CountReports> reports = std::make_shared<CountReports>();
};

TEST_F(AnswerSheetTest, ConfirmationCountsAnsweredAndUnanswered) {
    signIn("student");
    service().setReply("GET", kSheetPath, sample_service::Reply::json(fiveQuestions()));
    auto sheet = open(1);
    // Nothing is answered yet, so toSubmit asks for answers first instead of offering to send.
    ASSERT_EQ(sheet->unDidSubmit(), 5);
    sheet->toSubmit();
    EXPECT_EQ(alertTitle(), "请先答题");
    // Taken away so that the next title read comes from the next toSubmit.
    platform::AlertView::clearVisible();

    for (int row : {0, 1, 2}) answerTrue(*sheet, row);
    answerTrue(*sheet, 1);  // answering again keeps one record
    EXPECT_EQ(sheet->allAnswersDic().size(), 3u);
    // Five open questions less three records leave two. The records are keyed by question, so the
    // repeated answer on row 1 does not make it four and one.
    sheet->toSubmit();
    EXPECT_EQ(alertTitle(), "已答 3 ，未答 2 ，是否提交？");
    platform::AlertView::clearVisible();

    // With five records for five questions the text changes to the one without numbers.
    answerTrue(*sheet, 3);
    answerTrue(*sheet, 4);
    sheet->toSubmit();
    EXPECT_EQ(alertTitle(), "已答完所有题目，是否提交？");
}

// Questions whose kept answer has no value (null, "<null>", "(null)") are still to be
// answered: counted so, shown open, and the send button stays.
TEST_F(AnswerSheetTest, AKeptAnswerWithoutAValueIsNoAnswer) {
    signIn("student");
    Json questions = fiveQuestions();
    // Three spellings of no value on rows 0 to 2: a JSON null and two texts. Row 3 gets a real
    // answer with a verdict, for contrast, and row 4 has no such field at all.
    questions[0]["stdAnswer"] = nullptr;
    questions[1]["stdAnswer"] = "<null>";
    questions[2]["stdAnswer"] = "(null)";
    questions[3]["stdAnswer"] = "1";
    questions[3]["success"] = "1";
    service().setReply("GET", kSheetPath, sample_service::Reply::json(questions));
    auto sheet = open(1);
    // Five less the one real answer on row 3. Counting any of the three empty values as an answer
    // would give less than 4.
    EXPECT_EQ(sheet->unDidSubmit(), 4);
    EXPECT_TRUE(sheet->sendButton());
    // The count alone could be right while the cells are wrong, so each cell is checked for a
    // verdict as well.
    for (int row : {0, 1, 2}) {
        auto cell = sheet->cellAtRow(row);
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->didSubmit()) << row;
        EXPECT_FALSE(cell->resultLabel()) << row;
    }
    EXPECT_TRUE(sheet->cellAtRow(3)->didSubmit());
}

// Sends in two parts, two answers and then three, to show that the report belongs to the send that
// leaves no question open.
TEST_F(AnswerSheetTest, TheLastSendReportsTheCountOnceFromARow) {
    signIn("student");
    service().setReply("GET", kSheetPath, sample_service::Reply::json(fiveQuestions()));
    auto sheet = open(1);
    for (int row : {0, 1}) answerTrue(*sheet, row);
    ASSERT_TRUE(send(*sheet, 1));
    auto request = service().lastRequest(kSendPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->formValue("examId"), "77");
    // The form field is itself JSON text. A missing field is parsed as "null", whose size is 0, so
    // the size check fails cleanly instead of the parse throwing.
    const Json answers = Json::parse(request->formValue("answers").value_or("null"));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["success"], "1");
    // A partial send: lowered count, the send button stays, nothing reported.
    EXPECT_EQ(sheet->unDidSubmit(), 3);
    EXPECT_TRUE(sheet->sendButton());
    EXPECT_TRUE(reports->counts.empty());
    // Once taken, the records leave the dictionary and their answers move into the raw questions,
    // which is where the cells read them from. The next send therefore carries the remaining rows
    // alone.
    EXPECT_TRUE(sheet->allAnswersDic().empty());
    EXPECT_TRUE(sheet->cellAtRow(0)->didSubmit()) << "sent questions show as submitted";
    EXPECT_EQ(sheet->dataArr()[0].raw["stdAnswer"], "1");
    // The success alert of the first send would otherwise still be up when send() looks for the
    // confirmation.
    platform::AlertView::clearVisible();

    for (int row : {2, 3, 4}) answerTrue(*sheet, row);
    // The second request of this test, hence 2.
    ASSERT_TRUE(send(*sheet, 2));
    EXPECT_EQ(sheet->unDidSubmit(), 0);
    EXPECT_FALSE(sheet->sendButton());
    // One entry after two sends: the partial send added none and the last one added one.
    EXPECT_EQ(reports->counts, std::vector<std::string>{"77"});
    // 7 from open() plus the one completed test.
    EXPECT_EQ(sheet->completeCount(), 8);
    EXPECT_EQ(alertTitle(), "提交成功");
}

TEST_F(AnswerSheetTest, AnswersWhoseSheetWasLeftBeforeTheReplyAreCountedAndTold) {
    signIn("student");
    service().setReply("GET", kSheetPath, sample_service::Reply::json(fiveQuestions()));
    auto sheet = open(1);
    for (int row = 0; row < 5; ++row) answerTrue(*sheet, row);
    // The fault lets the service answer as usual but holds the reply until release() is called,
    // which leaves time to close the sheet with the request under way.
    sample_service::Fault late(sample_service::Fault::Outcome::Answer, 0, 1);
    late.hold = std::make_shared<sample_service::Hold>();
    // Faults are set by address pattern, with %@ for the student id, while setReply takes the full
    // path.
    service().setFault("POST", "services/norvo/courseExam/%@/anwser", late);
    // The steps of send() are done by hand here, because the test has to go on as soon as the
    // request has arrived and before its reply.
    sheet->toSubmit();
    ASSERT_EQ(alertTitle(), "已答完所有题目，是否提交？");
    platform::AlertView::topAlert()->clickButtonAtIndex(1);
    // The request must have reached the service before going back; otherwise this would test
    // leaving with unsent answers.
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest(kSendPath).has_value(); }));

    // Back before the answer comes, giving up what is not yet taken: the sheet is gone.
    ASSERT_TRUE(driver->goBack());
    // The question about giving up may or may not come at this point; both are accepted, and
    // button 1 leaves the sheet.
    if (platform::AlertView::topAlert() && platform::AlertView::topAlert()->title() == "是否放弃答题？") {
        ASSERT_TRUE(driver->pressAlertButton(1));
    }
    driver->settle();
    // The weak pointer is taken before the test gives up its own reference. That it then expires
    // shows that the pending send does not keep the sheet alive, so the outcome below has to be
    // handled without it.
    std::weak_ptr<MVTCourseListViewController> left = sheet;
    sheet.reset();
    EXPECT_TRUE(left.expired());

    // Released only after the sheet is known to be gone; earlier, the sheet itself could have
    // dealt with the reply.
    late.hold->release();
    ASSERT_TRUE(waitForReplies());
    // The reply having come is not enough: the wait goes on until TestAnswers has finished with
    // this test.
    ASSERT_TRUE(pumpUntil([] { return !TestAnswers::answering("77"); }));
    // Leaving the sheet did not make the answers go twice.
    EXPECT_EQ(requestsTo("courseExam/2001/anwser").size(), 1u);
    // The test list hears of the completed test, and the outcome is told where the user is.
    EXPECT_EQ(reports->counts, std::vector<std::string>{"77"});
    EXPECT_EQ(alertTitle(), "提交成功");
}

TEST_F(AnswerSheetTest, ASearchedTestNeverReports) {
    signIn("student");
    service().setReply("GET", kSheetPath, sample_service::Reply::json(fiveQuestions()));
    // Tag 0 marks the test as searched; the rest is as in a full send from the list.
    auto sheet = open(0);
    for (int row = 0; row < 5; ++row) answerTrue(*sheet, row);
    ASSERT_TRUE(send(*sheet, 1));
    // The send button goes as after any full send, so the empty report list is not due to a send
    // that failed.
    EXPECT_FALSE(sheet->sendButton());
    EXPECT_TRUE(reports->counts.empty());
}

TEST_F(AnswerSheetTest, ARefusedOrBrokenSendKeepsTheRecords) {
    signIn("student");
    service().setReply("GET", kSheetPath, sample_service::Reply::json(fiveQuestions()));
    auto sheet = open(1);
    answerTrue(*sheet, 0);
    // Four ways a send is not taken: a result other than success, a body that is no JSON, a
    // success body under status 500, and an array that contains the word but has no result field.
    const sample_service::Reply refusals[] = {
        sample_service::Reply::json({{"result", "fail"}}),
        sample_service::Reply::text("<html>oops</html>", "text/html"),
        sample_service::Reply::json({{"result", "success"}}, 500),
        sample_service::Reply::json(Json::array({"success"})),
    };
    std::size_t sent = 0;
    // Each round replaces the reply and sends the same single record again, without answering
    // anew. The count given to send() goes 1, 2, 3, 4, since the service counts over the whole
    // test.
    for (const auto& refusal : refusals) {
        service().setReply("POST", kSendPath, refusal);
        ASSERT_TRUE(send(*sheet, ++sent));
        EXPECT_EQ(alertTitle(), "提交失败");
        platform::AlertView::clearVisible();
        // The record stays for another try, the count stays at 5 and the raw question gets no
        // answer; merging early would lock a question whose answer was refused.
        EXPECT_EQ(sheet->allAnswersDic().size(), 1u);
        EXPECT_EQ(sheet->unDidSubmit(), 5);
        EXPECT_FALSE(sheet->dataArr()[0].raw.contains("stdAnswer"));
    }
}

TEST_F(AnswerSheetTest, RepliesThatAreNoSheet) {
    signIn("student");
    // An empty array or an empty body is a sheet with no questions and gets the normal title. An
    // object, plain text, or an error status is a failed load. The 503 row carries five good
    // questions, so there the status alone decides.
    const struct {
        sample_service::Reply reply;
        const char* title;
    } cases[] = {
        {sample_service::Reply::json(Json::array()), "测验答题"},
        {sample_service::Reply::text("", "application/json"), "测验答题"},
        {sample_service::Reply::json({{"questions", 1}}), "加载失败"},
        {sample_service::Reply::text("not json", "text/plain"), "加载失败"},
        {sample_service::Reply::json(fiveQuestions(), 503), "加载失败"},
    };
    for (const auto& c : cases) {
        // Setting a reply again replaces the one before it, and each round opens a new sheet, so
        // no round sees the state of another.
        service().setReply("GET", kSheetPath, c.reply);
        auto sheet = open(1);
        EXPECT_EQ(sheet->title(), c.title);
        EXPECT_TRUE(sheet->dataArr().empty());
        EXPECT_FALSE(sheet->sendButton());
    }
}

TEST_F(AnswerSheetTest, TeacherLooksAtAStudentsSheetAsTheStudentSeesIt) {
    signIn("teacher");
    Json answered = fiveQuestions();
    // Answered "0" where "1" is right, with verdict "0", so the first row has a result to show.
    answered[0]["stdAnswer"] = "0";
    answered[0]["success"] = "0";
    service().setReply("GET", kSheetPath, sample_service::Reply::json(answered));
    auto sheet = open(1, "teacherToLook");
    // The sheet was fetched under the student's id, although a teacher is signed in.
    ASSERT_TRUE(service().lastRequest(kSheetPath));
    // The mode overrides the role of the signed-in user. The send button is absent all the same,
    // even with four questions open.
    EXPECT_EQ(sheet->userRole(), "student");
    EXPECT_FALSE(sheet->sendButton());
    auto cell = sheet->cellAtRow(0);
    ASSERT_TRUE(cell->resultLabel());
    EXPECT_EQ(cell->resultLabel()->text(), "[错误]");
    // A teacher leaves without being asked.
    sheet->goback();
    EXPECT_FALSE(platform::AlertView::topAlert());
}

TEST_F(AnswerSheetTest, SampleSheetKeepsWhatWasSent) {
    signIn("student");
    // Not opened through open(), since this uses the sample service's own sheet 5101 with six
    // questions. No student id is set; the request still goes out for 2001.
    auto sheet = std::make_shared<MVTCourseListViewController>();
    sheet->setWhereShow("homeView");
    sheet->setExamId("5101");
    showPushed(sheet);
    ASSERT_TRUE(pumpUntil([&] { return sheet->dataArr().size() == 6; }));
    answerTrue(*sheet, 1);
    sheet->toSubmit();
    platform::AlertView::topAlert()->clickButtonAtIndex(1);
    ASSERT_TRUE(waitForRequests("courseExam/2001/anwser", 1, sheet->view()));
    EXPECT_EQ(alertTitle(), "提交成功");

    // A second controller loads the sheet afresh, so the answer found in it comes from the service
    // and not from what the first sheet merged.
    auto again = std::make_shared<MVTCourseListViewController>();
    again->setWhereShow("homeView");
    again->setExamId("5101");
    showPushed(again);
    ASSERT_TRUE(pumpUntil([&] { return again->dataArr().size() == 6; }));
    EXPECT_EQ(again->dataArr()[1].raw["stdAnswer"], "1");
    // Six questions less the one sent.
    EXPECT_EQ(again->unDidSubmit(), 5);
}

// The student answers one question and sends it; its reply is lost and so is the lookup after
// it: not known yet, and said so. Then another question, and 发送: the first send is looked up
// first and, found taken, does not go again; the second goes with the new answer alone. Told
// 提交成功, the sheet shows both answers taken, and the service holds both.
TEST_F(AnswerSheetTest, AnAnswerSentAfterOneNotKnownYetGoesAndTheSheetShowsBoth) {
    signIn("student");
    auto sheet = std::make_shared<MVTCourseListViewController>();
    sheet->setWhereShow("homeView");
    sheet->setExamId("5101");
    showPushed(sheet);
    ASSERT_TRUE(pumpUntil([&] { return sheet->dataArr().size() == 6; }));
    answerTrue(*sheet, 1);
    // The service takes the answer and then closes the connection without replying. The sheet
    // cannot tell this from a request that was lost.
    service().setFault("POST", "services/norvo/courseExam/%@/anwser", sample_service::Fault(sample_service::Fault::Outcome::ActThenClose, 0, 1));
    // The lookup asks for the sheet again, so failing that address leaves the outcome open.
    service().setFault("GET", "services/norvo/course/exam/%@/%@/new", sample_service::Fault(sample_service::Fault::Outcome::ServerError));
    ASSERT_TRUE(send(*sheet, 1));
    ASSERT_TRUE(pumpUntil([] { return !TestAnswers::answering("5101"); }));
    // The user gets a banner and no alert: neither success nor failure could be told truthfully
    // here.
    auto banner = shell::NetworkBannerView::shared()->label();
    EXPECT_EQ(banner ? banner->text() : std::string(), "暂时无法确认是否已送达,稍后将自动确认");
    EXPECT_EQ(alertTitle(), "") << "an answer the service took, told as failed";
    EXPECT_EQ(sheet->allAnswersDic().size(), 1u) << "kept for the next 发送";
    // Cleared once the first outcome has settled, so that the lookup made by the next send can
    // succeed.
    service().clearFaults();

    // Question 1: its right choice.
    auto cell = sheet->cellAtRow(0);
    ASSERT_TRUE(cell);
    cell->toSelectBtn(*cell->allBtnArr()[1]);
    // The total is 2 although two answers are now waiting: the first is found by the lookup and
    // needs no request of its own.
    ASSERT_TRUE(send(*sheet, 2));
    ASSERT_TRUE(pumpUntil([] { return !TestAnswers::answering("5101"); }));
    EXPECT_EQ(alertTitle(), "提交成功");
    const auto requests = requestsTo("courseExam/2001/anwser");
    ASSERT_EQ(requests.size(), 2u);
    const Json second = platform::parseJson(requests[1].formValue("answers").value_or(""));
    ASSERT_EQ(second.size(), 1u) << "the answer the service held went again";
    // The id of row 0, the question answered last, and so not the one the service already held.
    EXPECT_EQ(platform::textOf(second[0], "id"), "510101");
    int held = 0;
    // Adds 1 for each question with an answer, read straight from the service, so the check does
    // not lean on what the sheet believes.
    for (const auto& question : serviceGet("course/exam/2001/5101/new")) held += question.contains("stdAnswer");
    EXPECT_EQ(held, 2);
    EXPECT_TRUE(sheet->allAnswersDic().empty());
    // Six less two taken. The answer on row 1 was not in the second request, so its place in the
    // raw question below comes from the lookup.
    EXPECT_EQ(sheet->unDidSubmit(), 4);
    EXPECT_EQ(sheet->cellAtRow(0)->resultLabel()->text(), "[正确]");
    EXPECT_EQ(platform::visibleTextOf(sheet->dataArr()[1].raw, "stdAnswer"), "1");
}

}  // namespace
