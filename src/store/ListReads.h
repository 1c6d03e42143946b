#pragma once

// The reads lookups make: a walk back through a list until it covers what it must (readNewer,
// readCovering, readToItsEnd), one item (readItem), a list's newest id for a baseline
// (newestId), and a store's plain reads (read); all declared in store/StoreAction.h. They only
// read, and say whether what they read was whole: a refusal, an error page, rows without ids,
// a walk that stops short are never whole. An action's Check calls them; the send builds its
// address with urlOf.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "core/Routes.h"
#include "platform/Values.h"

#include <string>
#include <vector>

namespace store_action::detail {

// The route's address with `values` in its places; empty when it has more than a route can.
std::string urlOf(const Route& route, const std::vector<platform::Json>& values);

}  // namespace store_action::detail
