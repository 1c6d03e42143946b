// The lesson store's reads answer only the user who asked. A reply or a failure that comes
// after another user signed in gives a lesson's screen nothing (it hears that the read is
// over, so that it stops waiting) and takes nothing into a list, whose screen hears nothing.

#include "microlessons/LessonStore.h"
#include "microlessons/LessonReads.h"
#include "support/StoreActionFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using platform::Json;
using testing_support::kLateReads;
using testing_support::LateRead;

namespace {

constexpr const char* kReadLesson = "6001";

class LessonReadsTest : public testing_support::StoreActionTest {};

// What a lesson's screen was told of one read.
struct ScreenTold {
    // Counts the calls rather than noting that one came, so a screen told twice fails the test as
    // surely as one never told.
    int times = 0;
    bool current = false;
    bool failed = false;
    bool value = false;
};

// Builds the callback handed to a read. It holds its own share of the record, so the record lives
// as long as the callback does, and it copies out of the read only what the checks need. What
// counts as a value differs by type, an optional for one read and a vector for another, so the
// caller passes that question in as hasValue.
template <class Value>
LessonReads::ReadTold<Value> toldInto(const std::shared_ptr<ScreenTold>& told,
                                      std::function<bool(const Value&)> hasValue) {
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
    // Each reply holds enough to pass its row's hasValue when it is taken: a lesson, a related
    // list with one entry, one comment. A false value at the end therefore means that the reply
    // was withheld and not that it was empty.
    const Row rows[] = {
        {"lesson",
         &routes::lessonInfo,
         {{"id", kReadLesson}, {"resourceId", "881001"}, {"resourceName", "认识分数"}},
         [](const std::shared_ptr<ScreenTold>& told) {
             return LessonReads::loadLesson(
                 kReadLesson,
                 toldInto<std::optional<Lesson>>(told, [](const auto& lesson) { return lesson.has_value(); }));
         }},
        {"related",
         &routes::lessonRelated,
         {{"description", "分数的说明"}, {"about", Json::array({{{"id", "6002"}, {"resourceName", "分数加法"}}})}},
         [](const std::shared_ptr<ScreenTold>& told) {
             return LessonReads::loadRelated(kReadLesson, toldInto<Related>(told, [](const Related& related) {
                                                 // The description alone does not count: the related
                                                 // lessons must have come through too.
                                                 return related && !related->lessons.empty();
                                             }));
         }},
        {"comments", &routes::lessonComments, Json::array({{{"id", "80001"}, {"uid", "1001"}, {"message", "好"}}}),
         [](const std::shared_ptr<ScreenTold>& told) {
             return LessonReads::loadComments(
                 kReadLesson, false,
                 toldInto<Comments>(told, [](const Comments& comments) { return !comments.empty(); }));
         }},
    };
    for (const Row& row : rows) {
        for (const LateRead& late : kLateReads) {
            SCOPED_TRACE(std::string(row.name) + ", " + late.name());
            auto told = std::make_shared<ScreenTold>();
            // The read is sent from inside the lambda, which checks that it really went out, as a
            // read refused at the start would test nothing about late answers.
            readAnsweredLate(*row.route, row.reply, late, [&] { EXPECT_EQ(row.read(told), LessonSent::Sent); });
            EXPECT_EQ(told->times, 1);
            // With another user signed in and a good reply, the screen is told once, with current
            // false and no value. With the same user and a failure it is told once, with current
            // true, failed true and no value.
            const bool current = !late.anotherSignedIn;
            EXPECT_EQ(told->current, current);
            EXPECT_EQ(told->value, current && !late.fails);
            // Whether a read that is no longer current reports a failure is left open, so failed
            // is checked for the current user only.
            if (current) {
                EXPECT_EQ(told->failed, late.fails);
            }
        }
    }
}

TEST_F(LessonReadsTest, AListPageAnsweredAfterAnotherSignInTakesNothingAndTellsNobody) {
    struct Row {
        const char* name;
        const Route* route;
        Json reply;
        // Sends the first page into a new list, whose row count is read by the second function.
        std::function<std::function<std::size_t()>(LessonReads::PageTold)> load;
    };
    const Row rows[] = {
        {"open lessons", &routes::openLessons, Json::array({{{"id", "6002"}, {"resourceName", "分数加法"}}}),
         [](LessonReads::PageTold told) {
             // The two lists have different types, so each row returns a function that reads its
             // list's size. That function also holds a share of the list, which keeps it alive
             // until the late reply has been dealt with.
             auto list = LessonReads::makeLessonList();
             EXPECT_TRUE(LessonReads::loadOpenPage(list, LessonQuery{}, {}, std::move(told)));
             return std::function<std::size_t()>([list] { return list->size(); });
         }},
        {"course choices", &routes::lessonCourses, Json::array({{{"id", "51"}, {"name", "分数"}}}),
         [](LessonReads::PageTold told) {
             auto list = LessonReads::makeCourseList();
             EXPECT_TRUE(LessonReads::loadCourseChoices(list, 1, std::move(told)));
             return std::function<std::size_t()>([list] { return list->size(); });
         }},
    };
    for (const Row& row : rows) {
        for (const LateRead& late : kLateReads) {
            SCOPED_TRACE(std::string(row.name) + ", " + late.name());
            int times = 0;
            PageResult page;
            std::function<std::size_t()> size;
            readAnsweredLate(*row.route, row.reply, late, [&] {
                // The callback writes into this round's local variables, so it has to be called
                // before the round ends.
                size = row.load([&](const PageResult& told) {
                    ++times;
                    page = told;
                });
            });
            // The reply holds one record, so an empty list here shows that it was dropped. Nobody
            // was told of a page, so there is no result left to check.
            if (late.anotherSignedIn) {
                EXPECT_EQ(times, 0);
                EXPECT_EQ(size(), 0u);
                continue;
            }
            EXPECT_EQ(times, 1);
            EXPECT_EQ(page.failed, late.fails);
            EXPECT_EQ(size(), late.fails ? 0u : 1u);
        }
    }
}

}  // namespace
