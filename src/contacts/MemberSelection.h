#pragma once

// The people a picker has chosen, in the order they were chosen. Each entry is a member
// dictionary ({"name", "uid"} and, from the contact lists, "role"); two entries are one
// person when their "uid" is (receiverIdentity), whatever name or role each carries, so a
// member handed over by an opener under another name is found, toggled and removed by uid
// and never chosen twice.

#include <nlohmann/json.hpp>

#include <cstddef>

class MemberSelection {
public:
    // The entries, as a list of dictionaries.
    const nlohmann::json& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_ = nlohmann::json::array(); }

    // Whether a person with this uid is chosen.
    bool contains(const nlohmann::json& uid) const;
    // Adds the entry unless its person is chosen already; true when added.
    bool add(const nlohmann::json& entry);
    // Removes the person with this uid; true when one was chosen.
    bool remove(const nlohmann::json& uid);
    // Chosen people are removed, others added; true when the person is chosen afterwards.
    bool toggle(const nlohmann::json& entry);

private:
    nlohmann::json entries_ = nlohmann::json::array();
};
