#pragma once

// What the rest of the send path may ask of the sends on their way (store/Sending.h: one
// send, from its first step to its one outcome). A lookup leaves an entry a send
// is settling to that send; a toggle's wish that waited for an earlier entry wakes as it
// settles; the files a send took are held while it is on its way. Main thread only.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "store/StoreAction.h"

#include <memory>
#include <set>
#include <string>

namespace store_action {

struct Sending;

namespace detail {

// The send on its way with this entry key; none when there is none.
std::shared_ptr<Sending> sendOf(const std::string& key);
// The toggle's taps that waited for `entry` to settle go on (on the next turn).
void wakeWishes(const Entry& entry, const StoreOutcome& told);
// Adds the digests of the files the sends on their way keep.
void keptByTheSends(std::set<std::string>& digests);

}  // namespace detail

}  // namespace store_action
