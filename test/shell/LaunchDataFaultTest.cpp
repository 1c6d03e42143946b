// Launching with a saved user when the local database can't be used as it should: locked by
// another program, damaged, read-only, on a failing disk, or left by an old version. The
// launch is never a first start for such a file: it keeps the downloads and the unsent
// posts, tells the user once, draws without waiting for the lock, and the next launch,
// with the fault gone, behaves.

#include "DelegateFixture.h"
#include "support/OtherProgramsLock.h"

#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/HttpEngine.h"
#include "platform/HttpRequestOperation.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <random>

using namespace platform;
using Json = nlohmann::json;
using testing_support::OtherProgramsLock;
namespace fs = std::filesystem;

namespace {

enum class SpoiledBy { WriteLocked, ExclusivelyLocked, RandomBytes, Truncated, ReadOnlyFile, ReadOnlyFolder,
                     FailingDisk, OldVersion };

enum class LaunchEnd { Login, Tabs };

struct LaunchCase {
    const char* name;
    SpoiledBy fixture;
    const char* message;  // the one alert's text; empty: no alert
    LaunchEnd first;         // the screen the launch ends on
    bool setAside;        // the damaged file was moved aside
    LaunchEnd next;          // the next launch, with the fault gone
    const char* unkept = "";  // after the message: what of the unsent work could not be kept
};

// The case by its name in the tests' listing.
void PrintTo(const LaunchCase& c, std::ostream* out) { *out << c.name; }

const char* const kInUse = "本地数据正被其他程序占用，暂时无法读取或保存。";
const char* const kDamaged = "本地数据已损坏，已另存并重新建立，请重新登录。";
const char* const kNotSaved = "本地数据无法保存，更改将不会保留。";

const LaunchCase kLaunchCases[] = {
    {"WriteLocked", SpoiledBy::WriteLocked, kInUse, LaunchEnd::Tabs, false, LaunchEnd::Tabs},
    {"ExclusivelyLocked", SpoiledBy::ExclusivelyLocked, kInUse, LaunchEnd::Login, false, LaunchEnd::Tabs},
    // Nothing of it reads as a database.
    {"RandomBytes", SpoiledBy::RandomBytes, kDamaged, LaunchEnd::Login, true, LaunchEnd::Login,
     "草稿箱、等待发送的内容和待确认的操作都未能读出。"},
    // The unsent post lay past the first 16 KiB that are left.
    {"Truncated", SpoiledBy::Truncated, kDamaged, LaunchEnd::Login, true, LaunchEnd::Login,
     "草稿箱中的图说可能未能全部保留。"},
    {"ReadOnlyFile", SpoiledBy::ReadOnlyFile, kNotSaved, LaunchEnd::Tabs, false, LaunchEnd::Tabs},
    {"ReadOnlyFolder", SpoiledBy::ReadOnlyFolder, kNotSaved, LaunchEnd::Tabs, false, LaunchEnd::Tabs},
    {"FailingDisk", SpoiledBy::FailingDisk, kNotSaved, LaunchEnd::Tabs, false, LaunchEnd::Tabs},
    {"OldVersion", SpoiledBy::OldVersion, "", LaunchEnd::Tabs, false, LaunchEnd::Tabs},
};

fs::path launchDatabasePath() { return Paths::documentsDirectory() / "tirraData.sql"; }

void rawRunOn(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class LaunchDataFaultTest : public testing_support::DelegateTest,
                            public ::testing::WithParamInterface<LaunchCase> {
protected:
    void TearDown() override {
        lock_.reset();
        MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
        MVTtirraDataBase::close();
        DelegateTest::TearDown();
    }

    static fs::path downloads() { return Paths::documentsDirectory() / "Downloads"; }

    // The teacher signed in, an unsent voice post whose voice waits in the downloads, a
    // cached picture; the feed cache stored first, so that the rest lies past its first
    // 16 KiB.
    void fillSignedInTeacher() {
        Json posts = Json::array();
        for (int i = 1; i <= 200; ++i)
            posts.push_back({{"id", std::to_string(i)}, {"content", std::string(400, 'x')}});
        MVTtirraDataBase::insertDynamicWithArr(posts, "1001");
        saveSignedInUser(teacherReply(), "teacher", "teacher123");
        MVTtirraDataBase::insertSaveDynamicWithDic({{"content", "unsent"}, {"voice", "20261214080000"}}, "d1",
                                                   "1001");
        MVTtirraDataBase::insertSaveVersion("1.0.0");
        writeFileAtomically(MVTPublicMethod::getPathByFileName("20261214080000wavToAmr", "amr"), "#!AMR\nvoice");
        writeFileAtomically(MVTPublicMethod::getPathByFileName("cached", "png"), "picture");
        MVTtirraDataBase::close();
    }

    // The file as a version before 2.4.0 left it: its own journal, only the credentials
    // of the saved user worth keeping.
    void fillOldVersion() {
        fillSignedInTeacher();
        rawRunOn(launchDatabasePath(), "PRAGMA journal_mode=DELETE; UPDATE SaveVersion SET saveVersion='2.3.9';");
        MVTAppDelegate::setBundleShortVersionString("2.4.1");
    }

    void spoil(SpoiledBy fixture) {
        switch (fixture) {
            case SpoiledBy::WriteLocked: lock_ = std::make_unique<OtherProgramsLock>(false); break;
            case SpoiledBy::ExclusivelyLocked: lock_ = std::make_unique<OtherProgramsLock>(true); break;
            case SpoiledBy::RandomBytes: {
                std::mt19937 random(7);
                std::string bytes(96 * 1024, '\0');
                for (char& c : bytes) c = static_cast<char>(random() & 0xff);
                writeFileAtomically(launchDatabasePath(), bytes);
                break;
            }
            case SpoiledBy::Truncated: fs::resize_file(launchDatabasePath(), 16 * 1024); break;
            case SpoiledBy::ReadOnlyFile: MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::ReadOnlyFile); break;
            case SpoiledBy::ReadOnlyFolder:
                MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::ReadOnlyFolder);
                break;
            case SpoiledBy::FailingDisk: MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::FailingDisk); break;
            case SpoiledBy::OldVersion: break;
        }
    }

    void mend() {
        lock_.reset();
        MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
    }

    // Waits until the launch has come to rest on `screen` (the tab bar after the splash).
    void expectScreen(LaunchEnd screen) {
        if (screen == LaunchEnd::Login) {
            EXPECT_NE(rootAs<MVTLoginViewController>(), nullptr);
            return;
        }
        advance(MVTAppDelegate::kSplashSeconds);
        EXPECT_TRUE(waitForTabBar());
        advance(MVTAppDelegate::kRecheckDelay);
        if (lock_) {
            // The database writer waits on a file another program holds for as long as it
            // holds it: the launch is at rest once the replies are in.
            EXPECT_TRUE(pumpUntil([] {
                return HttpRequestOperation::runningOperations() == 0 && HttpEngine::shared().activeCount() == 0 &&
                       BackgroundQueue::shared().isIdle();
            }));
        } else {
            EXPECT_TRUE(waitForReplies());
        }
    }

    std::vector<std::string> alertTexts() {
        std::vector<std::string> texts;
        for (const auto& alert : AlertView::visibleAlerts()) texts.push_back(alert->message());
        return texts;
    }

    std::unique_ptr<OtherProgramsLock> lock_;
};

