#pragma once

// What a picker has chosen, in the order it was chosen. Each entry is a member dictionary
// ({"name", "uid"} and, from the contact lists, "role") or, where whole groups are chosen
// (classes, receiver groups, subjects, courses), a record without "uid" that has an "id".
// Two members are one when their "uid" is (receiverIdentity), two records when their "id"
// is, whatever name or role each carries: an entry handed over by an opener under another
// name is found, toggled and removed by its id and never chosen twice. A member and a
// record are never one, whatever their numbers.

#include "core/ListChoice.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <vector>

class MemberSelection {
public:
    // The entries, each as it was chosen or handed in.
    const std::vector<ChosenEntry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    // Starts again from an opener's entries, each entry once.
    void assign(const std::vector<ChosenEntry>& entries);

    // Whether a person with this uid is chosen.
    bool contains(const nlohmann::json& uid) const;
    // Adds the entry unless its person is chosen already; true when added.
    bool add(const nlohmann::json& entry);
    bool add(const ChosenEntry& entry);
    // Removes the person with this uid; true when one was chosen.
    bool remove(const nlohmann::json& uid);
    // Chosen people are removed, others added; true when the person is chosen afterwards.
    bool toggle(const nlohmann::json& entry);
    // Whether the entry's person (or record) is chosen, and its removal.
    bool containsEntry(const nlohmann::json& entry) const;
    bool removeEntry(const nlohmann::json& entry);

private:
    std::vector<ChosenEntry> entries_;
};
