/*
 * Holds chosen people in a vector where contactIdentity decides who is the same person. Lookup,
 * removal and toggling share one linear search, and people are appended only when it finds nobody.
 */
#include "contacts/PickedPeople.h"

#include "core/Contact.h"

#include <algorithm>

std::vector<Person>::const_iterator PickedPeople::find(const std::string& uid) const {
    const std::string wanted = contactIdentity(uid);
    return std::find_if(people_.begin(), people_.end(),
                        [&wanted](const Person& person) { return contactIdentity(person.uid) == wanted; });
}

bool PickedPeople::contains(const std::string& uid) const { return find(uid) != people_.end(); }

bool PickedPeople::add(Person person) {
    if (contains(person.uid)) return false;
    people_.push_back(std::move(person));
    return true;
}

bool PickedPeople::remove(const std::string& uid) {
    auto at = find(uid);
    if (at == people_.end()) return false;
    people_.erase(at);
    return true;
}

bool PickedPeople::toggle(Person person) {
    // Must run before the move below, which may empty person.uid.
    if (remove(person.uid)) return false;
    people_.push_back(std::move(person));
    return true;
}

std::string PickedPeople::uids() const {
    std::string joined;
    for (const auto& person : people_) {
        // Compares addresses, not uids, to spot the first element: "7" and "9" give "7,9", and
        // nobody gives an empty string.
        if (&person != &people_.front()) joined += ",";
        joined += person.uid;
    }
    return joined;
}
