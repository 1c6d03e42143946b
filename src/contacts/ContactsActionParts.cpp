#include "contacts/ContactsActionParts.h"

#include "core/Records.h"

#include "platform/JsonText.h"

using namespace platform;

namespace contacts {

std::string plainBody(const ServiceReply& reply) {
    return reply.json().is_string() ? reply.json().get<std::string>() : reply.json().dump();
}

StoreOutcome refused(const ActionSession& session, const ServiceReply& reply) {
    StoreOutcome outcome = store_action::refusal(session, reply);
    if (reply.json().is_string()) {
        const Json parsed = parseJson(reply.json().get<std::string>());
        if (parsed.is_object()) outcome.reply = parsed;
    }
    outcome.message = visibleTextOf(outcome.reply, "msg");
    return outcome;
}

StoreOutcome doneFor(const ActionSession& session, Json fields) {
    return store_action::outcome(StoreOutcome::Kind::Done, session, std::move(fields));
}

Json earlierState(Json detail, Json asked, Json before) {
    // A later version wrote the state it read before the send, and what it asked for, as
    // today's record: what it wrote stands (a "before" made unknown would never let the entry
    // be found not taken).
    if (!valueFor(detail, "asked").is_object()) detail["asked"] = std::move(asked);
    if (!valueFor(detail, "before").is_object()) detail["before"] = std::move(before);
    return detail;
}

}  // namespace contacts
