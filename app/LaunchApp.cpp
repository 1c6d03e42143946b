/*
 * Switches the tab bar to the Apps tab, finds the apps controller there and hands its click
 * handler a button made for the requested name. The driver is pumped after the switch and again
 * after the click.
 */
#include "LaunchApp.h"

#include "me/MVTAppsViewController.h"
#include "core/InternationalControl.h"
#include "top/MyTabBarController.h"

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
constexpr long kAppsTab = 2;
}

bool launchAppNamed(UiDriver& driver, const std::string& name) {
    auto tabs = std::dynamic_pointer_cast<TabBarController>(driver.window().rootViewController());
    // The index is used below without another check, so at least three controllers must be there.
    if (!tabs || tabs->viewControllers().size() <= std::size_t(kAppsTab)) return false;
    tabs->setSelectedIndex(kAppsTab);
    driver.pump();
    // The tab may hold the apps controller directly or as the first one of a navigation
    // controller.
    auto navigation = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers()[kAppsTab]);
    auto apps = std::dynamic_pointer_cast<MVTAppsViewController>(
        navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front()
                                                             : tabs->viewControllers()[kAppsTab]);
    if (!apps) return false;
    apps->view();
    // A launcher as the grid makes it: its localized title is what the handler reads.
    auto launcher = apps->buttonNamed(localized(name), 0, "");
    apps->appButtonClick(*launcher);
    driver.pump();
    return true;
}
