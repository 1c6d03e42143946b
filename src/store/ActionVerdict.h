#pragma once

// The one rule: what a lookup's read proves of an entry, by its action's kind of proof (a new
// row, gone, a state), decided by judge (store/StoreAction.h), with the fields compared as the
// service keeps them (sameField) and a removal's list judged by othersListed. It reads nothing
// and writes nothing: the same entry and read give the same verdict. The lookups call it for
// every entry they ask after; the send compares a toggle's state with it; a removal matches
// the rows it took to the entries they were the results of.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "platform/Values.h"

namespace store_action::detail {

enum class Match { Yes, No, Undecided };

// `projected` against the recorded fields: one that differs says no; one without a value,
// with none differing, leaves it undecided.
Match compare(const platform::Json& projected, const platform::Json& recorded);

}  // namespace store_action::detail
