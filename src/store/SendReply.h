#pragma once

// The reply the service gave a send: the action's store reads it, applies its effects for
// the session it was sent in and finishes with the outcome it made (done with its result,
// or refused), and the entry is settled by it. A reply the store cannot read is no answer:
// it goes to SendNoReply, which asks the service what it holds. SendToTheWire hands each
// reply here. Main thread only.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include <memory>

class ServiceReply;

namespace store_action {

struct Sending;

namespace detail {

// `sending`'s request was answered with `reply`.
void takeReply(std::shared_ptr<Sending> sending, const ServiceReply& reply);

}  // namespace detail

}  // namespace store_action
