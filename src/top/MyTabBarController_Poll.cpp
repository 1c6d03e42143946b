// New-item polling, the announcements it raises while the app is away, the level and points
// reload of the Me tab and the mention picker's list fetched ahead of the composers.

#include "top/MyTabBarController.h"
#include "core/Routes.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "composer/ComposerStore.h"
#include "me/MVTUserSettingViewController.h"
#include "me/SettingsStore.h"
#include "store/NetworkBanner.h"

#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Values.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <limits>
#include <cstdio>

using namespace platform;

namespace {

// Asks the service what is new and spreads the reply over the account's counters, the marks on the
// bar, the app's badge and, while the app is not active, local notifications. refreshDatas sends
// the question and handleNewCounts does the rest, comparing each count with the one last announced
// (the sys fields) so that an unchanged count stays quiet. Order matters there: announcements read
// the previous poll's values before these are overwritten, and the badge is set last from the
// finished total. The level reload and the mention list are separate requests that show a network
// message when they can't start.
constexpr const char* kChatReadedNotification = "chatReaded";
// The relevant-me count is kept within two digits.
constexpr int kRelevantMeCap = 99;

std::string currentUserId() { return MVTAccount::sharedInstance().userId().value_or(""); }
std::string currentRole() { return MVTAccount::sharedInstance().role().value_or(""); }

bool isActive() { return Application::shared().applicationState() == ApplicationState::Active; }

void present(const std::string& body) {
    LocalNotification note;
    note.alertBody = body;
    note.soundName = "default";
    // Carries the badge already on the icon, so the announcement doesn't alter it; handleNewCounts
    // sets the new number at its end.
    note.badgeNumber = Application::shared().applicationIconBadgeNumber();
    Application::shared().presentLocalNotificationNow(note);
}

// The root screen of the Me tab, under its navigation stack.
std::shared_ptr<MVTUserSettingViewController> meRoot(const MyTabBarController& tabs) {
    const auto& stacks = tabs.viewControllers();
    // The Me tab is index 3, so at least four stacks must exist. Callers get null when the tab,
    // its root or the expected screen type is absent.
    if (stacks.size() <= 3 || !stacks[3]) return nullptr;
    std::shared_ptr<ViewController> root = stacks[3];
    if (auto stack = root->asNavigationController())
        root = stack->viewControllers().empty() ? nullptr : stack->viewControllers().front();
    return std::dynamic_pointer_cast<MVTUserSettingViewController>(root);
}

}  // namespace

// ---- One poll -----------------------------------------------------------------------------

void MyTabBarController::refreshDatas() {
    if (!MVTPublicMethod::connectedToNetwork()) return;
    const std::string id = currentUserId();
    if (id.empty()) return;
    const auto newestPost = MVTtirraDataBase::selectTheFirst(id);
    const auto newestMessage = MVTtirraDataBase::selectFirstMSG(id);
    // With neither a stored post nor a stored message for this user there is no poll. The message
    // serves only for this test; the request itself is given the post.
    if (!newestPost && !newestMessage) return;
    std::weak_ptr<MyTabBarController> weak = std::static_pointer_cast<MyTabBarController>(shared_from_this());
    // The counts and badges are the person's who was signed in when it was asked.
    AccountStore::shared().readNewCounts(newestPost, [weak](const AccountStore::NewCounts& counts) {
        if (auto self = weak.lock()) self->handleNewCounts(counts);
    });
}

