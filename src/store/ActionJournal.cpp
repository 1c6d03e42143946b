#include "store/ActionJournal.h"

#include "core/MVTtirraDataBase.h"

#include "platform/Clock.h"
#include "platform/Log.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

using namespace platform;

namespace store_action {

using namespace detail;

namespace detail {

std::vector<const Action*>& registry() {
    static std::vector<const Action*> actions;
    return actions;
}

// Main thread: the entries later lookups are asking after, by entry key.
std::set<std::string>& beingLookedUp() {
    static std::set<std::string> keys;
    return keys;
}
// How many actions began on each entry key: a lookup that began before the latest of them
// was overtaken.
std::map<std::string, unsigned long long>& generations() {
    static std::map<std::string, unsigned long long> counts;
    return counts;
}
// The timers that look an entry up again once the service can no longer be acting on it.
std::map<std::string, TimerRef>& settleTimers() {
    static std::map<std::string, TimerRef> timers;
    return timers;
}
// The entries whose choice the person was offered in this run.
std::set<std::string>& offered() {
    static std::set<std::string> keys;
    return keys;
}

// "<store> <action> <item> <user>": what names an action whatever its content.
std::string actionKey(const std::string& store, const std::string& action, const std::string& item,
                      const std::string& userId) {
    return store + " " + action + " " + item + " " + userId;
}

Json entryJson(const Entry& entry) {
    const Json& left = valueFor(entry.record, "left");
    return {{"key", entry.key},
            {"user", entry.userId},
            {"store", entry.store},
            {"action", entry.action},
            {"item", entry.item},
            {"state", entry.unknown ? "unknown" : entry.notTaken ? "notTaken" : "sending"},
            {"record", entry.record},
            {"began", left.is_number() ? static_cast<long long>(left.get<double>()) : 0LL}};
}

Entry entryOfJson(const Json& stored) {
    Entry entry;
    entry.key = textOf(stored, "key");
    entry.userId = textOf(stored, "user");
    entry.store = textOf(stored, "store");
    entry.action = textOf(stored, "action");
    entry.item = textOf(stored, "item");
    entry.unknown = textOf(stored, "state") == "unknown";
    entry.notTaken = textOf(stored, "state") == "notTaken";
    const Json& record = valueFor(stored, "record");
    entry.record = record.is_object() ? record : Json::object();
    return entry;
}

// Entries whose outcome is known but whose row the journal could not drop as they settled
// (a read-only or failing disk): in this run they are settled, whatever the table still says,
// and dropped once it takes writes again.
std::set<std::string>& settledNotDropped() {
    static std::set<std::string> keys;
    return keys;
}

void dropJournalEntry(const std::string& key) {
    if (MVTtirraDataBase::deleteJournalEntry(key)) settledNotDropped().erase(key);
    else settledNotDropped().insert(key);
}

std::vector<Entry> journalOf(const std::string& userId) {
    std::vector<Entry> entries;
    for (const Json& stored : MVTtirraDataBase::selectJournalEntries(userId)) {
        Entry entry = entryOfJson(stored);
        if (settledNotDropped().count(entry.key)) {
            dropJournalEntry(entry.key);
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<Entry> journalEntry(const std::string& key, const std::string& userId) {
    for (Entry& entry : journalOf(userId))
        if (entry.key == key) return std::move(entry);
    return std::nullopt;
}

bool sameAction(const Entry& entry, const std::string& store, const std::string& action, const std::string& item,
                const std::string& userId) {
    return entry.store == store && entry.action == action && entry.item == item && entry.userId == userId;
}

double number(const Json& record, const char* key) {
    const Json& value = valueFor(record, key);
    return value.is_number() ? value.get<double>() : 0;
}

std::function<bool()> overtakenAfter(const std::string& key) {
    const unsigned long long now = generations()[key];
    return [key, now] { return generations()[key] != now; };
}

void overtake(const std::string& key) {
    beingLookedUp().erase(key);
    ++generations()[key];
}

// ---- Results -----------------------------------------------------------------------------

std::string resultList(const Action& action, const Entry& entry) {
    return action.check().list ? action.check().list(entry) : std::string();
}

// The ids of `list` that are results of entries other than `key`.
std::set<std::string> othersResults(const std::string& userId, const std::string& list, const std::string& key) {
    std::set<std::string> ids;
    if (list.empty()) return ids;
    for (const Json& result : MVTtirraDataBase::selectActionResults(userId, list))
        if (textOf(result, "key") != key) ids.insert(textOf(result, "id"));
    return ids;
}

// Keeps the id of what a done action made (the ids, "," between them, of an action that made
// several rows).
void keepResult(const Action& action, const Entry& entry, const std::string& ids) {
    if (ids.empty() || action.proof() != Proof::NewRow) return;
    const std::string list = resultList(action, entry);
    if (list.empty()) return;
    for (const std::string& id : idsOf(ids))
        if (!MVTtirraDataBase::insertActionResult(entry.userId, list, id, entry.key, static_cast<std::int64_t>(now())))
            logText("journal: the result " + id + " of " + entry.key + " could not be kept");
}

}  // namespace detail

// ---- Entries ---------------------------------------------------------------------------------

const Json& Entry::wire() const { return valueFor(record, "wire"); }

std::optional<long long> Entry::baseline() const { return idNumberOf(valueFor(record, "baseline")); }

long long Entry::sends() const { return std::max<long long>(1, integerValue(valueFor(record, "sends"))); }

std::string Entry::fingerprint() const { return visibleTextOf(record, "fingerprint"); }

double Entry::settledAt() const {
    const double left = number(record, "left"), ended = number(record, "ended");
    if (left <= 0 && ended <= 0) return 0;
    // The service answered it: it is no longer acting on it.
    if (valueFor(record, "answered") == true) return std::max(left, ended);
    // Its time-out counted once, from when it left; a request still sending when it failed
    // (a long upload) may reach the service only then: the margin from its end.
    return std::max(left + number(record, "settle"), ended + kSettleMargin);
}

// ---- Actions ---------------------------------------------------------------------------------

Action::Action(std::string store, std::string name, const Route& route, Proof proof, Check check, Later later,
               Offer offer)
    : store_(std::move(store)),
      name_(std::move(name)),
      route_(route),
      proof_(proof),
      check_(std::move(check)),
      offer_(std::move(offer)),
      later_(std::move(later)) {
    registry().push_back(this);
}

Action::Action(std::string store, std::string name, const Route& route)
    : store_(std::move(store)), name_(std::move(name)), route_(route) {
    registry().push_back(this);
}

const std::vector<const Action*>& Action::all() { return registry(); }

const Action* Action::named(const std::string& store, const std::string& name) {
    for (const Action* action : registry())
        if (action->store() == store && action->name() == name) return action;
    return nullptr;
}

// ---- What a store reads of it ------------------------------------------------------------

std::vector<Entry> unknownEntries(const Action* action) {
    std::vector<Entry> entries;
    for (Entry& entry : journalOf(signedInUserId())) {
        if (!entry.unknown) continue;
        if (action && (entry.store != action->store() || entry.action != action->name())) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<Entry> entryOf(const Action& action, const std::string& item, const std::string& userId) {
    const std::string user = userId.empty() ? signedInUserId() : userId;
    std::optional<Entry> newest;
    for (Entry& entry : journalOf(user))
        if (sameAction(entry, action.store(), action.name(), item, user)) newest = std::move(entry);
    return newest;
}
}  // namespace store_action
