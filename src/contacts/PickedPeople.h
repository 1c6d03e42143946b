#pragma once

// The people a picker has chosen, in the order chosen. A person is one whatever name or role
// an opener or a search gave them: two are one when their uids are (contactIdentity: ids
// with "::" as whole texts, others as numbers), so a person brought in under another name is
// found, toggled and removed by their id and never chosen twice. Each person's raw is the
// entry handed on for them.

#include "core/Records.h"

#include <cstddef>
#include <string>
#include <vector>

class PickedPeople {
public:
    const std::vector<Person>& people() const { return people_; }
    std::size_t size() const { return people_.size(); }
    bool empty() const { return people_.empty(); }
    void clear() { people_.clear(); }

    // Whether the person with this uid is chosen.
    bool contains(const std::string& uid) const;
    // Adds the person unless they are chosen already; true when added.
    bool add(Person person);
    // Removes the person with this uid; true when they were chosen.
    bool remove(const std::string& uid);
    // A chosen person is removed, another added; true when the person is chosen afterwards.
    bool toggle(Person person);
    // The uids of the people, in order, joined by "," (what a request on members sends).
    std::string uids() const;

private:
    std::vector<Person>::const_iterator find(const std::string& uid) const;

    std::vector<Person> people_;
};
