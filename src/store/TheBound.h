#pragma once

// The bound and the person's choice past it. An entry that stayed unknown through
// kBoundStarts starts and kBoundSeconds is offered to the person, in its action's own words
// (Offer), to send again or let go; a "not taken" found later that no screen waits to tell is
// kept for the person the same way. It owns which entries were offered in this run, which
// items a screen waits on (awaitLate), and sending again (sendAgain: the service is asked
// first, so nothing goes twice by a tap that did not know it might) or letting go (letGo). It
// promises one offer an entry a run, only to the user it belongs to. The lookups and the send
// call it as outcomes come in; the questions themselves go through store/Questions.h.
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "store/StoreAction.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace store_action::detail {

// The items whose late outcome a screen tells (awaitLate), each while its token lives.
std::multimap<std::string, std::weak_ptr<void>>& awaiters();
bool awaitedByAScreen(const std::string& item);

// A "not taken" no screen waits for, kept for the person; false when it settles as any outcome.
bool keepNotTaken(const Action& action, Entry& entry, const StoreOutcome& outcome, bool awaited);
// A kept "not taken" told where the person will see it.
void tellNotTaken(const Action& action, const Entry& entry);
// The choice offered for an entry past the bound.
void offerChoice(const Action& action, const Entry& entry);
// The entries sent again whose new send has not told its outcome yet, by key (out of the
// journal meanwhile), and the digests of the files they keep.
std::map<std::string, Entry>& goingAgain();
void keptBySendingAgain(std::set<std::string>& digests);
// A new row's copy of an entry sent again (the same action, user and content) whose outcome
// was not known: the copy's entry stands for both sends. Its baseline becomes the earlier of
// the two, so that its lookup covers the first send too, and "sends" counts them (one row of
// that content per send may be found). The earlier entry is not kept beside it.
void coverEarlierSend(Entry& copy);

}  // namespace store_action::detail
