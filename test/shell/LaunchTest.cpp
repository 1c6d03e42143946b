/*
 * Checks what the app delegate does from launch to activation: wiping or migrating local data,
 * choosing the first screen, picking up the system language, repairing preferences and reacting to
 * opened notifications. The tests prepare the database, the files and the environment first, then
 * call launch() or a single delegate method and look at what is left. The stored version decides
 * much of this: with none stored, launch() is a first start that wipes the saved user and shows
 * the login screen. Tests that need a later start therefore store a version before launching.
 */
#include "DelegateFixture.h"
#include "composer/PostQueue.h"

#include "chat/MVTInteractionViewController.h"
#include "feed/MVTHomeViewController.h"
#include "core/InternationalControl.h"
#include "shell/myNavigationController.h"

#include "core/MVTPublicMethod.h"

#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "support/FreshProcess.h"
#include "support/LoadedLibraries.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"

#include <cstdlib>
#include <chrono>
#include <filesystem>

using namespace platform;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

class LaunchTest : public testing_support::DelegateTest {
protected:
    static fs::path preferencesMarker() { return Paths::documentsDirectory() / "preferences.txt"; }
    // A file that can't be read yields a text of its own, so a missing file is never mistaken for
    // an empty one.
    static std::string readText(const fs::path& path) { return platform::readFile(path).value_or("<missing>"); }

    // Every table a version change may touch, filled; and a file in the download cache.
    void fillEverything() {
        // No version is stored here, so a launch straight after this counts as a first start.
        // Tests of an upgrade add the version themselves.
        saveSignedInUser(teacherReply(), "teacher", "teacher123");
        MVTtirraDataBase::insertUsersTableWithDic({{"userId", "1001"}, {"name", "王老师"}, {"userName", "teacher"},
                                                   {"password", "teacher123"}, {"role", "teacher"},
                                                   {"power", "1"}, {"schoolId", "1"}});
        MVTtirraDataBase::insertUserNewsSettingWithDic(
            {{"news", "1"}, {"chatNews", "1"}, {"MentionNews", "1"}, {"commenNews", "1"}, {"HMNews", "1"},
             {"NotiNews", "1"}, {"feedNews", "1"}, {"defaultTime", "60"}},
            "1001");
        MVTtirraDataBase::insertDynamicWithArr(Json::array({{{"id", "5"}, {"content", "x"}}}), "1001");
        MVTtirraDataBase::insertSaveDynamicWithDic({{"content", "unsent"}}, "d1", "1001");
        MVTtirraDataBase::insertSaveVisible("2", "1001");
        writeFileAtomically(MVTPublicMethod::getPathByFileName("cached", "png"), "bytes");
    }
    // The path is spelled out instead of asked from getPathByFileName, so the check also holds
    // that function to the Downloads folder.
    static bool cacheHasFile() { return fs::exists(Paths::documentsDirectory() / "Downloads" / "cached.png"); }
};

// Nothing but the missing version makes this a first start: the saved user is there, yet he is
// wiped instead of signed in. The version stored afterwards is the running one.
TEST_F(LaunchTest, FirstStartWipesStoresTheVersionAndShowsTheLoginScreen) {
    fillEverything();
    launch();
    EXPECT_NE(rootAs<MVTLoginViewController>(), nullptr);
    EXPECT_EQ(MVTtirraDataBase::selectSaveVersion(), "1.0.0");
    EXPECT_TRUE(MVTtirraDataBase::selectSaveUserTableData().empty());
    EXPECT_TRUE(MVTtirraDataBase::selectUsersTableData().empty());
    EXPECT_TRUE(MVTtirraDataBase::selectUserNewsSettingDataWith("1001").empty());
    EXPECT_TRUE(MVTtirraDataBase::selectDynamicData("1001", 0).empty());
    EXPECT_FALSE(cacheHasFile());
    // Never dropped here: unsent posts and the chosen visibility.
    EXPECT_EQ(MVTtirraDataBase::selectSaveDynamicData("1001").size(), 1u);
    EXPECT_EQ(MVTtirraDataBase::selectSaveVisibleWith("1001"), "2");
    // No alert reports the emptied cache at a first start.
    EXPECT_EQ(AlertView::topAlert(), nullptr);
}

