#pragma once

// What the account's lookups and joins bring back, read once from the service's reply: a
// school of the school search, a stage, grade or class to choose a class by, and the answer
// to a join. As lenient as the service: an id may come as a number, and null, "<null>",
// "(null)" or a missing key all mean "no value". Each keeps the row as it came.

#include "core/Records.h"

#include <string>
#include <vector>

struct School {
    // "id" as text; empty when it has none.
    std::string id;
    // "name" as visible text; empty for none.
    std::string name;
    platform::Json raw;

    static School fromJson(const platform::Json& row);
};

// One row of the lists a class is chosen by: a stage ("levelName"), a grade ("gradeName")
// or a class ("className").
struct ClassChoice {
    enum class Kind { Level, Grade, Class };
    // The id as the next list's address and the application carry it: a stage's as its
    // whole number ("0" for none), a grade's and a class's as their text (empty for none).
    std::string id;
    // The name as visible text; empty for none.
    std::string name;
    platform::Json raw;

    static ClassChoice fromJson(Kind kind, const platform::Json& row);
    // The rows of a list reply, in order; elements that are not objects are left out, and a
    // reply that is no list has none.
    static std::vector<ClassChoice> listFromJson(Kind kind, const platform::Json& reply);
};

// How a class joined by its code went into the account record.
enum class JoinRecorded {
    Joined,         // the account and the saved user carry the class now
    AlreadyJoined,  // the class was in the account: nothing changed
    NoClassId,      // the answer named no class: nothing changed
};

// The service's answer to a join (a school, a class by its code) or a registration.
struct JoinAnswer {
    // "approve" says yes: filed, and waiting for approval.
    bool awaitsApproval = false;
    // The class and school it names; empty for none.
    std::string classId;
    std::string schoolId;
    // The reasons it gives under "msg" and under "message"; empty for none.
    std::string msg;
    std::string message;
    platform::Json raw;

    static JoinAnswer fromJson(const platform::Json& reply);
};
