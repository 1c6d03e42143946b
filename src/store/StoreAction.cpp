// The send itself: one send of an action from its first step to its one outcome (store/
// StoreAction.h tells the whole path). What it stands on, each in a file of its own:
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
#include "core/MVTtirraDataBase.h"
#include "core/MyMD5.h"
#include "store/ActionJournal.h"
#include "store/ActionLookups.h"
#include "store/ActionOutcomes.h"
#include "store/ActionVerdict.h"
#include "store/KeptFiles.h"
#include "store/ListReads.h"
#include "store/NetworkBanner.h"
#include "store/SendsOnTheirWay.h"
#include "store/TheBound.h"

#include "platform/Clock.h"
#include "platform/HttpMultipartForm.h"
#include "platform/RunLoop.h"
#include "platform/UrlRequest.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

using namespace platform;

namespace store_action {

using namespace detail;

namespace {

// ---- What went on the wire ---------------------------------------------------------------

// The fingerprint of a request: its method, address and parameters, and each part of its
// form (name and text, or a file's size and digest), digested.
std::string fingerprintOf(const std::string& method, const std::string& url, const Json& param, const Json& parts) {
    const Json wire{{"method", method}, {"url", url}, {"param", param}, {"parts", parts}};
    return MyMD5::md5OfBytes(wire.dump());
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

namespace detail {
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

void keptByTheSends(std::set<std::string>& digests) {
    for (const auto& sending : sends()) keptDigests(sending->entry.record, digests);
}
}  // namespace detail

namespace {

// The entry a send keeps: its action, item and user, and what proves its result.
Entry newEntry(const Action& action, Request& request, const ActionSession& session) {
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
    return entry;
}

Json takeForm(const Action& action, Request& request, Entry& entry) {
    Json parts = Json::array();
    // A form's parts are taken now, as the caller hands them over (its screen may be gone by
    // the time the request leaves), and what they carry is recorded: each part's name, its
    // text or its file's size and digest.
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
    return parts;
}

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

}  // namespace store_action

// The guard stands from the start in every program that links the send: installed here, beside
// what every such program calls, not in a file of its own that a static link may leave out.
namespace {
[[maybe_unused]] const bool guardInstalled = (installSendPathGuard(), true);
}  // namespace
