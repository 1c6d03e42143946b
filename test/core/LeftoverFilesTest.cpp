// The start's clean-up of the files the composers and recorders leave: what nothing stored
// names goes, what an unsent post, an upload queue entry or a cached message names stays,
// and nothing else of the home is touched.

#include "core/LeftoverFiles.h"
#include "core/MVTtirraDataBase.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/AppTest.h"
#include "support/OtherProgramsLock.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Every file under the home's documents folder, relative to it, sorted.
std::vector<std::string> homeListing() {
    std::vector<std::string> names;
    const fs::path documents = platform::Paths::documentsDirectory();
    for (const auto& entry : fs::recursive_directory_iterator(documents))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), documents).string());
    std::sort(names.begin(), names.end());
    return names;
}

class LeftoverFilesTest : public testing_support::AppTest {
protected:
    void TearDown() override {
        MVTtirraDataBase::close();
        AppTest::TearDown();
    }
    static fs::path documents() { return platform::Paths::documentsDirectory(); }
    static void touch(const fs::path& file) { ASSERT_TRUE(platform::writeFileAtomically(file, "bytes")); }
    static fs::file_time_type later() { return fs::file_time_type::clock::now() + std::chrono::seconds(5); }
};

TEST_F(LeftoverFilesTest, OnlyTheScreensOwnFilesThatNothingStoredNamesGo) {
    const fs::path downloads = documents() / "Downloads";
    fs::create_directories(downloads);
    // Named by unsent posts: two pictures and a take, and a clip of three joined takes.
    MVTtirraDataBase::insertSaveDynamicWithDic(
        {{"imagePath", {(documents() / "dyna20261214080000_1").string(), (documents() / "dyna20261214080000_2").string()}},
         {"vedioPath", "20261214080001"}},
        "1765699200", "1001");
    MVTtirraDataBase::insertSaveDynamicWithDic({{"imagePath", Json::array()}, {"vedioPath", "20261214080003_new_new"}},
                                               "1765699201", "1001");
    // Named by an upload queue entry, as that queue keeps them.
    MVTtirraDataBase::creatSaveDynamicTable();
    MVTtirraDataBase::close();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((documents() / "tirraData.sql").c_str(), &db), SQLITE_OK);
        const std::string files = Json::array({(documents() / "dyna20261214090000").string()}).dump();
        const std::string sql =
            "CREATE TABLE upload_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT, uid TEXT, entry TEXT, "
            "files TEXT); INSERT INTO upload_queue (kind,uid,entry,files) VALUES ('post','1001','{}','" +
            files + "');";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Named by a chat message that failed, which sends its take again.
    MVTtirraDataBase::insertMSGtable(
        Json::array({{{"id", 0}, {"uid", "2001"}, {"attachments", {{{"type", "audio"}, {"resModuleId", "20261214080002"}}}}}}),
        "1001");

    for (const char* name : {"dyna20261214080000_1", "dyna20261214080000_2", "dyna20261214090000",
                             // A picture of a composer quit while open, one whose name only
                             // begins like a kept one's.
                             "dyna20261214100000", "dyna20261214080000_12",
                             // Not a screen's own: stays whatever names it.
                             "preferences.txt"})
        touch(documents() / name);
    for (const char* name : {"20261214080001.wav", "20261214080001wavToAmr.amr", "20261214080002wavToAmr.amr",
                             // Takes nothing names: one replaced, one of a lost upload.
                             "20261214110000.wav", "20261214110000wavToAmr.amr", "20261214120000wavToAmr.amr",
                             // A joined clip kept, and one of a composer quit while open.
                             "20261214080003_new_new.wav", "20261214080003_new_newwavToAmr.amr",
                             "20261214130000_new.wav", "20261214130000_newwavToAmr.amr",
                             // Downloads, not takes.
                             "880005.wav", "880005.amr", "cached.png", "20261214130000_old.wav"})
        touch(downloads / name);
    const auto before = homeListing();

    const auto removed = leftovers::removeUnreferenced(later());

    std::vector<std::string> gone = {"Downloads/20261214110000.wav", "Downloads/20261214110000wavToAmr.amr",
                                     "Downloads/20261214120000wavToAmr.amr", "Downloads/20261214130000_new.wav",
                                     "Downloads/20261214130000_newwavToAmr.amr", "dyna20261214080000_12",
                                     "dyna20261214100000"};
    std::vector<std::string> expected;
    std::set_difference(before.begin(), before.end(), gone.begin(), gone.end(), std::back_inserter(expected));
    // (`gone` is sorted as the listing is.)
    EXPECT_EQ(homeListing(), expected);
    EXPECT_EQ(removed.size(), gone.size());
}

