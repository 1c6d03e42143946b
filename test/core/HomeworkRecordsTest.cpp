// The records the homework screens draw, read once from their rows: hand-ins, subjects in
// their grid's order, pupils and classes as the pickers list them.
#include "core/HandIn.h"
#include "core/Pupil.h"
#include "core/SchoolClass.h"
#include "core/Subject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Json;

namespace {

// The two flags keep a real zero apart from no value: a count of 0 sets hasCount with fileCount 0,
// while a null, "(null)" or missing count leaves hasCount false with the same fileCount. An empty
// text or a placeholder is no dateline either. A row that is an array still gives a hand-in, with
// both flags off.
TEST(HomeworkRecordsTest, AHandInTellsATimeAndACountOnlyWhenTheyAreReallyThere) {
    struct Case {
        Json row;
        bool hasDateline;
        bool hasCount;
        long long files;
    } cases[] = {
        {{{"uid", 2101}, {"dateline", 1767500000}, {"count", "3"}}, true, true, 3},
        {{{"uid", "2101"}, {"dateline", nullptr}, {"count", nullptr}}, false, false, 0},
        {{{"uid", "2101"}, {"dateline", "<null>"}, {"count", "(null)"}}, false, false, 0},
        {{{"uid", "2101"}, {"dateline", ""}}, false, false, 0},
        {{{"uid", "2101"}, {"count", 0}}, false, true, 0},
        {Json::array(), false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.dump());
        const HandIn handIn = HandIn::fromJson(c.row);
        EXPECT_EQ(handIn.hasDateline, c.hasDateline);
        EXPECT_EQ(handIn.hasCount, c.hasCount);
        EXPECT_EQ(handIn.fileCount, c.files);
        // The row is kept as it came, placeholders included, even when no field could be read from
        // it.
        EXPECT_EQ(handIn.raw, c.row);
    }
    const HandIn named = HandIn::fromJson({{"uid", 2101}, {"name", "<null>"}, {"className", "三年级一班"}});
    EXPECT_EQ(named.uid, "2101");
    EXPECT_EQ(named.name, "");
    EXPECT_EQ(named.className, "三年级一班");
    EXPECT_FALSE(named.hasAnswers());
}

// The reply mixes two shapes. A row with an answers array gives its elements, a and b; a row
// without that key is taken as an answer itself, c. Null answers and the stray text add nothing,
// so the ids come out as a, b, c in reply order.
TEST(HomeworkRecordsTest, TheOwnAnswerGathersTheAnswersOfItsRowsAndTheResourcesItself) {
    const Json reply = Json::array({{{"uid", "1"}, {"answers", Json::array({{{"id", "a"}}, {{"id", "b"}}})}},
                                    {{"id", "c"}, {"fileType", "audio"}},
                                    {{"uid", "1"}, {"answers", nullptr}},
                                    "stray"});
    const auto own = HandIn::ownAnswer(reply);
    ASSERT_TRUE(own.has_value());
    ASSERT_TRUE(own->hasAnswers());
    std::vector<std::string> ids;
    for (const auto& answer : own->answers) ids.push_back(platform::textOf(answer, "id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
    // What the answer screen lays out: the voice apart, the files in order.
    ASSERT_TRUE(own->files.voice.has_value());
    // The audio answer c is taken out as the voice, which leaves a and b as the files, so index 1
    // is b.
    EXPECT_EQ(own->files.voice->id, "c");
    ASSERT_EQ(own->files.files.size(), 2u);
    EXPECT_EQ(own->files.files[1].id, "b");
    // Neither an object, though it has an answers key, nor null makes an own answer.
    EXPECT_FALSE(HandIn::ownAnswer(Json{{"answers", Json::array()}}).has_value());
    EXPECT_FALSE(HandIn::ownAnswer(nullptr).has_value());
}

// Number ids sort by value: 10, 9, 2 come out as 2, 9, 10, where a text order would put "10"
// first. Names and isNew travel with their ids, "1" and true both mean new, and the stray text is
// dropped.
TEST(HomeworkRecordsTest, SubjectsAreOrderedByIdNumbersByValueAndTellWhatIsNew) {
    const auto subjects = Subject::listFromJson(Json::array({{{"id", 10}, {"name", "物理"}, {"isNew", "1"}},
                                                             {{"id", 9}, {"name", "化学"}, {"isNew", true}},
                                                             "stray",
                                                             {{"id", 2}, {"name", "<null>"}, {"isNew", "0"}}}));
    ASSERT_TRUE(subjects.has_value());
    std::vector<std::string> ids;
    for (const auto& subject : *subjects) ids.push_back(subject.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "9", "10"}));
    EXPECT_EQ((*subjects)[0].name, "");
    EXPECT_FALSE((*subjects)[0].isNew);
    EXPECT_TRUE((*subjects)[1].isNew);
    EXPECT_TRUE((*subjects)[2].isNew);

    const auto texts = Subject::listFromJson(Json::array({{{"id", "12"}}, {{"id", "9"}}}));
    ASSERT_TRUE(texts.has_value());
    // Ids that are texts are not ordered by value: "12" stands before "9".
    EXPECT_EQ((*texts)[0].id, "12");
    // A reply that is no array gives nullopt and an empty array gives an empty list, so a caller
    // can tell the two apart.
    EXPECT_FALSE(Subject::listFromJson(Json{{"id", 1}}).has_value());
    EXPECT_TRUE(Subject::listFromJson(Json::array())->empty());
}

// Ids become text whether they arrive as numbers or strings, and null or "(null)" reads as an
// empty string.
TEST(HomeworkRecordsTest, PupilsAndClassesReadTheirIdsAsTextAndNoPlaceholderAsAName) {
    const Pupil hit = Pupil::fromJson({{"uid", 2103}, {"name", "张三"}, {"classId", 11}, {"className", "(null)"}});
    EXPECT_EQ(hit.uid, "2103");
    EXPECT_EQ(hit.classId, "11");
    EXPECT_EQ(hit.className, "");
    const Pupil nobody = Pupil::fromJson({{"uid", nullptr}, {"name", nullptr}});
    EXPECT_EQ(nobody.uid, "");
    EXPECT_EQ(nobody.name, "");

    // The 7 is skipped because it is no object, but the class without a name stays, with an empty
    // one; hence two classes from three entries.
    const auto classes = SchoolClass::listFromJson(Json::array({{{"id", 11}, {"name", "三年级一班"}}, 7, {{"id", "12"}}}));
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].id, "11");
    EXPECT_EQ(classes[0].name, "三年级一班");
    EXPECT_EQ(classes[1].id, "12");
    EXPECT_EQ(classes[1].name, "");
    // Unlike the subjects' list, a reply that is no array gives an empty list here, the same as no
    // classes.
    EXPECT_TRUE(SchoolClass::listFromJson(Json{{"id", 11}}).empty());
}

}  // namespace
