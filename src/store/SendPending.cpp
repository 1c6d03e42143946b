#include "store/SendPending.h"

#include "store/ActionJournal.h"
#include "store/ActionLookups.h"
#include "store/ActionOutcomes.h"
#include "store/ActionVerdict.h"
#include "store/SendEntry.h"
#include "store/SendToTheWire.h"
#include "store/Sending.h"
#include "store/SendsOnTheirWay.h"
#include "store/TheBound.h"

#include "platform/RunLoop.h"

#include <algorithm>
#include <functional>
#include <optional>

using namespace platform;

namespace store_action::detail {

namespace {

void lookUpEach(std::shared_ptr<Sending> self, std::shared_ptr<std::vector<Entry>> earlier, std::size_t at,
                std::shared_ptr<std::vector<Settled>> results, std::function<void()> then) {
    if (at >= earlier->size()) return then();
    Entry held = (*earlier)[at];
    if (!self->action.canLookUp()) {
        // Nothing can tell: it stays as it is, unknown.
        if (!held.unknown) settle(&self->action, held, store_action::unknown(self->session));
        held.unknown = true;
        results->push_back({held, store_action::unknown(self->session)});
        return lookUpEach(self, earlier, at + 1, results, then);
    }
    overtake(held.key);
    auto overtaken = overtakenAfter(held.key);
    lookUpEntry(self->action, held, self->session, overtaken,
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
                    lookUpEach(self, earlier, at + 1, results, then);
                });
}

// The entry named again by what it sends now (its parameters revised); false when a send of
// that very content is on its way (this one is then told so).
bool renamed(const std::shared_ptr<Sending>& self) {
    Entry& entry = self->entry;
    entry.record["fingerprint"] =
        fingerprintOf(std::string(self->action.route().method), self->url, self->param,
                      entry.record.contains("parts") ? entry.record["parts"] : Json::array());
    const std::string key = actionKey(entry.store, entry.action, entry.item, entry.userId) + " " + entry.fingerprint();
    if (key == entry.key) return true;
    if (auto other = sendOf(key); other && other.get() != self.get()) {
        self->finish(notSent(self->session, StoreOutcome::Why::OnItsWay), false);
        return false;
    }
    entry.key = key;
    return true;
}

// A toggle's new tap once the earlier ones settled: sent when it asks for the other state
// than the service has now.
void decideToggle(std::shared_ptr<Sending> self, const std::vector<Settled>& settled) {
    if (settled.empty()) return toTheWire(self);
    const Json& asked = valueFor(self->entry.record, "asked");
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
        if (!newest.outcome.unknown()) return self->finish(store_action::unknown(self->session), false);
        // Nothing can tell what the service has while the earlier is not known: the person
        // hears so now, and the wish waits for the earlier to settle, then goes as it must.
        if (auto told = std::move(self->done)) {
            self->done = nullptr;
            StoreOutcome waiting = store_action::unknown(self->session);
            waiting.current = self->session.current();
            told(waiting);
        }
        leaveTheSends(*self);
        wishes()[newest.entry.key].push_back(self);
        return;
    }
    if (compare(*state, asked) == Match::Yes) {
        StoreOutcome told = outcome(StoreOutcome::Kind::Done, self->session,
                                    newest.outcome.done() ? newest.outcome.fields : Json());
        return self->finish(std::move(told), false);
    }
    Json before = valueFor(self->entry.record, "before").is_object() ? valueFor(self->entry.record, "before")
                                                                      : Json::object();
    for (const auto& [field, value] : asked.items()) before[field] = valueFor(*state, field);
    self->entry.record["before"] = before;
    toTheWire(self);
}

void decide(std::shared_ptr<Sending> self, const std::vector<Settled>& settled) {
    if (self->finished) return;
    if (self->action.toggle()) return decideToggle(self, settled);
    const Entry& entry = self->entry;
    // What the service is now seen to hold of the earlier sends goes out of this one.
    if (self->revise) {
        std::vector<Settled> others;
        for (const Settled& each : settled)
            if (each.entry.key != entry.key && !each.entry.fingerprint().empty()) others.push_back(each);
        if (!others.empty()) {
            if (!self->revise(others, self->param, self->entry.record))
                return self->finish(outcome(StoreOutcome::Kind::Done, self->session), false);
            if (!renamed(self)) return;
        }
    }
    // The same content, pending from before: its outcome is this send's, unless the service
    // is seen not to hold it.
    for (const Settled& each : settled) {
        if (each.entry.key != entry.key && !each.entry.fingerprint().empty()) continue;
        // Written over by another state since, it is not what the person asks for now.
        if (each.outcome.notSent() || writtenOver(each.entry)) break;
        StoreOutcome told = each.outcome;
        // Settled already; nothing more of it is written.
        return self->finish(std::move(told), false);
    }
    toTheWire(self);
}

}  // namespace

void pendingBefore(const Entry& entry, std::vector<std::shared_ptr<Sending>>& ahead, std::vector<Entry>& earlier) {
    // What is pending of the same action on the same item: on its way (awaited), or in the
    // journal (looked up). An entry of an earlier version, without a fingerprint, is taken as
    // the same content: this send looks it up as its own.
    for (const auto& sending : sends())
        if (sameAction(sending->entry, entry.store, entry.action, entry.item, entry.userId) && !sending->finished)
            ahead.push_back(sending);
    for (Entry& stored : journalOf(entry.userId)) {
        if (!sameAction(stored, entry.store, entry.action, entry.item, entry.userId) || sendOf(stored.key)) continue;
        earlier.push_back(std::move(stored));
    }
    // The same content goes last: what it proves is this send's to tell.
    const std::string own = entry.key;
    std::stable_partition(earlier.begin(), earlier.end(),
                          [&own](const Entry& each) { return each.key != own && !each.fingerprint().empty(); });
}

void settlePendingFirst(std::shared_ptr<Sending> self, std::vector<Entry> earlier,
                        std::vector<std::shared_ptr<Sending>> ahead) {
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
        decide(self, settled);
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
    lookUpEach(self, std::make_shared<std::vector<Entry>>(std::move(earlier)), 0, results, [lookedUp, proceed] {
        *lookedUp = true;
        proceed();
    });
}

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
            decideToggle(wish, {Settled{entry, told}});
        }
    });
}

}  // namespace store_action::detail
