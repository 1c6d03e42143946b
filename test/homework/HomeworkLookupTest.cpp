// The homework store's actions whose reply is lost, against the sample service: what the
// lookup reads decides only when it shows the answer (a null, "<null>", a row without an id
// or a refusal in its place leaves the outcome unknown, kept and looked up again); a service
// that acts after the time-out is found, never taken for "not sent"; a new row is never sent
// without its baseline; and a test's answers sent again with another answer added go without
// the ones the service was found to hold.
#include "support/StoreActionFixture.h"

#include "homework/HomeworkStore.h"
#include "homework/CourseHomeworkActions.h"
#include "homework/HomeworkPublish.h"
#include "homework/HomeworkStudentActions.h"
#include "homework/TestAnswers.h"
#include "core/InternationalControl.h"

#include "core/MVTtirraDataBase.h"
#include "core/SchoolClass.h"

#include "platform/HttpMultipartForm.h"
#include "platform/JsonText.h"
#include "platform/ui/AlertView.h"

#include <map>

using namespace platform;
using namespace testing_support;
using sample_service::Fault;
using Kind = StoreOutcome::Kind;

namespace {

// The sample's course homework 7001 (classes 11 and 12) and 7002, of course 3.
CourseHomework courseHomework(const std::string& id) {
    return CourseHomework::fromJson(Json{{"id", id},
                                         {"courseId", "3"},
                                         {"title", "第一单元生字抄写"},
                                         {"shareTargets", Json::array({{{"id", 11}, {"name", "三年级1班"}},
                                                                       {{"id", 12}, {"name", "三年级2班"}}})}});
}

// A hand-in of one picture of `bytes`.
FormParts onePicture(const std::string& bytes) {
    return [bytes](HttpMultipartForm& form) { form.appendPart("image", "a.png", "application/octet-stream", bytes); };
}

// What the service answers a read of its path with a query (for checks).
using ServiceGet = std::function<Json(const std::string& path, const std::vector<std::pair<std::string, std::string>>& query)>;

// One action of the store as a row of the tables below.
struct Row {
    const char* name;
    // The sample user who takes it: "student" 2001, "teacher" 1001.
    const char* user;
    const store_action::Action* action;
    std::function<void(store_action::Done)> act;
    // The store's change that tells it applied.
    HomeworkChange::Kind applied;
    // The routes its lookup may read ("METHOD pattern"), each with answers that are well formed
    // but carry no answer where the answer belongs, by turns.
    std::vector<std::pair<std::string, std::vector<std::string>>> unreadable;
    // The service holds what it did.
    std::function<bool(const ServiceGet& get)> onService;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        {"Star", "student", &homework_actions::star,
         [](store_action::Done done) { HomeworkStudentActions::star("5002", true, done); },
         HomeworkChange::Kind::Starred,
         {{"GET services/norvo/homework/list/%@",
           {R"([{"id":null,"content":"写一篇日记"}])", R"([{"id":"<null>","star":"1"}])", R"([{"star":"1"}])"}}},
         [](const ServiceGet& get) {
             for (const auto& row : get("homework/list/2001", {{"flag", "3"}, {"page", "1"}, {"limit", "50"}}))
                 if (textOf(row, "id") == "5002") return true;
             return false;
         }},
        {"HandIn", "student", &homework_actions::handIn,
         [](store_action::Done done) { HomeworkStudentActions::handIn("5002", onePicture("PNG-first"), done); },
         HomeworkChange::Kind::HandedIn,
         {{"GET services/norvo/homework/%@/content/%@",
           {R"({"success":true,"isAnswered":null})", R"({"success":true,"isAnswered":"<null>"})",
            R"({"success":true,"isAnswered":null})"}},
          {"GET services/norvo/homework/%@/answers/%@/get",
           {R"([{"uid":"2001","answers":null}])", R"([{"uid":"2001","answers":"<null>"}])",
            R"([{"uid":"2001","answers":[{"fileType":"image","size":null}]}])"}}},
         [](const ServiceGet& get) {
             return integerValue(valueFor(get("homework/2001/content/5002", {}), "isAnswered")) == 1;
         }},
        {"AnswerTest", "student", &homework_actions::answerTest,
         [](store_action::Done done) {
             TestAnswers::answerTest("5101", Json::array({{{"id", "510102"}, {"success", "1"}, {"answer", "1"}}}),
                                                false, done);
         },
         HomeworkChange::Kind::TestAnswered,
         {{"GET services/norvo/course/exam/%@/%@/new",
           {R"([{"id":"510102","stdAnswer":null}])", R"([{"id":"510102","stdAnswer":"<null>"}])",
            R"([{"stdAnswer":"1"}])"}}},
         [](const ServiceGet& get) {
             for (const auto& question : get("course/exam/2001/5101/new", {}))
                 if (textOf(question, "id") == "510102") return visibleTextOf(question, "stdAnswer") == "1";
             return false;
         }},
        {"Publish", "teacher", &homework_actions::publish,
         [](store_action::Done done) {
             HomeworkPublish::publish("口算第九页", "1767600000", 30,
                                             [](HttpMultipartForm& form) {
                                                 form.appendPart("classes", "11");
                                                 form.appendPart("content", "口算第九页");
                                             },
                                             done);
         },
         HomeworkChange::Kind::Published,
         {{"GET services/norvo/homework/list/%@",
           {R"([{"id":9001,"teacherId":"1001","content":null,"stdCount":"30"}])",
            R"([{"id":9001,"teacherId":"1001","content":"<null>","stdCount":"30"}])",
            R"([{"teacherId":"1001","content":"口算第九页","stdCount":"30"}])"}}},
         [](const ServiceGet& get) {
             for (const auto& row : get("homework/list/1001", {{"page", "1"}, {"limit", "50"}}))
                 if (textOf(row, "content") == "口算第九页") return true;
             return false;
         }},
        {"PublishCourse", "teacher", &homework_actions::publishCourse,
         [](store_action::Done done) {
             HomeworkPublish::publishCourseHomework("3", "第五课生字", "抄写三遍",
                                                           [](HttpMultipartForm& form) {
                                                               form.appendPart("title", "第五课生字");
                                                               form.appendPart("content", "抄写三遍");
                                                               form.appendPart("classes", "11");
                                                           },
                                                           done);
         },
         HomeworkChange::Kind::CourseHomeworkPublished,
         {{"GET services/norvo/course/%@/homework/%@/list",
           {R"([{"id":"7200","title":null,"content":"抄写三遍"}])", R"([{"id":"7200","title":"<null>","content":"抄写三遍"}])",
            R"([{"title":"第五课生字","content":"抄写三遍"}])"}}},
         [](const ServiceGet& get) {
             for (const auto& row : get("course/3/homework/1001/list", {{"pageNum", "1"}, {"limit", "50"}}))
                 if (textOf(row, "title") == "第五课生字") return true;
             return false;
         }},
        {"Assign", "teacher", &homework_actions::assign,
         [](store_action::Done done) {
             CourseHomeworkActions::assignCourseHomework(courseHomework("7001"), "12", "", {SchoolClass::fromJson(Json{{"id", 11}, {"name", "三年级1班"}})},
                                                          done);
         },
         HomeworkChange::Kind::CourseHomeworkAssigned,
         {{"GET services/norvo/course/%@/homework/%@/list",
           {R"([{"id":"7001","shareTargets":null}])", R"([{"id":"7001","shareTargets":[{"id":"<null>"}]}])",
            R"([{"shareTargets":[{"id":11}]}])"}}},
         [](const ServiceGet& get) {
             for (const auto& row : get("course/3/homework/1001/list", {{"pageNum", "1"}, {"limit", "50"}}))
                 if (textOf(row, "id") == "7001") return valueFor(row, "shareTargets").size() == 1;
             return false;
         }},
        {"DeleteCourse", "teacher", &homework_actions::removeCourse,
         [](store_action::Done done) { CourseHomeworkActions::deleteCourseHomework(courseHomework("7002"), done); },
         HomeworkChange::Kind::CourseHomeworkDeleted,
         {{"GET services/norvo/course/%@/homework/%@/list",
           {R"([{"id":null,"title":"第一单元生字抄写"}])", R"([{"id":"<null>"}])", R"([{"title":"看图写话"}])"}}},
         [](const ServiceGet& get) {
             for (const auto& row : get("course/3/homework/1001/list", {{"pageNum", "1"}, {"limit", "50"}}))
                 if (textOf(row, "id") == "7002") return false;
             return true;
         }},
    };
    return all;
}

