#include "shell/Store.h"

#include "platform/UserDefaults.h"

#include <map>

namespace {

// The defaults key of the actions on their way: {key: {"store", "action", "item", "user",
// "detail"}}.
constexpr const char* kJournalKey = "actionsOnTheirWay";

std::map<std::string, ActionJournal::Reconcile>& reconcilers() {
    static std::map<std::string, ActionJournal::Reconcile> all;
    return all;
}

// Entries reconciled in this run: a second sign-in does not ask again meanwhile.
std::set<std::string>& asked() {
    static std::set<std::string> keys;
    return keys;
}

nlohmann::json journal() {
    nlohmann::json entries = platform::UserDefaults::standard().objectForKey(kJournalKey);
    return entries.is_object() ? entries : nlohmann::json::object();
}

void keep(const nlohmann::json& entries) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(kJournalKey, entries.empty() ? nlohmann::json() : entries);
    defaults.synchronize();
}

}  // namespace

std::string ActionJournal::begin(const std::string& store, const std::string& action, const std::string& itemId,
                                 const std::string& userId, const nlohmann::json& detail) {
    const std::string key = store + " " + action + " " + itemId + " " + userId;
    nlohmann::json entries = journal();
    entries[key] = {{"store", store}, {"action", action}, {"item", itemId}, {"user", userId}, {"detail", detail}};
    keep(entries);
    return key;
}

void ActionJournal::end(const std::string& key) {
    nlohmann::json entries = journal();
    if (!entries.contains(key)) return;
    entries.erase(key);
    keep(entries);
}

void ActionJournal::setReconciler(const std::string& store, Reconcile reconcile) {
    reconcilers()[store] = std::move(reconcile);
}

void ActionJournal::reconcileFor(const std::string& userId) {
    for (const auto& [key, entry] : journal().items()) {
        if (!entry.is_object() || entry.value("user", "") != userId || asked().count(key)) continue;
        auto reconcile = reconcilers().find(entry.value("store", ""));
        if (reconcile == reconcilers().end()) continue;
        asked().insert(key);
        reconcile->second(entry, [key] {
            asked().erase(key);
            end(key);
        });
    }
}
