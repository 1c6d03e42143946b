// The quiz records: the filter choices and what a page asks with them, the picker's
// options by the shape of their reply, and an answer record read back as it was sent.

#include "core/FilterChoice.h"
#include "core/Question.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Json;

namespace {

using Kind = FilterChoice::Kind;

FilterChoice choice(Kind kind, const Json& row) {
    auto read = FilterChoice::fromJson(kind, row);
    EXPECT_TRUE(read) << row.dump();
    return read.value_or(FilterChoice{});
}

// A page asks for each choice's ids as the service wrote them, and never for an id the
// choice holds no value for: no "(null)", "<null>" or empty text goes with the request.
TEST(QuizRecordsTest, APageAsksForTheIdsTheChoicesHold) {
    const struct {
        const char* name;
        FilterPicks picks;
        Json asked;
    } cases[] = {
        {"none", {}, Json::object()},
        {"a level",
         {.level = choice(Kind::Level, {{"levelId", 2}, {"grade", "4"}, {"levelGradeName", "四年级"}})},
         {{"levelId", "2"}, {"grade", "4"}}},
        {"a level without its grade",
         {.level = choice(Kind::Level, {{"levelId", "2"}, {"levelGradeName", "初中"}})},
         {{"levelId", "2"}}},
        {"a subject whose id is null", {.subject = choice(Kind::Subject, {{"subjectId", nullptr}})}, Json::object()},
        {"a subject whose id is \"<null>\"", {.subject = choice(Kind::Subject, {{"subjectId", "<null>"}})}, Json::object()},
        {"a teacher", {.third = choice(Kind::Teacher, {{"teacherId", 1001}, {"authorName", "王老师"}})},
         {{"teacherId", "1001"}}},
        {"a topic", {.third = choice(Kind::Topic, {{"id", "7"}, {"tagName", "古诗词"}})}, {{"tagId", "7"}}},
    };
    for (const auto& c : cases) {
        Json asked = Json::object();
        c.picks.addParameters(asked);
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

TEST(QuizRecordsTest, ChoicesAreTheSameByTheirNumbers) {
    const FilterChoice fourth = choice(Kind::Level, {{"levelId", 1}, {"grade", 4}});
    EXPECT_TRUE(fourth.sameAs(choice(Kind::Level, {{"levelId", "1"}, {"grade", "4"}})));
    EXPECT_FALSE(fourth.sameAs(choice(Kind::Level, {{"levelId", 1}, {"grade", 5}})));
    EXPECT_FALSE(fourth.sameAs(choice(Kind::Subject, {{"subjectId", 1}})));
    EXPECT_FALSE(FilterChoice::fromJson(Kind::Subject, "数学")) << "a value that is no record is no choice";
}

TEST(QuizRecordsTest, OptionsByTheShapeOfTheirReply) {
    const Json lists = {{"gradLevelList", Json::array({{{"levelId", 1}}, "stray", nullptr})},
                        {"subjectList", Json::array({{{"subjectId", 2}}})},
                        {"teacherList", Json::array({{{"teacherId", 3}}})},
                        {"tagList", Json::array({{{"id", 4}}, {{"id", 5}}})}};
    const struct {
        const char* name;
        Json reply;
        bool open;
        // The counts of the three tabs; -1: no options at all.
        int levels, subjects, thirds;
    } cases[] = {
        {"a list whose first element holds them", Json::array({lists}), false, 1, 1, 1},
        {"an empty list", Json::array(), false, 0, 0, 0},
        {"a list of no record", Json::array({"x"}), false, 0, 0, 0},
        {"a record where a list is answered", lists, false, -1, 0, 0},
        {"the open lessons' record", lists, true, 1, 1, 2},
        {"a list where the open lessons' record is answered", Json::array({lists}), true, -1, 0, 0},
        {"no body", nullptr, false, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto options = FilterOptions::fromJson(c.reply, c.open);
        ASSERT_EQ(options.has_value(), c.levels >= 0);
        if (!options) continue;
        EXPECT_EQ(int(options->ofTab(1).size()), c.levels);
        EXPECT_EQ(int(options->ofTab(2).size()), c.subjects);
        EXPECT_EQ(int(options->ofTab(3).size()), c.thirds);
    }
}

// A question's picture button fetches the picture by its id: a picture the question names
// no id for has no button, rather than one that asks for "(null)".
TEST(QuizRecordsTest, AQuestionsPictureIsItsId) {
    const struct {
        Json fileType;
        Json id;
        std::optional<std::string> picture;
    } cases[] = {
        {"image", 88, "88"},
        {"image", "88", "88"},
        {"image", nullptr, std::nullopt},
        {"image", "(null)", std::nullopt},
        {"image", "<null>", std::nullopt},
        {"doc", 88, std::nullopt},
        {nullptr, 88, std::nullopt},
    };
    for (const auto& c : cases) {
        const Question question =
            Question::fromJson({{"id", 1}, {"questionType", 0}, {"fileType", c.fileType}, {"resourceModuleId", c.id}});
        EXPECT_EQ(question.pictureId, c.picture) << c.fileType.dump() << " " << c.id.dump();
    }
}

// What a sheet sent is read back from the journal by the change that tells it: the same
// records, and a question takes each once.
TEST(QuizRecordsTest, AnAnswerReadBackIsTheAnswerSent) {
    const std::vector<TestAnswer> sent = {
        {"11", 1, std::string("2|0")},
        {"12", 0, std::vector<TestAnswer::Entry>{{"甲", "1"}, {"a &amp; b", "2"}}},
        {"13", 2, std::string("")},
        {"14", 2, std::string("(null)")},
    };
    Json records = Json::array();
    for (const auto& answer : sent) records.push_back(answer.json());
    EXPECT_EQ(records[0], Json({{"id", "11"}, {"success", "1"}, {"answer", "2|0"}}));
    EXPECT_EQ(TestAnswer::listOf(records), sent);

    const Question open = Question::fromJson({{"id", "12"}, {"questionType", 4}, {"answer", Json::array()}});
    ASSERT_FALSE(open.studentAnswer);
    EXPECT_FALSE(sent[1].shownBy(open));
    const Question taken = sent[1].takenInto(open);
    ASSERT_TRUE(taken.studentAnswer);
    ASSERT_EQ(taken.studentAnswer->size(), 2u);
    EXPECT_EQ((*taken.studentAnswer)[1].text, "a & b");
    EXPECT_EQ(taken.success, 0);
    EXPECT_TRUE(sent[1].shownBy(taken));
    EXPECT_FALSE(sent[0].shownBy(taken));
}

}  // namespace
