// The launch of the application delegate and its later lifecycle events: becoming active,
// entering the background and an opened local notification.

#include "top/MVTAppDelegate.h"

#include "composer/PostQueue.h"
#include "parts/PostRecord.h"

#include "core/LeftoverFiles.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/InternationalControl.h"
#include "top/MyTabBarController.h"
#include "shell/NdUncaughtExceptionHandler.h"
#include "store/NetworkBanner.h"
#include "store/StoreAction.h"
#include "shell/myNavigationController.h"
#include "feed/MVTHomeViewController.h"
#include "chat/MVTInteractionViewController.h"

#include "platform/JsonText.h"
#include "platform/AfterDisplay.h"
#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Log.h"
#include "platform/ShareKit.h"
#include "platform/StatisticsKit.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// The one version that decides whether the preferences repair runs at all.
constexpr const char* kRepairedUpTo = "2.0.0";
// Stored versions below this kept only the credentials and the user id of the saved user.
constexpr const char* kWholeSavedUserSince = "2.4.0";
constexpr double kKeepAliveSeconds = 600;

// The preferences folder's file names, sorted so that "the last entry" is always the same.
std::vector<std::string> preferenceEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// True when the file is a regular file of the folder itself (not a link to somewhere else)
// whose contents are a dictionary in the form this platform keeps preferences in (JSON).
bool readsAsPreferencesDictionary(const std::filesystem::path& file) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(file, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return false;
    auto text = platform::readFile(file, 16u * 1024 * 1024);
    if (!text) return false;
    auto value = platform::parseJson(*text);
    return !value.is_discarded() && value.is_object();
}

// What the user is told, once for each kind, when the local database can't be used.
std::string localDataMessage(MVTDataBaseFault fault) {
    switch (fault) {
        case MVTDataBaseFault::Busy: return localized("本地数据正被其他程序占用，暂时无法读取或保存。");
        case MVTDataBaseFault::Damaged: return localized("本地数据已损坏，已另存并重新建立，请重新登录。");
        case MVTDataBaseFault::ReadOnly:
        case MVTDataBaseFault::IOError: return localized("本地数据无法保存，更改将不会保留。");
        case MVTDataBaseFault::None: break;
    }
    return "";
}

// What of a damaged file's unsent work could not be kept, in words, a line each: for each of
// its tables the rows lost, or that part of it could not be read; that everything was kept
// when some was and nothing was lost; nothing when there was nothing to keep.
std::string salvageWords(const MVTDataBaseSalvage& salvage) {
    struct Told {
        const MVTDataBaseSalvage::Table& table;
        const char* counted;
        const char* partly;
    };
    const Told tables[] = {
        {salvage.unsentPosts, "草稿箱中有%@条图说未能保留。", "草稿箱中的图说可能未能全部保留。"},
        {salvage.queued, "有%@项等待发送的内容未能保留。", "等待发送的内容可能未能全部保留。"},
        {salvage.journal, "有%@项待确认的操作未能保留。", "待确认的操作可能未能全部保留。"},
    };
    bool nothingRead = true, anyKept = false, anyLost = false;
    std::string words;
    for (const Told& told : tables) {
        nothingRead = nothingRead && !told.table.whole && told.table.kept == 0 && told.table.lost == 0;
        anyKept = anyKept || told.table.kept > 0;
        anyLost = anyLost || !told.table.whole || told.table.lost > 0;
        if (!told.table.whole) words += "\n" + localized(told.partly);
        else if (told.table.lost > 0) words += "\n" + post::fill(localized(told.counted), {std::to_string(told.table.lost)});
    }
    if (nothingRead) return "\n" + localized("草稿箱、等待发送的内容和待确认的操作都未能读出。");
    if (!anyLost && anyKept) return "\n" + localized("草稿箱、等待发送的内容和待确认的操作都已保留。");
    return words;
}

void tellLocalDataFault(MVTDataBaseFault fault) {
    std::string message = localDataMessage(fault);
    if (fault == MVTDataBaseFault::Damaged)
        if (const auto salvage = MVTtirraDataBase::lastSalvage()) message += salvageWords(*salvage);
    if (!message.empty()) platform::AlertView::make("", message, {}, localized("知道了"))->show();
}

void dropTheSixTables() {
    MVTtirraDataBase::deleteSaveUser();
    MVTtirraDataBase::dropMSList();
    MVTtirraDataBase::deleteAllUsers();
    MVTtirraDataBase::deleteDynamicTable();
    MVTtirraDataBase::deleteAllUserNewsSetting();
    MVTtirraDataBase::deleteSaveVersion();
}

}  // namespace

