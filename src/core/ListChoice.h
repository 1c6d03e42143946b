#pragma once

// What a picker hands back to the screen that opened it, read once from the selection the
// picker keeps.

#include "platform/Values.h"

#include <optional>
#include <string>
#include <vector>

// One entry a picker chose: a person ("uid", "name" and, from the contact lists, "role") or
// a group of people chosen whole (a class, a receiver group, a subject: "id", "name"). It
// keeps what it came as, which the opener sends or hands back to the picker as it came.
struct ChosenEntry {
    // "id" and "uid" as text; empty when missing or null.
    std::string id;
    std::string uid;
    std::string name;
    // From the homework recipients picker: a whole class's size as text ("count"), and the
    // class a pupil was chosen in ("classId").
    std::string count;
    std::string classId;
    platform::Json raw;

    static ChosenEntry fromJson(const platform::Json& entry);
    // A class chosen whole with its size, and a pupil chosen in a class; raw is the entry as
    // the picker hands it over ({"id", "count"}, {"uid", "classId"}).
    static ChosenEntry wholeClass(const std::string& id, const std::string& count);
    static ChosenEntry pupil(const std::string& uid, const std::string& classId);
};

// What a picker hands back as it leaves: the chosen entries in the order they were chosen
// (possibly none, possibly what the opener handed in) and, from a picker that also chooses
// roles, the chosen roles' labels.
struct ListChoice {
    std::vector<ChosenEntry> entries;
    std::optional<std::vector<std::string>> roles;

    // A picker's selection as it keeps it (anything but a list chooses nothing) and, from a
    // picker that chooses roles, its list of role labels.
    static ListChoice of(const platform::Json& entries);
    static ListChoice of(const platform::Json& entries, const platform::Json& roles);
    static ListChoice of(std::vector<ChosenEntry> entries);
    // The entries as they came, as one list.
    platform::Json entriesAsTheyCame() const;
};
