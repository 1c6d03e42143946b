#pragma once

// Looking entries up: an entry whose outcome is not known is asked after (its action's Check
// reads, the one rule judges) and settled by what the read proves. It owns when that happens:
// right after a reply was lost, before a send of the same action on the same item, on a timer
// once the service can no longer be acting on it and then after growing pauses, and at starts,
// sign-ins and pulls (started, signedIn, lookUpAgain in store/StoreAction.h). It promises that
// a lookup only reads, that one overtaken by a newer send tells nothing, and that each outcome
// found later goes to its action's Later. The send and the person's choice past the bound call
// lookUpEntry and settle; the app calls the starts, sign-ins and pulls.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "store/StoreAction.h"

#include <functional>

namespace store_action {

// What the send path reads of an action's own parts.
struct Looking {
    static void later(const Action& action, const ActionSession& session, const Entry& entry, const StoreOutcome& told) {
        // Written over by a newer state the person set: the newer told what the service holds.
        if (told.notSent() && told.why == StoreOutcome::Why::WrittenOver) return;
        if (action.later_) action.later_(session, entry, told);
    }
};

namespace detail {

struct LookedUp {
    StoreOutcome outcome;
    bool forNow = false;
};

// Settles `entry` by `told`; `forNow`: not taken, but the service may still be acting on it.
void settle(const Action* action, Entry& entry, const StoreOutcome& told, bool forNow = false);

// Whether a newer state, done, wrote over `entry` (see writeOver): past its settle time, a
// whole read that does not find it done ends it, and it is never offered to go again.
bool writtenOver(const Entry& entry);
void writeOver(const Action& action, const Entry& newer);

// Asks the service after `entry` of `action` and tells what its read proves, by the one rule.
void lookUpEntry(const Action& action, const Entry& entry, const ActionSession& session,
                 const std::function<bool()>& overtaken, std::function<void(LookedUp)> told);

}  // namespace detail

}  // namespace store_action
