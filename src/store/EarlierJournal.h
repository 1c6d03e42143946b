#pragma once

// The actions earlier versions of the app left on their way, as those versions wrote them:
// in the defaults key "actionsOnTheirWay" ({key: {"store", "action", "item", "user",
// "detail"}}), or moved as they were into the journal table (their record {"detail": ...}).
// Each becomes the entry today's action keeps (its store, name and item, and the record its
// lookup reads), so that it is looked up like any other. One that maps to no action whose
// lookup could tell (its record lacks what would) is kept apart, as not yet known, and told
// to the person in words; one that changed nothing on the service (a vote's refresh, a read)
// ends there.

#include "store/StoreAction.h"

#include "platform/Values.h"

#include <optional>
#include <string>
#include <vector>

namespace store_action {

// The store of the entries kept apart: no action of today has it, so nothing looks them up.
inline constexpr const char* kEarlierStore = "earlier";

struct EarlierEntry {
    std::string key, store, action, item, user;
    platform::Json detail = platform::Json::object();

    // What the defaults held under `key`; nothing for what is no entry at all.
    static std::optional<EarlierEntry> fromDefaults(const std::string& key, const platform::Json& stored);
    // A journal row still in the earlier version's shape (its record holds only "detail");
    // nothing for a row of today's shape.
    static std::optional<EarlierEntry> fromRow(const platform::Json& row);
};

// Today's entry for `earlier`: its key left for the journal to give, its state "sending" (on
// its way when that version ended). Kept apart: the store kEarlierStore, the earlier key, the
// state unknown, the record {"earlier": what the earlier version wrote, "described": the
// words it is told in, "told": false}. Nothing when it changed nothing on the service.
std::optional<Entry> entryToday(const EarlierEntry& earlier);

// Of the journal rows `entries`, those kept apart that the person has not been told of: told
// now, in one alert that names each in words. Answers them, marked told (for the journal
// to keep so).
std::vector<platform::Json> tellEarlierEntries(const platform::Json& entries);

namespace detail {

// The entries earlier versions left in the user's part of the journal, made today's (what
// was taken signed out, at any lookup); with those the defaults held, at a sign-in.
void bringInEarlierRows(const std::string& userId);
void bringInEarlierEntries(const std::string& userId);

}  // namespace detail

}  // namespace store_action
