#pragma once

// What the actions of contacts, friends and groups share: how their routes' replies are read
// and how an entry an earlier version kept is read as today's.

#include "store/StoreAction.h"

#include "platform/Values.h"

#include <string>

namespace contacts {

// The group requests that take longer than the usual 15 seconds.
inline constexpr double kSlowTimeout = 30;

// The body of a reply read as plain data, as text.
std::string plainBody(const ServiceReply& reply);

// The service's refusal: a plain answer that holds JSON is read as that JSON. Its reason is
// its "msg" alone, as the contacts' routes name it.
StoreOutcome refused(const ActionSession& session, const ServiceReply& reply);

StoreOutcome doneFor(const ActionSession& session, platform::Json fields = nullptr);

// What an earlier version kept of an action (its "detail", in today's names), with what
// proves its result today: the state asked for and the one before it.
platform::Json earlierState(platform::Json detail, platform::Json asked, platform::Json before);


}  // namespace contacts
