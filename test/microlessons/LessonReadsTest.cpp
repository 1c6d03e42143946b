// The lesson store's reads answer only the user who asked. A reply or a failure that comes
// after another user signed in gives a lesson's screen nothing (it hears that the read is
// over, so that it stops waiting) and takes nothing toldInto a list, whose screen hears nothing.

#include "microlessons/LessonStore.h"
#include "support/StoreActionFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using platform::Json;
using sample_service::Fault;
using testing_support::servicePattern;

namespace {

constexpr const char* kReadLesson = "6001";
// Long enough for the test to sign another user in before the answer comes.
constexpr double kHeldBack = 0.3;

enum class ReadMoment { SameUser, AnotherSignedIn };
enum class ReadAnswer { Reply, Failure };

struct ReadCase {
    ReadMoment moment;
    ReadAnswer answer;
};
const ReadCase kReadCases[] = {{ReadMoment::SameUser, ReadAnswer::Reply},
                               {ReadMoment::SameUser, ReadAnswer::Failure},
                               {ReadMoment::AnotherSignedIn, ReadAnswer::Reply},
                               {ReadMoment::AnotherSignedIn, ReadAnswer::Failure}};

std::string readCaseName(const ReadCase& c) {
    return std::string(c.moment == ReadMoment::SameUser ? "same user, " : "another signed in, ") +
           (c.answer == ReadAnswer::Reply ? "reply" : "failure");
}

class LessonReadsTest : public testing_support::StoreActionTest {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        signedInAs("1001", "teacher", "teacher123");
    }
    // `route` answers `reply` (or fails), held back; `send` goes as the teacher, and with
    // `AnotherSignedIn` a student signs in before the answer comes. Waits until it came.
    void sendAndAnswer(const ReadCase& c, const Route& route, const Json& reply, const std::function<void()>& send) {
        signedInAs("1001", "teacher", "teacher123");
        service().clearFaults();
        const std::string method(route.method), pattern = servicePattern(route);
        service().route(method, pattern, [reply](const sample_service::RecordedRequest&) {
            return sample_service::Reply::json(reply);
        });
        service().setFault(method, pattern,
                           Fault(c.answer == ReadAnswer::Reply ? Fault::Outcome::Answer : Fault::Outcome::ServerError,
                                 kHeldBack));
        const std::size_t before = requestsTo(route);
        send();
        if (c.moment == ReadMoment::AnotherSignedIn) signedInAs("2001", "student", "student123");
        EXPECT_TRUE(pumpUntil([&] { return requestsTo(route) > before; }));
        EXPECT_TRUE(waitForReplies());
    }
};

// What a lesson's screen was told of one read.
struct ScreenTold {
    int times = 0;
    bool current = false;
    bool failed = false;
    bool value = false;
};

template <class Value>
LessonStore::ReadTold<Value> toldInto(const std::shared_ptr<ScreenTold>& told, std::function<bool(const Value&)> hasValue) {
    return [told, hasValue](const LessonRead<Value>& read) {
        ++told->times;
        told->current = read.current;
        told->failed = read.failed;
        told->value = hasValue(read.value);
    };
}

TEST_F(LessonReadsTest, AScreenReadAnsweredAfterAnotherSignInTellsItsScreenOnlyThatItIsOver) {
    using Related = std::optional<RelatedLessons>;
    using Comments = std::vector<LessonComment>;
    struct Row {
        const char* name;
        const Route* route;
        Json reply;
        std::function<LessonSent(const std::shared_ptr<ScreenTold>&)> read;
    };
    const Row rows[] = {
        {"lesson", &routes::lessonInfo, {{"id", kReadLesson}, {"resourceId", "881001"}, {"resourceName", "认识分数"}},
         [](const std::shared_ptr<ScreenTold>& told) {
             return LessonStore::shared().loadLesson(
                 kReadLesson, toldInto<std::optional<Lesson>>(told, [](const auto& lesson) { return lesson.has_value(); }));
         }},
        {"related", &routes::lessonRelated,
         {{"description", "分数的说明"}, {"about", Json::array({{{"id", "6002"}, {"resourceName", "分数加法"}}})}},
         [](const std::shared_ptr<ScreenTold>& told) {
             return LessonStore::shared().loadRelated(
                 kReadLesson, toldInto<Related>(told, [](const Related& related) { return related && !related->lessons.empty(); }));
         }},
        {"comments", &routes::lessonComments, Json::array({{{"id", "80001"}, {"uid", "1001"}, {"message", "好"}}}),
         [](const std::shared_ptr<ScreenTold>& told) {
             return LessonStore::shared().loadComments(
                 kReadLesson, false, toldInto<Comments>(told, [](const Comments& comments) { return !comments.empty(); }));
         }},
    };
    for (const Row& row : rows) {
        for (const ReadCase& c : kReadCases) {
            SCOPED_TRACE(std::string(row.name) + ", " + readCaseName(c));
            auto told = std::make_shared<ScreenTold>();
            sendAndAnswer(c, *row.route, row.reply, [&] { EXPECT_EQ(row.read(told), LessonSent::Sent); });
            EXPECT_EQ(told->times, 1);
            const bool current = c.moment == ReadMoment::SameUser;
            EXPECT_EQ(told->current, current);
            EXPECT_EQ(told->value, current && c.answer == ReadAnswer::Reply);
            if (current) {
                EXPECT_EQ(told->failed, c.answer == ReadAnswer::Failure);
            }
        }
    }
}

TEST_F(LessonReadsTest, AListPageAnsweredAfterAnotherSignInTakesNothingAndTellsNobody) {
    struct Row {
        const char* name;
        const Route* route;
        Json reply;
        // Sends the first page toldInto a new list, whose row count is read by the second function.
        std::function<std::function<std::size_t()>(LessonStore::PageTold)> load;
    };
    const Row rows[] = {
        {"open lessons", &routes::openLessons, Json::array({{{"id", "6002"}, {"resourceName", "分数加法"}}}),
         [](LessonStore::PageTold told) {
             auto list = LessonStore::makeLessonList();
             EXPECT_TRUE(LessonStore::shared().loadOpenPage(list, LessonQuery{}, {}, std::move(told)));
             return std::function<std::size_t()>([list] { return list->size(); });
         }},
        {"course choices", &routes::lessonCourses, Json::array({{{"id", "51"}, {"name", "分数"}}}),
         [](LessonStore::PageTold told) {
             auto list = LessonStore::makeCourseList();
             EXPECT_TRUE(LessonStore::shared().loadCourseChoices(list, 1, std::move(told)));
             return std::function<std::size_t()>([list] { return list->size(); });
         }},
    };
    for (const Row& row : rows) {
        for (const ReadCase& c : kReadCases) {
            SCOPED_TRACE(std::string(row.name) + ", " + readCaseName(c));
            int times = 0;
            LessonPage page;
            std::function<std::size_t()> size;
            sendAndAnswer(c, *row.route, row.reply, [&] {
                size = row.load([&](const LessonPage& told) {
                    ++times;
                    page = told;
                });
            });
            if (c.moment == ReadMoment::AnotherSignedIn) {
                EXPECT_EQ(times, 0);
                EXPECT_EQ(size(), 0u);
                continue;
            }
            EXPECT_EQ(times, 1);
            EXPECT_EQ(page.failed, c.answer == ReadAnswer::Failure);
            EXPECT_EQ(size(), c.answer == ReadAnswer::Reply ? 1u : 0u);
        }
    }
}

}  // namespace
