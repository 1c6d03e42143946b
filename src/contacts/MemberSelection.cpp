/*
 * Keeps the chosen members in one JSON array and compares them by the receiverIdentity of their
 * uid, scanning from the front. Adding and toggling append only after that scan finds no match, so
 * one identity holds one entry.
 */
#include "contacts/MemberSelection.h"

#include "contacts/ReceiverSections.h"

#include "platform/Values.h"

#include <algorithm>

using Json = nlohmann::json;

namespace {

std::string identityOfEntry(const Json& entry) { return receiverIdentity(platform::valueFor(entry, "uid")); }

}  // namespace

bool MemberSelection::contains(const Json& uid) const {
    const std::string wanted = receiverIdentity(uid);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Json& e) { return identityOfEntry(e) == wanted; });
}

bool MemberSelection::add(const Json& entry) {
    if (contains(platform::valueFor(entry, "uid"))) return false;
    entries_.push_back(entry);
    return true;
}

bool MemberSelection::remove(const Json& uid) {
    const std::string wanted = receiverIdentity(uid);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (identityOfEntry(*it) == wanted) {
            // Erasing invalidates the iterator, so the loop must end here; one match is enough
            // because identities don't repeat.
            entries_.erase(it);
            return true;
        }
    return false;
}

bool MemberSelection::toggle(const Json& entry) {
    if (remove(platform::valueFor(entry, "uid"))) return false;
    entries_.push_back(entry);
    return true;
}
