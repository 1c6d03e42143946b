/*
 * Feeds literal JSON rows to MVTFIleInfo and compares the fields and derived values that come
 * back. One table of objects goes through fromItem, which must yield a record for each; values
 * that are no JSON object then go through both fromItem and fromJson, which answer them
 * differently. A last table checks how a name and a suffix are joined for display.
 */
#include "core/FileRecord.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using platform::Json;

namespace {

struct FileCase {
    const char* body;
    const char* id;
    long long idNumber;
    const char* fileName;
    // A missing, null, empty or placeholder suffix must read as nullopt here, while lowerSuffix
    // gives "" for the same rows.
    std::optional<std::string> suffix;
    const char* lowerSuffix;
    const char* seconds;
    long long secondsNumber;
    long long dateline;
};

// Numbers and numeric text must read alike. An id of "12x" keeps its text but has the number 0,
// not 12; 4.0 becomes "4", and a dateline of 12.5 is cut to 12. resourceName wins over resName,
// which is used when the first is null.
TEST(FileRecordTest, ReadsAFilesFieldsLeniently) {
    const FileCase cases[] = {
        {R"j({"id":12,"resourceName":"讲义.pdf","suffix":"PDF","duration":5,"dateline":1700000000})j", "12", 12,
         "讲义.pdf", "PDF", "pdf", "5", 5, 1700000000},
        {R"j({"id":"12","resName":"讲义","suffix":"pdf","duration":"5","dateline":"1700000000"})j", "12", 12, "讲义",
         "pdf", "pdf", "5", 5, 1700000000},
        {R"j({"id":"12x","resourceName":"先","resName":"后","dateline":"昨天"})j", "12x", 0, "先", std::nullopt, "",
         "", 0, 0},
        {R"j({"id":null,"resourceName":null,"resName":"后","suffix":null,"duration":null})j", "", 0, "后",
         std::nullopt, "", "", 0, 0},
        {R"j({"id":"<null>","resourceName":"(null)","suffix":"(null)","duration":"<null>"})j", "", 0, "",
         std::nullopt, "", "", 0, 0},
        {R"j({"resourceName":"","suffix":"<null>","duration":"(null)"})j", "", 0, "", std::nullopt, "", "", 0, 0},
        {R"j({"suffix":"","duration":""})j", "", 0, "", std::nullopt, "", "", 0, 0},
        {R"j({"id":4.0,"suffix":7,"duration":0,"dateline":12.5})j", "4", 4, "", "7", "7", "0", 0, 12},
        {R"j({})j", "", 0, "", std::nullopt, "", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto info = MVTFIleInfo::fromItem(Json::parse(c.body));
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->id, c.id);
        EXPECT_EQ(info->idNumber(), c.idNumber);
        EXPECT_EQ(info->fileName, c.fileName);
        EXPECT_EQ(info->suffixText(), c.suffix);
        EXPECT_EQ(info->lowerSuffix(), c.lowerSuffix);
        EXPECT_EQ(info->seconds, c.seconds);
        // Having a length goes by the text, not the number: a duration of 0 reads as "0" and
        // counts as a length, though secondsNumber is 0 for a missing one too.
        EXPECT_EQ(info->hasLength(), *c.seconds != '\0');
        EXPECT_EQ(info->secondsNumber(), c.secondsNumber);
        EXPECT_EQ(info->datelineSeconds(), c.dateline);
        EXPECT_EQ(info->raw.dump(), Json::parse(c.body).dump());
    }
    // For a value that is no object, fromItem gives nullopt, while fromJson gives a record with
    // empty fields that still keeps the value in raw.
    for (const char* nothing : {"[{\"id\":1}]", "null", R"j("a.pdf")j", "12"}) {
        EXPECT_FALSE(MVTFIleInfo::fromItem(Json::parse(nothing)).has_value()) << nothing;
        const MVTFIleInfo info = MVTFIleInfo::fromJson(Json::parse(nothing));
        EXPECT_TRUE(info.id.empty() && info.fileName.empty() && info.seconds.empty() && !info.suffixText())
            << nothing;
        EXPECT_EQ(info.raw.dump(), Json::parse(nothing).dump());
    }
}

// Without a name the suffix alone shows nothing, so "" with "pdf" gives "" and not ".pdf".
TEST(FileRecordTest, ANameShowsItsSuffixOnlyWhenBothAreThere) {
    const struct {
        const char* name;
        const char* suffix;
        const char* shown;
    } cases[] = {{"讲义", "pdf", "讲义.pdf"}, {"讲义", "", "讲义"}, {"", "pdf", ""}, {"", "", ""}};
    for (const auto& c : cases) EXPECT_EQ(MVTFIleInfo::nameWithSuffix(c.name, c.suffix), c.shown) << c.name << c.suffix;
}

}  // namespace
