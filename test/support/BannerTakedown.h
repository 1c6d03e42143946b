#pragma once

#include "top/MVTAppDelegate.h"

#include "platform/ui/Label.h"

#include <string>

namespace testing_support {

// Takes the app's network banner down at once. The banner is one label for the whole app,
// taken down by a run loop timer: one still up (from a step before, or from an earlier test
// whose timer the run loop's reset dropped) keeps the next message off the screen.
inline void takeDownNetworkBanner() {
    auto app = MVTAppDelegate::sharedAppDelegate();
    if (!app) return;
    if (auto banner = app->netWorkLa()) {
        banner->removeFromSuperview();
        banner->setAlpha(0);
        banner->setText("");
    }
}

// What the app's network banner says now; empty once it was taken down.
inline std::string networkBannerText() {
    auto app = MVTAppDelegate::sharedAppDelegate();
    auto banner = app ? app->netWorkLa() : nullptr;
    return banner ? banner->text() : std::string();
}

}  // namespace testing_support
