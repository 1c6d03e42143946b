#pragma once

// The one application delegate: owns the window and decides what it shows, signs in and
// out, takes up at each sign-in what the post and lesson upload queues stored, shows the
// network banner, makes resource tokens and time texts, and keeps the shared voice playback
// state. Screens do not reach it: they use the narrow services it implements or shares
// (shell/AccountSession.h, AppOrientation.h, NetworkBannerView.h, VoicePlayer.h,
// ResourceToken.h, TimeTexts.h, RecordPermission.h, AppVersion.h); every method it had
// before those stays here, forwarding where the work moved.

#include "core/CMOpenALSoundManager.h"
#include "microlessons/LessonUploadStore.h"
#include "shell/AccountSession.h"
#include "shell/AppOrientation.h"
#include "shell/AppVersion.h"
#include "shell/NetworkBannerView.h"
#include "store/NetworkBanner.h"
#include "shell/RecordPermission.h"
#include "shell/ResourceToken.h"
#include "shell/TimeTexts.h"
#include "shell/VoicePlayer.h"
#include "platform/Application.h"
#include "platform/UrlRequest.h"
#include "platform/ui/AlertView.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
class HttpMultipartForm;
class HttpRequestOperation;
class ImageView;
class Timer;
class Label;
class ViewController;
class Window;
}  // namespace platform

