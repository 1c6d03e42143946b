// The lesson store's actions on the send path against the sample service when a reply is
// lost: a comment and the removal of one's own comment are looked up in the lesson's
// comments, and only a well-formed answer decides (support/StoreLookupTable.h); a view,
// which nothing reads back, stays unknown; an answer that is no record is looked up too.

#include "microlessons/LessonStore.h"
#include "microlessons/LessonActions.h"
#include "support/StoreActionFixture.h"

#include "platform/Markup.h"
#include "platform/Values.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using platform::Json;
using platform::textOf;
using sample_service::Fault;
using Kind = StoreOutcome::Kind;
using testing_support::LookupMoment;

namespace {

constexpr const char* kLesson = "6001";
// The text as typed; the service lists it escaped as it was sent.
constexpr const char* kCommentText = "讲得真好 <例子> & 练习";

struct Row {
    const char* name;
    std::function<void(store_action::Done)> act;
    const store_action::Action* action;
    // A well-formed list of comments without what the lookup judges by (the ids).
    const char* misshapen;
    // The comment a second time on the service, as the route makes it.
    std::function<void(sample_service::SampleService&)> secondCopy;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        {"Comment",
         [](store_action::Done done) {
             LessonActions::sendComment(kLesson, false, kCommentText, "", "", std::move(done));
         },
         &lesson_actions::comment, R"([{"uid": "1001", "message": "讲得真好"}])",
         [](sample_service::SampleService& service) {
             sample_service::RecordedRequest again;
             again.method = "POST";
             again.arguments = {"1001", kLesson};
             again.parts = {{"msg", "", "", platform::escapeTypedText(kCommentText)}};
             service.handlerFor("POST", "services/norvo/courseMicro/%@/%@/comment")(again);
         }},
        // The teacher's own comment of the sample lesson.
        {"RemoveOwnComment",
         [](store_action::Done done) {
             LessonActions::removeComment(kLesson, false, "80002", nullptr, std::move(done));
         },
         &lesson_actions::removeComment, R"([{"uid": "1001", "message": "谢谢"}])", {}},
    };
    return all;
}

class LessonLookupTest : public testing_support::StoreLookupTest<Row, rows> {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        // The store lives as long as the process: nothing an earlier test read is in it (the
        // newest comment of a list it read would be the baseline of this test's comment).
        LessonStore::shared().forgetCommentsRead();
        signedInAs("1001", "teacher", "teacher123");
        // The lesson's comments, as its screen listed them before the action.
        ASSERT_TRUE(serviceGet(std::string("courseMicroComment/") + kLesson + "/list").is_array());
        token_ = LessonStore::shared().observe([this](const LessonChange& change) { changes.push_back(change); });
    }
    const Route& sent() const { return row().action->route(); }
    std::vector<LessonChange> changes;
    std::shared_ptr<void> token_;
};

TEST_P(LessonLookupTest, TheOutcomeIsWhatTheServiceShows) {
    SCOPED_TRACE(std::string(row().name) + " " + testing_support::lookupMomentName(moment()));
    TableAction table;
    table.action = row().action;
    table.act = row().act;
    table.lookup = &routes::lessonComments;
    table.misshapen = row().misshapen;
    // A comment sent: the lesson's comments as the service lists them, with it, heard by every
    // screen of the lesson; a removal: the comment gone from them.
    table.applied = [this](const StoreOutcome&) {
        if (changes.empty()) return false;
        const LessonChange& last = changes.back();
        if (row().action == &lesson_actions::removeComment)
            return last.kind == LessonChange::Kind::CommentRemoved && last.commentId == "80002";
        for (const auto& comment : last.comments)
            if (textOf(comment.raw, "uid") == "1001" && textOf(comment.raw, "message") == platform::escapeTypedText(kCommentText))
                return last.kind == LessonChange::Kind::Comments;
        return false;
    };
    table.nothingApplied = [this] { return changes.empty(); };
    if (row().secondCopy) table.copy = [this] { row().secondCopy(service()); };
    checkTableAction(moment(), table);
}

std::string caseName(const testing::TestParamInfo<testing_support::LookupCase>& info) {
    return testing_support::lookupCaseName(rows(), info);
}

INSTANTIATE_TEST_SUITE_P(EveryAction, LessonLookupTest,
                         testing::Combine(testing::ValuesIn(testing_support::lookupRows(rows(), false)),
                                          testing::ValuesIn(testing_support::everyLookupMoment())),
                         caseName);
// What makes something new can find two copies of it.
INSTANTIATE_TEST_SUITE_P(MakingNew, LessonLookupTest,
                         testing::Combine(testing::ValuesIn(testing_support::lookupRows(rows(), true)),
                                          testing::Values(LookupMoment::TwoCopies)),
                         caseName);

class LessonActionsTest : public testing_support::StoreActionTest {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        LessonStore::shared().forgetCommentsRead();
        signedInAs("1001", "teacher", "teacher123");
        token_ = LessonStore::shared().observe([this](const LessonChange& change) { changes.push_back(change); });
    }
    std::vector<LessonChange> changes;
    std::shared_ptr<void> token_;
};

// An answer that is no record says nothing of what the service did: the comments tell.
TEST_F(LessonActionsTest, ACommentAnsweredByNoRecordIsLookedUp) {
    service().setFault("POST", "services/norvo/courseMicro/%@/%@/comment", testing_support::bodyFault("[]"));
    auto told = outcomeOf([](store_action::Done done) {
        LessonActions::sendComment(kLesson, false, "没有回音", "", "", std::move(done));
    });
    ASSERT_TRUE(told);
    EXPECT_EQ(told->kind, Kind::NotSent);
    EXPECT_EQ(told->why, StoreOutcome::Why::NotTaken);
    EXPECT_TRUE(changes.empty());
}

// Nothing reads a view back: a view whose reply is lost stays unknown and is never sent again
// by itself, and the next view of the lesson is a view of its own.
TEST_F(LessonActionsTest, AViewWhoseReplyIsLostStaysUnknownAndTheNextViewGoes) {
    service().setFault("GET", "services/norvo/coursemicro/viewlog/%@/%@", Fault(Fault::Outcome::ActThenClose, 0, 1));
    auto lost = outcomeOf([](store_action::Done done) { LessonActions::viewed(kLesson, "", std::move(done)); });
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->kind, Kind::Unknown);
    EXPECT_EQ(store_action::unknownEntries(&lesson_actions::viewed).size(), 1u);
    store_action::lookUpAgain("1001");
    auto next = outcomeOf([](store_action::Done done) { LessonActions::viewed(kLesson, "micro", std::move(done)); });
    ASSERT_TRUE(next);
    EXPECT_EQ(next->kind, Kind::Done);
    EXPECT_EQ(requestsTo(routes::lessonViewed), 2u);
    EXPECT_EQ(store_action::unknownEntries(&lesson_actions::viewed).size(), 1u);
    EXPECT_EQ(service().lastRequest(std::string("/services/norvo/coursemicro/viewlog/1001/") + kLesson)->queryValue("moduleType"),
              "micro");
    testing_support::checkNothingOutsideTheSendPath(lesson_actions::viewed);
}

}  // namespace
