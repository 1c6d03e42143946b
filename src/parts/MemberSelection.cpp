/*
 * Keeps a picker's choices in one vector, in the order they were made, and tells them apart by a
 * text identity built from each entry's raw JSON. Lookups, additions and removals compare that
 * text, whose "uid " or "id " prefix keeps a member and a record with the same number apart.
 */
#include "parts/MemberSelection.h"

#include "parts/ReceiverSections.h"

#include "platform/Values.h"

#include <algorithm>

using Json = nlohmann::json;

namespace {

std::string identityOfUid(const Json& uid) { return "uid " + receiverIdentity(uid); }

// A member by its uid; a record without one by its id.
std::string identityOfEntry(const Json& entry) {
    const Json& uid = platform::valueFor(entry, "uid");
    if (uid.is_discarded()) {
        const Json& id = platform::valueFor(entry, "id");
        if (!id.is_discarded()) return "id " + receiverIdentity(id);
    }
    return identityOfUid(uid);
}

}  // namespace

// Pass a vector other than entries(), since clear() empties that one before the loop reads it.
void MemberSelection::assign(const std::vector<ChosenEntry>& entries) {
    clear();
    for (const auto& entry : entries) add(entry);
}

bool MemberSelection::contains(const Json& uid) const {
    const std::string wanted = identityOfUid(uid);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const ChosenEntry& e) { return identityOfEntry(e.raw) == wanted; });
}

bool MemberSelection::containsEntry(const Json& entry) const {
    const std::string wanted = identityOfEntry(entry);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const ChosenEntry& e) { return identityOfEntry(e.raw) == wanted; });
}

bool MemberSelection::add(const Json& entry) { return add(ChosenEntry::fromJson(entry)); }

bool MemberSelection::add(const ChosenEntry& entry) {
    if (containsEntry(entry.raw)) return false;
    entries_.push_back(entry);
    return true;
}

bool MemberSelection::removeEntry(const Json& entry) {
    const std::string wanted = identityOfEntry(entry);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (identityOfEntry(it->raw) == wanted) {
            // Erasing makes the iterator unusable, so the loop ends here.
            entries_.erase(it);
            return true;
        }
    return false;
}

// Wraps the bare uid as a member entry, so that removal has one implementation.
bool MemberSelection::remove(const Json& uid) { return removeEntry(Json{{"uid", uid}}); }

bool MemberSelection::toggle(const Json& entry) {
    if (removeEntry(entry)) return false;
    // No second duplicate search is needed, as removeEntry has just found no match.
    entries_.push_back(ChosenEntry::fromJson(entry));
    return true;
}