bool MVTAppDelegate::didFinishLaunching(const nlohmann::json&) {
    isFull_ = true;
    // The home is this copy's (the program's start took its lock first; a delegate started
    // without it takes it here).
    if (!platform::Paths::lockHome()) platform::logText("the home is in use by another copy of the app");

    window_ = std::make_shared<platform::Window>();
    window_->setFrame(platform::Screen::mainScreen().bounds());
    window_->setBackgroundColor(platform::Color::rgb255(249, 253, 248));
    window_->makeKeyAndVisible();

    MVTtirraDataBase::setFaultObserver(tellLocalDataFault);
    shell::tellStorageFaultsWithBanner();
    const std::string stored = MVTtirraDataBase::selectSaveVersion();
    // A file that could not be read is no first start: nothing is dropped or emptied.
    const MVTDataBaseFault versionFault = MVTtirraDataBase::lastFault();
    const std::string running = bundleShortVersionString();

    repairPreferences(running);

    // A user who follows the system language picks up a changed system language (an
    // unchanged one is not written again at every start).
    if (const std::string chosen = InternationalControl::getUserlanguage();
        !chosen.empty() &&
        platform::UserDefaults::standard().boolForKey(InternationalControl::kIsFollowSystemLanguage)) {
        const std::string system = InternationalControl::systemPreferredLanguage();
        if (system != chosen) InternationalControl::setUserlanguage(system, true);
    }

    platform::ShareKit::shared().registerApp(kShareAppKey);
    platform::ShareKit::shared().connectWeChat(kWeChatAppId);
    platform::StatisticsKit::shared().setDebugMode(true);
    platform::StatisticsKit::shared().startWithAppkey(kStatisticsAppKey);

    if (platform::Screen::systemVersion() >= 7.0)
        platform::StatusBar::shared().setStyle(platform::StatusBarStyle::LightContent);

    voice_->setNowPlayPath("");
    voice_->setNowPlayId("");
    voice_->setNowPlayPage(0);
    voice_->setNowPage(0);

    // The check's network thread loads curl and two dozen libraries under it: it starts once
    // the first frame is on the screen, not before it.
    std::weak_ptr<MVTAppDelegate> weakSelf = weak_from_this();
    platform::performAfterNextDisplay([weakSelf] {
        if (auto self = weakSelf.lock()) self->toupdate();
    });
    if (versionFault == MVTDataBaseFault::None) {
        migrateDatabase(stored, running);
    } else if (versionFault == MVTDataBaseFault::Damaged && stored.empty()) {
        // The damaged file was set aside and a new one made: the downloads stay.
        MVTtirraDataBase::insertSaveVersion(running);
    }
    NdUncaughtExceptionHandler::setDefaultHandler();
    // The queues stored by an earlier run go on when their authors sign in
    // (store_action::signedIn), the lessons' first.
    LessonStore::shared().emptyQueue();
    // What an earlier run sent while nobody was signed in (a registration) is asked after
    // whether or not anybody signs in now.
    store_action::started();
    autoLogin();

    // Posts that could not be stored live as long as the run that had them.
    PostQueue::shared().reset();

    // Pictures and takes of screens of an earlier run that nothing stored names any more,
    // and what a killed run left half written; off the main thread, and never a file of
    // this run. The sweep (and the workers it starts) waits for the first frame: on one
    // core it would take its share of the processor while the first screen is made.
    const auto launched = std::filesystem::file_time_type::clock::now();
    platform::performAfterNextDisplay([launched] {
        platform::dispatchBackground([launched] {
            leftovers::removeInterruptedWrites(launched);
            leftovers::removeUnreferenced(launched);
        });
    });
    return true;
}

void MVTAppDelegate::repairPreferences(const std::string& runningVersion) {
    const auto marker = platform::Paths::documentsDirectory() / kPreferencesFile;
    std::error_code ec;
    if (versionIsOlder(kRepairedUpTo, runningVersion)) {
        std::filesystem::remove(marker, ec);
        return;
    }
    auto text = platform::readFile(marker, 4096);
    if (text && !text->empty() && *text != "0") return;

    const auto folder = platform::Paths::preferencesDirectory();
    auto entries = preferenceEntries(folder);
    bool repaired = true;
    if (entries.size() >= 3) {
        const auto last = folder / entries.back();
        if (!readsAsPreferencesDictionary(last)) {
            // Replaced in place: a link there is replaced by the new file, never followed.
            repaired = platform::writeFileAtomically(last, "{}");
            if (repaired && last == platform::UserDefaults::standard().file())
                platform::UserDefaults::reloadStandard();
        }
    }
    platform::writeFileAtomically(marker, repaired ? std::string("1") : std::string("0"));
}