// A stored version lower than the running one drops caches, remembered accounts and settings; an
// equal or higher one changes nothing, not even the stored version. The saved user is cut down to
// the credentials when coming from 2.3.9, but kept whole from 2.4.0 on. A missing part counts as
// zero, so 2.4 equals 2.4.0 and stays stored as 2.4.
TEST_F(LaunchTest, VersionChangesMigrateByTheStoredVersionComparedAsText) {
    struct Case {
        std::string stored, running;
        bool dropped;         // caches, remembered accounts and settings gone
        std::string kept;     // "all", "credentials" or "" (saved user gone)
        std::string version;  // stored afterwards
    };
    const Case cases[] = {
        {"2.3.9", "2.4.1", true, "credentials", "2.4.1"},
        {"2.4.0", "2.4.1", true, "all", "2.4.1"},
        {"1.0.0", "1.0.0", false, "all", "1.0.0"},
        // Compared as numbers, part by part, as the update check compares: "2.10.0" is the
        // newer, so going back to "2.9.0" changes nothing and going on to it migrates.
        {"2.10.0", "2.9.0", false, "all", "2.10.0"},
        {"2.9.0", "2.10.0", true, "all", "2.10.0"},
        {"2.4", "2.4.0", false, "all", "2.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored + " -> " + c.running);
        // Clears what the previous case left, or rows that should have been dropped could not be
        // told from older ones. The unsent post is not cleared: it is stored again under the same
        // key d1, and the count below must still be 1.
        MVTtirraDataBase::deleteSaveVersion();
        MVTtirraDataBase::deleteAllUsers();
        MVTtirraDataBase::deleteAllUserNewsSetting();
        MVTtirraDataBase::deleteDynamicTable();
        fillEverything();
        MVTtirraDataBase::insertSaveVersion(c.stored);
        // Read after the refill and before the migration, so that "all" means equal to the full
        // record and not to one reduced by an earlier case.
        const Json before = MVTtirraDataBase::selectSaveUserTableData();

        // Called directly, without a launch, so that only the migration can be the cause of what
        // changes.
        app->migrateDatabase(MVTtirraDataBase::selectSaveVersion(), c.running);

        EXPECT_EQ(MVTtirraDataBase::selectSaveVersion(), c.version);
        EXPECT_EQ(MVTtirraDataBase::selectUsersTableData().empty(), c.dropped);
        EXPECT_EQ(MVTtirraDataBase::selectUserNewsSettingDataWith("1001").empty(), c.dropped);
        EXPECT_EQ(MVTtirraDataBase::selectDynamicData("1001", 0).empty(), c.dropped);
        // A migration leaves the downloaded files alone, even where it drops the tables; only a
        // first start empties them.
        EXPECT_TRUE(cacheHasFile());
        EXPECT_EQ(MVTtirraDataBase::selectSaveDynamicData("1001").size(), 1u);
        const Json after = MVTtirraDataBase::selectSaveUserTableData();
        if (c.kept == "all") {
            EXPECT_EQ(after, before);
        } else {
            // The credentials and the user id survive. The other fields hold the text "(null)", an
            // ordinary string and not a JSON null, so code reading them must expect that text.
            EXPECT_EQ(after["userName"], "teacher");
            EXPECT_EQ(after["userPassword"], "teacher123");
            EXPECT_EQ(after["userId"], "1001");
            EXPECT_EQ(after["name"], "(null)");
            EXPECT_EQ(after["schoolId"], "(null)");
        }
    }
}

TEST_F(LaunchTest, UpgradeFromAnOldVersionSignsTheUserInAgainWithoutTheLoginScreen) {
    fillEverything();
    MVTtirraDataBase::insertSaveVersion("2.3.9");
    // Set before launch(), which compares it with the stored 2.3.9 and so reduces the saved user
    // to his credentials.
    MVTAppDelegate::setBundleShortVersionString("2.4.1");
    launch();
    ASSERT_NE(app->imageView(), nullptr);
    // Takes the clock past the splash image, after which the tab bar can come up. The user id is
    // known at once because the migration kept it; the school id has to wait for the re-check.
    advance(2.0);
    ASSERT_TRUE(waitForTabBar());
    EXPECT_EQ(MVTAccount::sharedInstance().userId(), "1001");
    // The re-check fills the rest of the record from the service.
    advance(1.0);
    ASSERT_TRUE(pumpUntil([] { return MVTAccount::sharedInstance().schoolId() == std::optional<std::string>("1"); }));
}

TEST_F(LaunchTest, LaunchRegistersTheKitsAndSetsUpTheDelegate) {
    // Values the launch must not leave standing, so that the checks below prove a reset and not
    // just untouched defaults.
    app->setNowPage(111);
    app->setNowPlayPage(4444);
    app->setNowPlayId("9");
    app->setIsFull(false);
    PostQueue::shared().setUpDynamicArr(Json::array({{{"content", "x"}}}));
    launch();
    ASSERT_NE(app->window(), nullptr);
    EXPECT_TRUE(app->window()->isKeyWindow());
    EXPECT_EQ(app->window()->frame(), Screen::mainScreen().bounds());
    EXPECT_EQ(app->window()->backgroundColor(), Color::rgb255(249, 253, 248));
    EXPECT_TRUE(app->isFull());
    EXPECT_EQ(app->nowPage(), 0);
    EXPECT_EQ(app->nowPlayPage(), 0);
    EXPECT_EQ(app->nowPlayId(), "");
    EXPECT_EQ(app->nowPlayPath(), "");
    EXPECT_TRUE(PostQueue::shared().upDynamicArr().empty());
    EXPECT_TRUE(app->upMicroArr().is_array() && app->upMicroArr().empty());
    EXPECT_EQ(ShareKit::shared().registeredAppKey(), "a91e7c3f20db");
    EXPECT_EQ(ShareKit::shared().weChatAppId(), "wx0a9c3b7d5e1f4a2b");
    EXPECT_EQ(StatisticsKit::shared().appKey(), "QT3MZ8KBW2PA");
    EXPECT_TRUE(StatisticsKit::shared().debugMode());
    EXPECT_EQ(StatusBar::shared().style(), StatusBarStyle::LightContent);
    // The version check went out without holding the launch up.
    EXPECT_TRUE(pumpUntil([this] { return service().lastRequest("services/norvo/config/iphone-version").has_value(); }));
}

TEST_F(LaunchTest, TheFirstFrameIsDrawnBeforeTheVersionCheckLoadsCurl) {
    // Only a program that has not yet loaded curl can show when it comes.
    if (testing_support::ranInAFreshProcess()) return;
    // The observer takes its sample on its first call only. The flag starts as true, so the test
    // also fails if the observer is never called.
    int displays = 0;
    bool curlAtFirstDisplay = true;
    RunLoop::main().setTurnObserver([&] {
        if (displays++ == 0) curlAtFirstDisplay = testing_support::libraryMapped("libcurl");
    });
    launch();
    EXPECT_TRUE(pumpUntil([this] { return service().lastRequest("services/norvo/config/iphone-version").has_value(); }));
    // The observer refers to local variables of this test, so it has to be taken off before they
    // go out of scope.
    RunLoop::main().setTurnObserver(nullptr);
    EXPECT_GT(displays, 0);
    EXPECT_FALSE(curlAtFirstDisplay);
    // Shows that the library does get loaded in the end under this name. Without it, the check
    // above would also pass for a name that never matches.
    EXPECT_TRUE(testing_support::libraryMapped("libcurl"));
}

TEST_F(LaunchTest, FollowedSystemLanguageIsPickedUpAgain) {
    // Kept as a string, since the pointer from getenv may not survive the setenv calls in the
    // loop.
    const char* saved = std::getenv("LANGUAGE");
    const std::string previous = saved ? saved : "";
    struct Case {
        std::string stored;
        bool follow;
        std::string system, expected;
    };
    // Each line gives the stored language, whether it follows the system, the system and the
    // result. With "en" and a Chinese system, following gives zh-Hans, while not following keeps
    // en.
    const Case cases[] = {
        {"en", true, "zh_CN.UTF-8", "zh-Hans"},
        {"zh-Hans", true, "en_US.UTF-8", "en"},
        {"en", false, "zh_CN.UTF-8", "en"},
        {"zh-Hans", true, "zh_CN.UTF-8", "zh-Hans"},
    };
    // A language that stays as it was is not written again at the start.
    const fs::path file = Paths::documentsDirectory() / "userLanguage";
    // About 400 days back, a time that no write during the test could produce. If the file still
    // carries it after the launch, nothing was written.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const auto& c : cases) {
        InternationalControl::setUserlanguage(c.stored, c.follow);
        // Has to come after setUserlanguage, which writes the file and would set a new time.
        fs::last_write_time(file, long_ago);
        setenv("LANGUAGE", c.system.c_str(), 1);
        // Without a stored version the launch would be a first start.
        MVTtirraDataBase::insertSaveVersion("1.0.0");
        launch();
        EXPECT_EQ(InternationalControl::getUserlanguage(), c.expected) << c.stored << " " << c.system;
        // Holds both ways: the file must be untouched when the language stays and rewritten when
        // it changes.
        EXPECT_EQ(fs::last_write_time(file) == long_ago, c.stored == c.expected) << c.stored << " " << c.system;
        Application::shared().enterBackground();
    }
    // The loop uses EXPECT only, so this point is reached even after a failure. An ASSERT in there
    // would return early and leave the variable changed for the tests that follow.
    if (saved) setenv("LANGUAGE", previous.c_str(), 1);
    else unsetenv("LANGUAGE");
}

