#include "store/StoreAction.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "store/EarlierJournal.h"
#include "core/MyMD5.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "store/Questions.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Paths.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/UrlRequest.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>

using namespace platform;

namespace store_action {

// What the send path reads of an action's own parts.
struct Looking {
    static void later(const Action& action, const ActionSession& session, const Entry& entry, const StoreOutcome& told) {
        if (action.later_) action.later_(session, entry, told);
    }
};

namespace {

// Results are left out of other lookups this long after they were known.
constexpr double kResultsKept = 30 * 24 * 60 * 60;
// The pause after the second lookup that left an entry unknown; it doubles with each one
// after, up to kLongestPause. The first lookup again (the next pull) waits for nothing.
constexpr double kFirstPause = 30;
constexpr double kLongestPause = 6 * 60 * 60;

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

std::string urlOf(const Route& route, const std::vector<Json>& values) {
    switch (values.size()) {
        case 0: return route.url({});
        case 1: return route.url({values[0]});
        case 2: return route.url({values[0], values[1]});
        case 3: return route.url({values[0], values[1], values[2]});
        case 4: return route.url({values[0], values[1], values[2], values[3]});
        // No route has more places: a value left out would make another address.
        default: return {};
    }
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

StoreOutcome notSent(const ActionSession& session, StoreOutcome::Why why,
                     RequestFailure failure = RequestFailure::NotSent) {
    StoreOutcome told = outcome(StoreOutcome::Kind::NotSent, session);
    told.why = why;
    told.failure = failure;
    return told;
}

// ---- What went on the wire ---------------------------------------------------------------

// The fingerprint of a request: its method, address and parameters, and each part of its
// form (name and text, or a file's size and digest), digested.
std::string fingerprintOf(const std::string& method, const std::string& url, const Json& param, const Json& parts) {
    const Json wire{{"method", method}, {"url", url}, {"param", param}, {"parts", parts}};
    return MyMD5::md5OfBytes(wire.dump());
}

// ---- The files kept for sending again -----------------------------------------------------

// Beside the journal, each file under its digest: two entries that carry one picture share
// its copy.
std::filesystem::path keptFilePath(const std::string& digest) {
    return platform::Paths::documentsDirectory() / "JournalFiles" / digest;
}

// A copy of the part's file or bytes under `digest`; false when it could not be made (a full
// disk: the action goes all the same, with nothing kept to send again).
bool keepFile(const HttpMultipartForm::Part& part, const std::string& digest) {
    const std::filesystem::path path = keptFilePath(digest);
    if (platform::fileExists(path)) return true;
    if (part.file.empty()) return platform::writeFileAtomically(path, part.bytes);
    auto bytes = platform::readFile(part.file);
    return bytes && MyMD5::md5OfBytes(*bytes) == digest && platform::writeFileAtomically(path, *bytes);
}

// The digests of the files an entry keeps.
void keptDigests(const Json& record, std::set<std::string>& digests) {
    const Json& parts = valueFor(record, "parts");
    for (const auto& [index, file] : valueFor(record, "kept").items()) {
        (void)file;
        const std::size_t at = static_cast<std::size_t>(std::strtoul(index.c_str(), nullptr, 10));
        if (parts.is_array() && at < parts.size()) digests.insert(textOf(parts[at], "digest"));
    }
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

// ---- Settling entries -----------------------------------------------------------------------

}  // namespace
struct Sending;
namespace {
std::shared_ptr<Sending> sendOf(const std::string& key);

void lookUpWhileRunning(const Entry& entry, bool forNow);
void settleRemoved(const Action& removal, const Entry& removed);
void wakeWishes(const Entry& entry, const StoreOutcome& told);

double pauseAfter(int lookups) {
    if (lookups <= 1) return 0;
    return std::min(kLongestPause, kFirstPause * std::pow(2.0, lookups - 2));
}

// The entry as its outcome leaves it: gone once the outcome is known (a done one's result
// kept), kept as unknown otherwise, to be looked up again after its pause (and, when only
// the settle time kept it unknown, once that has passed).
void settle(const Action* action, Entry& entry, const StoreOutcome& told, bool forNow = false) {
    if (told.kind == StoreOutcome::Kind::Unknown) {
        entry.unknown = true;
        // The starts it stayed unknown through are the journal's count: a copy taken before a
        // start counted does not take it back.
        if (const auto stored = journalEntry(entry.key, entry.userId))
            entry.record["starts"] = std::max(number(entry.record, "starts"), number(stored->record, "starts"));
        const int lookups = static_cast<int>(number(entry.record, "lookups")) + 1;
        entry.record["lookups"] = lookups;
        entry.record["nextLook"] = now() + pauseAfter(lookups);
        if (!MVTtirraDataBase::updateJournalEntry(entry.key, "unknown", entry.record))
            logText("journal: the unknown outcome of " + entry.key + " could not be noted");
        lookUpWhileRunning(entry, forNow);
        return;
    }
    if (auto timer = settleTimers().find(entry.key); timer != settleTimers().end()) {
        if (timer->second) timer->second->invalidate();
        settleTimers().erase(timer);
    }
    dropJournalEntry(entry.key);
    wakeWishes(entry, told);
    if (!action || told.kind != StoreOutcome::Kind::Done) return;
    keepResult(*action, entry, told.result);
    if (action->proof() == Proof::Gone) settleRemoved(*action, entry);
}

// ---- The person's choice past the bound --------------------------------------------------

// The items whose late outcome a screen tells (awaitLate), each while its token lives.
std::multimap<std::string, std::weak_ptr<void>>& awaiters() {
    static std::multimap<std::string, std::weak_ptr<void>> all;
    return all;
}

bool awaitedByAScreen(const std::string& item) {
    auto& all = awaiters();
    std::erase_if(all, [](const auto& each) { return each.second.expired(); });
    return all.count(item) > 0;
}

// The choice between sending again and letting go, in `format`'s words ("%@" the action's).
// `askFirst`: sending again asks the service first (the person was not told it may go twice).
// False when nothing could show it.
bool showChoice(const Entry& entry, const std::string& described, const char* format, bool askFirst = true) {
    std::string text = localized(format);
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, described);
    return ask({localized("提示"), text, localized("不再发送"), {localized("重新发送")}},
               [entry, askFirst](long chosen) {
                   if (chosen == 1) sendAgain(entry, [](const StoreOutcome& outcome) { tellNotDone(outcome); }, askFirst);
                   else letGo(entry);
               });
}

// Whether the person can be offered to send the entry again: its action can, and the files
// it keeps are still as they went (a full disk as it was sent kept none: nothing could go).
bool canGoAgain(const Offer& offer, const Entry& entry) {
    return offer.describe && offer.again && (!offer.keepsFiles || keptPartsOf(entry));
}

// A "not taken" found by a later lookup that no screen waits to tell (`awaited`): the entry
// stays, with what it kept, marked so, for the person to send again or let go; never looked
// up or sent by itself. False when its action cannot go again (a toggle's wish, nothing kept):
// it settles as any outcome does.
bool keepNotTaken(const Action& action, Entry& entry, const StoreOutcome& outcome, bool awaited) {
    if (!outcome.notSent() || outcome.why != StoreOutcome::Why::NotTaken || awaited || action.toggle()) return false;
    const Offer& offer = action.offer();
    if (offer.storeKeepsNotTaken) return false;
    // Kept only where it can be told: in its place, or in words.
    if (!canGoAgain(offer, entry) || (!(offer.inItsPlace && offer.inItsPlace(entry)) && offer.describe(entry).empty()))
        return false;
    entry.unknown = false;
    entry.notTaken = true;
    if (!MVTtirraDataBase::updateJournalEntry(entry.key, "notTaken", entry.record)) return false;
    if (auto timer = settleTimers().find(entry.key); timer != settleTimers().end()) {
        if (timer->second) timer->second->invalidate();
        settleTimers().erase(timer);
    }
    wakeWishes(entry, outcome);
    return true;
}

// A kept "not taken" told where the person will see it: in its place (the store's Later
// marks it there), or in an alert with the choice, once in a run, while its user is signed in.
void tellNotTaken(const Action& action, const Entry& entry) {
    const Offer& offer = action.offer();
    if ((offer.inItsPlace && offer.inItsPlace(entry)) || entry.userId != signedInUserId()) return;
    if (!offered().insert(entry.key).second) return;
    const std::string described = offer.describe(entry);
    if (described.empty() || !showChoice(entry, described, "%@没有发出，是否重新发送？")) offered().erase(entry.key);
}

void offerChoice(const Action& action, const Entry& entry) {
    const Offer& offer = action.offer();
    if (!canGoAgain(offer, entry) || (offer.inItsPlace && offer.inItsPlace(entry)) || !entry.pastTheBound()) return;
    if (!offered().insert(entry.key).second) return;
    if (entry.userId != signedInUserId()) return;
    const std::string described = offer.describe(entry);
    if (described.empty() || !showChoice(entry, described, "%@可能已经发出，是否重新发送？")) offered().erase(entry.key);
}

}  // namespace

std::shared_ptr<void> awaitLate(const std::string& item) {
    auto token = std::make_shared<int>(0);
    awaiters().emplace(item, token);
    return token;
}

// ---- Entries ---------------------------------------------------------------------------------

const Json& Entry::wire() const { return valueFor(record, "wire"); }

std::optional<long long> Entry::baseline() const { return idNumberOf(valueFor(record, "baseline")); }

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

bool Entry::pastTheBound() const {
    const double left = number(record, "left");
    return unknown && number(record, "starts") >= kBoundStarts && left > 0 && now() - left >= kBoundSeconds;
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

// ---- The one rule ------------------------------------------------------------------------------

std::string sameField(const Json& value) {
    const std::string text = visibleTextOf(value);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        if (text[i] == '&') {
            bool replaced = false;
            for (const auto& [entity, plain] : {std::pair{"&amp;", '&'}, std::pair{"&lt;", '<'}, std::pair{"&gt;", '>'}}) {
                const std::string name(entity);
                if (text.compare(i, name.size(), name) == 0) {
                    out += plain;
                    i += name.size() - 1;
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        out += text[i];
    }
    // Spaces, line ends and full-width spaces the service may trim, in any order.
    static const std::string ideographic = "\u3000";
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\v'; };
    std::size_t first = 0, last = out.size();
    for (bool moved = true; moved;) {
        moved = false;
        while (first < last && isSpace(out[first])) ++first, moved = true;
        while (last > first && isSpace(out[last - 1])) --last, moved = true;
        if (last - first >= ideographic.size() && out.compare(first, ideographic.size(), ideographic) == 0)
            first += ideographic.size(), moved = true;
        if (last - first >= ideographic.size() &&
            out.compare(last - ideographic.size(), ideographic.size(), ideographic) == 0)
            last -= ideographic.size(), moved = true;
    }
    return out.substr(first, last - first);
}

namespace {

enum class Match { Yes, No, Undecided };

// `projected` against the recorded fields: one that differs says no; one without a value,
// with none differing, leaves it undecided.
Match compare(const Json& projected, const Json& recorded) {
    if (!recorded.is_object() || recorded.empty()) return Match::Undecided;
    bool undecided = false, compared = false;
    for (const auto& [field, value] : recorded.items()) {
        // Nothing was recorded of it: it tells nothing.
        if (value.is_null()) continue;
        compared = true;
        const Json& read = valueFor(projected, field);
        if (isNoValue(read)) {
            undecided = true;
            continue;
        }
        if (sameField(read) != sameField(value)) return Match::No;
    }
    // Nothing recorded to compare (a state before that was never known) proves nothing.
    return undecided || !compared ? Match::Undecided : Match::Yes;
}

// A state's field that carries nothing: no value, or an empty list or record.
bool isBlankState(const Json& value) {
    return isNoValue(value) || ((value.is_array() || value.is_object()) && value.empty());
}

// The ids a removal takes away, as the service keeps them: every one of `targets`, or its
// one `target` (the item when empty).
std::set<std::string> removedIds(const Json& targets, const std::string& target, const std::string& item) {
    std::set<std::string> ids;
    for (const Json& id : targets.is_array() ? targets : Json::array())
        if (!sameField(id).empty()) ids.insert(sameField(id));
    if (ids.empty()) ids.insert(sameField(Json(target.empty() ? item : target)));
    return ids;
}

}  // namespace

bool othersListed(const Request& request, const std::vector<std::string>& listed) {
    const std::set<std::string> removed = removedIds(Json(request.targets), request.target, request.item);
    std::set<std::string> held;
    for (const std::string& id : listed) held.insert(sameField(Json(id)));
    // A list that lacks what is removed is not the list as it stands: nothing is known of it.
    for (const std::string& id : removed)
        if (!held.count(id)) return true;
    return held.size() > removed.size();
}

Verdict judge(Proof proof, const Project& project, const Entry& entry, const Read& read, bool settled,
              const std::set<std::string>& others) {
    using Kind = StoreOutcome::Kind;
    Verdict verdict;
    if (!read.whole || (proof != Proof::Gone && !project)) return verdict;
    // What would be not taken is unknown for now while the service may still be acting.
    auto notTaken = [&verdict, settled] {
        if (settled) verdict.kind = Kind::NotSent;
        else verdict.forNow = true;
        return verdict;
    };
    switch (proof) {
    case Proof::NewRow: {
        // Without a baseline (an entry of an earlier version) the whole list was read: none
        // there is not taken, but one there may be an earlier look-alike.
        const auto baseline = entry.baseline();
        // What the read covers: a list that held nothing before (a baseline of 0) read to its
        // end, or the rows reach back to the baseline (its row, or an older one). Short of it
        // (an empty page, a page that stops before the baseline) the read shows only part of
        // what is newer, and proves nothing. Without a baseline (an entry of an earlier
        // version) the read went to the list's end: it covers what it holds, when it holds
        // anything at all.
        bool covered = baseline ? *baseline == 0 : !read.rows.empty();
        const Json& expect = valueFor(entry.record, "expect");
        // An action that makes several rows at once (pictures uploaded together) is done by as
        // many; fewer or more than that tells nothing.
        const std::size_t makes = static_cast<std::size_t>(std::max<long long>(1, integerValue(valueFor(entry.record, "rows"))));
        std::vector<const Json*> matches;
        bool undecided = false;
        for (const Json& row : read.rows) {
            const auto id = numericId(row);
            if (!id) return verdict;
            if (baseline && *id <= *baseline) {
                covered = true;
                continue;
            }
            if (others.count(visibleTextOf(valueFor(row, "id")))) continue;
            switch (compare(project(row), expect)) {
            case Match::Yes: matches.push_back(&row); break;
            case Match::Undecided: undecided = true; break;
            case Match::No: break;
            }
        }
        if (undecided || matches.size() > makes) return verdict;
        if (matches.size() == makes) {
            if (!baseline) return verdict;
            verdict.kind = Kind::Done;
            verdict.found = *matches.front();
            for (const Json* row : matches) verdict.rows.push_back(*row);
            return verdict;
        }
        // None: not taken only where the read covers everything newer than the baseline.
        if (!matches.empty() || !covered) return verdict;
        return notTaken();
    }
    case Proof::Gone: {
        const std::set<std::string> targets =
            removedIds(valueFor(entry.record, "targets"), visibleTextOf(entry.record, "target"), entry.item);
        std::set<std::string> present;
        for (const Json& row : read.rows) {
            if (visibleTextOf(valueFor(row, "id")).empty()) return verdict;
            if (targets.count(sameField(valueFor(row, "id")))) present.insert(sameField(valueFor(row, "id")));
        }
        if (present.empty()) {
            // An empty read shows the item gone only from a list that held nothing else
            // before the send: one that held others reads empty only when the page is lost
            // or answered empty. An entry that kept nothing of it (an earlier version's)
            // cannot tell the two apart.
            const Json& heldOthers = valueFor(entry.record, "heldOthers");
            if (read.rows.empty() && !(heldOthers.is_boolean() && !heldOthers.get<bool>())) return verdict;
            verdict.kind = Kind::Done;
            return verdict;
        }
        // Some gone and some there: something else removed those; nothing tells of this one.
        if (present.size() == targets.size()) return notTaken();
        return verdict;
    }
    case Proof::State: {
        // A read proves only what it carries. A body that is no record of the item (blank,
        // null, a list, `{}`) is no state, whatever a project would make of it: a project
        // that reads a missing field as "none" must not turn it into the state before.
        if (!read.item.is_object() || read.item.empty()) return verdict;
        const Json state = project(read.item);
        const Json& asked = valueFor(entry.record, "asked");
        if (!asked.is_object() || asked.empty()) return verdict;
        Json before = Json::object();
        for (const auto& [field, value] : asked.items()) {
            // A state read without a value of what was asked (none, or an empty list or
            // record where the state belongs) is no state, whatever was recorded before
            // (nothing, when the screen showed none).
            if (isBlankState(valueFor(state, field))) return verdict;
            before[field] = valueFor(valueFor(entry.record, "before"), field);
        }
        if (compare(state, asked) == Match::Yes) {
            verdict.kind = Kind::Done;
            verdict.found = read.item;
            return verdict;
        }
        if (compare(state, before) == Match::Yes) return notTaken();
        return verdict;
    }
    }
    return verdict;
}

namespace {

// ---- Looking an entry up ---------------------------------------------------------------------

struct LookedUp {
    StoreOutcome outcome;
    bool forNow = false;
};

// Asks the service after `entry` of `action` and tells what its read proves, by the one rule.
void lookUpEntry(const Action& action, const Entry& entry, const ActionSession& session,
                 const std::function<bool()>& overtaken, std::function<void(LookedUp)> told) {
    const Lookup lookup{session, entry, overtaken};
    if (action.proof() && action.check().read) {
        const Action* held = &action;
        action.check().read(lookup, [held, lookup, told](Read read) {
            const Action& action = *held;
            const Entry& entry = lookup.entry;
            const bool settled = now() >= entry.settledAt();
            const auto verdict = judge(*action.proof(), action.check().project, entry, read, settled,
                                       othersResults(entry.userId, resultList(action, entry), entry.key));
            LookedUp result;
            switch (verdict.kind) {
            case StoreOutcome::Kind::Done: {
                result.outcome = outcome(StoreOutcome::Kind::Done, lookup.session);
                result.outcome.failure = RequestFailure::NoReply;
                // A new row's id; the ids of all, "," between them, of an action that made several.
                if (action.proof() == Proof::NewRow)
                    for (const Json& row : verdict.rows)
                        result.outcome.result += (result.outcome.result.empty() ? "" : ",") + visibleTextOf(valueFor(row, "id"));
                const bool overtaken = lookup.overtaken && lookup.overtaken();
                if (overtaken || !action.check().applied) {
                    result.outcome.fields = Json{{"found", verdict.found}};
                    return told(std::move(result));
                }
                return action.check().applied(lookup, verdict.found, [result, told](Json fields) mutable {
                    result.outcome.fields = std::move(fields);
                    told(std::move(result));
                });
            }
            case StoreOutcome::Kind::NotSent: result.outcome = notTaken(lookup.session); break;
            default:
                result.outcome = unknown(lookup.session);
                result.forNow = verdict.forNow;
                break;
            }
            told(std::move(result));
        });
        return;
    }
    told(LookedUp{unknown(session), false});
}

// A later lookup of one entry (a start, a pull, its settle timer): its outcome goes to its
// action's Later.
void lookUpLater(const Action& action, Entry entry) {
    beingLookedUp().insert(entry.key);
    const ActionSession session(entry.userId);
    auto overtaken = overtakenAfter(entry.key);
    const Action* held = &action;
    lookUpEntry(action, entry, session, overtaken, [held, session, entry, overtaken](LookedUp looked) mutable {
        // A send of the same action on the item took over: its own outcome tells.
        if (overtaken() || !beingLookedUp().count(entry.key)) return;
        beingLookedUp().erase(entry.key);
        looked.outcome.current = session.current();
        // Asked before the store's screens hear it: the screen that waited lets go as it tells.
        const bool awaited = awaitedByAScreen(entry.item);
        const bool kept = keepNotTaken(*held, entry, looked.outcome, awaited);
        if (!kept) settle(held, entry, looked.outcome, looked.forNow);
        Looking::later(*held, session, entry, looked.outcome);
        if (looked.outcome.unknown()) offerChoice(*held, entry);
        if (kept) tellNotTaken(*held, entry);
    });
}

}  // namespace

namespace {

void lookUpWhileRunning(const Entry& entry, bool forNow) {
    const Action* action = Action::named(entry.store, entry.action);
    if (!action || !action->canLookUp()) return;
    // Once the service can no longer be acting on it (only that, when nothing else kept it
    // unknown), and after its pause, which grows with each lookup that could not tell.
    double at = entry.settledAt();
    if (!forNow) at = std::max(at, now() + std::max(kFirstPause, pauseAfter(static_cast<int>(number(entry.record, "lookups")))));
    auto& timers = settleTimers();
    if (auto found = timers.find(entry.key); found != timers.end() && found->second) found->second->invalidate();
    const std::string key = entry.key, userId = entry.userId;
    timers[key] = RunLoop::main().performAfter(std::max(0.0, at - now()) + 0.001, [key, userId] {
        settleTimers().erase(key);
        // Another account signed in meanwhile: its own sign-in looks it up when it is back.
        if (!userId.empty() && userId != signedInUserId()) return;
        auto stored = journalEntry(key, userId);
        if (!stored || !stored->unknown || sendOf(key) || beingLookedUp().count(key)) return;
        const Action* action = Action::named(stored->store, stored->action);
        if (action && action->canLookUp()) lookUpLater(*action, *stored);
    });
}

// A removal the person made (done) of an item that is the result of another entry whose
// outcome is unknown settles that entry as done: the item was there to be removed. A removal
// of several (photos deleted at once) settles what each of them was the result of.
void settleRemovedRow(const Action& removal, const Entry& removed, const Json& row);

void settleRemoved(const Action& removal, const Entry& removed) {
    const Json& rows = valueFor(removed.record, "removed");
    if (!rows.is_array()) return settleRemovedRow(removal, removed, rows);
    for (const Json& row : rows) settleRemovedRow(removal, removed, row);
}

void settleRemovedRow(const Action& removal, const Entry& removed, const Json& row) {
    const std::string list = resultList(removal, removed);
    if (!row.is_object() || list.empty()) return;
    const auto id = numericId(row);
    if (!id) return;
    std::vector<std::pair<const Action*, Entry>> results;
    for (Entry& entry : journalOf(removed.userId)) {
        if (!entry.unknown) continue;
        const Action* action = Action::named(entry.store, entry.action);
        if (!action || action->proof() != Proof::NewRow || resultList(*action, entry) != list) continue;
        // One row proves no action that makes several.
        if (integerValue(valueFor(entry.record, "rows")) > 1) continue;
        const auto baseline = entry.baseline();
        if (!baseline || *id <= *baseline) continue;
        if (othersResults(entry.userId, list, entry.key).count(visibleTextOf(valueFor(row, "id")))) continue;
        if (!action->check().project ||
            compare(action->check().project(row), valueFor(entry.record, "expect")) != Match::Yes)
            continue;
        results.emplace_back(action, std::move(entry));
    }
    // Two entries it could be the result of: neither is known by it.
    if (results.size() != 1) return;
    auto& [action, entry] = results.front();
    overtake(entry.key);
    const ActionSession session(entry.userId);
    StoreOutcome told = outcome(StoreOutcome::Kind::Done, session, Json{{"removed", row}});
    told.result = visibleTextOf(valueFor(row, "id"));
    settle(action, entry, told);
    Looking::later(*action, session, entry, told);
}

}  // namespace

// ---- Sending ------------------------------------------------------------------------------------

struct Sending;

namespace {
// Every send from its first step to its outcome (main thread). A toggle's taps of the same
// wish may be two of one key.
std::vector<std::shared_ptr<Sending>>& sends() {
    static std::vector<std::shared_ptr<Sending>> all;
    return all;
}
// A toggle's taps waiting for an earlier entry whose outcome was not known, by its key.
std::map<std::string, std::vector<std::shared_ptr<Sending>>>& wishes() {
    static std::map<std::string, std::vector<std::shared_ptr<Sending>>> waiting;
    return waiting;
}
std::shared_ptr<Sending> sendOf(const std::string& key);
}  // namespace

// One send of an action, from its first step to its outcome.
struct Sending : std::enable_shared_from_this<Sending> {
    const Action& action;
    ActionSession session;
    Entry entry;
    std::string url;
    Json param;
    SendOptions options;
    Action::Answered answered;
    Done done;
    bool finished = false;
    ServiceRequest request;    // while it waits for its reply
    bool onTheWire = false;
    // Sends that wait for this one's outcome before they go (a new content, a toggle's wish).
    std::vector<std::function<void(const StoreOutcome&)>> after;
    // What the store takes out of the request once the earlier sends settled (Request::revise).
    std::function<bool(const std::vector<Settled>&, Json&, Json&)> revise;

    Sending(const Action& a, ActionSession s, Entry e, std::string u, Json p, SendOptions o, Action::Answered an, Done d)
        : action(a), session(std::move(s)), entry(std::move(e)), url(std::move(u)), param(std::move(p)),
          options(std::move(o)), answered(std::move(an)), done(std::move(d)) {}

    // Tells the outcome once; the entry is settled and the action leaves the ones on their way.
    void finish(StoreOutcome told, bool journaled, bool forNow = false) {
        if (finished) return;
        finished = true;
        onTheWire = false;
        if (journaled) settle(&action, entry, told, forNow);
        std::erase_if(sends(), [this](const std::shared_ptr<Sending>& each) { return each.get() == this; });
        told.current = session.current();
        auto self = shared_from_this();
        if (done) done(told);
        auto waiting = std::move(after);
        for (auto& then : waiting) then(told);
    }

    // ---- Before it goes: what is pending of the same action on the same item settles first.

    void begin(std::vector<Entry> earlier, std::vector<std::shared_ptr<Sending>> ahead) {
        auto self = shared_from_this();
        // The journal's entries are older than those on their way: their outcomes come first,
        // the newest last.
        auto results = std::make_shared<std::vector<Settled>>();
        auto awaited = std::make_shared<std::vector<std::optional<Settled>>>(ahead.size());
        auto waitingFor = std::make_shared<std::size_t>(ahead.size());
        auto lookedUp = std::make_shared<bool>(false);
        auto proceed = [self, results, awaited, waitingFor, lookedUp] {
            if (*waitingFor != 0 || !*lookedUp) return;
            std::vector<Settled> settled = *results;
            for (const auto& each : *awaited)
                if (each) settled.push_back(*each);
            self->decide(settled);
        };
        // Those on their way: their own outcomes are awaited.
        for (std::size_t i = 0; i < ahead.size(); ++i) {
            Entry of = ahead[i]->entry;
            ahead[i]->after.push_back([awaited, i, of, waitingFor, proceed](const StoreOutcome& told) {
                (*awaited)[i] = Settled{of, told};
                if (--*waitingFor == 0) proceed();
            });
        }
        // Those in the journal: looked up one after the other, each outcome settled and told
        // through its action's Later (the same content's outcome is this send's to tell).
        lookUpEach(std::make_shared<std::vector<Entry>>(std::move(earlier)), 0, results, [lookedUp, proceed] {
            *lookedUp = true;
            proceed();
        });
    }

    void lookUpEach(std::shared_ptr<std::vector<Entry>> earlier, std::size_t at, std::shared_ptr<std::vector<Settled>> results,
                    std::function<void()> then) {
        if (at >= earlier->size()) return then();
        auto self = shared_from_this();
        Entry held = (*earlier)[at];
        if (!action.canLookUp()) {
            // Nothing can tell: it stays as it is, unknown.
            if (!held.unknown) settle(&action, held, store_action::unknown(session));
            held.unknown = true;
            results->push_back({held, store_action::unknown(session)});
            return lookUpEach(earlier, at + 1, results, then);
        }
        overtake(held.key);
        auto overtaken = overtakenAfter(held.key);
        lookUpEntry(action, held, session, overtaken,
                    [self, earlier, at, results, then, held, overtaken](LookedUp looked) mutable {
                        looked.outcome.current = self->session.current();
                        // Another send took the lookup over: that one settles the entry.
                        if (!overtaken()) {
                            // The same content's outcome is this send's to tell; another's goes
                            // to its action's Later (and one not taken is kept for the person).
                            const bool other = held.key != self->entry.key && !held.fingerprint().empty();
                            const bool kept =
                                other && keepNotTaken(self->action, held, looked.outcome, awaitedByAScreen(held.item));
                            if (!kept) settle(&self->action, held, looked.outcome, looked.forNow);
                            // Looked up before a send rather than at a start, it is past the
                            // bound all the same: the person chooses.
                            if (looked.outcome.unknown()) offerChoice(self->action, held);
                            if (other) Looking::later(self->action, self->session, held, looked.outcome);
                            if (kept) tellNotTaken(self->action, held);
                        }
                        results->push_back({held, looked.outcome});
                        self->lookUpEach(earlier, at + 1, results, then);
                    });
    }

    void decide(const std::vector<Settled>& settled) {
        if (finished) return;
        if (action.toggle()) return decideToggle(settled);
        // What the service is now seen to hold of the earlier sends goes out of this one.
        if (revise) {
            std::vector<Settled> others;
            for (const Settled& each : settled)
                if (each.entry.key != entry.key && !each.entry.fingerprint().empty()) others.push_back(each);
            if (!others.empty()) {
                if (!revise(others, param, entry.record))
                    return finish(outcome(StoreOutcome::Kind::Done, session), false);
                if (!renamed()) return;
            }
        }
        // The same content, pending from before: its outcome is this send's, unless the service
        // is seen not to hold it.
        for (const Settled& each : settled) {
            if (each.entry.key != entry.key && !each.entry.fingerprint().empty()) continue;
            if (each.outcome.notSent()) break;
            StoreOutcome told = each.outcome;
            // Settled already; nothing more of it is written.
            return finish(std::move(told), false);
        }
        readBaseline();
    }

    // The entry named again by what it sends now (its parameters revised); false when a send
    // of that very content is on its way (this one is then told so).
    bool renamed() {
        entry.record["fingerprint"] =
            fingerprintOf(std::string(action.route().method), url, param,
                          entry.record.contains("parts") ? entry.record["parts"] : Json::array());
        const std::string key = actionKey(entry.store, entry.action, entry.item, entry.userId) + " " + entry.fingerprint();
        if (key == entry.key) return true;
        if (auto other = sendOf(key); other && other.get() != this) {
            finish(notSent(session, StoreOutcome::Why::OnItsWay), false);
            return false;
        }
        entry.key = key;
        return true;
    }

    // A toggle's new tap once the earlier ones settled: sent when it asks for the other state
    // than the service has now.
    void decideToggle(const std::vector<Settled>& settled) {
        if (settled.empty()) return readBaseline();
        const Json& asked = valueFor(entry.record, "asked");
        // The state the service has now: what the newest asked when it was done, what it had
        // before when it was not; unknown when one outcome is, and the newest was not done.
        const Settled& newest = settled.back();
        std::optional<Json> state;
        if (newest.outcome.done()) {
            state = valueFor(newest.entry.record, "asked");
        } else if (!newest.outcome.unknown()) {
            const bool unknownBefore = std::any_of(settled.begin(), settled.end() - 1,
                                                   [](const Settled& each) { return each.outcome.unknown(); });
            if (!unknownBefore) state = valueFor(newest.entry.record, "before");
        }
        if (!state) {
            if (!newest.outcome.unknown()) return finish(store_action::unknown(session), false);
            // Nothing can tell what the service has while the earlier is not known: the person
            // hears so now, and the wish waits for the earlier to settle, then goes as it must.
            auto self = shared_from_this();
            if (auto told = std::move(done)) {
                done = nullptr;
                StoreOutcome waiting = store_action::unknown(session);
                waiting.current = session.current();
                told(waiting);
            }
            std::erase_if(sends(), [this](const std::shared_ptr<Sending>& each) { return each.get() == this; });
            wishes()[newest.entry.key].push_back(self);
            return;
        }
        if (compare(*state, asked) == Match::Yes) {
            StoreOutcome told = outcome(StoreOutcome::Kind::Done, session,
                                        newest.outcome.done() ? newest.outcome.fields : Json());
            return finish(std::move(told), false);
        }
        Json before = valueFor(entry.record, "before").is_object() ? valueFor(entry.record, "before") : Json::object();
        for (const auto& [field, value] : asked.items()) before[field] = valueFor(*state, field);
        entry.record["before"] = before;
        readBaseline();
    }

    // ---- Going

    void readBaseline() {
        // A toggle's state before is what its earlier taps settled (or the state shown).
        const bool readsState = action.proof() == Proof::State && !action.toggle();
        Baseline baseline;
        if (action.proof() == Proof::NewRow || readsState) baseline = action.check().baseline;
        if (!baseline) return go();
        auto self = shared_from_this();
        baseline(session, entry, [self, readsState](Json newest) {
            if (readsState) return self->stateBefore(newest);
            // What would prove its result cannot be read: it does not go (a reader's action).
            if (self->action.proof() == Proof::NewRow && !idNumberOf(newest))
                return self->finish(notSent(self->session, StoreOutcome::Why::NoBaseline), false);
            self->entry.record["baseline"] = std::move(newest);
            self->go();
        });
    }

    // The state the service held just before the send, as the action compares it: its state
    // before. Without it nothing could ever tell the request not taken: it does not go.
    void stateBefore(const Json& item) {
        const Project& project = action.check().project;
        const Json& asked = valueFor(entry.record, "asked");
        if (!item.is_object() || item.empty() || !project || !asked.is_object())
            return finish(notSent(session, StoreOutcome::Why::NoBaseline), false);
        const Json state = project(item);
        Json before = valueFor(entry.record, "before").is_object() ? valueFor(entry.record, "before") : Json::object();
        for (const auto& [field, value] : asked.items()) {
            const Json& read = valueFor(state, field);
            if (isNoValue(read)) return finish(notSent(session, StoreOutcome::Why::NoBaseline), false);
            before[field] = read;
        }
        entry.record["before"] = std::move(before);
        go();
    }

    void go() {
        if (finished) return;
        if (!MVTPublicMethod::connectedToNetwork()) return finish(notSent(session, StoreOutcome::Why::NoNetwork), false);
        // On disk before it goes: a quit before the outcome leaves it to be looked up.
        entry.unknown = false;
        entry.record["left"] = now();
        entry.record["settle"] =
            (options.timeout > 0 ? options.timeout : UrlRequest::kDefaultTimeout) + kSettleMargin;
        if (!MVTtirraDataBase::insertJournalEntry(entryJson(entry))) {
            shell::tellDataNotWritten(MVTtirraDataBase::lastFault());
            return finish(notSent(session, StoreOutcome::Why::NoRoom), false);
        }
        auto self = shared_from_this();
        SendOptions sendOptions = options;
        sendOptions.sentBy = &action;
        auto sent = sendService(
            std::string(action.route().method), url, param, sendOptions,
            [self](const ServiceReply& reply) {
                self->onTheWire = false;
                self->answered(self->session, reply, [self](StoreOutcome told) {
                    // An answer the store cannot read is no answer: the service is asked.
                    if (told.kind == StoreOutcome::Kind::Unknown && told.failure == RequestFailure::NotTheReply)
                        return self->failed(RequestFailure::NotTheReply);
                    self->finish(std::move(told), true);
                });
            },
            [self](RequestFailure failure) {
                self->onTheWire = false;
                self->failed(failure);
            });
        request = sent;
        onTheWire = static_cast<bool>(sent);
        if (!sent) {
            MVTtirraDataBase::deleteJournalEntry(entry.key);
            finish(notSent(session, StoreOutcome::Why::NoNetwork), false);
        }
    }

    void failed(RequestFailure failure) {
        if (finished) return;
        if (failure == RequestFailure::NotSent) return finish(notSent(session, StoreOutcome::Why::NoNetwork), true);
        if (failure == RequestFailure::Refused) {
            StoreOutcome told = outcome(StoreOutcome::Kind::Refused, session);
            told.failure = failure;
            return finish(std::move(told), true);
        }
        // It left and no answer of its kind came: the service may have acted. It is asked what
        // it holds, and the action is never sent again by itself. With no answer at all it may
        // still be acting; one that answered (an error page, a reply of another shape) is done
        // with it.
        entry.record["ended"] = now();
        if (failure == RequestFailure::NotTheReply) entry.record["answered"] = true;
        if (!action.canLookUp()) {
            StoreOutcome told = store_action::unknown(session);
            told.failure = failure;
            return finish(std::move(told), true);
        }
        auto self = shared_from_this();
        lookUpEntry(action, entry, session, overtakenAfter(entry.key), [self, failure](LookedUp looked) {
            looked.outcome.failure = failure;
            self->finish(std::move(looked.outcome), true, looked.forNow);
        });
    }
};

namespace {
void wakeWishes(const Entry& entry, const StoreOutcome& told) {
    auto found = wishes().find(entry.key);
    if (found == wishes().end()) return;
    auto waiting = std::move(found->second);
    wishes().erase(found);
    // On the next turn: the entry's own outcome is told first.
    RunLoop::main().post([waiting, entry, told] {
        for (const auto& wish : waiting) {
            if (wish->finished) continue;
            sends().push_back(wish);
            wish->decideToggle({Settled{entry, told}});
        }
    });
}

std::shared_ptr<Sending> sendOf(const std::string& key) {
    for (const auto& sending : sends())
        if (sending->entry.key == key && !sending->finished) return sending;
    return nullptr;
}
}  // namespace

void send(const Action& action, Request request, Action::Answered answered, Done given) {
    const ActionSession session = request.userId.empty() ? ActionSession() : ActionSession(request.userId);
    // An outcome told while the caller is still in this call comes on the next turn of the
    // loop: whatever the caller sets up after the call (a waiting overlay) is there first.
    auto inside = std::make_shared<bool>(true);
    Done done = [inside, given](const StoreOutcome& told) {
        if (!given) return;
        if (!*inside) return given(told);
        RunLoop::main().post([given, told] { given(told); });
    };
    Entry entry;
    entry.store = action.store();
    entry.action = action.name();
    entry.item = request.item;
    entry.userId = session.userId();
    entry.record = request.record.is_object() ? std::move(request.record) : Json::object();
    if (!request.expect.is_null()) entry.record["expect"] = request.expect;
    if (request.rows > 1) entry.record["rows"] = request.rows;
    if (!request.targets.empty()) entry.record["targets"] = request.targets;
    if (!request.asked.is_null()) entry.record["asked"] = request.asked;
    if (!request.before.is_null()) entry.record["before"] = request.before;
    if (!request.target.empty()) entry.record["target"] = request.target;
    if (!request.removed.is_null()) entry.record["removed"] = request.removed;
    if (action.proof() == Proof::Gone) entry.record["heldOthers"] = request.heldOthers;
    // Nothing of an action without an address is taken or kept: no file is copied for it.
    std::string url = request.url.empty() ? urlOf(action.route(), request.values) : request.url;
    if (url.empty()) {
        if (done) done(notSent(session, StoreOutcome::Why::NoAddress));
        return;
    }
    // A form's parts are taken now, as the caller hands them over (its screen may be gone by
    // the time the request leaves), and what they carry is recorded: each part's name, its
    // text or its file's size and digest.
    Json parts = Json::array();
    if (request.options.multipart) {
        auto form = std::make_shared<HttpMultipartForm>();
        request.options.multipart(*form);
        // The files an action sends again past the bound are copied beside the journal, each
        // under its digest, with what its part names it (the fingerprint is of what is sent,
        // so these go apart from the parts).
        Json kept = Json::object();
        for (const auto& part : form->parts()) {
            Json carried{{"name", part.name}};
            if (part.contentType.empty() && part.fileName.empty()) {
                carried["text"] = part.bytes;
            } else if (part.file.empty()) {
                carried["size"] = std::uintmax_t(part.bytes.size());
                carried["digest"] = MyMD5::md5OfBytes(part.bytes);
            } else {
                carried["size"] = part.fileSize;
                carried["digest"] = MyMD5::md5OfFile(part.file).value_or("");
            }
            if (action.offer().keepsFiles && carried.contains("digest") &&
                keepFile(part, textOf(carried, "digest")))
                kept[std::to_string(parts.size())] = {{"fileName", part.fileName}, {"contentType", part.contentType}};
            parts.push_back(std::move(carried));
        }
        entry.record["parts"] = parts;
        if (!kept.empty()) entry.record["kept"] = std::move(kept);
        // After whatever the request puts first (its parameters as text fields).
        request.options.multipart = [form](HttpMultipartForm& target) {
            for (const auto& part : form->parts()) {
                // The file was taken at its size when the caller added it, whatever limit it set.
                if (!part.file.empty())
                    target.appendPartWithFile(part.name, part.file, part.fileName, part.contentType, part.fileSize);
                else if (part.fileName.empty() && part.contentType.empty()) target.appendPart(part.name, part.bytes);
                else target.appendPart(part.name, part.fileName, part.contentType, part.bytes);
            }
        };
    }
    // A toggle's wish is part of what it is: the state it asks for.
    Json fingerprinted = request.param;
    if (action.toggle()) fingerprinted = Json{{"param", request.param}, {"asked", request.asked}};
    entry.record["fingerprint"] = fingerprintOf(std::string(action.route().method), url, fingerprinted, parts);
    const std::string named = actionKey(entry.store, entry.action, entry.item, entry.userId);
    entry.key = named + " " + entry.fingerprint();
    if (sendOf(entry.key) && !action.toggle()) {
        StoreOutcome told = notSent(session, StoreOutcome::Why::OnItsWay);
        if (done) done(told);
        return;
    }
    if (!MVTPublicMethod::connectedToNetwork()) {
        if (done) done(notSent(session, StoreOutcome::Why::NoNetwork));
        return;
    }
    // What is pending of the same action on the same item: on its way (awaited), or in the
    // journal (looked up). An entry of an earlier version, without a fingerprint, is taken as
    // the same content: this send looks it up as its own.
    std::vector<std::shared_ptr<Sending>> ahead;
    for (const auto& sending : sends())
        if (sameAction(sending->entry, entry.store, entry.action, entry.item, entry.userId) && !sending->finished)
            ahead.push_back(sending);
    std::vector<Entry> earlier;
    for (Entry& stored : journalOf(entry.userId)) {
        if (!sameAction(stored, entry.store, entry.action, entry.item, entry.userId) || sendOf(stored.key)) continue;
        earlier.push_back(std::move(stored));
    }
    // The same content goes last: what it proves is this send's to tell.
    const std::string own = entry.key;
    std::stable_partition(earlier.begin(), earlier.end(),
                          [&own](const Entry& each) { return each.key != own && !each.fingerprint().empty(); });
    // A lookup of a start or a pull still asking after one of them is overtaken by this send;
    // a send of the same content on its way is not (this one waits for it).
    if (!sendOf(entry.key)) overtake(entry.key);
    auto sending = std::make_shared<Sending>(action, session, std::move(entry), std::move(url), std::move(request.param),
                                             std::move(request.options), std::move(answered), std::move(done));
    sending->revise = std::move(request.revise);
    sends().push_back(sending);
    sending->begin(std::move(earlier), std::move(ahead));
    *inside = false;
}

bool onItsWay(const Action& action, const std::string& item, const std::string& userId) {
    const std::string user = userId.empty() ? signedInUserId() : userId;
    for (const auto& sending : sends())
        if (sameAction(sending->entry, action.store(), action.name(), item, user) && !sending->finished) return true;
    return false;
}

bool giveUp(const Action& action, const std::string& item, const std::string& userId) {
    for (const auto& held : sends()) {
        if (!sameAction(held->entry, action.store(), action.name(), item, userId) || !held->onTheWire) continue;
        auto sending = held;
        sending->onTheWire = false;
        sending->request.cancel();
        sending->failed(RequestFailure::NoReply);
        return true;
    }
    return false;
}

namespace {

void bringInEarlierRows(const std::string& userId);

void lookUpEntries(const std::string& userId, bool start, bool countsAStart) {
    // What was taken while nobody was signed in has no sign-in of its own to be made today's
    // at: it is made so wherever it is looked up.
    if (userId.empty()) bringInEarlierRows(userId);
    for (Entry& entry : journalOf(userId)) {
        if (countsAStart && entry.unknown) {
            // A start counts towards the bound, whoever looks the entry up (a queue that took
            // it up as the user signed in looks it up before it sends).
            entry.record["starts"] = number(entry.record, "starts") + 1;
            MVTtirraDataBase::updateJournalEntry(entry.key, "unknown", entry.record);
        }
        if (sendOf(entry.key) || beingLookedUp().count(entry.key)) continue;
        const Action* action = Action::named(entry.store, entry.action);
        if (!action) continue;
        // Seen not taken: the person's to send again or let go, told again at a start.
        if (entry.notTaken) {
            if (countsAStart) tellNotTaken(*action, entry);
            continue;
        }
        if (!action->canLookUp()) {
            // Nothing can ask the service about it: one left on its way by an earlier run is
            // what a lost reply leaves, an outcome not known (kept, and never sent again).
            if (!entry.unknown) settle(action, entry, store_action::unknown(ActionSession(userId)));
            continue;
        }
        // A pull asks after an unknown entry once its pause has passed.
        if (!start && entry.unknown && number(entry.record, "nextLook") > now()) {
            if (!settleTimers().count(entry.key)) lookUpWhileRunning(entry, false);
            continue;
        }
        lookUpLater(*action, std::move(entry));
    }
}

std::map<std::string, Resumer>& resumers() {
    static std::map<std::string, Resumer> all;
    return all;
}

// Where earlier versions kept the journal: the defaults key "actionsOnTheirWay" (see
// store/EarlierJournal.h). Its entries move into the database's journal as today's actions
// keep them; the key goes only once every entry is written there.
constexpr const char* kOldJournalKey = "actionsOnTheirWay";

// An earlier version's entry as today's entry, written to the journal (its row under its
// earlier key replaced): false when the file took no write.
bool writeToday(const EarlierEntry& earlier, bool inTheTable) {
    std::optional<Entry> entry = entryToday(earlier);
    if (!entry) {
        // It changed nothing on the service: nothing to look up.
        return !inTheTable || MVTtirraDataBase::deleteJournalEntry(earlier.key);
    }
    if (entry->key.empty()) entry->key = actionKey(entry->store, entry->action, entry->item, entry->userId);
    Json row = entryJson(*entry);
    row["began"] = 0;
    if (!MVTtirraDataBase::insertJournalEntry(row)) return false;
    return !inTheTable || entry->key == earlier.key || MVTtirraDataBase::deleteJournalEntry(earlier.key);
}

// The entries earlier versions left, in the defaults and (moved there as they were) in the
// user's part of the journal, made today's.
void bringInEarlierRows(const std::string& userId) {
    for (const Json& row : MVTtirraDataBase::selectJournalEntries(userId))
        if (const auto earlier = EarlierEntry::fromRow(row)) writeToday(*earlier, true);
}

void bringInEarlierEntries(const std::string& userId) {
    bringInEarlierRows(userId);
    auto& defaults = UserDefaults::standard();
    const Json old = defaults.objectForKey(kOldJournalKey);
    if (old.is_null()) return;
    bool moved = true;
    if (old.is_object())
        for (const auto& [key, stored] : old.items())
            if (const auto earlier = EarlierEntry::fromDefaults(key, stored)) moved = writeToday(*earlier, false) && moved;
    if (!moved) return;
    defaults.removeObjectForKey(kOldJournalKey);
    defaults.synchronize();
}

}  // namespace

void lookUpAgain(const std::string& userId) { lookUpEntries(userId, false, false); }

void started() { lookUpEntries("", true, true); }

void setResumer(const std::string& store, Resumer resume) {
    if (resume) resumers()[store] = std::move(resume);
    else resumers().erase(store);
}

namespace {

// Lets go of the kept files no entry holds any more (their entries ended), at a sign-in or a
// start, when the journal is read whole; what a send on its way took is held too.
void pruneKeptFiles() {
    const std::filesystem::path folder = platform::Paths::documentsDirectory() / "JournalFiles";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return;
    // A journal that cannot be read holds what it holds: nothing goes.
    const auto records = MVTtirraDataBase::selectJournalRecords();
    if (!records) return;
    std::set<std::string> held;
    for (const Json& record : *records) keptDigests(record, held);
    for (const auto& sending : sends()) keptDigests(sending->entry.record, held);
    for (const auto& file : std::filesystem::directory_iterator(folder, error))
        if (!held.count(file.path().filename().string())) std::filesystem::remove(file.path(), error);
}

}  // namespace

void signedIn(const std::string& userId) {
    if (userId.empty()) return;
    pruneKeptFiles();
    bringInEarlierEntries(userId);
    MVTtirraDataBase::deleteActionResultsBefore(static_cast<std::int64_t>(now() - kResultsKept));
    for (const auto& [store, resume] : resumers()) resume(userId);
    lookUpEntries(userId, true, true);
    // A sign-in may be what tells how an action taken signed out ended (a new account); the
    // start was counted for them as the app started.
    lookUpEntries("", true, false);
    // Told once: the entries stay, not yet known, marked told.
    for (const Json& told : tellEarlierEntries(MVTtirraDataBase::selectJournalEntries(userId)))
        if (!MVTtirraDataBase::updateJournalEntry(textOf(told, "key"), "unknown", valueFor(told, "record")))
            logText("journal: that " + textOf(told, "key") + " was told could not be noted");
}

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

std::string inWords(const std::string& format, const std::string& plain, const std::string& text) {
    const std::string words = shownText(trimmed(text), 20);
    if (words.empty()) return localized(plain);
    std::string described = localized(format);
    if (auto at = described.find("%@"); at != std::string::npos) described.replace(at, 2, words);
    return described;
}

namespace {

// A part of a kept form: its text, or the copy of its file.
struct KeptPart {
    std::string name, text, fileName, contentType;
    std::filesystem::path file;
};

std::optional<std::vector<KeptPart>> keptFormOf(const Entry& entry) {
    const Json& parts = valueFor(entry.record, "parts");
    if (!parts.is_array()) return std::nullopt;
    const Json& kept = valueFor(entry.record, "kept");
    std::vector<KeptPart> form;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Json& part = parts[i];
        KeptPart made;
        made.name = textOf(part, "name");
        if (valueFor(part, "text").is_string()) {
            made.text = part["text"].get<std::string>();
        } else {
            const Json& file = valueFor(kept, std::to_string(i));
            const std::string digest = textOf(part, "digest");
            if (!file.is_object() || digest.empty()) return std::nullopt;
            made.file = keptFilePath(digest);
            // The copy as it went: of its size and digest (a disk that lost it, or changed
            // it, has nothing to send again).
            std::error_code error;
            const auto size = std::filesystem::file_size(made.file, error);
            if (error || !valueFor(part, "size").is_number() || size != part["size"].get<std::uintmax_t>() ||
                MyMD5::md5OfFile(made.file).value_or("") != digest)
                return std::nullopt;
            made.fileName = textOf(file, "fileName");
            made.contentType = textOf(file, "contentType");
        }
        form.push_back(std::move(made));
    }
    return form;
}

}  // namespace

std::function<void(HttpMultipartForm& form)> keptPartsOf(const Entry& entry) {
    auto kept = keptFormOf(entry);
    if (!kept) return {};
    return [parts = std::move(*kept)](HttpMultipartForm& form) {
        for (const KeptPart& part : parts) {
            if (part.file.empty()) form.appendPart(part.name, part.text);
            else form.appendPartWithFile(part.name, part.file, part.fileName, part.contentType);
        }
    };
}

std::optional<std::vector<std::string>> keptFilesOf(const Entry& entry) {
    auto kept = keptFormOf(entry);
    if (!kept) return std::nullopt;
    std::vector<std::string> files;
    for (const KeptPart& part : *kept) {
        if (part.file.empty()) continue;
        auto bytes = platform::readFile(part.file);
        if (!bytes) return std::nullopt;
        files.push_back(std::move(*bytes));
    }
    return files;
}

void cannotSendAgain(const Entry& entry, Done done) {
    if (!done) return;
    StoreOutcome told = notSent(ActionSession(entry.userId), StoreOutcome::Why::NoAddress);
    RunLoop::main().post([done = std::move(done), told] { done(told); });
}

namespace {

// Drops the entry and sends what it kept again, as a new action of its Offer.
void goAgain(const Entry& entry, Done done) {
    const Action* action = Action::named(entry.store, entry.action);
    overtake(entry.key);
    MVTtirraDataBase::deleteJournalEntry(entry.key);
    offered().erase(entry.key);
    // Files it kept that are no longer there as they went: nothing of it can go.
    if (!action || !action->offer().again || (action->offer().keepsFiles && !keptPartsOf(entry)))
        return cannotSendAgain(entry, std::move(done));
    action->offer().again(entry, std::move(done));
}

}  // namespace

void sendAgain(const Entry& entry, Done done, bool askFirst) {
    const Action* action = Action::named(entry.store, entry.action);
    if (!askFirst || !action || !action->canLookUp() || sendOf(entry.key)) return goAgain(entry, std::move(done));
    // The service is asked first: what it holds is never sent twice by a tap that did not
    // know it might be.
    overtake(entry.key);
    beingLookedUp().erase(entry.key);
    auto overtaken = overtakenAfter(entry.key);
    const ActionSession session(entry.userId);
    lookUpEntry(*action, entry, session, overtaken, [action, session, entry, overtaken, done](LookedUp looked) mutable {
        // Another send of it took over: that one tells.
        if (overtaken()) {
            if (done) done(notSent(session, StoreOutcome::Why::OnItsWay));
            return;
        }
        looked.outcome.current = session.current();
        if (looked.outcome.notSent()) return goAgain(entry, std::move(done));
        // Done: told as the send it was. Refused or not known: kept as it is, and the person
        // chooses again, now told that it may already have been sent.
        Entry held = entry;
        settle(action, held, looked.outcome.done() ? looked.outcome : store_action::unknown(session));
        if (looked.outcome.done()) {
            Looking::later(*action, session, held, looked.outcome);
            if (done) done(looked.outcome);
            return;
        }
        if (done) done(store_action::unknown(session));
        const std::string described = action->offer().describe ? action->offer().describe(held) : std::string();
        if (described.empty() || held.userId != signedInUserId() || !canGoAgain(action->offer(), held)) return;
        offered().insert(held.key);
        showChoice(held, described, "%@可能已经发出，是否重新发送？", false);
    });
}

void letGo(const Entry& entry) {
    const Action* action = Action::named(entry.store, entry.action);
    overtake(entry.key);
    MVTtirraDataBase::deleteJournalEntry(entry.key);
    offered().erase(entry.key);
    if (action && action->offer().letGo) action->offer().letGo(entry);
}

void forgetForTests() {
    for (auto& sending : sends()) sending->finished = true;
    sends().clear();
    wishes().clear();
    beingLookedUp().clear();
    for (auto& [key, timer] : settleTimers())
        if (timer) timer->invalidate();
    settleTimers().clear();
    offered().clear();
    settledNotDropped().clear();
    awaiters().clear();
}

// ---- Reading lists -----------------------------------------------------------------------

namespace {

// The rows of a page of the list `query` reads.
const Json& rowsOf(const ListQuery& query, const ServiceReply& reply) {
    return query.rowsKey.empty() ? reply.json() : valueFor(reply.json(), query.rowsKey);
}

// The address of page `page` (from 1) of the list.
std::string pageUrl(const ListQuery& query, int page) {
    if (!query.route) return {};
    if (!query.pageInAddress) return urlOf(*query.route, query.values);
    std::vector<Json> values = query.values;
    values.push_back(page);
    return urlOf(*query.route, values);
}

// Whether the list's later pages are asked by their number (rather than by what was read).
bool numberedPages(const ListQuery& query) { return query.pageInAddress || !query.pageKey.empty(); }

// The parameters of a page: the first, or the one after `after` (the oldest id read, or the
// last row's cursor).
Json pageParamAfter(const ListQuery& query, int page, const std::optional<std::string>& after) {
    Json param = query.param.is_object() ? query.param : Json::object();
    // A list whose address names its page asks nothing more: its pages are of its own size.
    if (query.pageInAddress) return param;
    param["limit"] = std::to_string(query.limit);
    if (!query.pageKey.empty()) param[query.pageKey] = std::to_string(page);
    else if (after) param[query.olderKey] = *after;
    return param;
}

// A walk back through a list for a reader: until `far` holds for a row's id, or the list ends.
struct BackWalk {
    ListQuery query;
    std::string url;
    std::function<bool(long long id)> far;
    std::function<void(Read)> told;
    Read read;
};

void readBackPage(std::shared_ptr<BackWalk> walk, int page, std::optional<std::string> after) {
    auto stop = [walk] { walk->told(Read{false, walk->read.rows, Json()}); };
    auto sent = sendService(
        std::string(walk->query.route->method), pageUrl(walk->query, page), pageParamAfter(walk->query, page, after), {},
        [walk, page, stop](const ServiceReply& reply) {
            const Json& rows = rowsOf(walk->query, reply);
            if (!rows.is_array()) return stop();
            std::optional<long long> oldest;
            std::string cursor;
            bool reached = false;
            for (const auto& row : rows) {
                const auto id = numericId(row);
                if (!row.is_object() || !id) return stop();
                walk->read.rows.push_back(row);
                oldest = oldest ? std::min(*oldest, *id) : *id;
                if (!walk->query.cursorKey.empty()) cursor = visibleTextOf(row, walk->query.cursorKey);
                reached = reached || walk->far(*id);
            }
            if (reached || static_cast<int>(rows.size()) < walk->query.limit) {
                walk->read.whole = true;
                return walk->told(walk->read);
            }
            if (page >= kSafetyPages) return stop();
            std::optional<std::string> next;
            if (!walk->query.cursorKey.empty()) {
                // A last row that names no next page: the rest cannot be asked for.
                if (cursor.empty()) return stop();
                next = cursor;
            } else if (!numberedPages(walk->query)) {
                if (!oldest) return stop();
                next = std::to_string(*oldest);
            }
            readBackPage(walk, page + 1, next);
        },
        [stop](RequestFailure) { stop(); });
    if (!sent) stop();
}

void readBack(const ListQuery& query, std::function<bool(long long id)> far, std::function<void(Read)> told) {
    auto walk = std::make_shared<BackWalk>();
    walk->url = pageUrl(query, 1);
    walk->query = query;
    walk->far = std::move(far);
    walk->told = std::move(told);
    if (walk->url.empty()) return walk->told(Read{});
    readBackPage(walk, 1, std::nullopt);
}

}  // namespace

void readNewer(const ListQuery& query, const Entry& entry, std::function<void(Read read)> told) {
    const auto baseline = entry.baseline();
    readBack(query, [baseline](long long id) { return baseline && id <= *baseline; }, std::move(told));
}

void readCovering(const ListQuery& query, const std::string& id, std::function<void(Read read)> told) {
    // Ids are numbers: one that is not cannot be covered by a walk.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) return told(Read{});
    const auto target = idNumberOf(Json(id));
    if (!target) return told(Read{});
    // The item itself read, or one older than it: the read covers it.
    readBack(query, [target](long long each) { return each <= *target; }, std::move(told));
}

void readToItsEnd(const ListQuery& query, std::function<void(Read read)> told) {
    readBack(query, [](long long) { return false; }, [told = std::move(told)](Read read) {
        read.wholeList = read.whole;
        told(std::move(read));
    });
}

void readItem(const Route& route, std::vector<Json> values, const Json& param, std::function<void(Read read)> told) {
    const std::string url = urlOf(route, values);
    if (url.empty()) return told(Read{});
    auto sent = sendService(
        std::string(route.method), url, param, {},
        [told](const ServiceReply& reply) {
            Read read;
            const Json& body = reply.json();
            // A refusal of any wording, or anything but a record, says nothing of the item.
            read.whole = body.is_object() && !body.empty() && !reply.refused();
            if (read.whole) read.item = body;
            told(std::move(read));
        },
        [told](RequestFailure) { told(Read{}); });
    if (!sent) told(Read{});
}

std::optional<long long> numericId(const Json& row) { return idNumberOf(valueFor(row, "id")); }

Json valueOrNull(const Json& value) { return isNoValue(value) ? Json() : value; }

void newestId(const ListQuery& query, std::function<void(Json newest)> told) {
    const std::string url = pageUrl(query, 1);
    auto sent = sendService(
        query.route ? std::string(query.route->method) : std::string("GET"), url, pageParamAfter(query, 1, std::nullopt), {},
        [told, query](const ServiceReply& reply) {
            const Json& rows = rowsOf(query, reply);
            if (!rows.is_array()) return told(nullptr);
            long long newest = 0;
            for (const auto& row : rows) {
                const auto id = numericId(row);
                if (!id) return told(nullptr);
                newest = std::max(newest, *id);
            }
            told(newest);
        },
        [told](RequestFailure) { told(nullptr); });
    if (!sent) told(nullptr);
}

void read(const Route& route, std::initializer_list<Json> values, const Json& param,
          std::function<void(const Json* reply)> told) {
    read(route, values, param, {},
         [told](const ServiceReply* reply, const std::optional<RequestFailed>&) {
             told(reply ? &reply->json() : nullptr);
         });
}

void read(const Route& route, std::initializer_list<Json> values, const Json& param, const SendOptions& options,
          std::function<void(const ServiceReply* reply, const std::optional<RequestFailed>& failed)> told) {
    auto sent = sendService(
        route, values, param, options, [told](const ServiceReply& reply) { told(&reply, std::nullopt); },
        [told](const RequestFailed& failed) { told(nullptr, failed); });
    if (!sent) told(nullptr, std::nullopt);
}

// ---- Outcomes ----------------------------------------------------------------------------

std::vector<std::string> idsOf(const std::string& joined) {
    std::vector<std::string> ids;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t comma = std::min(joined.find(',', start), joined.size());
        if (comma > start) ids.push_back(joined.substr(start, comma - start));
        start = comma + 1;
    }
    return ids;
}

std::string newDraftId() {
    static unsigned long long next = 0;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return "d" + std::to_string(now.count()) + "-" + std::to_string(++next);
}

std::string signedInUserId() { return MVTAccount::sharedInstance().userId().value_or(""); }

StoreOutcome outcome(StoreOutcome::Kind kind, const ActionSession& session, Json fields) {
    StoreOutcome told;
    told.kind = kind;
    told.fields = std::move(fields);
    told.current = session.current();
    return told;
}

StoreOutcome refusal(const ActionSession& session, const ServiceReply& reply) {
    StoreOutcome told = outcome(StoreOutcome::Kind::Refused, session);
    told.message = reply.message();
    told.reply = reply.json();
    return told;
}

bool tellNotDone(const StoreOutcome& outcome) {
    using Why = StoreOutcome::Why;
    switch (outcome.kind) {
        case StoreOutcome::Kind::Done: return true;
        case StoreOutcome::Kind::Refused: return false;
        case StoreOutcome::Kind::Unknown: shell::showNetworkMessage(shell::NetworkMessageUnconfirmed); return true;
        case StoreOutcome::Kind::NotSent: break;
    }
    switch (outcome.why) {
        case Why::NoNetwork: shell::showNetworkMessage(shell::NetworkMessageNoNetwork); return true;
        case Why::NoBaseline: shell::showNetworkMessage(shell::NetworkMessageFailed); return true;
        case Why::OnItsWay:
        case Why::NoRoom: return true;
        case Why::None:
        case Why::NoAddress:
        case Why::NotTaken: return false;
    }
    return false;
}

StoreOutcome notTaken(const ActionSession& session) {
    StoreOutcome told = outcome(StoreOutcome::Kind::NotSent, session);
    told.why = StoreOutcome::Why::NotTaken;
    told.failure = RequestFailure::NoReply;
    return told;
}

StoreOutcome unknown(const ActionSession& session) {
    StoreOutcome told = outcome(StoreOutcome::Kind::Unknown, session);
    told.failure = RequestFailure::NoReply;
    return told;
}

StoreOutcome notTheReply(const ActionSession& session) {
    StoreOutcome told = outcome(StoreOutcome::Kind::Unknown, session);
    told.failure = RequestFailure::NotTheReply;
    return told;
}

}  // namespace store_action

// ---- The guard ---------------------------------------------------------------------------

namespace {

std::mutex outsideMutex;
std::vector<std::string> outside;
// On from the start: only a test of the service or of the link itself lets such requests go.
std::atomic<bool> enforcedGuard{true};

bool cameThroughTheSendPath(const Route& route, const platform::UrlRequest& request) {
    const void* sender = request.sentBy();
    for (const store_action::Action* action : store_action::Action::all())
        if (action == sender && &action->route() == &route) return true;
    logText("refused: " + request.httpMethod() + " " + request.url() + " changes the service outside the send path");
    std::lock_guard lock(outsideMutex);
    outside.push_back(request.httpMethod() + " " + std::string(route.name));
    return !enforcedGuard.load();
}

}  // namespace

void installSendPathGuard() { setChangingRouteGuard(&cameThroughTheSendPath); }

void setSendPathEnforced(bool enforced) { enforcedGuard = enforced; }

namespace {
[[maybe_unused]] const bool guardInstalled = (installSendPathGuard(), true);
}  // namespace

std::vector<std::string> requestsOutsideTheSendPath() {
    std::lock_guard lock(outsideMutex);
    return outside;
}

void clearRequestsOutsideTheSendPath() {
    std::lock_guard lock(outsideMutex);
    outside.clear();
}
