#pragma once

// The journal: every action's entry, a row of the local database's journal under its user,
// written before a byte leaves and dropped once its outcome is known, and beside it the ids
// of what done actions made, kept a while so that other lookups leave them out. It also holds
// the bookkeeping the whole send path shares: the entries a lookup is asking after,
// how many sends began on each entry (a lookup that began before the latest is overtaken),
// the timers that look entries up again, and the entries whose choice the person was offered
// in this run. Main thread only.
//
// It promises that a row the disk would not drop is taken as settled all the same in this run,
// and dropped once the disk takes writes again. The rest of the send path calls it; a
// store reads its entries through store/StoreAction.h (unknownEntries, entryOf).
//
// Internal to the send path (src/store): a feature includes store/StoreAction.h.

#include "store/StoreAction.h"

#include "platform/Timer.h"
#include "platform/Values.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace store_action::detail {

// The entries later lookups are asking after, by entry key.
std::set<std::string>& beingLookedUp();
// How many actions began on each entry key.
std::map<std::string, unsigned long long>& generations();
// The timers that look an entry up again once the service can no longer be acting on it.
std::map<std::string, platform::TimerRef>& settleTimers();
// The entries whose choice the person was offered in this run.
std::set<std::string>& offered();

// "<store> <action> <item> <user>": what names an action whatever its content.
std::string actionKey(const std::string& store, const std::string& action, const std::string& item,
                      const std::string& userId);

// An entry as the journal's row holds it, and back.
platform::Json entryJson(const Entry& entry);
Entry entryOfJson(const platform::Json& stored);

// Entries settled in this run whose rows the journal could not drop yet.
std::set<std::string>& settledNotDropped();
void dropJournalEntry(const std::string& key);
// The user's entries, as the journal holds them (less those settled in this run).
std::vector<Entry> journalOf(const std::string& userId);
std::optional<Entry> journalEntry(const std::string& key, const std::string& userId);

bool sameAction(const Entry& entry, const std::string& store, const std::string& action, const std::string& item,
                const std::string& userId);
// The number `record` holds under `key`; 0 without one.
double number(const platform::Json& record, const char* key);

// Whether an action began on `key` after this call; overtake begins one.
std::function<bool()> overtakenAfter(const std::string& key);
void overtake(const std::string& key);

// The list an action's result is kept under; the ids of it that other entries made; keeping
// a done action's own.
std::string resultList(const Action& action, const Entry& entry);
std::set<std::string> othersResults(const std::string& userId, const std::string& list, const std::string& key);
void keepResult(const Action& action, const Entry& entry, const std::string& ids);

}  // namespace store_action::detail
