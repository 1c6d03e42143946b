#pragma once

// A pupil as a class's roster and the pupil search give one: who a homework can be sent to
// one by one. As lenient as the service: an id may come as a number, and null, "<null>",
// "(null)" or a missing key all mean "no value". The row stays as it came.

#include "core/Records.h"

#include <string>

struct Pupil {
    // "uid" as text; empty when missing or null.
    std::string uid;
    // "name" as visible text; empty for none.
    std::string name;
    // "classId" (a search hit's class) as text, and "className" as visible text; empty
    // when the row names no class (a roster's rows do not).
    std::string classId;
    std::string className;
    // The row as it came.
    platform::Json raw;

    // A value that is not an object is nobody: every field empty.
    static Pupil fromJson(const platform::Json& row);
};