class HomeworkLookupTest : public StoreActionTest, public testing::WithParamInterface<std::size_t> {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        InternationalControl::setUserlanguage(InternationalControl::kChinese, false);
        heard.clear();
        token = HomeworkStore::shared().observe([this](const HomeworkChange& change) { heard.push_back(change); });
    }
    void TearDown() override {
        token.reset();
        AlertView::clearVisible();
        StoreActionTest::TearDown();
    }
    // The test starts again from nothing (a case of a table that needs the service as sampled).
    void afresh() {
        TearDown();
        SetUp();
    }
    static void signIn(const std::string& user) {
        if (user == "student") signedInAs("2001", "student", "student123");
        else signedInAs("1001", "teacher", "teacher123");
    }
    const Row& row() const { return rows()[GetParam()]; }
    std::size_t heardOf(HomeworkChange::Kind kind) const {
        return std::count_if(heard.begin(), heard.end(), [kind](const HomeworkChange& change) { return change.kind == kind; });
    }
    // The clock moves past the time the service may still be acting on a request just sent.
    void pastTheSettleTime() { advance(120 + store_action::kSettleMargin); }
    std::size_t kept() const { return store_action::unknownEntries(row().action).size(); }
    ServiceGet serviceGetter() {
        return [this](const std::string& path, const std::vector<std::pair<std::string, std::string>>& query) {
            return serviceGet(path, query);
        };
    }
    static std::pair<std::string, std::string> methodAndPattern(const std::string& route) {
        const auto space = route.find(' ');
        return {route.substr(0, space), route.substr(space + 1)};
    }

    std::vector<HomeworkChange> heard;
    std::shared_ptr<void> token;
};

