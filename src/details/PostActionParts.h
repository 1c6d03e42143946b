#pragma once

// What the actions on posts share: the item an action is on, and an outcome told only to the
// user who acted.

#include "store/Store.h"
#include "store/StoreAction.h"

#include <string>

namespace post_actions {

// The parts an action on posts is declared with.
using store_action::Action;
using store_action::Check;
using store_action::Proof;

// The service's answer to an action on an item it no longer holds.
inline constexpr const char* kGoneMessage = "该内容已被删除";

// The item an action on `itemId` of `module` is on, in the journal and in flight.
inline std::string itemKey(const std::string& module, const std::string& itemId) { return module + "/" + itemId; }

// What a screen tells of an action's outcome (an alert, a toast) belongs to the user who
// acted: after a switch or a sign-out it is not told; the store's effects were applied all
// the same.
inline store_action::Done toldInItsSession(store_action::Done done) {
    if (!done) return done;
    const ActionSession session;
    return [session, done = std::move(done)](const StoreOutcome& outcome) {
        if (session.current()) done(outcome);
    };
}

}  // namespace post_actions