// The marker file reads "1" once the repair is done; "0" or no file means it is still due. The
// steps build on each other, each starting from the folder and the marker the previous one left,
// so their order can't be changed.
TEST_F(LaunchTest, PreferencesRepairStaysInTheAppsOwnFolder) {
    const fs::path folder = Paths::preferencesDirectory();
    const fs::path outside = home_ / "outside.plist";

    // Newer than 2.0.0: only the marker goes.
    writeFileAtomically(preferencesMarker(), "1");
    // 2.4.1 lies above the limit of 2.0.0, so the repair doesn't apply and the marker is removed
    // even though it says done.
    app->repairPreferences("2.4.1");
    EXPECT_FALSE(fs::exists(preferencesMarker()));

    // Up to 2.0.0 and fewer than three entries: marked done.
    app->repairPreferences("2.0.0");
    EXPECT_EQ(readText(preferencesMarker()), "1");

    // Done already: nothing is read or written.
    writeFileAtomically(folder / "a.json", "{}");
    writeFileAtomically(folder / "b.json", "{}");
    writeFileAtomically(folder / "zz.json", "garbage");
    app->repairPreferences("1.9.9");
    EXPECT_EQ(readText(folder / "zz.json"), "garbage");

    // Not done ("0"): the unreadable last entry is replaced by an empty dictionary.
    writeFileAtomically(preferencesMarker(), "0");
    app->repairPreferences("1.9.9");
    EXPECT_EQ(readText(folder / "zz.json"), "{}");
    EXPECT_EQ(readText(preferencesMarker()), "1");

    // A readable last entry stays as it is.
    writeFileAtomically(folder / "zz.json", R"({"k": 1})");
    // Removing the marker makes the repair due again. The "1" found afterwards shows that it ran
    // and left the file alone by choice.
    fs::remove(preferencesMarker());
    app->repairPreferences("1.0.0");
    EXPECT_EQ(readText(folder / "zz.json"), R"({"k": 1})");
    EXPECT_EQ(readText(preferencesMarker()), "1");

    // A link in the folder is never followed: the file it points to stays untouched.
    writeFileAtomically(outside, "not a dictionary");
    // zzz.json sorts behind zz.json, which makes the link the last entry. It is replaced by a
    // regular file with an empty dictionary, so the write lands in the folder and not in the
    // link's target.
    fs::create_symlink(outside, folder / "zzz.json");
    fs::remove(preferencesMarker());
    app->repairPreferences("1.0.0");
    EXPECT_EQ(readText(outside), "not a dictionary");
    EXPECT_FALSE(fs::is_symlink(folder / "zzz.json"));
    EXPECT_EQ(readText(folder / "zzz.json"), "{}");
    EXPECT_EQ(readText(preferencesMarker()), "1");
}

