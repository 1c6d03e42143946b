#include "store/SendReply.h"

#include "store/SendNoReply.h"
#include "store/Sending.h"

namespace store_action::detail {

void takeReply(std::shared_ptr<Sending> self, const ServiceReply& reply) {
    self->answered(self->session, reply, [self](StoreOutcome told) {
        // An answer the store cannot read is no answer: the service is asked.
        if (told.kind == StoreOutcome::Kind::Unknown && told.failure == RequestFailure::NotTheReply)
            return noReply(self, RequestFailure::NotTheReply);
        self->finish(std::move(told), true);
    });
}

}  // namespace store_action::detail
