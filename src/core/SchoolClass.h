#pragma once

// A class as the lists of classes give one (the classes a teacher sets homework for, the
// classes of a course). As lenient as the service: an id may come as a number, and null,
// "<null>", "(null)" or a missing key all mean "no value". The row stays as it came.

#include "core/Records.h"

#include <string>
#include <vector>

struct SchoolClass {
    // "id" as text; empty when missing or null.
    std::string id;
    // "name" as visible text; empty for none.
    std::string name;
    // "level", the grade, as visible text; empty for none.
    std::string level;
    // The row as it came.
    platform::Json raw;

    // A value that is not an object is no class: every field empty.
    static SchoolClass fromJson(const platform::Json& row);
    // The records of a reply that is a list of them, in order; its elements that are not
    // objects are left out, and any other reply is none.
    static std::vector<SchoolClass> listFromJson(const platform::Json& reply);
    // The rows of the records as they came, in order (what a chooser hands back).
    static platform::Json rowsOf(const std::vector<SchoolClass>& records);
};
