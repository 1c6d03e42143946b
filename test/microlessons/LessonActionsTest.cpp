// The lesson store's actions on the send path against the sample service: a comment and the
// removal of one's own comment whose replies are lost, looked up in the lesson's comments;
// a view whose reply is lost. Each ends with one outcome that only what the service holds
// decides, and a second send of the same action looks the first one up before it goes.

#include "microlessons/LessonStore.h"
#include "support/StoreActionTable.h"

#include "platform/Values.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Json;
using platform::textOf;
using testing_support::LookupFault;
using testing_support::LostReply;
using Kind = StoreOutcome::Kind;

namespace {

constexpr const char* kLesson = "6001";

class LessonActionsTest : public testing_support::StoreActionTest {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        signedInAs("1001", "teacher", "teacher123");
        token_ = LessonStore::shared().observe([this](const LessonChange& change) { changes.push_back(change); });
    }
    void TearDown() override {
        token_.reset();
        StoreActionTest::TearDown();
    }
    Json comments() { return serviceGet(std::string("courseMicroComment/") + kLesson + "/list"); }
    // The teacher's comments of `text` on the service.
    int own(const std::string& text) {
        int n = 0;
        for (const auto& comment : comments()) n += textOf(comment, "uid") == "1001" && textOf(comment, "message") == text;
        return n;
    }
    std::string idOf(const std::string& text) {
        for (const auto& comment : comments())
            if (textOf(comment, "uid") == "1001" && textOf(comment, "message") == text) return textOf(comment, "id");
        return "";
    }
    std::optional<StoreOutcome> comment(const std::string& text, const std::string& draftId) {
        return outcomeOf([&](store_action::Done done) {
            LessonStore::shared().sendComment(kLesson, false, text, "", "", draftId, std::move(done));
        });
    }
    std::optional<StoreOutcome> remove(const std::string& commentId) {
        return outcomeOf(
            [&](store_action::Done done) { LessonStore::shared().removeComment(kLesson, false, commentId, std::move(done)); });
    }
    std::vector<LessonChange> changes;
    std::shared_ptr<void> token_;
};

// A comment whose reply is lost: the teacher's comment of the text as sent, newer than the
// newest before the send, found once is the comment (its list published); none, it was not
// taken; two, or a lookup that fails in any way, unknown, nothing published. Sent again
// (the same draft), it is looked up first and goes only when the service does not hold it.
TEST_F(LessonActionsTest, ACommentWhoseReplyIsLostIsToldByTheLessonsComments) {
    auto cases = testing_support::lostReplyCases();
    cases.push_back({true, LookupFault::None, true});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name());
        // The text as typed holds what the service lists escaped.
        const std::string text = "第" + std::to_string(++n) + "条 <讲得> & 好";
        const std::string listed = "第" + std::to_string(n) + "条 &lt;讲得&gt; &amp; 好";
        const std::string draft = store_action::newDraftId();
        changes.clear();
        service().clearRequests();
        LostReply lost(service(), routes::lessonComment, c.acts, c.twice, routes::lessonComments, c.fault);
        auto first = comment(text, draft);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kind, c.expected());
        lost.end();
        EXPECT_EQ(requestsTo(routes::lessonComment), 1u);
        EXPECT_EQ(own(listed), c.acts ? (c.twice ? 2 : 1) : 0);
        if (c.expected() == Kind::Done) {
            ASSERT_EQ(changes.size(), 1u);
            EXPECT_EQ(changes[0].kind, LessonChange::Kind::Comments);
            EXPECT_NE(changes[0].comments.dump().find(idOf(listed)), std::string::npos);
            continue;
        }
        EXPECT_TRUE(changes.empty()) << "published what the service was not seen to hold";
        if (c.expected() == Kind::NotSent) {
            EXPECT_EQ(first->why, StoreOutcome::Why::NotTaken);
        }

        // The same comment sent again.
        auto second = comment(text, draft);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->kind, c.twice ? Kind::Unknown : Kind::Done);
        EXPECT_EQ(requestsTo(routes::lessonComment), c.acts ? 1u : 2u) << "sent again though the service had it";
        EXPECT_EQ(own(listed), c.twice ? 2 : 1);
    }
    testing_support::expectAllThroughTheSendPath();
}

