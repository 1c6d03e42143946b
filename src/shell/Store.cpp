/*
 * Notes actions in the database's journal while they are under way and follows up those left over
 * for a user. begin writes an entry and returns the key that end later removes it by. reconcileFor
 * runs the resumers, then the send path's lookups, then the store's own reconcilers for the
 * remaining entries. Reconcilers and resumers are kept per store for the whole run, so they must
 * be registered before reconcileFor to take part in it.
 */
#include "shell/Store.h"

#include "shell/StoreAction.h"

#include "core/MVTtirraDataBase.h"

#include "platform/UserDefaults.h"

#include <map>

namespace {

// Where earlier versions kept the journal: the defaults key "actionsOnTheirWay", {key:
// {"store", "action", "item", "user", "detail"}}. Its entries move into the database's
// journal once, as the first journal operation of a run reads it.
constexpr const char* kOldJournalKey = "actionsOnTheirWay";

std::map<std::string, ActionJournal::Reconcile>& reconcilers() {
    static std::map<std::string, ActionJournal::Reconcile> all;
    return all;
}

std::map<std::string, std::function<void(const std::string&)>>& resumers() {
    static std::map<std::string, std::function<void(const std::string&)>> all;
    return all;
}

// Entries reconciled in this run: a second sign-in does not ask again meanwhile.
std::set<std::string>& asked() {
    static std::set<std::string> keys;
    return keys;
}

// Copies the old entries under their existing keys and removes the old value only if every insert
// succeeded. A value that is not an object holds nothing to copy and is simply removed.
void moveOldJournal() {
    auto& defaults = platform::UserDefaults::standard();
    const nlohmann::json old = defaults.objectForKey(kOldJournalKey);
    if (old.is_null()) return;
    bool moved = true;
    if (old.is_object())
        for (const auto& [key, entry] : old.items()) {
            // A malformed entry is skipped without clearing `moved`, so it does not keep the old
            // journal from being removed.
            if (!entry.is_object()) continue;
            // The insert stands before `&& moved`, so the remaining entries are still written
            // after one has failed.
            moved = MVTtirraDataBase::insertJournalEntry({{"key", key},
                                                          {"user", entry.value("user", "")},
                                                          {"store", entry.value("store", "")},
                                                          {"action", entry.value("action", "")},
                                                          {"item", entry.value("item", "")},
                                                          {"state", "sending"},
                                                          {"record", {{"detail", entry.value("detail", nlohmann::json::object())}}},
                                                          {"began", 0}}) &&
                    moved;
        }
    // The old value stays whole after a failure, and a later run tries all its entries again.
    if (!moved) return;
    defaults.removeObjectForKey(kOldJournalKey);
    defaults.synchronize();
}

void moveOldJournalOnce() {
    static bool done = false;
    if (done) return;
    // Set before the move, so a failed move is not repeated by this function within the same run.
    done = true;
    moveOldJournal();
}

}  // namespace

// The key is built from all four parts: store "class", action "join", item "12" and user "7" give
// "class join 12 7". The same action on the same item by the same user therefore has the same key.
std::string ActionJournal::begin(const std::string& store, const std::string& action, const std::string& itemId,
                                 const std::string& userId, const nlohmann::json& detail) {
    moveOldJournalOnce();
    const std::string key = store + " " + action + " " + itemId + " " + userId;
    MVTtirraDataBase::insertJournalEntry({{"key", key},
                                          {"user", userId},
                                          {"store", store},
                                          {"action", action},
                                          {"item", itemId},
                                          {"state", "sending"},
                                          {"record", {{"detail", detail}}},
                                          {"began", 0}});
    return key;
}

void ActionJournal::end(const std::string& key) { MVTtirraDataBase::deleteJournalEntry(key); }

void ActionJournal::setReconciler(const std::string& store, Reconcile reconcile) {
    // A second reconciler for the same store replaces the first.
    reconcilers()[store] = std::move(reconcile);
}

void ActionJournal::setResumer(const std::string& store, std::function<void(const std::string& userId)> resume) {
    resumers()[store] = std::move(resume);
}

// Goes through the user's leftover entries. One whose store has no reconciler stays in the journal
// untouched.
void ActionJournal::reconcileFor(const std::string& userId) {
    // Runs before the journal is read, so entries from the old place are found in the same pass.
    moveOldJournalOnce();
    for (const auto& [store, resume] : resumers()) resume(userId);
    store_action::lookUpAgain(userId);
    for (const auto& stored : MVTtirraDataBase::selectJournalEntries(userId)) {
        const std::string key = stored.value("key", "");
        // Passes over an entry whose reconciler has not yet reported back.
        if (asked().count(key)) continue;
        auto reconcile = reconcilers().find(stored.value("store", ""));
        if (reconcile == reconcilers().end()) continue;
        // Entries of the send path have their own lookups.
        if (store_action::Action::named(stored.value("store", ""), stored.value("action", ""))) continue;
        // Rebuilds the flat shape that reconcilers take: the journal keeps `detail` inside
        // `record`, and here it is a field of its own again.
        const nlohmann::json record = stored.value("record", nlohmann::json::object());
        const nlohmann::json entry{{"store", stored.value("store", "")},
                                   {"action", stored.value("action", "")},
                                   {"item", stored.value("item", "")},
                                   {"user", userId},
                                   {"detail", record.value("detail", nlohmann::json::object())}};
        // Marked before the call, because a reconciler may call back at once and the callback has
        // to find the mark to erase.
        asked().insert(key);
        // The key is captured by value, since the callback may run after this loop has ended.
        // Until it runs, the entry stays in the journal and is not asked about again in this run;
        // a later run can take it up.
        reconcile->second(entry, [key] {
            asked().erase(key);
            end(key);
        });
    }
}
