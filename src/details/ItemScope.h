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

    // A comment was stored or deleted: the item's count, and for posts the three newest
    // comments, into the dictionary and the cached copy; the opener redraws the row.
    // `newest` null: the comments as the item has them stay (only the count changes).
    void commentsChanged(const std::string& count, const platform::Json& newest) const;
    // The newest comments of the item once `row` is stored, as far as the item knows
    // them (the screen knows more while it lists the comments).
    platform::Json newestWith(const platform::Json& row) const;
    // ... and once the comment with that id is gone.
    platform::Json newestWithout(const std::string& commentId) const;
    // The item's count, plus `delta`, never below 0.
    std::string countPlus(long long delta) const;

    // The praise as the service now has it.
    void praiseChanged(const std::string& count, bool loved, const platform::Json& praisers) const;
    // The post is gone from the service: its cached copy goes.
    void postGone() const;
    // The post was deleted here: its cached copy goes and both feed lists drop it.
    void postDeleted() const;
    void voteChanged(const std::string& postId, const platform::Json& vote) const;
    // Writes what the store says changed into the item and redraws the opener's row.
    void apply(const platform::Json& fields) const;
};

// The short green message of the detail screens: at `y` in `host`, fading upwards over a
// second.
std::shared_ptr<platform::Label> showDetailsToast(platform::View& host, double y, const std::string& text);
// The same when no screen of theirs is left to show it: over the window, wherever the user
// now is.
void showWindowToast(const std::string& text);
