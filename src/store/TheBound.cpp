#include "store/TheBound.h"

#include "core/InternationalControl.h"
#include "core/MVTtirraDataBase.h"
#include "store/ActionJournal.h"
#include "store/ActionLookups.h"
#include "store/ActionOutcomes.h"
#include "store/Questions.h"
#include "store/KeptFiles.h"
#include "store/NetworkBanner.h"
#include "store/SendsOnTheirWay.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

#include <algorithm>

using namespace platform;

namespace store_action {

using namespace detail;

// ---- The person's choice past the bound --------------------------------------------------

namespace detail {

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

namespace {

// How a send the person chose past the bound or on a "not taken" ended, where no screen
// waits for it: a refusal in the service's words (or, without any, as a failed request).
void tellChosenSend(const StoreOutcome& outcome) {
    if (tellNotDone(outcome) || outcome.kind != StoreOutcome::Kind::Refused) return;
    if (outcome.message.empty()) return shell::showNetworkMessage(shell::NetworkMessageFailed);
    ask({localized("提示"), outcome.message, localized("知道了"), {}});
}

}  // namespace

// The choice between sending again and letting go, in `format`'s words ("%@" the action's).
// `askFirst`: sending again asks the service first (the person was not told it may go twice).
// False when nothing could show it.
bool showChoice(const Entry& entry, const std::string& described, const char* format, bool askFirst = true) {
    std::string text = localized(format);
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, described);
    return ask({localized("提示"), text, localized("不再发送"), {localized("重新发送")}},
               [entry, askFirst](long chosen) {
                   if (chosen == 1) sendAgain(entry, &tellChosenSend, askFirst);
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
    // Written over by a newer state the person set: nothing of it to send over the newer.
    if (writtenOver(entry) || !canGoAgain(offer, entry) || (offer.inItsPlace && offer.inItsPlace(entry)) ||
        !entry.pastTheBound())
        return;
    if (!offered().insert(entry.key).second) return;
    if (entry.userId != signedInUserId()) return;
    const std::string described = offer.describe(entry);
    if (described.empty() || !showChoice(entry, described, "%@可能已经发出，是否重新发送？")) offered().erase(entry.key);
}

}  // namespace detail

std::shared_ptr<void> awaitLate(const std::string& item) {
    auto token = std::make_shared<int>(0);
    awaiters().emplace(item, token);
    return token;
}

// ---- The bound ---------------------------------------------------------------------------

bool Entry::pastTheBound() const {
    const double left = number(record, "left");
    return unknown && number(record, "starts") >= kBoundStarts && left > 0 && now() - left >= kBoundSeconds;
}

// ---- Sending again, or letting go --------------------------------------------------------

std::string inWords(const std::string& format, const std::string& plain, const std::string& text) {
    const std::string words = shownText(trimmed(text), 20);
    if (words.empty()) return localized(plain);
    std::string described = localized(format);
    if (auto at = described.find("%@"); at != std::string::npos) described.replace(at, 2, words);
    return described;
}

void cannotSendAgain(const Entry& entry, Done done) {
    if (!done) return;
    StoreOutcome told = notSent(ActionSession(entry.userId), StoreOutcome::Why::NoAddress);
    RunLoop::main().post([done = std::move(done), told] { done(told); });
}

namespace detail {

std::map<std::string, Entry>& goingAgain() {
    static std::map<std::string, Entry> entries;
    return entries;
}

void keptBySendingAgain(std::set<std::string>& digests) {
    for (const auto& [key, entry] : goingAgain()) keptDigests(entry.record, digests);
}

void coverEarlierSend(Entry& copy) {
    const auto baseline = copy.baseline();
    if (!baseline || copy.fingerprint().empty()) return;
    for (auto& [key, earlier] : goingAgain()) {
        if (!earlier.unknown || valueFor(earlier.record, "coveredByItsCopy") == true || earlier.store != copy.store ||
            earlier.action != copy.action || earlier.userId != copy.userId || earlier.fingerprint() != copy.fingerprint())
            continue;
        const auto before = earlier.baseline();
        if (!before) continue;
        copy.record["baseline"] = std::min(*before, *baseline);
        copy.record["sends"] = earlier.sends() + 1;
        earlier.record["coveredByItsCopy"] = true;
        return;
    }
}

}  // namespace detail

namespace {

// A send that never left the handset: no network, what proves its result unread, no room for
// its journal entry. Nothing of it reached the service.
bool neverLeft(const StoreOutcome& outcome) {
    using Why = StoreOutcome::Why;
    return outcome.notSent() && (outcome.why == Why::NoNetwork || outcome.why == Why::NoBaseline || outcome.why == Why::NoRoom);
}

// Whether the entry outlives its send again. One that never left the handset took nothing
// anywhere. A refusal (of any wording) answers the copy sent now, not the earlier send whose
// outcome was not known: the service may hold that one (a group left already refuses to be
// left again), so it stays to be looked up, unless the item itself is gone. So does a new
// row's send whose copy's outcome is not known either, unless the copy's entry covers it:
// what is later found of the copy (not taken) says nothing of it. (A removal's or a state's
// lookup reads the item itself: the copy's verdict is the earlier send's too.)
bool keptThroughSendingAgain(const Action* action, const Entry& entry, const StoreOutcome& outcome, bool covered) {
    if (neverLeft(outcome)) return true;
    if (!entry.unknown || outcome.gone) return false;
    if (outcome.kind == StoreOutcome::Kind::Refused) return true;
    const bool newRowNotCovered = !covered && action && action->proof() == Proof::NewRow;
    if (outcome.notSent() && outcome.why == StoreOutcome::Why::NotTaken) return newRowNotCovered;
    return outcome.unknown() && newRowNotCovered;
}

// The copy was found not taken by a read that covers the earlier send as well: a state's or a
// removal's lookup reads the item itself, and a new row's copy whose entry covered the earlier
// one read back past its baseline. Neither went.
bool provedNeitherTaken(const Action* action, const Entry& entry, const StoreOutcome& outcome, bool covered) {
    return action && entry.unknown && outcome.notSent() && outcome.why == StoreOutcome::Why::NotTaken &&
           (action->proof() != Proof::NewRow || covered);
}

// What neither send took is kept as not taken and told, with the choice, as a "not taken"
// found later is (no screen waits on a send chosen past the bound); where its action does not
// keep one, it settles as any outcome does.
void keepProvedNotTaken(const Action& action, const Entry& entry, const StoreOutcome& outcome) {
    Entry kept = entry;
    if (!MVTtirraDataBase::insertJournalEntry(entryJson(kept))) return;
    if (keepNotTaken(action, kept, outcome, awaitedByAScreen(kept.item))) tellNotTaken(action, kept);
    else MVTtirraDataBase::deleteJournalEntry(kept.key);
}

// Drops the entry and sends what it kept again, as a new action of its Offer. Until that send
// tells its outcome the files the entry kept are held; where it never left the handset, or the
// service refused it, or (a new row's, not covered by the copy's entry) its outcome is not
// known either, while the earlier send's outcome was still not known, the entry goes back to
// the journal as it was, to be looked up and chosen again: what the person chose to send again
// is not lost to a failure that says nothing of what went first.
void goAgain(const Entry& entry, Done done) {
    const Action* action = Action::named(entry.store, entry.action);
    overtake(entry.key);
    MVTtirraDataBase::deleteJournalEntry(entry.key);
    offered().erase(entry.key);
    // Files it kept that are no longer there as they went: nothing of it can go.
    if (!action || !action->offer().again || (action->offer().keepsFiles && !keptPartsOf(entry)))
        return cannotSendAgain(entry, std::move(done));
    goingAgain()[entry.key] = entry;
    action->offer().again(entry, [action, entry, done = std::move(done)](const StoreOutcome& outcome) {
        const auto going = goingAgain().find(entry.key);
        const bool covered = going != goingAgain().end() && valueFor(going->second.record, "coveredByItsCopy") == true;
        if (going != goingAgain().end()) goingAgain().erase(going);
        if (provedNeitherTaken(action, entry, outcome, covered))
            keepProvedNotTaken(*action, entry, outcome);
        else if (keptThroughSendingAgain(action, entry, outcome, covered) &&
                 !MVTtirraDataBase::insertJournalEntry(entryJson(entry)))
            logText("journal: " + entry.key + ", which did not go again, could not be kept");
        if (done) done(outcome);
    });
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
}  // namespace store_action
