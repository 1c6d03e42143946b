// The notices store's actions whose reply is lost, against the sample service: what the
// lookup reads decides only when it shows the answer (a null, "<null>", a row without an id
// or a refusal in its place leaves the outcome unknown, kept and looked up again), and a
// service that acts after the time-out is found, never taken for "not sent".
#include "support/StoreActionFixture.h"

#include "notices/NoticeStore.h"
#include "notices/NoticeReads.h"
#include "notices/ClassNoticeActions.h"
#include "core/InternationalControl.h"

#include "core/MVTtirraDataBase.h"

#include "platform/HttpMultipartForm.h"
#include "platform/ui/AlertView.h"

using namespace platform;
using namespace testing_support;
using sample_service::Fault;
using Kind = StoreOutcome::Kind;

namespace {

using ServiceGet = std::function<Json(const std::string& path, const std::vector<std::pair<std::string, std::string>>& query)>;

// One action of the store as a row of the tables below; every one is the teacher's (1001).
struct Row {
    const char* name;
    const store_action::Action* action;
    // What the screen that takes it holds first (the read status a reminder is sent from).
    std::function<std::shared_ptr<const void>()> open;
    std::function<void(store_action::Done)> act;
    // The store's change that tells it applied.
    NoticeChange::Kind applied;
    // The route its lookup reads ("METHOD pattern") and answers that are well formed but carry
    // no answer where the answer belongs.
    std::string lookup;
    std::vector<std::string> unreadable;
    // The service holds what it did.
    std::function<bool(const ServiceGet& get)> onService;
};

std::shared_ptr<const void> nothingOpen() { return nullptr; }

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        {"RemindBySms", &notice_actions::remind,
         [] {
             // The read status of 期末考试安排 (7101): 2004 and 2005 have not read it.
             auto held = std::make_shared<std::shared_ptr<const NoticeReceivers>>();
             NoticeReads::loadReceivers("7101", [held](const NoticeReads::ReceiversRead& read) { *held = read.receivers; });
             return std::shared_ptr<const void>(held);
         },
         [](store_action::Done done) { ClassNoticeActions::remind("7101", "mobile", "2004,2005", done); },
         NoticeChange::Kind::Reminded, "GET services/norvo/class/notice/%@/read/user/list",
         {R"({"read":[],"unread":[{"uid":2004,"smsType":null},{"uid":2005,"smsType":null}]})",
          R"({"read":[],"unread":[{"uid":2004,"smsType":"<null>"},{"uid":2005,"smsType":"<null>"}]})",
          R"({"read":[],"unread":[{"smsType":"mobile"},{"smsType":"mobile"}]})"},
         [](const ServiceGet& get) {
             int reminded = 0;
             const Json status = get("class/notice/7101/read/user/list", {});
             for (const auto& receiver : valueFor(status, "unread"))
                 reminded += textOf(receiver, "smsType") == "mobile";
             return reminded == 2;
         }},
        {"PublishToAClass", &notice_actions::publishClass, &nothingOpen,
         [](store_action::Done done) {
             NoticeDraft draft;
             draft.title = "明天带好雨具";
             draft.receivers = "12";
             draft.parameters = Json{{"receipt", "0"}};
             draft.parts = [](HttpMultipartForm& form) {
                 form.appendPart("uid", "1001");
                 form.appendPart("permissions", "12");
                 form.appendPart("title", "明天带好雨具");
                 form.appendPart("content", "明天有雨");
             };
             ClassNoticeActions::publish(draft, done);
         },
         NoticeChange::Kind::Published, "GET services/norvo/user/%@/class/%@/notice/%@",
         {R"([{"id":7301,"uid":"1001","title":null}])", R"([{"id":7301,"uid":"1001","title":"<null>"}])",
          R"([{"uid":"1001","title":"明天带好雨具"}])"},
         [](const ServiceGet& get) {
             for (const auto& notice : get("user/1001/class/12/notice/1", {}))
                 if (textOf(notice, "title") == "明天带好雨具") return true;
             return false;
         }},
        {"RemoveACourseEvent", &notice_actions::removeEvent, &nothingOpen,
         [](store_action::Done done) { ClassNoticeActions::removeCourseEvent("5001", done); },
         NoticeChange::Kind::CourseEventRemoved, "GET services/norvo/%@/course/notification/list",
         {R"([{"id":null,"title":"古诗背诵（第1周）"}])", R"([{"id":"<null>","title":"古诗背诵（第1周）"}])",
          R"([{"title":"古诗背诵（第1周）"}])"},
         [](const ServiceGet& get) {
             for (const auto& event : get("1001/course/notification/list", {{"page", "1"}, {"limit", "50"}}))
                 if (textOf(event, "id") == "5001") return false;
             return true;
         }},
    };
    return all;
}

