#include "store/SendToTheWire.h"

#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "store/ActionJournal.h"
#include "store/ActionOutcomes.h"
#include "store/NetworkBanner.h"
#include "store/SendNoReply.h"
#include "store/SendReply.h"
#include "store/Sending.h"
#include "store/TheBound.h"

#include "platform/Clock.h"
#include "platform/UrlRequest.h"

using namespace platform;

namespace store_action::detail {

namespace {

void go(std::shared_ptr<Sending> self) {
    if (self->finished) return;
    if (!MVTPublicMethod::connectedToNetwork())
        return self->finish(notSent(self->session, StoreOutcome::Why::NoNetwork), false);
    Entry& entry = self->entry;
    // On disk before it goes: a quit before the outcome leaves it to be looked up.
    entry.unknown = false;
    entry.record["left"] = now();
    entry.record["settle"] =
        (self->options.timeout > 0 ? self->options.timeout : UrlRequest::kDefaultTimeout) + kSettleMargin;
    if (!MVTtirraDataBase::insertJournalEntry(entryJson(entry))) {
        shell::tellDataNotWritten(MVTtirraDataBase::lastFault());
        return self->finish(notSent(self->session, StoreOutcome::Why::NoRoom), false);
    }
    SendOptions sendOptions = self->options;
    sendOptions.sentBy = &self->action;
    auto sent = sendService(
        std::string(self->action.route().method), self->url, self->param, sendOptions,
        [self](const ServiceReply& reply) {
            self->onTheWire = false;
            takeReply(self, reply);
        },
        [self](RequestFailure failure) {
            self->onTheWire = false;
            noReply(self, failure);
        });
    self->request = sent;
    self->onTheWire = static_cast<bool>(sent);
    if (!sent) {
        MVTtirraDataBase::deleteJournalEntry(entry.key);
        self->finish(notSent(self->session, StoreOutcome::Why::NoNetwork), false);
    }
}

// The state the service held just before the send, as the action compares it: its state
// before. Without it nothing could ever tell the request not taken: it does not go.
void stateBefore(std::shared_ptr<Sending> self, const Json& item) {
    const Project& project = self->action.check().project;
    Entry& entry = self->entry;
    const Json& asked = valueFor(entry.record, "asked");
    if (!item.is_object() || item.empty() || !project || !asked.is_object())
        return self->finish(notSent(self->session, StoreOutcome::Why::NoBaseline), false);
    const Json state = project(item);
    Json before = valueFor(entry.record, "before").is_object() ? valueFor(entry.record, "before") : Json::object();
    for (const auto& [field, value] : asked.items()) {
        const Json& read = valueFor(state, field);
        if (isNoValue(read)) return self->finish(notSent(self->session, StoreOutcome::Why::NoBaseline), false);
        before[field] = read;
    }
    entry.record["before"] = std::move(before);
    go(self);
}

}  // namespace

void toTheWire(std::shared_ptr<Sending> self) {
    // A toggle's state before is what its earlier taps settled (or the state shown).
    const bool readsState = self->action.proof() == Proof::State && !self->action.toggle();
    Baseline baseline;
    if (self->action.proof() == Proof::NewRow || readsState) baseline = self->action.check().baseline;
    if (!baseline) return go(self);
    baseline(self->session, self->entry, [self, readsState](Json newest) {
        if (readsState) return stateBefore(self, newest);
        // What would prove its result cannot be read: it does not go (a reader's action).
        if (self->action.proof() == Proof::NewRow && !idNumberOf(newest))
            return self->finish(notSent(self->session, StoreOutcome::Why::NoBaseline), false);
        self->entry.record["baseline"] = std::move(newest);
        if (self->action.proof() == Proof::NewRow) coverEarlierSend(self->entry);
        go(self);
    });
}

}  // namespace store_action::detail
