#include "store/ActionLookups.h"

#include "core/MVTtirraDataBase.h"
#include "store/ActionJournal.h"
#include "store/ActionOutcomes.h"
#include "store/ActionVerdict.h"
#include "store/EarlierJournal.h"
#include "store/KeptFiles.h"
#include "store/SendsOnTheirWay.h"
#include "store/TheBound.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace platform;

namespace store_action {

using namespace detail;

namespace {

// Results are left out of other lookups this long after they were known.
constexpr double kResultsKept = 30 * 24 * 60 * 60;
// The pause after the second lookup that left an entry unknown; it doubles with each one
// after, up to kLongestPause. The first lookup again (the next pull) waits for nothing.
constexpr double kFirstPause = 30;
constexpr double kLongestPause = 6 * 60 * 60;

}  // namespace

// ---- Settling entries -----------------------------------------------------------------------

namespace detail {

void lookUpWhileRunning(const Entry& entry, bool forNow);
void settleRemoved(const Action& removal, const Entry& removed);

double pauseAfter(int lookups) {
    if (lookups <= 1) return 0;
    return std::min(kLongestPause, kFirstPause * std::pow(2.0, lookups - 2));
}

// The entry as its outcome leaves it: gone once the outcome is known (a done one's result
// kept), kept as unknown otherwise, to be looked up again after its pause (and, when only
// the settle time kept it unknown, once that has passed).
void settle(const Action* action, Entry& entry, const StoreOutcome& told, bool forNow) {
    if (told.kind == StoreOutcome::Kind::Unknown) {
        entry.unknown = true;
        // The starts it stayed unknown through are the journal's count, and whether a newer
        // state wrote over it its mark: a copy taken before does not take them back.
        if (const auto stored = journalEntry(entry.key, entry.userId)) {
            entry.record["starts"] = std::max(number(entry.record, "starts"), number(stored->record, "starts"));
            if (writtenOver(*stored)) entry.record["writtenOver"] = true;
        }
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
    writeOver(*action, entry);
}

bool writtenOver(const Entry& entry) { return valueFor(entry.record, "writtenOver") == true; }

// A state set, done, is what the service holds now. An earlier entry of the same action on the
// same item whose outcome is not known, sent before it and asking for no field it did not set
// again, was written over by it, or never taken: no read tells which, and neither shows. Once
// the service can no longer be acting on the earlier one, it ends: nothing to tell, nothing to
// send again over the newer. Until then it may still come after the newer: marked, it is
// looked up as before, and found done where it did.
void writeOver(const Action& action, const Entry& newer) {
    if (action.proof() != Proof::State || action.toggle()) return;
    const Json& asked = valueFor(newer.record, "asked");
    const double left = number(newer.record, "left");
    if (!asked.is_object() || asked.empty() || left <= 0) return;
    for (Entry& earlier : journalOf(newer.userId)) {
        if (earlier.key == newer.key || !earlier.unknown || sendOf(earlier.key) ||
            !sameAction(earlier, newer.store, newer.action, newer.item, newer.userId) ||
            number(earlier.record, "left") >= left)
            continue;
        const Json& earlierAsked = valueFor(earlier.record, "asked");
        if (!earlierAsked.is_object() || earlierAsked.empty() ||
            std::any_of(earlierAsked.items().begin(), earlierAsked.items().end(),
                        [&asked](const auto& field) { return !asked.contains(field.key()); }))
            continue;
        if (now() < earlier.settledAt()) {
            earlier.record["writtenOver"] = true;
            if (!MVTtirraDataBase::updateJournalEntry(earlier.key, "unknown", earlier.record))
                logText("journal: that " + earlier.key + " was written over could not be noted");
            continue;
        }
        // Sent after the service could no longer be acting on it, the newer wrote over it.
        overtake(earlier.key);
        offered().erase(earlier.key);
        settle(&action, earlier, notSent(ActionSession(earlier.userId), StoreOutcome::Why::WrittenOver));
    }
}

// ---- Looking an entry up ---------------------------------------------------------------------

void lookUpEntry(const Action& action, const Entry& entry, const ActionSession& session,
                 const std::function<bool()>& overtaken, std::function<void(LookedUp)> told) {
    const Lookup lookup{session, entry, overtaken};
    if (action.proof() && action.check().read) {
        const Action* held = &action;
        action.check().read(lookup, [held, lookup, told](Read read) {
            const Action& action = *held;
            const Entry& entry = lookup.entry;
            const bool settled = now() >= entry.settledAt();
            // The state before read again proves nothing where a lagging copy serves it alike,
            // but where the service answered the request itself with a failure (an error page)
            // and the read agrees, or past the bound, when no lag is still that long.
            const bool stateBeforeProves = action.check().stateBeforeProves || entry.pastTheBound() ||
                                           valueFor(entry.record, "answered") == true;
            const auto verdict = judge(*action.proof(), action.check().project, entry, read, settled,
                                       othersResults(entry.userId, resultList(action, entry), entry.key),
                                       stateBeforeProves, action.check().resultField);
            LookedUp result;
            switch (verdict.kind) {
            case StoreOutcome::Kind::Done: {
                result.outcome = outcome(StoreOutcome::Kind::Done, lookup.session);
                result.outcome.failure = RequestFailure::NoReply;
                // A new row's id; the ids of all, "," between them, of an action that made several.
                if (action.proof() == Proof::NewRow)
                    for (const Json& row : verdict.rows)
                        result.outcome.result += (result.outcome.result.empty() ? "" : ",") +
                                                 visibleTextOf(valueFor(row, action.check().resultField));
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
            // Not found done once the service can no longer be acting on it, what a newer state
            // wrote over ends (the read, whole, shows what the service holds).
            if (read.whole && settled) {
                const auto stored = journalEntry(entry.key, entry.userId);
                if (stored && writtenOver(*stored))
                    result = LookedUp{notSent(lookup.session, StoreOutcome::Why::WrittenOver)};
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
        if (othersResults(entry.userId, list, entry.key).count(visibleTextOf(valueFor(row, action->check().resultField))))
            continue;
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
    told.result = visibleTextOf(valueFor(row, action->check().resultField));
    settle(action, entry, told);
    Looking::later(*action, session, entry, told);
}

// ---- Starts, sign-ins and pulls ------------------------------------------------------------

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

}  // namespace detail

void lookUpAgain(const std::string& userId) { lookUpEntries(userId, false, false); }

void started() { lookUpEntries("", true, true); }

void setResumer(const std::string& store, Resumer resume) {
    if (resume) resumers()[store] = std::move(resume);
    else resumers().erase(store);
}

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

}  // namespace store_action