// An answer that is no record says nothing of what the service did: the comments tell.
TEST_F(LessonActionsTest, ACommentAnsweredByNoRecordIsLookedUp) {
    sample_service::Fault list(sample_service::Fault::Outcome::Body, 0, 1);
    list.body = "[]";
    service().setFault("POST", "services/norvo/courseMicro/%@/%@/comment", list);
    auto told = comment("没有回音", store_action::newDraftId());
    ASSERT_TRUE(told);
    EXPECT_EQ(told->kind, Kind::NotSent);
    EXPECT_EQ(told->why, StoreOutcome::Why::NotTaken);
    EXPECT_TRUE(changes.empty());
}

// The removal of one's own comment whose reply is lost: the comment gone from the lesson's
// comments is the removal (published); still there, it was not taken; a lookup that fails,
// unknown, nothing published. Removed again, it is looked up first.
TEST_F(LessonActionsTest, ARemovalWhoseReplyIsLostIsToldByTheLessonsComments) {
    int n = 0;
    for (const auto& c : testing_support::lostReplyCases()) {
        SCOPED_TRACE(c.name());
        const std::string text = "要删的第" + std::to_string(++n) + "条";
        auto made = comment(text, store_action::newDraftId());
        ASSERT_TRUE(made && made->done());
        const std::string id = idOf(text);
        ASSERT_FALSE(id.empty());
        changes.clear();
        service().clearRequests();
        LostReply lost(service(), routes::lessonCommentRemove, c.acts, false, routes::lessonComments, c.fault);
        auto first = remove(id);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kind, c.expected());
        lost.end();
        EXPECT_EQ(own(text), c.acts ? 0 : 1);
        if (c.expected() == Kind::Done) {
            ASSERT_EQ(changes.size(), 1u);
            EXPECT_EQ(changes[0].kind, LessonChange::Kind::CommentRemoved);
            EXPECT_EQ(changes[0].commentId, id);
            continue;
        }
        EXPECT_TRUE(changes.empty());
        auto second = remove(id);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->kind, Kind::Done);
        EXPECT_EQ(requestsTo(routes::lessonCommentRemove), c.acts ? 1u : 2u);
        EXPECT_EQ(own(text), 0);
    }
    testing_support::expectAllThroughTheSendPath();
}

// Nothing reads a view back: a view whose reply is lost stays unknown and is never sent again
// by itself, and the next view of the lesson is a view of its own.
TEST_F(LessonActionsTest, AViewWhoseReplyIsLostStaysUnknownAndTheNextViewGoes) {
    service().setFault("GET", "services/norvo/coursemicro/viewlog/%@/%@",
                       sample_service::Fault(sample_service::Fault::Outcome::ActThenClose, 0, 1));
    auto lost = outcomeOf([](store_action::Done done) { LessonStore::shared().viewed(kLesson, "", std::move(done)); });
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->kind, Kind::Unknown);
    EXPECT_EQ(store_action::unknownEntries(&lesson_actions::viewed).size(), 1u);
    store_action::lookUpAgain("1001");
    auto next = outcomeOf([](store_action::Done done) { LessonStore::shared().viewed(kLesson, "micro", std::move(done)); });
    ASSERT_TRUE(next);
    EXPECT_EQ(next->kind, Kind::Done);
    EXPECT_EQ(requestsTo(routes::lessonViewed), 2u);
    EXPECT_EQ(service().lastRequest(std::string("/services/norvo/coursemicro/viewlog/1001/") + kLesson)->queryValue("moduleType"),
              "micro");
    testing_support::expectAllThroughTheSendPath();
}

}  // namespace