void MyTabBarController::handleNewCounts(const AccountStore::NewCounts& counts) {
    auto& account = MVTAccount::sharedInstance();
    const std::string role = currentRole();
    const bool student = role == "student";

    // The flag makes this a one-time announcement: later polls that still report the notice skip
    // it while sysNoti_ stays set.
    if (counts.newNotice && !sysNoti_) {
        sysNoti_ = true;
        systemNoti("班级通知", 0, "NotiNews");
    }
    if (counts.newHomework && !sysHM_ && student) {
        sysHM_ = true;
        systemNoti("作业", 0, "HMNews");
    }

    const long long newPm = counts.newPm;
    // Both a zero and a count equal to the last one announced are passed over.
    if (newPm != 0 && newPm != sysPM_) {
        bool announce = true;
        // With pmid_ at 40, a reply carrying 40 stays silent and one carrying 41 is announced and
        // moves pmid_ to 41. A reply without a positive id is judged by its count alone.
        if (counts.pmid > 0) {
            // A message already announced is not announced again.
            if (counts.pmid <= pmid_)
                announce = false;
            else
                pmid_ = counts.pmid;
        }
        if (announce) {
            // Only the difference is announced: 5 new after 2 announced gives "3条新私信".
            systemNoti("私信", static_cast<int>(newPm - sysPM_), "chatNews");
            // unreadDic_ still holds the previous counts here, and the larger value is remembered.
            // Written after systemNoti, so it stands even when that call went through cleanSys.
            sysPM_ = static_cast<int>(std::max(integerValue(valueFor(unreadDic_, "newPm")), newPm));
        }
    }

    const long long newFeed = counts.newFeed;
    if (newFeed != 0 && newFeed != sysFeed_) {
        systemNoti("动态", static_cast<int>(newFeed - sysFeed_), "feedNews");
        sysFeed_ = static_cast<int>(newFeed);
    }

    relevantMeUsersArr_ = counts.relevantMeUsers;

    // The relevant-me count stored before is the one announced: a rise shows at the next poll.
    const int storedRelevant = account.newRelevantMe();
    // If the stored count is 0 and a poll brings 3, this poll only stores the 3; the next one
    // finds it here and announces it.
    if (storedRelevant != 0 && storedRelevant != sysRelevantMe_) {
        systemNoti("与我相关", storedRelevant - sysRelevantMe_, "MentionNews");
        sysRelevantMe_ = storedRelevant;
    }
    // A reply of 140 is stored as 99. The announcement above must read the old value before this
    // line replaces it.
    account.setNewRelevantMe(static_cast<int32_t>(std::min(counts.relevantMe, static_cast<long long>(kRelevantMeCap))));

    account.setNewHM(counts.newHomework);
    account.setNewNoti(counts.newNotice);

    if (student) {
        const bool exam = counts.newExam;
        // Announced only on the change from unset to set, so the old flag has to be read before
        // setNewExam overwrites it.
        if (!account.newExam() && exam) showSystemNo("测验");
        account.setNewExam(exam);
        const bool micro = counts.newMicro;
        if (!account.newMicro() && micro) showSystemNo("微课");
        account.setNewMicro(micro);
    } else {
        // Exams and micro lessons are for students; other roles have the flags cleared so that
        // none linger on the account.
        account.setNewExam(false);
        account.setNewMicro(false);
    }

    // Emptied only now because the message branch above still needs the old counts. The flags were
    // stored first, as markUpside redraws from them.
    unreadDic_ = nlohmann::json::object();
    markUpside();
    myMarks();

    const int relevant = account.newRelevantMe();
    if (newPm == 0 && newFeed == 0 && relevant == 0) {
        account.setUnreadCount(0);
    } else {
        const long long pm = std::max(integerValue(valueFor(unreadDic_, "newPm")), newPm);
        const long long feed = std::max(integerValue(valueFor(unreadDic_, "newFeed")), newFeed);
        // Kept as decimal text, the form this dictionary uses, and filled in before NewMarks draws
        // the labels.
        unreadDic_["newPm"] = std::to_string(pm);
        unreadDic_["newFeed"] = std::to_string(feed);
        cleanNewMarks(1);
        refreshDataForInteraction();
        if (selectedIndex() == 1) NotificationCenter::defaultCenter().postNotification(kChatReadedNotification);
        // Adds up this reply's counts, for example 2 messages + 5 posts + 1 mention = 8, and caps
        // the sum before it is narrowed to 32 bits.
        account.setUnreadCount(static_cast<int32_t>(std::min(newPm + newFeed + relevant, AccountStore::NewCounts::kLimit)));
        NewMarks(true);
    }

    // A parent's stored newApply is left alone; every other role, an empty one included, takes the
    // value from the reply.
    if (role != "parent") {
        account.setNewApply(counts.newApply);
        cleanNewMarks(1);
        refreshDataForInteraction();
    }
    // Both branches above have set unreadCount by now, so a poll with nothing new brings the badge
    // to 0.
    Application::shared().setApplicationIconBadgeNumber(account.unreadCount());
}

// ---- Announcements ------------------------------------------------------------------------

void MyTabBarController::systemNoti(const std::string& text, int count, const std::string& key) {
    // A user who has the app open gets no announcement; the announced counts are reset through
    // cleanSys instead.
    if (isActive()) {
        cleanSys();
        return;
    }
    // Both the general "news" switch and the switch of this kind must be on.
    if (!boolValue(valueFor(localNotiDic_, "news")) || !boolValue(valueFor(localNotiDic_, key))) return;
    std::string body;
    // A count of 0 marks a kind that is only flagged, giving "新作业"; a positive one is spelled out,
    // as in "3条新动态".
    if (count == 0)
        body = "新" + text;
    else if (count > 0)
        body = std::to_string(count) + "条新" + text;
    present(body);
}

void MyTabBarController::showSystemNo(const std::string& text) {
    if (isActive()) return;
    present("新" + text);
}

// ---- Level and points ---------------------------------------------------------------------

void MyTabBarController::reloadUserLvl() {
    // One request at a time: the flag is held until the reply arrives, or released below when
    // nothing was sent.
    if (userLvlReload_) return;
    userLvlReload_ = true;
    std::weak_ptr<MyTabBarController> weak = std::static_pointer_cast<MyTabBarController>(shared_from_this());
    const bool sent = SettingsStore::shared().refreshStanding([weak](bool taken) {
        auto self = weak.lock();
        if (!self) return;
        self->userLvlReload_ = false;
        // The Me screen is redrawn only if the new standing was taken; the flag is already
        // cleared, so a later selection can try again.
        if (!taken) return;
        if (auto me = meRoot(*self)) me->reloadUserLvl();
    });
    if (!sent) {
        shell::showNetworkMessage(0);
        userLvlReload_ = false;
    }
}

// ---- Mention-picker list ------------------------------------------------------------------

void MyTabBarController::getpostMessage(bool force) {
    if (!ComposerStore::prefetchRecipients(force)) shell::showNetworkMessage(0);
}