// The service took it and its reply was lost; the lookup reads a reply that says nothing of
// it where its answer belongs (a refusal, a null, "<null>", a row without an id): unknown,
// kept, nothing applied, nothing sent again. Once the service answers, the next lookup finds
// it done and applies it.
TEST_P(HomeworkLookupTest, ALookupThatReadsNoAnswerLeavesTheOutcomeUnknown) {
    const std::size_t cases = row().unreadable.front().second.size() + 1;
    for (std::size_t turn = 0; turn < cases; ++turn) {
        const bool refusal = turn + 1 == cases;
        SCOPED_TRACE(refusal ? std::string("a refusal") : row().unreadable.front().second[turn]);
        if (turn > 0) afresh();
        signIn(row().user);
        // The service takes it and its reply is lost; from then on its lookup reads the answers.
        const std::string method(row().action->route().method), pattern = servicePattern(row().action->route());
        auto handler = service().handlerFor(method, pattern);
        auto* onService = &service();
        std::vector<std::pair<std::string, std::string>> faults;
        for (const auto& [route, bodies] : row().unreadable)
            faults.emplace_back(route, refusal ? R"({"success":0,"message":"系统繁忙"})" : bodies[turn]);
        service().route(method, pattern, [=](const sample_service::RecordedRequest& request) {
            for (const auto& [route, body] : faults) {
                const auto [readMethod, readPattern] = methodAndPattern(route);
                onService->setFault(readMethod, readPattern, bodyFault(body));
            }
            return handler(request);
        });
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        const auto told = outcomeOf(row().act);
        service().clearFaults();
        service().route(method, pattern, handler);
        ASSERT_TRUE(told);
        EXPECT_EQ(told->kind, Kind::Unknown);
        EXPECT_TRUE(row().onService(serviceGetter())) << "the service took it";
        EXPECT_EQ(heardOf(row().applied), 0u) << "applied on a read that shows nothing";
        EXPECT_EQ(kept(), 1u) << "kept, to be looked up again";

        pastTheSettleTime();
        store_action::lookUpAgain(MVTAccount::sharedInstance().userId().value_or(""));
        ASSERT_TRUE(pumpUntil([&] { return kept() == 0; }));
        ASSERT_TRUE(waitForReplies());
        EXPECT_EQ(heardOf(row().applied), 1u) << "found done and applied";
        EXPECT_EQ(requestsTo(row().action->route()), 1u) << "never sent again";
        EXPECT_TRUE(MVTtirraDataBase::selectJournalEntries(MVTAccount::sharedInstance().userId().value_or("")).empty());
    }
}

