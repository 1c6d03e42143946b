// A damaged database is set aside and made anew; what SQLite can still read of the person's
// unsent work in it (the box of unsent posts, the upload queues, the action journal) goes
// into the new file, and what could not be read is counted. The files are damaged at test
// time as other tools damage them: a page written over, the file cut short, its header
// wiped.

#include "core/MVTtirraDataBase.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/AppTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

using Json = nlohmann::json;
using DB = MVTtirraDataBase;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPage = 4096;
constexpr int kPosts = 6, kQueued = 3, kEntries = 4;

fs::path salvageDatabasePath() { return platform::Paths::documentsDirectory() / "tirraData.sql"; }

std::string postMarker(int n) { return "salvage-marker-post-" + std::to_string(n) + "-"; }

// The journal, then the queue, then the unsent posts, each post long enough to fill a page
// of its own; closed, so that the file holds it all.
void fillUnsentWork() {
    for (int n = 1; n <= kEntries; ++n) {
        const std::string key = "posts delete " + std::to_string(40 + n) + " 1001";
        ASSERT_TRUE(DB::insertJournalEntry({{"key", key},
                                            {"user", "1001"},
                                            {"store", "posts"},
                                            {"action", "delete"},
                                            {"item", std::to_string(40 + n)},
                                            {"state", "unknown"},
                                            {"record", {{"post", {{"id", std::to_string(40 + n)}}}}},
                                            {"began", 1700000000 + n}}));
    }
    for (int n = 1; n <= kQueued; ++n)
        ASSERT_GE(DB::insertUploadQueueEntry("post", "1001", {{"content", "排队的图说" + std::to_string(n)}}, Json::array()),
                  0);
    for (int n = 1; n <= kPosts; ++n) {
        const Json post = {{"content", postMarker(n) + std::string(3000, 'x')}, {"dynamicId", "d" + std::to_string(n)}};
        ASSERT_TRUE(DB::insertSaveDynamicWithDic(post, "d" + std::to_string(n), "1001"));
    }
    DB::close();
}

std::string fileBytes(const fs::path& file) { return platform::readFile(file).value_or(""); }

// Where the text first stands in the file.
std::size_t offsetOf(const std::string& text) {
    const std::string bytes = fileBytes(salvageDatabasePath());
    const auto at = bytes.find(text);
    EXPECT_NE(at, std::string::npos) << text << " is not in the file";
    return at;
}

void writeOver(std::size_t offset, const std::string& bytes) {
    std::fstream file(salvageDatabasePath(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> unsentContents() {
    std::vector<std::string> markers;
    for (const auto& post : DB::selectSaveDynamicData("1001")) {
        const std::string content = post.value("content", "");
        markers.push_back(content.substr(0, content.find('x')));
    }
    std::sort(markers.begin(), markers.end());
    return markers;
}

class DataBaseSalvageTest : public testing_support::AppTest {
protected:
    void TearDown() override {
        DB::close();
        AppTest::TearDown();
    }
};

TEST_F(DataBaseSalvageTest, WhatCanStillBeReadOfADamagedFileIsKeptAndWhatCannotIsCounted) {
    enum class Damage { PageOverwritten, CutShort, HeaderWiped };
    struct Case {
        const char* name;
        Damage damage;
        std::vector<int> postsKept;  // the unsent posts found in the new file
        int postsLost;
        bool postsWhole;
        int queuedKept, entriesKept;
    };
    const Case cases[] = {
        // The third post's page written over with zeros: that post alone is gone, and the
        // index of the box names it.
        {"a page written over", Damage::PageOverwritten, {1, 2, 4, 5, 6}, 1, true, kQueued, kEntries},
        // Cut where the fourth post begins: the three before it stay, the index names the
        // three after.
        {"the file cut short", Damage::CutShort, {1, 2, 3}, 3, true, kQueued, kEntries},
        // The first 100 bytes wiped: everything comes back once the header is rebuilt.
        {"the header wiped", Damage::HeaderWiped, {1, 2, 3, 4, 5, 6}, 0, true, kQueued, kEntries},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(platform::Paths::documentsDirectory()))
            if (entry.path().filename().string().rfind("tirraData.sql", 0) == 0) fs::remove(entry.path(), ec);
        ASSERT_NO_FATAL_FAILURE(fillUnsentWork());
        switch (c.damage) {
            case Damage::PageOverwritten: writeOver(offsetOf(postMarker(3)) / kPage * kPage, std::string(kPage, '\0')); break;
            case Damage::CutShort: fs::resize_file(salvageDatabasePath(), offsetOf(postMarker(4)) / kPage * kPage); break;
            case Damage::HeaderWiped: writeOver(0, std::string(100, '\0')); break;
        }
        const std::string damaged = fileBytes(salvageDatabasePath());

        // The first read that meets the damage sets the file aside.
        DB::selectSaveDynamicData("1001");
        const std::string aside = DB::setAsidePath();
        ASSERT_FALSE(aside.empty());
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(fileBytes(aside), damaged) << "the file set aside was changed";
        const std::optional<MVTDataBaseSalvage> salvage = DB::lastSalvage();
        ASSERT_TRUE(salvage);
        EXPECT_EQ(salvage->unsentPosts.kept, int(c.postsKept.size()));
        EXPECT_EQ(salvage->unsentPosts.lost, c.postsLost);
        EXPECT_EQ(salvage->unsentPosts.whole, c.postsWhole);
        EXPECT_EQ(salvage->queued.kept, c.queuedKept);
        EXPECT_EQ(salvage->journal.kept, c.entriesKept);
        EXPECT_EQ(salvage->queued.lost + salvage->journal.lost, 0);

        // The new file holds them: the box, the queue and the journal read as they were.
        std::vector<std::string> expected;
        for (int n : c.postsKept) expected.push_back(postMarker(n));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(unsentContents(), expected);
        const Json queued = DB::selectUploadQueueEntries("post", "1001");
        ASSERT_EQ(queued.size(), std::size_t(c.queuedKept));
        EXPECT_EQ(queued[0]["entry"].value("content", ""), "排队的图说1");
        const Json entries = DB::selectJournalEntries("1001");
        ASSERT_EQ(entries.size(), std::size_t(c.entriesKept));
        EXPECT_EQ(entries[0].value("key", ""), "posts delete 41 1001");
        EXPECT_EQ(entries[0].value("state", ""), "unknown");
        EXPECT_EQ(entries[0]["record"]["post"].value("id", ""), "41");
        EXPECT_EQ(DB::lastFault(), MVTDataBaseFault::None);
        DB::close();
        fs::remove(aside, ec);
    }
}

// A file of nothing but noise: nothing is kept, and nothing claims to be whole.
TEST_F(DataBaseSalvageTest, AFileOfNoiseKeepsNothingAndSaysSo) {
    std::string noise(64 * 1024, '\0');
    unsigned state = 12345;
    for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    ASSERT_TRUE(platform::writeFileAtomically(salvageDatabasePath(), noise));
    EXPECT_TRUE(DB::selectSaveDynamicData("1001").empty());
    const auto salvage = DB::lastSalvage();
    ASSERT_TRUE(salvage);
    for (const auto* table : {&salvage->unsentPosts, &salvage->queued, &salvage->journal}) {
        EXPECT_EQ(table->kept, 0);
        EXPECT_FALSE(table->whole);
    }
    // The new file works.
    EXPECT_TRUE(DB::insertSaveDynamicWithDic({{"content", "新的"}}, "d9", "1001"));
    EXPECT_EQ(DB::selectSaveDynamicData("1001").size(), 1u);
}

}  // namespace
