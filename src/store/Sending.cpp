/*
 * Keeps the sends under way and the toggle taps that wait, and brings a send to its end. A send
 * listed in sends() stays there until finish takes it out, and sendOf and keptByTheSends read that
 * same list, so both stop counting it once it ends.
 */
#include "store/Sending.h"

#include "store/ActionLookups.h"
#include "store/KeptFiles.h"
#include "store/SendsOnTheirWay.h"

#include <algorithm>
#include <set>

namespace store_action {

using namespace detail;

void Sending::finish(StoreOutcome told, bool journaled, bool forNow) {
    if (finished) return;
    // Held while it tells: leaving the sends may let go of the last other hold on it.
    auto self = shared_from_this();
    // Set before anything is told: a second finish, even one reached from settle or done, returns
    // at the top.
    finished = true;
    onTheWire = false;
    if (journaled) settle(&action, entry, told, forNow);
    leaveTheSends(*this);
    told.current = session.current();
    if (done) done(told);
    // Taken out first, so a waiter that touches this send's list cannot upset the loop.
    auto waiting = std::move(after);
    for (auto& then : waiting) then(told);
}

namespace detail {

std::vector<std::shared_ptr<Sending>>& sends() {
    static std::vector<std::shared_ptr<Sending>> all;
    return all;
}

std::map<std::string, std::vector<std::shared_ptr<Sending>>>& wishes() {
    static std::map<std::string, std::vector<std::shared_ptr<Sending>>> waiting;
    return waiting;
}

void leaveTheSends(const Sending& sending) {
    std::erase_if(sends(), [&sending](const std::shared_ptr<Sending>& each) { return each.get() == &sending; });
}

std::shared_ptr<Sending> sendOf(const std::string& key) {
    for (const auto& sending : sends())
        if (sending->entry.key == key && !sending->finished) return sending;
    return nullptr;
}

void keptByTheSends(std::set<std::string>& digests) {
    for (const auto& sending : sends()) keptDigests(sending->entry.record, digests);
}

}  // namespace detail

}  // namespace store_action
