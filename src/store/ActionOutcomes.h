#pragma once

// Outcomes: the one outcome each send ends with (done, refused, not sent and why, unknown),
// made here (outcome, refusal, notTaken, unknown, notTheReply in store/StoreAction.h), and
// what the person is told of one not done (tellNotDone: the network banner's words). It holds
// no state. The whole send path and every store's action make their outcomes here.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "store/StoreAction.h"

namespace store_action::detail {

// Not sent, and why.
StoreOutcome notSent(const ActionSession& session, StoreOutcome::Why why,
                     RequestFailure failure = RequestFailure::NotSent);

}  // namespace store_action::detail