class MVTAppDelegate : public platform::ApplicationDelegate,
                       public platform::AlertViewDelegate,
                       public soundManagerDelegate,
                       public AccountSession,
                       public AppOrientation,
                       public AppVersion,
                       public std::enable_shared_from_this<MVTAppDelegate> {
public:
    MVTAppDelegate();
    ~MVTAppDelegate() override;

    // The application's delegate object; made on first use and registered with the
    // application object.
    static std::shared_ptr<MVTAppDelegate> sharedAppDelegate();
    // Tests that play a quit and a new start within one process: the next sharedAppDelegate
    // is a new delegate, holding nothing of this one's memory (queues, sends on their way).
    static void forgetSharedForTests();
    // Fills the screen openers of shell/ScreenOpeners.h with the screens of the libraries
    // above the lists that open them; done when the delegate is made, and by the test
    // programs before their first test.
    static void fillScreenOpeners();

    // ---- Entry point, launch and lifecycle ---------------------------------------------
    // The launch, in order: the window; the old preferences repair; the followed system
    // language; the sharing and statistics kits; the version check (not waited for); the
    // database wipe or upgrade by the stored version; the crash handler; the automatic
    // sign-in, which sets the window's root; empty upload queues. Always true.
    bool didFinishLaunching(const nlohmann::json& options) override;
    // Ends the background task, posts "becomeActive", lights the status bar, drops every
    // local notification and, on the tab bar, clears the badges whose counts are zero.
    void didBecomeActive() override;
    // A do-nothing keep-alive handler (600 s), the icon badge set to the account's unread
    // count, and a background task so that the new-item poll goes on.
    void didEnterBackground() override;
    void willTerminate() override;
    // Ends the background task. On the tab bar: closes every stack presented over a tab and
    // selects the tab the notification's words name (tabForNotificationText), as a tap on
    // that tab would.
    void didReceiveLocalNotification(const platform::LocalNotification& notification) override;

    static constexpr const char* kBecomeActive = "becomeActive";
    static constexpr const char* kPreferencesFile = "preferences.txt";
    static constexpr const char* kShareAppKey = "a91e7c3f20db";
    static constexpr const char* kWeChatAppId = "wx0a9c3b7d5e1f4a2b";
    static constexpr const char* kStatisticsAppKey = "QT3MZ8KBW2PA";
    // bundleShortVersionString and setBundleShortVersionString are AppVersion's.
    // Versions compare as the update check compares them (AppVersion::compareVersions):
    // "2.9.0" is older than "2.10.0".
    static bool versionIsOlder(const std::string& version, const std::string& than) {
        return AppVersion::compareVersions(version, than) < 0;
    }
    // Launch step: the preferences file of versions up to "2.0.0" that could not be read
    // is replaced once by an empty one; "preferences.txt" in the documents folder records
    // that ("1" done). Only files of the app's own preferences folder are read or written.
    void repairPreferences(const std::string& runningVersion);
    // Launch step: a first start (nothing stored) drops the tables and the download cache;
    // an older stored version drops the tables but keeps the signed-in user; the same or a
    // newer stored version changes nothing. Unsent posts are always kept.
    void migrateDatabase(const std::string& storedVersion, const std::string& runningVersion);
    // The tab an opened local notification leads to, by the first words found: tests,
    // lessons and subscriptions 2; posts 0; homework, messages and notices 1; comments and
    // mentions 3; -1 for none.
    static int tabForNotificationText(const std::string& text);
    unsigned bgTask() const { return bgTask_; }

    // ---- Sign-in, automatic sign-in and sign-out ---------------------------------------
    // Interactive sign-in with the typed credentials: the splash picture over the window
    // when `showLoadingImageView`, the progress overlay while the request runs. Accepted:
    // the account record and the saved user are filled and userGetLogin opens the app.
    // Refused: the refusal row, a fresh login screen and the service's message. No reply:
    // a fresh login screen holding the typed credentials and the banner; the saved user
    // stays as it was, so the next launch still signs in.
    void login(const std::string& userName, const std::string& password, bool showLoadingImageView) override;
    // Opens the signed-in state for the filled account record: without a school the
    // join-a-class screen (teachers, students) or the login screen and an alert (parents);
    // otherwise default reminder settings, the remembered account and a new tab bar.
    void userGetLogin() override;
    // The reply of registration step 2, applied as an accepted sign-in.
    void firstRegisterToHomeWith(const nlohmann::json& reply, const std::string& userName,
                                 const std::string& password) override;
    // Launch: with saved credentials the account record is filled from the saved user, the
    // splash shows for 2.0 s and reloadLoaginView follows; otherwise the login screen.
    void autoLogin();
    // End of the launch splash: userGetLogin, and the background re-check 1.0 s later.
    void reloadLoaginView();
    // Checks the saved credentials again in the background and refreshes the record.
    void testUserInfo();
    // Back to a new login screen; `empty` NO pre-fills it with the saved user.
    void gotosetview(bool empty) override;
    // A new tab bar, every screen made anew in the current language.
    void reloadAllViewWhenLanguageHaveChanged() override;

    // Defaults key of the service's last load time ("%lld" text).
    static constexpr const char* kLoadingLatesTime = "loadingLatesTime";
    static constexpr const char* kLoginPage = "登录";
    static constexpr double kSplashSeconds = 2.0;
    static constexpr double kRecheckDelay = 1.0;
    // The sixteen-key saved-user row made of a sign-in (or, with `registration`, a
    // registration) reply and the credentials used.
    static nlohmann::json saveUserRowFromReply(const nlohmann::json& reply, const std::string& userName,
                                               const std::string& password, bool registration = false);
    // The row a refused sign-in leaves: the credentials and fourteen empty texts.
    static nlohmann::json refusalRow(const std::string& userName, const std::string& password);
    // The splash picture view while a sign-in runs; nothing otherwise.
    std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }
    // The login screen last made root.
    std::shared_ptr<platform::ViewController> loginViewController() const { return loginViewController_; }

private:
    // The account a sign-in the service accepted gives, stored and applied; `recheck`
    // keeps the screens and refreshes only the record and the remembered account.
    void acceptSignIn(const nlohmann::json& reply, const std::string& userName, const std::string& password,
                      bool recheck);
    // A refused sign-in: the refusal row saved, the login screen, and the service's reason
    // (`message`, empty for none) in an alert.
    void refuseSignIn(const std::string& message, const std::string& userName, const std::string& password);
    // Teachers and students without a school get the join-a-class screen, parents the
    // login screen and an alert; false when the user has a school.
    bool openWithoutSchool();
    void buildTabBar();
    void showSplash();
    void endSignInWaiting();

