#pragma once

// What a send keeps of itself before anything else: its journal entry (its action, item and
// user, and what proves its result), the parts of its form taken as the caller hands them
// over (each recorded by its name and text, or its file's size and digest; the files of an
// action that can go again copied beside the journal), and the fingerprint that names its
// content. It sends nothing and writes no entry: the send writes it just before it goes
// (SendToTheWire). The send calls it as it starts, and again once the store revised what
// it sends.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "store/StoreAction.h"

#include "platform/Values.h"

#include <string>

namespace store_action::detail {

// The entry a send keeps: its action, item and user, and what proves its result.
Entry newEntry(const Action& action, Request& request, const ActionSession& session);
// Takes the request's form now and records its parts in `entry`; the parts recorded (an
// empty array for a request without a form).
platform::Json takeForm(const Action& action, Request& request, Entry& entry);
// The fingerprint of a request: its method, address and parameters, and each part of its
// form (name and text, or a file's size and digest), digested.
std::string fingerprintOf(const std::string& method, const std::string& url, const platform::Json& param,
                          const platform::Json& parts);

}  // namespace store_action::detail