void MVTAppDelegate::migrateDatabase(const std::string& storedVersion, const std::string& runningVersion) {
    if (storedVersion.empty()) {
        dropTheSixTables();
        MVTtirraDataBase::insertSaveVersion(runningVersion);
        // Silently: a first start has nothing to report about a cache it never had.
        MVTPublicMethod::cleanCacheFiles();
    } else if (versionIsOlder(storedVersion, runningVersion)) {
        const nlohmann::json kept = versionIsOlder(storedVersion, kWholeSavedUserSince)
                                        ? MVTtirraDataBase::selectSaveUserUserNameAndPassward()
                                        : MVTtirraDataBase::selectSaveUserTableData();
        // A saved user that could not be read is not dropped with the tables: the next
        // launch migrates.
        if (MVTtirraDataBase::lastFault() != MVTDataBaseFault::None) return;
        dropTheSixTables();
        MVTtirraDataBase::insertSaveVersion(runningVersion);
        if (kept.is_object() && !kept.empty()) {
            MVTtirraDataBase::creatSaveUserTable();
            MVTtirraDataBase::insertSaveUserTableWithDict(kept);
        }
    }
}

void MVTAppDelegate::didBecomeActive() {
    auto& app = platform::Application::shared();
    app.endBackgroundTask(bgTask_);
    bgTask_ = 0;
    platform::NotificationCenter::defaultCenter().postNotification(kBecomeActive);
    if (platform::Screen::systemVersion() >= 7.0)
        platform::StatusBar::shared().setStyle(platform::StatusBarStyle::LightContent);
    app.cancelAllLocalNotifications();
    if (auto tabs = window_ ? std::dynamic_pointer_cast<MyTabBarController>(window_->rootViewController()) : nullptr)
        tabs->cleanMarkWhenBecomeAction();
}

void MVTAppDelegate::didEnterBackground() {
    // The system may end a backgrounded app without a word: what is queued for the disk
    // goes now.
    MVTtirraDataBase::finishWrites();
    auto& app = platform::Application::shared();
    // The handler has nothing to do: being woken keeps the poll going.
    app.setKeepAliveTimeout(kKeepAliveSeconds, [] {});
    app.setApplicationIconBadgeNumber(MVTAccount::sharedInstance().unreadCount());
    bgTask_ = app.beginBackgroundTask([] {});
}

// The database's log goes back into its file as it closes.
void MVTAppDelegate::willTerminate() { MVTtirraDataBase::close(); }

int MVTAppDelegate::tabForNotificationText(const std::string& text) {
    auto has = [&text](const char* word) { return text.find(word) != std::string::npos; };
    if (has("测验") || has("微课") || has("订阅")) return 2;
    if (has("动态")) return 0;
    if (has("作业") || has("私信") || has("班级通知")) return 1;
    if (has("评论") || has("提到我的")) return 3;
    return -1;
}

void MVTAppDelegate::didReceiveLocalNotification(const platform::LocalNotification& notification) {
    platform::Application::shared().endBackgroundTask(bgTask_);
    bgTask_ = 0;
    auto tabs = window_ ? std::dynamic_pointer_cast<MyTabBarController>(window_->rootViewController()) : nullptr;
    if (!tabs) return;

    for (const auto& stack : tabs->viewControllers()) {
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(stack);
        if (!navigation) continue;
        const auto screens = navigation->viewControllers();
        for (const auto& screen : screens) {
            auto presented = std::dynamic_pointer_cast<myNavigationController>(screen->presentedViewController());
            if (!presented) continue;
            presented->popToRootViewController(false);
            presented->dismissViewController(false);
                }
    }

    const int tab = tabForNotificationText(notification.alertBody);
    if (tab < 0) return;
    tabs->setSelectedIndex(tab);
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setTag(tab);
    tabs->itemCliced(*button);

    auto rootOf = [&tabs](int index) -> std::shared_ptr<platform::ViewController> {
        const auto& stacks = tabs->viewControllers();
        if (index >= int(stacks.size())) return nullptr;
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(stacks[size_t(index)]);
        if (!navigation || navigation->viewControllers().empty()) return nullptr;
        return navigation->viewControllers().front();
    };
    if (tab == 0) {
        if (auto home = std::dynamic_pointer_cast<MVTHomeViewController>(rootOf(0))) home->getNewData();
    } else if (tab == 1) {
        if (auto messages = std::dynamic_pointer_cast<MVTInteractionViewController>(rootOf(1))) messages->getNewData();
    }
}
