#include "store/ActionOutcomes.h"

#include "core/MVTAccount.h"
#include "store/NetworkBanner.h"

#include <algorithm>
#include <chrono>

using namespace platform;

namespace store_action {

using namespace detail;

namespace detail {

StoreOutcome notSent(const ActionSession& session, StoreOutcome::Why why, RequestFailure failure) {
    StoreOutcome told = outcome(StoreOutcome::Kind::NotSent, session);
    told.why = why;
    told.failure = failure;
    return told;
}

}  // namespace detail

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
        // The same is on its way already (another tap, the send chosen past the bound, a
        // queue): whether the service takes it is not known yet, and its own outcome comes.
        // The tap that met it is answered so, never left without a word.
        case Why::OnItsWay: shell::showNetworkMessage(shell::NetworkMessageUnconfirmed); return true;
        // Told already as the send stopped (what kept the journal's write).
        case Why::NoRoom:
        // A newer state the person set, done and told, is what the service holds.
        case Why::WrittenOver: return true;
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
