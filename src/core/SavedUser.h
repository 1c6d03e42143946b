#pragma once

#include "core/Records.h"

#include <string>

// An account remembered on this device, as a row of the remembered accounts' table
// ("userName", "password", "name", "userId", "role", "power", "schoolId") gives it.
struct RememberedAccount {
    // The id, the name and the role.
    Person person;
    // The credentials as they were typed; empty when the row has none.
    std::string userName;
    std::string password;
    // The row as stored.
    platform::Json raw;

    static RememberedAccount fromJson(const platform::Json& row);
};

// The saved-user row (the one account the app signs in with at launch) written again from
// the account record, after something other than sign-in changed the record: a joined
// class or school, a fresh credit level.

// Replaces the saved-user row with the account record's sixteen saved fields; an absent
// text is stored as its "%@" text, "(null)", which the launch reads as no value.
void rewriteSavedUserFromAccount();
