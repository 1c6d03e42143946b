#pragma once

#include "shell/Store.h"

#include "platform/Values.h"

#include <memory>
#include <string>

namespace platform {
class Label;
class View;
}  // namespace platform

class MVTDetailsViewControllerDelegate;

// What an action on the detail screen changes beyond the screen itself: the item's
// dictionary (the opener's row holds the same one) and the opener's row; the user's cached
// copy of a post and every other list showing the item hear of it through the posts'
// store. It is taken when the action is sent and applies the reply whether the screen is
// still open or not; only the screen's own views are left to the screen.
struct ItemScope {
    std::shared_ptr<platform::Json> item;
    std::weak_ptr<MVTDetailsViewControllerDelegate> opener;
    // The user the action was sent for (a reply of another session never comes).
    std::string userId;
    // A post of the feed (module "feed"): the only items with a cached copy.
    bool feed = false;
    // The item's module ("feed" for a post) and id, as the service names it.
    std::string module;
    std::string itemId;
    // Who the action was sent for, taken as the scope is.
    ActionSession session;

    platform::Json& record() const;
    std::string id() const;
    void reloadOpener() const;
    // Writes what the store says changed into the item and redraws the opener's row.
    void apply(const platform::Json& fields) const;
};

// The short green message of the detail screens: at `y` in `host`, fading upwards over a
// second.
std::shared_ptr<platform::Label> showDetailsToast(platform::View& host, double y, const std::string& text);
// The same when no screen of theirs is left to show it: over the window, wherever the user
// now is.
void showWindowToast(const std::string& text);
