#pragma once

// What a picker hands back to the screen that opened it, read once from the selection the
// picker keeps.

#include "core/Records.h"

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
    // The "%@" text of "id" when the entry has one at all: a group chosen whole.
    std::optional<std::string> groupId;
    platform::Json raw;

    static ChosenEntry fromJson(const platform::Json& entry);
    // A class chosen whole with its size, and a pupil chosen in a class; raw is the entry as
    // the picker hands it over ({"id", "count"}, {"uid", "classId"}).
    static ChosenEntry wholeClass(const std::string& id, const std::string& count);
    static ChosenEntry pupil(const std::string& uid, const std::string& classId);
    // The entry came as a dictionary (anything else names nobody).
    bool isDictionary() const { return raw.is_object(); }
    // The person the entry names, as the pickers keep them.
    Person person() const { return Person::fromJson(raw); }
    // What names the entry where receivers are sent: its "id", else its "uid".
    const std::string& sentId() const { return id.empty() ? uid : id; }
};

// What a picker hands back as it leaves: the chosen entries in the order they were chosen
// (possibly none, possibly what the opener handed in) and, from a picker that also chooses
// roles, the chosen roles' labels.
struct ListChoice {
    std::vector<ChosenEntry> entries;
    std::optional<std::vector<std::string>> roles;

    // A picker's selection as it keeps it (anything but a list chooses nothing).
    static ListChoice of(const platform::Json& entries);
    static ListChoice of(std::vector<ChosenEntry> entries);
    // The entries as they came, as one list.
    platform::Json entriesAsTheyCame() const;
};
