#pragma once

// A person of the contact lists (the classified receiver list and the contacts cache), read
// once from the row that named them. The row stays as it came, so that what is cached or
// handed on is the service's own text.

#include "platform/Values.h"

#include <memory>
#include <string>

// Who a person of the receiver lists is, for comparisons: ids with "::" (notice members,
// "prefix::uid") are one person only when the texts are equal; other ids are compared as
// numbers, so 12 and "12" are one person.
std::string contactIdentity(const platform::Json& userId);

struct Contact {
    // contactIdentity of "userId".
    std::string identity;
    // "userId" as text ("12" whether it came as 12 or "12"); empty when missing or null.
    std::string userId;
    // The visible name ("" when there is none) and the role ("teacher", "student", ...).
    std::string name;
    std::string role;
    // The row as it came.
    platform::Json json;

    // The person of a row; null for a value that is no object.
    static std::shared_ptr<const Contact> read(const platform::Json& row);
    // The entry {"name", "role", "userId"} the contacts cache and the notifications carry,
    // with the row's own values.
    platform::Json entry() const;
};
