#pragma once

// The signed-in window's tab bar as the screens in its tabs see it: the marks and counts
// on the bar, its reload buttons and the poll timer. MyTabBarController is the one kind.

#include "platform/Timer.h"
#include "platform/ui/TabBarController.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace platform {
class Button;
}

// Notifications the tab bar observes.
inline constexpr const char* kReloadNewsNotification = "reloadNews";
inline constexpr const char* kReloadTimerNotification = "reloadTimer";
inline constexpr const char* kMarkUpsideNotification = "markUpside";
inline constexpr const char* kBecomeActiveNotification = "becomeActive";
inline constexpr const char* kToCommentDynamicNotification = "toCommentDynamic";

class AppTabBar : public platform::TabBarController {
public:
    // Builds the bar once and starts the poll timer when none runs.
    virtual void addMyitems() = 0;
    // itemCliced: selects the tab of the button's tag.
    virtual void itemCliced(platform::Button& button) = 0;
    virtual void hiddenTabBar(bool hidden) = 0;
    // NewMarks: draws the count labels, or clears the selected tab's count.
    virtual void NewMarks(bool draw) = 0;
    // cleanNewMarks: 0 posts read, 1 messages and relevant-me, 2 the Apps grid read.
    virtual void cleanNewMarks(int type) = 0;
    // changeReloadDynamicAndNewsBtnWith:and: arms or disarms the reload button of tab 0 or 1.
    virtual void changeReloadDynamicAndNewsBtnWith(int tab, bool armed) = 0;
    // Selects tab 0 and refreshes the mention-picker list.
    virtual void changeToDynamic() = 0;
    virtual platform::TimerRef refreshTimer() const = 0;
    virtual void setRefreshTimer(const platform::TimerRef& timer) = 0;
    // "newFeed" and "newPm": counts shown on the bar, as decimal text.
    virtual nlohmann::json& unreadDic() = 0;
    // The "users" list of the last poll reply.
    virtual nlohmann::json& relevantMeUsersArr() = 0;

    // The tab bar the app's window shows; nothing while it shows another screen.
    static std::shared_ptr<AppTabBar> shown();
};
