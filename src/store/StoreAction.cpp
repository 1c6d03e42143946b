// The send itself: one send of an action from its first step to its one outcome (store/
// StoreAction.h tells the whole path). A send (store/Sending.h) goes in parts, each in a file
// of its own:
//   SendEntry       what it keeps of itself: its entry, its form, its fingerprint
//   SendPending     what is pending of the same action on the same item settles first
//   SendToTheWire   its baseline, its journal entry, the request out
//   SendReply       the reply
//   SendNoReply     no reply of its kind: the lookup it is handed to
// What they stand on, each in a file of its own:
//   ActionJournal   the journal's entries, the results kept, the bookkeeping they all share
//   ActionVerdict   the one rule: what a read proves (judge)
//   ActionLookups   looking entries up, settling them, and the starts, sign-ins and pulls
//   ListReads       the reads a lookup makes
//   TheBound        the person's choice past the bound: sending again, letting go
//   KeptFiles       the files kept for sending again
//   EarlierJournal  the entries earlier versions left
//   ActionOutcomes  the outcomes, and what the person is told of one not done
//   SendPathGuard   no changing request but through here

#include "store/StoreAction.h"

#include "core/MVTPublicMethod.h"
#include "store/ActionJournal.h"
#include "store/ActionOutcomes.h"
#include "store/ListReads.h"
#include "store/SendEntry.h"
#include "store/SendNoReply.h"
#include "store/SendPending.h"
#include "store/Sending.h"
#include "store/SendsOnTheirWay.h"
#include "store/TheBound.h"

#include "platform/RunLoop.h"

#include <memory>

using namespace platform;

namespace store_action {

using namespace detail;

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
    Entry entry = newEntry(action, request, session);
    // Nothing of an action without an address is taken or kept: no file is copied for it.
    std::string url = request.url.empty() ? urlOf(action.route(), request.values) : request.url;
    if (url.empty()) {
        if (done) done(notSent(session, StoreOutcome::Why::NoAddress));
        return;
    }
    const Json parts = takeForm(action, request, entry);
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
    std::vector<std::shared_ptr<Sending>> ahead;
    std::vector<Entry> earlier;
    pendingBefore(entry, ahead, earlier);
    // A lookup of a start or a pull still asking after one of them is overtaken by this send;
    // a send of the same content on its way is not (this one waits for it).
    if (!sendOf(entry.key)) overtake(entry.key);
    auto sending = std::make_shared<Sending>(action, session, std::move(entry), std::move(url), std::move(request.param),
                                             std::move(request.options), std::move(answered), std::move(done));
    sending->revise = std::move(request.revise);
    sends().push_back(sending);
    settlePendingFirst(sending, std::move(earlier), std::move(ahead));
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
        noReply(sending, RequestFailure::NoReply);
        return true;
    }
    return false;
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
    goingAgain().clear();
}

}  // namespace store_action

// The guard stands from the start in every program that links the send: installed here, beside
// what every such program calls, not in a file of its own that a static link may leave out.
namespace {
[[maybe_unused]] const bool guardInstalled = (installSendPathGuard(), true);
}  // namespace