class NoticeLookupTest : public StoreActionTest, public testing::WithParamInterface<std::size_t> {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        InternationalControl::setUserlanguage(InternationalControl::kChinese, false);
        heard.clear();
        token = NoticeStore::shared().observe([this](const NoticeChange& change) { heard.push_back(change); });
        signedInAs("1001", "teacher", "teacher123");
        opened = row().open();
        ASSERT_TRUE(waitForReplies());
    }
    void TearDown() override {
        opened.reset();
        token.reset();
        AlertView::clearVisible();
        StoreActionTest::TearDown();
    }
    void afresh() {
        TearDown();
        SetUp();
    }
    const Row& row() const { return rows()[GetParam()]; }
    std::size_t heardOf(NoticeChange::Kind kind) const {
        return std::count_if(heard.begin(), heard.end(), [kind](const NoticeChange& change) { return change.kind == kind; });
    }
    void pastTheSettleTime() { advance(120 + store_action::kSettleMargin); }
    std::size_t kept() const { return store_action::unknownEntries(row().action).size(); }
    ServiceGet serviceGetter() {
        return [this](const std::string& path, const std::vector<std::pair<std::string, std::string>>& query) {
            return serviceGet(path, query);
        };
    }

    std::vector<NoticeChange> heard;
    std::shared_ptr<void> token;
    std::shared_ptr<const void> opened;
};

// The service took it and its reply was lost; the lookup reads a reply that says nothing of
// it where its answer belongs (a refusal, a null, "<null>", a row without an id): unknown,
// kept, nothing applied, nothing sent again. Once the service answers, the next lookup finds
// it done and applies it.
TEST_P(NoticeLookupTest, ALookupThatReadsNoAnswerLeavesTheOutcomeUnknown) {
    const std::size_t cases = row().unreadable.size() + 1;
    for (std::size_t turn = 0; turn < cases; ++turn) {
        const bool refusal = turn + 1 == cases;
        SCOPED_TRACE(refusal ? std::string("a refusal") : row().unreadable[turn]);
        if (turn > 0) afresh();
        // The service takes it and its reply is lost; from then on the lookup reads the answer.
        const auto space = row().lookup.find(' ');
        const std::string method(row().action->route().method), pattern = servicePattern(row().action->route());
        auto handler = service().handlerFor(method, pattern);
        auto* onService = &service();
        const Fault unreadable = bodyFault(refusal ? R"({"success":0,"message":"系统繁忙"})" : row().unreadable[turn]);
        service().route(method, pattern, [=, lookup = row().lookup](const sample_service::RecordedRequest& request) {
            onService->setFault(lookup.substr(0, space), lookup.substr(space + 1), unreadable);
            return handler(request);
        });
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        const auto told = outcomeOf(row().act);
        service().clearFaults();
        service().route(method, pattern, handler);
        ASSERT_TRUE(told);
        const StoreOutcome outcome = *told;
        EXPECT_EQ(outcome.kind, Kind::Unknown);
        EXPECT_TRUE(row().onService(serviceGetter())) << "the service took it";
        EXPECT_EQ(heardOf(row().applied), 0u) << "applied on a read that shows nothing";
        EXPECT_EQ(kept(), 1u) << "kept, to be looked up again";

        store_action::lookUpAgain("1001");
        ASSERT_TRUE(pumpUntil([&] { return kept() == 0; }));
        ASSERT_TRUE(waitForReplies());
        EXPECT_EQ(heardOf(row().applied), 1u) << "found done and applied";
        EXPECT_EQ(requestsTo(row().action->route()), 1u) << "never sent again";
        EXPECT_TRUE(MVTtirraDataBase::selectJournalEntries("1001").empty());
    }
}

// The service is slow: the reply times out before it acted. The lookup right after proves
// nothing yet; once the service can no longer be acting, what it did then is applied and the
// screens hear how it ended, and nothing is sent again.
TEST_P(NoticeLookupTest, ALookupRightAfterALostReplyNeverSaysNotSent) {
    for (const bool actsLate : {true, false}) {
        SCOPED_TRACE(actsLate ? "the service acts after the time-out" : "the service never acts");
        if (!actsLate) afresh();
        SlowRoute slow(service(), std::string(row().action->route().method), servicePattern(row().action->route()));
        const auto outcome = outcomeOf(row().act);
        ASSERT_TRUE(outcome && slow.came());
        EXPECT_EQ(outcome->kind, Kind::Unknown);
        EXPECT_EQ(kept(), 1u);
        slow.end(actsLate);

        pastTheSettleTime();
        ASSERT_TRUE(pumpUntil([&] { return kept() == 0 && heardOf(NoticeChange::Kind::Settled) > 0; }));
        ASSERT_TRUE(waitForReplies());
        EXPECT_EQ(row().onService(serviceGetter()), actsLate);
        EXPECT_EQ(heardOf(row().applied), actsLate ? 1u : 0u);
        const auto settled = std::find_if(heard.begin(), heard.end(), [](const NoticeChange& change) {
            return change.kind == NoticeChange::Kind::Settled;
        });
        EXPECT_EQ(settled->done, actsLate) << "the open screens hear how it ended";
        EXPECT_EQ(requestsTo(row().action->route()), 1u) << "never sent again by itself";
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, NoticeLookupTest, testing::Range<std::size_t>(0, rows().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) { return std::string(rows()[info.param].name); });

}  // namespace