TEST_F(LaunchTest, BackgroundAndActivation) {
    MVTtirraDataBase::insertSaveVersion("1.0.0");
    launch();
    auto& platformApp = Application::shared();
    // The count comes back as the icon's badge when the app goes to the background, along with a
    // keep-alive time and one running background task.
    MVTAccount::sharedInstance().setUnreadCount(7);
    platformApp.enterBackground();
    EXPECT_EQ(platformApp.applicationIconBadgeNumber(), 7);
    EXPECT_EQ(platformApp.keepAliveTimeout(), 600);
    EXPECT_EQ(platformApp.runningBackgroundTasks(), 1u);
    EXPECT_NE(app->bgTask(), 0u);

    int posted = 0;
    auto token = NotificationCenter::defaultCenter().addObserver("becomeActive", [&](const Notification&) { ++posted; });
    // A pending notification and a wrong status bar style are set up first, so that becoming
    // active has something to clear and to restore.
    platformApp.scheduleLocalNotification({"新动态", "", 0, 0, nullptr});
    StatusBar::shared().setStyle(StatusBarStyle::Default);
    platformApp.becomeActive();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(platformApp.runningBackgroundTasks(), 0u);
    EXPECT_TRUE(platformApp.scheduledNotifications().empty());
    EXPECT_EQ(StatusBar::shared().style(), StatusBarStyle::LightContent);
}

