#pragma once

// A send that got no reply of its kind. Not sent at all: not sent, for want of the network.
// Refused on the way: refused. Otherwise it left and the service may have acted: the entry
// records when it ended (and that the service answered, in another form, when it did) and
// is handed to a lookup (store/ActionLookups.h), whose verdict by the one rule is the send's
// outcome; an action nothing can look up ends unknown. It promises that such a send is
// never sent again by itself. SendToTheWire hands the request's failure here, SendReply a
// reply the store could not read, and giveUp a request its caller stopped waiting for.
// Main thread only.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "store/ServiceRequest.h"

#include <memory>

namespace store_action {

struct Sending;

namespace detail {

// `sending` ended without a reply of its kind, by `failure`.
void noReply(std::shared_ptr<Sending> sending, RequestFailure failure);

}  // namespace detail

}  // namespace store_action
