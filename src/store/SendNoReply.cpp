#include "store/SendNoReply.h"

#include "store/ActionJournal.h"
#include "store/ActionLookups.h"
#include "store/ActionOutcomes.h"
#include "store/Sending.h"

#include "platform/Clock.h"

namespace store_action::detail {

void noReply(std::shared_ptr<Sending> self, RequestFailure failure) {
    if (self->finished) return;
    if (failure == RequestFailure::NotSent)
        return self->finish(notSent(self->session, StoreOutcome::Why::NoNetwork), true);
    if (failure == RequestFailure::Refused) {
        StoreOutcome told = outcome(StoreOutcome::Kind::Refused, self->session);
        told.failure = failure;
        return self->finish(std::move(told), true);
    }
    // It left and no answer of its kind came: the service may have acted. It is asked what
    // it holds, and the action is never sent again by itself. With no answer at all it may
    // still be acting; one that answered (an error page, a reply of another shape) is done
    // with it.
    self->entry.record["ended"] = platform::now();
    if (failure == RequestFailure::NotTheReply) self->entry.record["answered"] = true;
    if (!self->action.canLookUp()) {
        StoreOutcome told = store_action::unknown(self->session);
        told.failure = failure;
        return self->finish(std::move(told), true);
    }
    lookUpEntry(self->action, self->entry, self->session, overtakenAfter(self->entry.key),
                [self, failure](LookedUp looked) {
                    looked.outcome.failure = failure;
                    self->finish(std::move(looked.outcome), true, looked.forNow);
                });
}

}  // namespace store_action::detail