TEST_F(LaunchTest, NotificationTextsSelectTheirTabs) {
    struct Case {
        const char* text;
        int tab;
    };
    // Texts with two keywords fix the precedence: a new quiz (新测验) wins over a new feed post
    // (新动态), which wins over new homework (新作业). So "新动态 新测验" gives 2 and "新动态和新作业" gives 0. A
    // result of -1 means that the text names no tab.
    const Case cases[] = {
        {"您有3条新动态", 0},      {"新动态和新作业", 0}, {"新作业", 1},       {"2条新私信", 1},
        {"新班级通知", 1},         {"新测验", 2},         {"新动态 新测验", 2}, {"新微课", 2},
        {"订阅有更新", 2},         {"新评论", 3},         {"提到我的", 3},      {"3条新与我相关", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(MVTAppDelegate::tabForNotificationText(c.text), c.tab) << c.text;
}

TEST_F(LaunchTest, OpenedNotificationClosesPresentedStacksAndSelectsItsTab) {
    saveSignedInUser(teacherReply(), "teacher", "teacher123");
    MVTtirraDataBase::insertSaveVersion("1.0.0");
    launch();
    advance(2.0);
    ASSERT_TRUE(waitForTabBar());
    auto tabs = rootAs<MyTabBarController>();
    auto stackOf = [&](int tab) {
        return std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers().at(size_t(tab)));
    };
    // The message centre is the first screen in the stack of tab 1; its reload count is compared
    // further down.
    auto messages = std::dynamic_pointer_cast<MVTInteractionViewController>(stackOf(1)->viewControllers().front());
    ASSERT_NE(messages, nullptr);

    // A stack presented over the contacts tab, two screens deep.
    auto presentedRoot = std::make_shared<ViewController>();
    auto presented = myNavigationController::withRoot(presentedRoot);
    // A second screen on top, so that going back to the root shows: the stack must shrink from two
    // screens to one as well as being dismissed.
    presented->pushViewController(std::make_shared<ViewController>(), false);
    stackOf(4)->viewControllers().front()->presentViewController(presented, false);
    ASSERT_NE(stackOf(4)->viewControllers().front()->presentedViewController(), nullptr);

    Application::shared().enterBackground();
    // This text maps to -1. The background task still ends and the presented stack still closes,
    // but no other tab is chosen.
    Application::shared().openLocalNotification({"3条新与我相关", "", 0, 0, nullptr});
    EXPECT_EQ(Application::shared().runningBackgroundTasks(), 0u);
    EXPECT_EQ(stackOf(4)->viewControllers().front()->presentedViewController(), nullptr);
    EXPECT_EQ(presented->viewControllers().size(), 1u);
    EXPECT_EQ(tabs->selectedIndex(), 0);

    const int before = messages->getNewDataCount();
    // Selecting the tab reloads the centre by itself while messages are unread; the
    // notification then asks for new ones once more.
    const bool unread = integerValue(valueFor(tabs->unreadDic(), "newPm")) != 0;
    Application::shared().openLocalNotification({"2条新私信", "", 0, 0, nullptr});
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(messages->getNewDataCount(), before + (unread ? 2 : 1));
    // The tab buttons follow as after a tap: the selected one shows its selected look.
    EXPECT_TRUE(tabs->buttonForTab(1)->isHighlighted());
    // Tab 0 was the selected one until now; its button must be usable again, or the user could not
    // go back.
    EXPECT_TRUE(tabs->buttonForTab(0)->isEnabled());

    Application::shared().openLocalNotification({"新测验", "", 0, 0, nullptr});
    EXPECT_EQ(tabs->selectedIndex(), 2);
    Application::shared().openLocalNotification({"新评论", "", 0, 0, nullptr});
    EXPECT_EQ(tabs->selectedIndex(), 3);
    // Coming from tab 3, this proves that the feed text selects tab 0. The first notification
    // could not, as no other tab had been selected before it.
    Application::shared().openLocalNotification({"新动态", "", 0, 0, nullptr});
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

TEST_F(LaunchTest, OpenedNotificationOverTheLoginScreenOnlyEndsTheBackgroundTask) {
    // With no version and no user stored this ends on the login screen, where there are no tabs to
    // select. The text would otherwise lead to tab 0, but the root must stay the same object.
    launch();
    auto login = root();
    Application::shared().enterBackground();
    Application::shared().openLocalNotification({"新动态", "", 0, 0, nullptr});
    EXPECT_EQ(Application::shared().runningBackgroundTasks(), 0u);
    EXPECT_EQ(root(), login);
}

}  // namespace