// The service is slow: the reply times out before it acted. The lookup right after finds it
// not there, which proves nothing yet: unknown, and told so. Once the service can no longer
// be acting, it is looked up again: what it did then (acted late, or never) is applied, and
// the screens hear how it ended; it is never sent again.
TEST_P(HomeworkLookupTest, ALookupRightAfterALostReplyNeverSaysNotSent) {
    for (const bool actsLate : {true, false}) {
        SCOPED_TRACE(actsLate ? "the service acts after the time-out" : "the service never acts");
        if (!actsLate) afresh();
        signIn(row().user);
        // The request reaches the service, which answers nothing and has not acted yet.
        SlowRoute slow(service(), std::string(row().action->route().method), servicePattern(row().action->route()));
        const auto outcome = outcomeOf(row().act);
        ASSERT_TRUE(outcome && slow.came());
        EXPECT_EQ(outcome->kind, Kind::Unknown);
        EXPECT_TRUE(store_action::tellNotDone(*outcome));
        EXPECT_EQ(kept(), 1u);
        slow.end(actsLate);

        pastTheSettleTime();
        ASSERT_TRUE(pumpUntil([&] { return kept() == 0 && heardOf(HomeworkChange::Kind::Settled) > 0; }));
        ASSERT_TRUE(waitForReplies());
        EXPECT_EQ(row().onService(serviceGetter()), actsLate);
        EXPECT_EQ(heardOf(row().applied), actsLate ? 1u : 0u);
        const auto settled = std::find_if(heard.begin(), heard.end(), [](const HomeworkChange& change) {
            return change.kind == HomeworkChange::Kind::Settled;
        });
        EXPECT_EQ(settled->done, actsLate) << "the open screens hear how it ended";
        EXPECT_EQ(requestsTo(row().action->route()), 1u) << "never sent again by itself";
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, HomeworkLookupTest, testing::Range<std::size_t>(0, rows().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) { return std::string(rows()[info.param].name); });

class HomeworkSendTest : public StoreActionTest {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        InternationalControl::setUserlanguage(InternationalControl::kChinese, false);
    }
};

// What proves a new homework is the newest id of its list before it goes: when that cannot be
// read, nothing goes, and the network's failure is told.
TEST_F(HomeworkSendTest, ANewHomeworkWhoseListCannotBeReadFirstIsNotSent) {
    signedInAs("1001", "teacher", "teacher123");
    for (const std::size_t at : {std::size_t(3), std::size_t(4)}) {
        const Row& row = rows()[at];
        SCOPED_TRACE(row.name);
        for (const auto& fault : {Fault(Fault::Outcome::ServerError), bodyFault(R"({"success":0,"message":"系统繁忙"})"),
                                  bodyFault(R"([{"title":"无编号"}])")}) {
            for (const auto& [route, bodies] : row.unreadable) {
                const auto space = route.find(' ');
                service().setFault(route.substr(0, space), route.substr(space + 1), fault);
            }
            const auto outcome = outcomeOf(row.act);
            service().clearFaults();
            ASSERT_TRUE(outcome);
            EXPECT_EQ(outcome->kind, Kind::NotSent);
            EXPECT_EQ(outcome->why, StoreOutcome::Why::NoBaseline);
            EXPECT_EQ(requestsTo(row.action->route()), 0u);
            EXPECT_TRUE(store_action::unknownEntries().empty());
        }
    }
}

