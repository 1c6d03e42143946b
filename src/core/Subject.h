#pragma once

// A subject as the user's subjects list gives one (the homework's subject grid). As lenient
// as the service: a number may come as text, and null, "<null>", "(null)" or a missing key
// all mean "no value". The row stays as it came.

#include "core/Records.h"

#include <optional>
#include <string>
#include <vector>

struct Subject {
    // "id" as its "%@" text.
    std::string id;
    // "name" as visible text; empty for none.
    std::string name;
    // "isNew": something new waits in it (its text reads true).
    bool isNew = false;
    // The row as it came.
    platform::Json raw;

    // A value that is not an object is no subject: every field empty.
    static Subject fromJson(const platform::Json& row);
    // The subjects of a reply that is a list, ordered by id (by value when both ids are
    // numbers, else by their texts; equal ids keep their order); its elements that are not
    // objects are left out. Nothing for a reply that is no list.
    static std::optional<std::vector<Subject>> listFromJson(const platform::Json& reply);
};
