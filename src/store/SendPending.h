#pragma once

// What is pending of the same action on the same item settles before a send goes. Those on
// their way are awaited; those in the journal are looked up one after the other, each
// outcome settled and told through its action's Later (and one of the same content is this
// send's own to tell). Then the send decides: it ends with the outcome already known of its
// content, goes with what the store revised of it, or, for a toggle, goes only when it asks
// for the other state than the service now has. A toggle's tap whose earlier entry stays
// unknown is told so and waits, in this run, for that entry to settle (wakeWishes in
// store/SendsOnTheirWay.h). It reads through the lookups and writes no entry of its own: what
// goes, goes through SendToTheWire. The send calls it as it starts. Main thread only.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "store/StoreAction.h"

#include <memory>
#include <vector>

namespace store_action {

struct Sending;

namespace detail {

// What is pending of `entry`'s action on its item: the sends on their way (`ahead`) and the
// journal's entries no send holds (`earlier`), those of other content first.
void pendingBefore(const Entry& entry, std::vector<std::shared_ptr<Sending>>& ahead, std::vector<Entry>& earlier);
// Settles `earlier` and awaits `ahead`, then decides whether `sending` goes.
void settlePendingFirst(std::shared_ptr<Sending> sending, std::vector<Entry> earlier,
                        std::vector<std::shared_ptr<Sending>> ahead);

}  // namespace detail

}  // namespace store_action
