#pragma once

// A send from its decision to go to the wire. An action whose proof is a new row reads its
// baseline first (the newest id of the list that would show the row), and one whose proof is a
// state reads the state the service holds just before (its state before; a toggle's is what
// its earlier taps settled, or the state shown), each where its Check has a baseline; when
// that read fails, it does not go: nothing could ever tell its result. Then, with the network
// there, its entry is written to the journal before a byte leaves, and the request goes once
// for the session it was taken in. It promises that nothing leaves without its entry on disk
// (not sent, and the person told why, when the disk will not take it), and that an entry whose
// request could not even start is dropped again. The reply goes to SendReply, its failure to
// SendNoReply. SendPending calls it once what was pending settled. Main thread only.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include <memory>

namespace store_action {

struct Sending;

namespace detail {

// Reads what proves `sending`'s result, writes its entry and sends it.
void toTheWire(std::shared_ptr<Sending> sending);

}  // namespace detail

}  // namespace store_action