TEST_F(LeftoverFilesTest, FilesOfThisRunAnUnreadableDatabaseAndADamagedOneSetAsideKeepEverything) {
    touch(documents() / "dyna20261214100000");
    // Made after the launch: a composer open now owns it.
    EXPECT_TRUE(leftovers::removeUnreferenced(fs::file_time_type::clock::now() - std::chrono::seconds(60)).empty());
    EXPECT_TRUE(fs::exists(documents() / "dyna20261214100000"));

    // A database that can't be read names nothing that is known: nothing goes.
    MVTtirraDataBase::insertSaveVersion("1.0.0");
    MVTtirraDataBase::close();
    testing_support::OtherProgramsLock holder(true);
    EXPECT_TRUE(leftovers::removeUnreferenced(later()).empty());
    EXPECT_TRUE(fs::exists(documents() / "dyna20261214100000"));
    holder.release();

    // Nor while a damaged database is kept aside: its unsent posts may name the file.
    touch(documents() / "tirraData.sql.damaged-20261214-080000");
    EXPECT_TRUE(leftovers::removeUnreferenced(later()).empty());
    fs::remove(documents() / "tirraData.sql.damaged-20261214-080000");
    EXPECT_EQ(leftovers::removeUnreferenced(later()).size(), 1u);
}

// What a killed run left half written goes at the next start: the hidden temporary files
// of downloads and of replaced files, and the hidden folders of archives being unpacked, in
// the documents folder and the folders in it; what this run writes now, and everything
// else, stays.
TEST_F(LeftoverFilesTest, WhatAKilledRunLeftHalfWrittenGoesAndNothingElse) {
    const fs::path downloads = documents() / "Downloads";
    const fs::path library = documents() / "2001Downloads";
    const std::string other = "999999";  // the number of a process that wrote them
    const std::vector<fs::path> left = {
        downloads / (".attachs_880003.txt.download-" + other + "-0"),
        library / (".作业答案.zip.download-" + other + "-12"),
        documents() / ("recipients.json.tmp" + other + "-3"),
        library / (".作业答案.unpacking-1") / "课件" / "讲义.txt",
    };
    const std::vector<fs::path> kept = {
        downloads / "attachs_880003.txt",
        library / "作业答案.zip",
        library / "作业答案" / ".hidden.download-notes.txt",
        library / "作业答案" / ".x.download-1-2",  // below an unpacked folder: the user's own
        downloads / "report.tmp2024.txt",
        downloads / ".download-1-2",
        documents() / "tirraData.sql",
    };
    for (const auto& file : left) touch(file);
    for (const auto& file : kept) touch(file);
    // Written by this process: a download or replacement under way now.
    const std::string self = std::to_string(::getpid());
    const fs::path ours = downloads / (".attachs_1.pdf.download-" + self + "-0");
    touch(ours);

    const auto removed = leftovers::removeInterruptedWrites(later());
    for (const auto& file : left) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_FALSE(fs::exists(library / ".作业答案.unpacking-1"));
    for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(ours));
    EXPECT_EQ(removed.size(), left.size());

    // Made after the launch: nothing of it goes.
    touch(left[0]);
    EXPECT_TRUE(leftovers::removeInterruptedWrites(fs::file_time_type::clock::now() - std::chrono::seconds(60)).empty());
    EXPECT_TRUE(fs::exists(left[0]));
}

}  // namespace