TEST_P(LaunchDataFaultTest, LaunchKeepsWhatItCantReadTellsOnceAndTheNextLaunchBehaves) {
    const LaunchCase& c = GetParam();
    if (c.fixture == SpoiledBy::OldVersion)
        fillOldVersion();
    else
        fillSignedInTeacher();
    spoil(c.fixture);

    // The launch comes back while the file is still held (each read waits a moment for its
    // lock, bench_database's figure) and the first frame comes after it.
    launch();
    expectScreen(c.first);

    if (*c.message) {
        ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
        RunLoop::main().pump();
        EXPECT_EQ(alertTexts(), std::vector<std::string>{localized(c.message) + (*c.unkept ? "\n" + localized(c.unkept) : "")});
    } else {
        RunLoop::main().pump();
        EXPECT_TRUE(alertTexts().empty());
    }

    // Nothing was thrown away: the downloads and the unsent post's voice stay (also once
    // the start's clean-up has run).
    EXPECT_TRUE(pumpUntil([] { return BackgroundQueue::shared().isIdle(); }));
    EXPECT_TRUE(fs::exists(downloads() / "cached.png"));
    EXPECT_TRUE(fs::exists(downloads() / "20261214080000wavToAmr.amr"));
    const std::string aside = MVTtirraDataBase::setAsidePath();
    EXPECT_EQ(!aside.empty() && fs::exists(aside), c.setAside) << aside;

    // The next launch, the fault gone.
    mend();
    AlertView::clearVisible();
    if (app->window()) app->window()->setRootViewController(nullptr);
    MVTAccount::resetSharedInstanceForTests();
    MVTtirraDataBase::close();
    launch();
    expectScreen(c.next);
    RunLoop::main().pump();
    EXPECT_TRUE(alertTexts().empty());
    // The unsent post is there unless it was in the file set aside.
    EXPECT_EQ(MVTtirraDataBase::selectSaveDynamicData("1001").size(), c.setAside ? 0u : 1u);
    EXPECT_EQ(MVTtirraDataBase::selectSaveVersion(), MVTAppDelegate::bundleShortVersionString());
    EXPECT_TRUE(pumpUntil([] { return BackgroundQueue::shared().isIdle(); }));
    EXPECT_TRUE(fs::exists(downloads() / "cached.png"));
    EXPECT_TRUE(fs::exists(downloads() / "20261214080000wavToAmr.amr"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LaunchDataFaultTest, ::testing::ValuesIn(kLaunchCases),
                         [](const ::testing::TestParamInfo<LaunchCase>& info) { return info.param.name; });

}  // namespace