public:

    // ---- Version check -----------------------------------------------------------------
    // Asks the service for the newest version; when the running one is older (numerically) and
    // the reply names a download address, an alert offers (tag 100) or demands (tag 200)
    // the update. A transport failure shows nothing.
    void toupdate();
    // kOptionalUpdateTag, kRequiredUpdateTag, VersionOffer, versionOfferFor, showVersionOffer
    // and openVersionOffer are AppVersion's.
    // The version alerts: "前往更新" (100) or "更新版本" (200) opens the stored address.
    // Every alert of this delegate has its tag set to 0 afterwards.
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

private:
    // The user id of the account record; empty when nobody is signed in.
    static std::string signedInUserId();

public:

    // ---- Video lesson upload queue -----------------------------------------------------
    // The queue is the lessons' upload queue's (microlessons/LessonUploadStore.h): one picked
    // video per account, each its author's from the pick to its outcome. These forward to it.
    static constexpr const char* kToGetSubmitMicroState = LessonUploadStore::kToGetSubmitMicroState;
    static constexpr long long kMaxMicroBytes = LessonUploadStore::kMaxMicroBytes;
    void GetUpMicroAssetWith(const nlohmann::json& asset) { LessonUploadStore::shared().GetUpMicroAssetWith(asset); }
    void ToUpMicroWith(const std::vector<std::string>& paths) { LessonUploadStore::shared().ToUpMicroWith(paths); }
    void startUpMicroWith(const std::string& path) { LessonUploadStore::shared().startUpMicroWith(path); }
    std::string microResult() const { return LessonUploadStore::shared().microResult(); }

    // ---- Network banner, resource token and time texts ---------------------------------
    // These live in store/NetworkBanner.h (drawn by shell/NetworkBannerView.h),
    // shell/ResourceToken.h and shell/TimeTexts.h;
    // the delegate forwards to them.
    using NetworkMessage = shell::NetworkMessage;
    using enum shell::NetworkMessage;
    void showNetworkMessage(int kind) { banner_->show(kind); }
    std::shared_ptr<platform::Label> netWorkLa() const { return banner_->label(); }
    std::string getTokenWith(const std::string& id) const { return shell::getTokenWith(id); }
    std::string getDateWith(const nlohmann::json& timeStamp) const { return shell::getDateWith(timeStamp); }
    std::string getDefaultDate(double date) const { return shell::getDefaultDate(date); }

    // ---- Shared voice playback and microphone permission -------------------------------
    // The player is shell/VoicePlayer.h and the permission shell/RecordPermission.h; the
    // delegate forwards to its own player, which the app's one delegate shares.
    using VoicePage = VoicePlayer::VoicePage;
    using enum VoicePlayer::VoicePage;
    static constexpr const char* kToShowHomeProgress = VoicePlayer::kToShowHomeProgress;
    static constexpr const char* kToShowDetailsProgress = VoicePlayer::kToShowDetailsProgress;
    static constexpr const char* kToShowSquareProgress = VoicePlayer::kToShowSquareProgress;
    static constexpr const char* kToShowSaveProgress = VoicePlayer::kToShowSaveProgress;
    static constexpr const char* kToShowRelevantMeProgress = VoicePlayer::kToShowRelevantMeProgress;
    static const char* progressNotificationFor(int nowPage) { return VoicePlayer::progressNotificationFor(nowPage); }
    void toSetAudio(const std::string& path, const std::string& ground) { voice_->toSetAudio(path, ground); }
    void stopPlayAudio() { voice_->stopPlayAudio(); }
    bool isPlaying() const { return voice_->isPlaying(); }
    void pauseSound() { voice_->pauseSound(); }
    void playsound() { voice_->playsound(); }
    void toChangeSoundMgrWith(float fraction) { voice_->toChangeSoundMgrWith(fraction); }
    void toSenderPlayProgress(float progress) override { voice_->toSenderPlayProgress(progress); }
    std::string soundTimeLengthWith(int32_t seconds) const { return shell::soundTimeLengthWith(seconds); }
    bool checkRecordPermission() { return shell::checkRecordPermission(weak_from_this()); }
    static void downloadVoice(const std::string& url, const std::string& path, const std::string& notificationName) {
        VoicePlayer::downloadVoice(url, path, notificationName);
    }
    std::shared_ptr<CMOpenALSoundManager> soundMgr() const { return voice_->soundMgr(); }
    // The player itself.
    const std::shared_ptr<VoicePlayer>& voicePlayer() const { return voice_; }

    int nowPage() const override { return voice_->nowPage(); }
    int nowPlayPage() const override { return voice_->nowPlayPage(); }
    void setNowPlayPath(const std::string& path) override { voice_->setNowPlayPath(path); }
    void setNowPlayId(const std::string& id) override { voice_->setNowPlayId(id); }

    // ---- Fields readable and writable by other classes ----------------------------------
    std::shared_ptr<platform::Window> window() const override { return window_; }
    void setWindow(const std::shared_ptr<platform::Window>& window) { window_ = window; }
    const std::string& nowPlayPath() const { return voice_->nowPlayPath(); }
    const std::string& nowPlayId() const { return voice_->nowPlayId(); }
    void setNowPlayPage(int page) { voice_->setNowPlayPage(page); }
    void setNowPage(int page) { voice_->setNowPage(page); }
    bool isFull() const override { return isFull_; }
    void setIsFull(bool full) override { isFull_ = full; }
    // The video lesson upload slot of the signed-in user: at most one picked video (its file
    // path). An empty slot is no lesson waiting: its stored entry goes too.
    nlohmann::json upMicroArr() const { return LessonUploadStore::shared().upMicroArr(); }
    void setUpMicroArr(const nlohmann::json& list) { LessonUploadStore::shared().setUpMicroArr(list); }
    std::string MP4Path() const { return LessonUploadStore::shared().MP4Path(); }
    void setMP4Path(const std::string& path) { LessonUploadStore::shared().setMP4Path(path); }
    const std::string& selectedCourseId() const { return LessonUploadStore::shared().selectedCourseId(); }
    void setSelectedCourseId(const std::string& id) { LessonUploadStore::shared().setSelectedCourseId(id); }
    const std::string& microDetailsStr() const { return LessonUploadStore::shared().microDetailsStr(); }
    void setMicroDetailsStr(const std::string& text) { LessonUploadStore::shared().setMicroDetailsStr(text); }

    // Portrait while isFull, otherwise landscape right only.
    unsigned supportedInterfaceOrientations() override;
    // Opening the app by URL goes to the sharing kit, with this delegate as its WeChat
    // delegate; its answer is returned.
    bool handleOpenURL(const std::string& url) override;
    bool openURL(const std::string& url, const std::string& sourceApplication,
                 const nlohmann::json& annotation) override;
    void didReceiveMemoryWarning() override {}

private:
    // The app's one delegate: shares its banner and player with the screens (or takes
    // those the screens already use) and registers the services it implements.
    void shareServices();

    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewController> loginViewController_;
    std::shared_ptr<platform::ImageView> imageView_;
    std::shared_ptr<platform::View> HUD_;
    unsigned bgTask_ = 0;
    // This delegate's banner and voice player; the app's one delegate shares them.
    std::shared_ptr<shell::NetworkBannerView> banner_ = std::make_shared<shell::NetworkBannerView>();
    std::shared_ptr<VoicePlayer> voice_ = std::make_shared<VoicePlayer>();
    bool isFull_ = true;
};