// A student answers question 1 of a test; its reply and the lookup after it are lost. Then
// question 2 too, and 发送: the first send is looked up first, and what it handed in does not
// go again; the second goes with question 2 alone, and the service holds both.
TEST_F(HomeworkSendTest, AnswersSentAgainWithAnotherGoWithoutThoseTheServiceHolds) {
    signedInAs("2001", "student", "student123");
    const Json first{{"id", "510101"}, {"success", "1"}, {"answer", "1"}};
    const Json second{{"id", "510102"}, {"success", "1"}, {"answer", "1"}};
    const auto answer = [](Json answers) {
        return [answers](store_action::Done done) { TestAnswers::answerTest("5101", answers, false, done); };
    };
    auto restore = loseTheReply(service(), routes::testAnswer, true, false, routes::testSheet, Fault(Fault::Outcome::ServerError));
    const auto lost = outcomeOf(answer(Json::array({first})));
    restore();
    ASSERT_TRUE(lost);
    ASSERT_EQ(lost->kind, Kind::Unknown);

    const auto both = outcomeOf(answer(Json::array({first, second})));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->kind, Kind::Done);
    std::vector<Json> sent;
    for (const auto& request : service().requests())
        if (request.method == "POST" && request.path == "/services/norvo/courseExam/2001/anwser")
            sent.push_back(parseJson(request.formValue("answers").value_or("")));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], Json::array({second})) << "what the service held went again";
    std::map<std::string, std::string> held;
    for (const auto& question : serviceGet("course/exam/2001/5101/new"))
        if (question.contains("stdAnswer")) held[textOf(question, "id")] = visibleTextOf(question, "stdAnswer");
    EXPECT_EQ(held, (std::map<std::string, std::string>{{"510101", "1"}, {"510102", "1"}}));
    EXPECT_TRUE(store_action::unknownEntries().empty());
}

// A hand-in whose outcome is unknown, recorded again and handed in: the earlier is settled
// first, then the new take goes, and the service holds the new one.
TEST_F(HomeworkSendTest, AHandInRecordedAgainGoesOnceTheEarlierSettled) {
    signedInAs("2001", "student", "student123");
    auto restore =
        loseTheReply(service(), routes::homeworkHandIn, true, false, routes::homeworkAnswers, Fault(Fault::Outcome::ServerError));
    const auto lost =
        outcomeOf([](store_action::Done done) { HomeworkStudentActions::handIn("5002", onePicture("PNG-first"), done); });
    restore();
    ASSERT_TRUE(lost);
    ASSERT_EQ(lost->kind, Kind::Unknown);
    const auto again = outcomeOf(
        [](store_action::Done done) { HomeworkStudentActions::handIn("5002", onePicture("PNG-second-take"), done); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, Kind::Done);
    EXPECT_EQ(requestsTo(routes::homeworkHandIn), 2u);
    const Json own = serviceGet("homework/2001/answers/5002/get", {{"page", "1"}, {"limit", "20"}});
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(textOf(valueFor(own[0], "answers")[0], "size"), std::to_string(std::string("PNG-second-take").size()));
    EXPECT_TRUE(store_action::unknownEntries().empty());
}

// Past the bound, the person is asked in the action's words and chooses to send it again.
TEST_F(HomeworkSendTest, AnUnknownPastTheBoundIsOfferedInTheActionsWords) {
    signedInAs("1001", "teacher", "teacher123");
    auto restore = loseTheReply(service(), routes::courseHomeworkDelete, false, false, routes::courseHomework,
                                Fault(Fault::Outcome::ServerError));
    const auto lost = outcomeOf(
        [](store_action::Done done) { CourseHomeworkActions::deleteCourseHomework(courseHomework("7002"), done); });
    restore();
    ASSERT_TRUE(lost);
    ASSERT_EQ(lost->kind, Kind::Unknown);
    service().setFault("GET", "services/norvo/course/%@/homework/%@/list", Fault(Fault::Outcome::ServerError));
    for (int start = 0; start < store_action::kBoundStarts; ++start) {
        advance(store_action::kBoundSeconds / store_action::kBoundStarts + 1);
        store_action::signedIn("1001");
        ASSERT_TRUE(waitForReplies());
        RunLoop::main().pump();
    }
    service().clearFaults();
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "删除作业“第一单元生字抄写”可能已经发出，是否重新发送？");
    alert->clickButtonAtIndex(1);
    ASSERT_TRUE(pumpUntil([this] { return requestsTo(routes::courseHomeworkDelete) == 2; }));
    ASSERT_TRUE(waitForReplies());
    for (const auto& listed : serviceGet("course/3/homework/1001/list", {{"pageNum", "1"}, {"limit", "50"}}))
        EXPECT_NE(textOf(listed, "id"), "7002");
    EXPECT_TRUE(store_action::unknownEntries().empty());
}

}  // namespace
