// The local database when its file can't be used: locked by another program, damaged,
// read-only or on a failing disk. Each is told apart from an empty file, a read on the main
// thread never waits longer than a moment, and a damaged file is set aside, not lost.

#include "core/MVTtirraDataBase.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "support/AppTest.h"
#include "support/OtherProgramsLock.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

using Json = nlohmann::json;
using testing_support::OtherProgramsLock;
using DB = MVTtirraDataBase;
namespace fs = std::filesystem;

namespace {

fs::path faultDatabasePath() { return platform::Paths::documentsDirectory() / "tirraData.sql"; }

const Json kSavedUser = {{"userName", "teacher"}, {"userPassword", "teacher123"}, {"userId", "1001"}};

std::string randomBytes(std::size_t size) {
    std::mt19937 random(42);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

// A file whose saved user lies past its first 16 KiB: many feed rows were stored first.
void fillFeedThenSavedUser() {
    Json posts = Json::array();
    for (int i = 1; i <= 200; ++i) posts.push_back({{"id", std::to_string(i)}, {"content", std::string(400, 'x')}});
    DB::insertDynamicWithArr(posts, "1001");
    DB::deleteSaveUser();
    DB::insertSaveUserTableWithDict(kSavedUser);
    DB::close();
}

void truncateTo(const fs::path& file, std::uintmax_t size) { fs::resize_file(file, size); }

// The files the documents folder holds whose names start with the database's.
std::vector<std::string> databaseFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(platform::Paths::documentsDirectory()))
        if (entry.path().filename().string().rfind("tirraData.sql", 0) == 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DataBaseFaultTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        reported_.clear();
        DB::setFaultObserver([this](MVTDataBaseFault fault) { reported_.push_back(fault); });
    }
    void TearDown() override {
        DB::simulateDiskFault(MVTDataBaseDiskFault::None);
        DB::setFaultObserver(nullptr);
        DB::close();
        AppTest::TearDown();
    }

    std::vector<MVTDataBaseFault> reported_;
};

