#pragma once

// What the rows of the albums and the files share: the screen in front on the roads that a
// tab presents (the class album and the class files over the tabs, a group's chat and
// profile over the message centre's list), and the 消息 tab's list as a person reaches it.

#include "app/faults/FaultTable.h"

#include "contacts/MVTGroupDetailViewController.h"

#include <memory>
#include <string>

namespace faults {

inline std::string signedInUser() { return MVTAccount::sharedInstance().userId().value_or(""); }

inline std::shared_ptr<platform::NavigationController> stackOver(const std::shared_ptr<platform::ViewController>& screen) {
    auto presented = screen ? screen->presentedViewController() : nullptr;
    return presented ? std::dynamic_pointer_cast<platform::NavigationController>(presented) : nullptr;
}

// The top screen of the stack presented over the tabs, or else over the selected tab's
// first screen.
template <class Screen>
std::shared_ptr<Screen> shown(FaultTable& road) {
    auto tabs = road.tabBar();
    if (!tabs) return nullptr;
    auto stack = stackOver(tabs);
    if (!stack) {
        auto tab = tabs->selectedViewController() ? tabs->selectedViewController()->asNavigationController() : nullptr;
        if (tab && !tab->viewControllers().empty()) stack = stackOver(tab->viewControllers().front());
    }
    return stack ? std::dynamic_pointer_cast<Screen>(stack->topViewController()) : nullptr;
}

// The 消息 tab, showing `listed`. A list whose read failed (a start while the service
// answered blank or refused) stays empty until asked again: the person then taps the tab
// once more, which reads it again.
inline void onTheMessagesTab(FaultTable& road, const std::string& listed) {
    road.go("tap 消息\nwait 2\n");
    if (!road.shows(listed)) road.go("tap 消息\nwait 2\n");
}

// The profile of the group 读书兴趣小组, from its chat in the message centre, loaded.
inline void onTheGroupProfile(FaultTable& road) {
    onTheMessagesTab(road, "读书兴趣小组");
    road.go("tap 读书兴趣小组\nwait 2\ntap 群资料\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&road] {
        auto profile = shown<MVTGroupDetailViewController>(road);
        return profile && !profile->isLoadIng() && !profile->userType().empty();
    })) << road.messages.str();
}

}  // namespace faults