TEST_F(DataBaseFaultTest, EachFaultOfTheFileIsToldApartFromAnEmptyOne) {
    enum class Fixture { Sound, Empty, WriteLocked, ExclusivelyLocked, RandomBytes, Truncated, ReadOnlyFile,
                         ReadOnlyFolder, FailingDisk };
    struct Case {
        const char* name;
        Fixture fixture;
        bool userRead;              // the saved user comes back
        MVTDataBaseFault readFault;
        bool writeTaken;            // a new saved-user row is stored
        MVTDataBaseFault writeFault;
    };
    using F = MVTDataBaseFault;
    const Case cases[] = {
        {"sound", Fixture::Sound, true, F::None, true, F::None},
        {"empty", Fixture::Empty, false, F::None, true, F::None},
        {"locked for writing", Fixture::WriteLocked, true, F::None, false, F::Busy},
        {"locked exclusively", Fixture::ExclusivelyLocked, false, F::Busy, false, F::Busy},
        {"random bytes", Fixture::RandomBytes, false, F::Damaged, true, F::None},
        {"truncated", Fixture::Truncated, false, F::Damaged, true, F::None},
        {"read-only file", Fixture::ReadOnlyFile, true, F::None, false, F::ReadOnly},
        {"read-only folder", Fixture::ReadOnlyFolder, true, F::ReadOnly, false, F::ReadOnly},
        {"failing disk", Fixture::FailingDisk, true, F::None, false, F::IOError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DB::close();
        for (const auto& name : databaseFiles()) fs::remove(platform::Paths::documentsDirectory() / name);
        if (c.fixture != Fixture::Empty) fillFeedThenSavedUser();
        std::unique_ptr<OtherProgramsLock> holder;
        switch (c.fixture) {
            case Fixture::WriteLocked: holder = std::make_unique<OtherProgramsLock>(false); break;
            case Fixture::ExclusivelyLocked: holder = std::make_unique<OtherProgramsLock>(true); break;
            case Fixture::RandomBytes: platform::writeFileAtomically(faultDatabasePath(), randomBytes(64 * 1024)); break;
            case Fixture::Truncated: truncateTo(faultDatabasePath(), 16 * 1024); break;
            case Fixture::ReadOnlyFile: DB::simulateDiskFault(MVTDataBaseDiskFault::ReadOnlyFile); break;
            case Fixture::ReadOnlyFolder: DB::simulateDiskFault(MVTDataBaseDiskFault::ReadOnlyFolder); break;
            case Fixture::FailingDisk: DB::simulateDiskFault(MVTDataBaseDiskFault::FailingDisk); break;
            default: break;
        }

        Json user;
        // The main thread waits a moment for a lock, never the seconds it used to: how long
        // is bench_database's figure.
        user = DB::selectSaveUserUserNameAndPassward();
        EXPECT_EQ(user == kSavedUser, c.userRead) << user.dump();
        if (!c.userRead) {
            EXPECT_TRUE(user.empty()) << user.dump();
        }
        EXPECT_EQ(DB::lastFault(), c.readFault);

        const bool taken = DB::insertSaveUserTableWithDict({{"userName", "student"}});
        EXPECT_EQ(taken, c.writeTaken);
        EXPECT_EQ(DB::lastFault(), c.writeFault);
        DB::simulateDiskFault(MVTDataBaseDiskFault::None);
        holder.reset();
    }
}

TEST_F(DataBaseFaultTest, ADamagedFileIsSetAsideWithItsLogUnderANameThatSaysSoAndAnewOneIsMade) {
    const std::string damaged = randomBytes(20000);
    platform::writeFileAtomically(faultDatabasePath(), damaged);
    platform::writeFileAtomically(faultDatabasePath().string() + "-wal", "log");
    platform::writeFileAtomically(faultDatabasePath().string() + "-shm", std::string(32768, '\0'));

    EXPECT_EQ(DB::selectSaveVersion(), "");
    EXPECT_EQ(DB::lastFault(), MVTDataBaseFault::Damaged);

    const std::string aside = DB::setAsidePath();
    EXPECT_TRUE(std::regex_match(fs::path(aside).filename().string(),
                                 std::regex(R"(tirraData\.sql\.damaged-\d{8}-\d{6})")))
        << aside;
    EXPECT_EQ(platform::readFile(aside), damaged);
    EXPECT_EQ(platform::readFile(aside + "-wal"), "log");
    // The shared index is only ever rebuilt from the log: opening the file made it anew.
    EXPECT_TRUE(fs::exists(aside + "-shm"));

    // The new file works at once, and the user was told once.
    EXPECT_TRUE(DB::insertSaveVersion("1.0.0"));
    EXPECT_EQ(DB::selectSaveVersion(), "1.0.0");
    EXPECT_EQ(DB::lastFault(), MVTDataBaseFault::None);
    platform::RunLoop::main().pump();
    EXPECT_EQ(reported_, std::vector<MVTDataBaseFault>{MVTDataBaseFault::Damaged});
}

TEST_F(DataBaseFaultTest, EachKindOfFaultIsReportedOnceOnTheMainLoop) {
    DB::insertSaveVersion("1.0.0");
    DB::simulateDiskFault(MVTDataBaseDiskFault::ReadOnlyFile);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(DB::insertSaveVisible("1", "1001"));
    // Reads still work and report nothing.
    EXPECT_EQ(DB::selectSaveVersion(), "1.0.0");
    EXPECT_TRUE(reported_.empty());
    platform::RunLoop::main().pump();
    EXPECT_EQ(reported_, std::vector<MVTDataBaseFault>{MVTDataBaseFault::ReadOnly});
    // A failing disk takes no writes either: to the user it is the same.
    DB::simulateDiskFault(MVTDataBaseDiskFault::FailingDisk);
    EXPECT_FALSE(DB::deleteSaveVersion());
    EXPECT_EQ(DB::lastFault(), MVTDataBaseFault::IOError);
    platform::RunLoop::main().pump();
    EXPECT_EQ(reported_, std::vector<MVTDataBaseFault>{MVTDataBaseFault::ReadOnly});
    // Another program's lock is another thing.
    DB::simulateDiskFault(MVTDataBaseDiskFault::None);
    DB::close();
    OtherProgramsLock holder(true);
    EXPECT_EQ(DB::selectSaveVersion(), "");
    EXPECT_EQ(DB::selectSaveVersion(), "");
    platform::RunLoop::main().pump();
    EXPECT_EQ(reported_, (std::vector<MVTDataBaseFault>{MVTDataBaseFault::ReadOnly, MVTDataBaseFault::Busy}));
}

TEST_F(DataBaseFaultTest, AQueuedWriteOutwaitsALockWhileTheMainThreadGoesOn) {
    DB::insertSaveVersion("1.0.0");
    DB::close();
    OtherProgramsLock holder(true);
    DB::writeLater([] { DB::insertSaveVisible("3", "1001"); });
    // The main thread waits neither for the held-up writer nor for the lock: it comes back
    // with nothing while both are still held up (how long it waits is bench_database's figure).
    const std::string visible = DB::selectSaveVisibleWith("1001");
    EXPECT_EQ(visible, "");
    EXPECT_EQ(DB::lastFault(), MVTDataBaseFault::Busy);
    ASSERT_TRUE(pumpUntil([&] { return !reported_.empty(); }));
    EXPECT_EQ(reported_, std::vector<MVTDataBaseFault>{MVTDataBaseFault::Busy});

    // Once the other program lets go, the queued write is stored.
    holder.release();
    DB::finishWrites();
    EXPECT_EQ(DB::selectSaveVisibleWith("1001"), "3");
    EXPECT_EQ(DB::lastFault(), MVTDataBaseFault::None);
}

TEST_F(DataBaseFaultTest, AReadOnlyFolderStillReadsTheFileAsItStands) {
    DB::insertSaveUserTableWithDict(kSavedUser);
    DB::insertSaveDynamicWithDic({{"content", "unsent"}}, "d1", "1001");
    DB::close();
    ASSERT_FALSE(fs::exists(faultDatabasePath().string() + "-shm"));
    DB::simulateDiskFault(MVTDataBaseDiskFault::ReadOnlyFolder);
    EXPECT_EQ(DB::selectSaveUserUserNameAndPassward(), kSavedUser);
    EXPECT_EQ(DB::selectSaveDynamicData("1001").size(), 1u);
    EXPECT_EQ(DB::lastFault(), MVTDataBaseFault::None);
    EXPECT_FALSE(DB::insertSaveDynamicWithDic({{"content", "second"}}, "d2", "1001"));
    EXPECT_EQ(DB::lastFault(), MVTDataBaseFault::ReadOnly);
    EXPECT_FALSE(DB::deleteSaveUser());
    EXPECT_EQ(DB::selectSaveUserUserNameAndPassward(), kSavedUser);
}

}  // namespace
