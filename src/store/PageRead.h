#pragma once

// The one way a list's store reads a page of it: the page's route and the values of its
// places (PageAsk), the list it fills, the one merge by the list's rules (PageRules: how the
// reply holds the rows and where the page goes), and what came of it (PageResult), with what
// moved in the list as one ListChange that its screen redraws from.
//
// A store asks with pages::read, handing it the list and its own take, which files the
// page's rows as records with pages::merge and sets the list's ids: by the rows' ids into a
// table of records, or by the store's own keys and way of keeping a record (KeyedRules, for
// records a store shares between lists). The reply is taken only while the list lives and
// the user who asked is still signed in.

#include "core/ListMerge.h"
#include "core/RecordList.h"
#include "core/Routes.h"
#include "store/Store.h"

#include "platform/Values.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

// What a page read came to, as the list's screen is told it.
struct PageResult {
    // The reply was a page of the list; false: the request failed, the reply was no page of
    // it, or came once another user signed in. The list then stays as it was.
    bool taken = false;
    // How many rows the reply held, malformed ones too: what a footer compares with the
    // page size to offer more.
    std::size_t received = 0;
    // What moved in the list.
    ListChange change;
    // How many of the rows received made rows, and how many rows the list gained by the
    // page (rows taken above the listed ones or in their place too).
    std::size_t rows = 0;
    std::size_t added = 0;
    // For a screen that tells apart why nothing was taken: the request failed on the way;
    // the reply came without a body; the reply belongs to nobody now (it came once another
    // user signed in, or after its list was asked for its first page again).
    bool failed = false;
    bool noBody = false;
    bool overtaken = false;

    // The reply came to this list, a page of it or not: it neither failed on the way nor
    // was overtaken.
    bool replied() const { return !failed && !overtaken; }
};

// A page to ask for: the route, its "%@" places filled with `values` (no address when a
// value cannot be one segment), what is asked beside and how it is sent.
struct PageAsk {
    PageAsk(const Route& route, std::initializer_list<platform::Json> values, platform::Json parameters = nullptr,
            SendOptions options = {})
        : route(&route), url(route.url(values)), parameters(std::move(parameters)), options(std::move(options)) {}

    const Route* route;
    std::string url;
    platform::Json parameters;
    SendOptions options;
    // A reply (or failure) that comes once another user signed in is told as a page not
    // taken and overtaken, for a screen that waits on it behind an overlay; otherwise it is
    // told to nobody.
    bool toldAfterSignOut = false;
};

namespace pages {

// Where a page's rows go in its list. A row the list holds already takes the page's values
// in its place (keeping what the page gives no value for) and is listed once.
enum class Placement {
    After,    // a further page: after the listed rows
    Before,   // newer rows: above the listed ones, in the page's order
    Instead,  // the first page again: the list becomes the page, an empty one too
    Renew,    // the first page again when it brings rows; one that brings none leaves the list
              // as it is (the same page is asked again later)
};

}  // namespace pages

// The rules a list takes a page by.
struct PageRules {
    // How the reply holds the rows and how a row is known.
    ListShape shape;
    pages::Placement placement = pages::Placement::Instead;
};

namespace pages {

// How a page was asked for: sent; not, for want of an address; not, the network being down.
enum class Sent { Sent, NoAddress, Offline };

using Told = std::function<void(const PageResult& page)>;

// Sends `ask` for the signed-in user. While `list` lives and that user is signed in, the
// reply goes to `take` and `told` hears what it took; a failed request is told as a page not
// taken. `sent`, when given, is what the screen cancels when it closes.
Sent send(std::weak_ptr<const void> list, const PageAsk& ask, std::function<PageResult(const platform::Json& reply)> take,
          Told told, ServiceRequest* sent = nullptr);

template <class List>
Sent read(const std::shared_ptr<List>& list, const PageAsk& ask,
          std::function<PageResult(const std::shared_ptr<List>& list, const platform::Json& reply)> take, Told told,
          ServiceRequest* sent = nullptr) {
    std::weak_ptr<List> weak = list;
    return send(
        list, ask,
        [weak, take = std::move(take)](const platform::Json& reply) {
            auto held = weak.lock();
            return held ? take(held, reply) : PageResult{};
        },
        std::move(told), sent);
}

// The JSON a record came from.
template <class Record>
const platform::Json& jsonOf(const Record& record) {
    if constexpr (requires { record.raw; })
        return record.raw;
    else
        return record.json;
}

// The record of a row as its type reads one (a record, or a pointer to one: null for a row
// that makes none).
template <class Record>
std::shared_ptr<const Record> recordOf(const platform::Json& row) {
    auto read = Record::fromJson(row);
    if constexpr (std::is_same_v<decltype(read), Record>)
        return std::make_shared<const Record>(std::move(read));
    else
        return read;
}

// Files `row` as the record of `key` in `records` (a list's own records, held by value and
// read by Record::fromJson): a record held there already keeps what the row gives no value
// for. True when a record held before changed by it, as KeyedRules::keep answers.
template <class Records, class Key>
bool keepIn(Records& records, const Key& key, platform::Json row) {
    using Record = typename Records::mapped_type;
    const auto held = records.find(key);
    if (held == records.end()) {
        records.emplace(key, Record::fromJson(row));
        return false;
    }
    Record record = Record::fromJson(listmerge::keepingValues(std::move(row), jsonOf(held->second)));
    const bool changed = jsonOf(record) != jsonOf(held->second);
    held->second = std::move(record);
    return changed;
}

// What a page taken in says before its rows are filed: taken, how many rows the reply held
// and how many of them made rows.
inline PageResult takenPage(const ListPage& page) {
    PageResult result;
    result.taken = true;
    result.received = page.received;
    result.rows = page.pageRows.size();
    return result;
}

// What moved in a list whose ids went from `before` to `ids`, told in `result`: how many rows
// it gained, and the whole list when rows came, went or moved (or when `whole`), else the
// rows for which `changed(row)` says their record changed.
template <class Id, class Changed>
void tellMoved(PageResult& result, const std::vector<Id>& before, const std::vector<Id>& ids, bool whole,
               Changed&& changed) {
    result.added = ids.size() > before.size() ? ids.size() - before.size() : 0;
    if (whole || ids != before) {
        result.change = ListChange::all();
        return;
    }
    std::vector<int> rows;
    for (std::size_t row = 0; row < ids.size(); ++row)
        if (changed(row)) rows.push_back(int(row));
    result.change = ListChange::changed(std::move(rows));
}

// The rules of a list by the key a row is listed under and the way its store keeps a
// record: for records a store keeps once, by key, for every list that shows them (a post in
// the circles, a space and a detail screen).
template <class Key>
struct KeyedRules : PageRules {
    // The key a row is kept and listed under; none for a row that names nothing.
    std::function<std::optional<Key>(const platform::Json& row)> keyOf;
    // Files a row as the record of its key, keeping what the row gives no value for; true
    // when a record held before changed by it.
    std::function<bool(const Key& key, platform::Json row)> keep;
    // When given, completes each row before it is known or kept.
    std::function<void(platform::Json& row)> complete;
};

// The one page merge. Takes `reply` into a list (`ids`, its keys) by `rules`: each usable
// row completed, kept under its key in the page's order and listed once, where the placement
// puts the page (a row the page holds twice keeps its later values, listed where it first
// came). A row that names a listed record and shows nothing of it (ids and nulls) changes
// nothing of it: the first page again keeps it in that row's place. Nothing changes when the
// reply is no page. `changed` gets the keys whose held record changed, for the other lists
// that show them. What moved: the whole list when rows came, went or moved, else the rows
// whose record changed.
template <class Key>
PageResult merge(std::vector<Key>& ids, const platform::Json& reply, const KeyedRules<Key>& rules,
                 std::vector<Key>& changed) {
    changed.clear();
    auto page = listmerge::page(reply, rules.shape);
    if (!page) return {};
    PageResult result = takenPage(*page);
    const auto holds = [](const std::vector<Key>& keys, const Key& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    std::vector<Key> fresh;
    for (auto& row : page->pageRows) {
        if (rules.complete) rules.complete(row);
        const auto key = rules.keyOf(row);
        if (!key) continue;
        if (rules.keep(*key, std::move(row))) changed.push_back(*key);
        if (!holds(fresh, *key)) fresh.push_back(*key);
    }
    // The first page again in the reply's order, with the listed rows it names but shows
    // nothing of.
    auto renewed = [&] {
        const platform::Json* rows = &reply;
        for (const auto& key : rules.shape.rowsPath)
            rows = rows && rows->is_object() ? &platform::valueFor(*rows, key) : nullptr;
        if (!rows || !rows->is_array()) return fresh;
        std::vector<Key> ordered;
        for (platform::Json row : *rows) {
            if (!row.is_object()) continue;
            if (rules.complete) rules.complete(row);
            const auto key = rules.keyOf(row);
            if (!key || holds(ordered, *key)) continue;
            if (holds(fresh, *key) || holds(ids, *key)) ordered.push_back(*key);
        }
        for (const auto& key : fresh)
            if (!holds(ordered, key)) ordered.push_back(key);
        return ordered;
    };
    const std::vector<Key> before = ids;
    switch (rules.placement) {
    case Placement::After:
        for (const auto& key : fresh)
            if (!holds(ids, key)) ids.push_back(key);
        break;
    case Placement::Before: {
        std::vector<Key> above;
        for (const auto& key : fresh)
            if (!holds(ids, key)) above.push_back(key);
        ids.insert(ids.begin(), above.begin(), above.end());
        break;
    }
    case Placement::Instead: ids = renewed(); break;
    case Placement::Renew:
        if (page->received != 0) ids = renewed();
        break;
    }
    tellMoved(result, before, ids, false, [&](std::size_t row) { return holds(changed, ids[row]); });
    return result;
}

// The one merge for a list whose records are filed by their ids in `records` (the list's
// table, or its own for a list that keeps its records itself): each row made its record (by
// `readRow` when given, else Record::fromJson; a row that makes none is no row), keeping
// what the row gives no value for from the record this list holds under its id (or an
// earlier row of the page), and `ids` (the list's) set by `rules`. What moved: as the merge
// tells it, and the whole list once a first page took the list's place.
template <class Record, class Rows>
PageResult merge(const RecordList<Record>& list, std::vector<std::string>& ids, Rows& records,
                 const platform::Json& reply, const PageRules& rules,
                 const std::function<Record(const platform::Json& row)>& readRow = {}) {
    const auto read = [&readRow](const platform::Json& row) -> std::shared_ptr<const Record> {
        return readRow ? std::make_shared<const Record>(readRow(row)) : recordOf<Record>(row);
    };
    // What the list held, and what the page filed so far: the records a row is kept over.
    const std::unordered_set<std::string> listed(ids.begin(), ids.end());
    std::unordered_set<std::string> filed;
    KeyedRules<std::string> keyed;
    keyed.shape = rules.shape;
    keyed.placement = rules.placement;
    keyed.keyOf = [&read](const platform::Json& row) -> std::optional<std::string> {
        const auto record = read(row);
        if (!record || record->id.empty()) return std::nullopt;
        return record->id;
    };
    keyed.keep = [&](const std::string& id, platform::Json row) {
        const auto held = listed.count(id) || filed.count(id) ? list.find(id) : nullptr;
        auto record = read(held ? listmerge::keepingValues(std::move(row), jsonOf(*held)) : std::move(row));
        // A row its record refuses once it holds what the list kept leaves that record as it was.
        if (!record) return false;
        filed.insert(id);
        const bool changed = !held || jsonOf(*held) != jsonOf(*record);
        records[id] = std::move(record);
        return changed;
    };
    std::vector<std::string> changed;
    PageResult result = merge(ids, reply, keyed, changed);
    const bool replaced = rules.placement == Placement::Instead ||
                          (rules.placement == Placement::Renew && result.received != 0);
    if (result.taken && replaced) result.change = ListChange::all();
    return result;
}

// For a list that keeps its records itself: the records none of its rows names any longer
// (a first page that no longer lists them) go.
template <class Rows>
void dropUnlisted(Rows& records, const std::vector<std::string>& ids) {
    const std::unordered_set<std::string> listed(ids.begin(), ids.end());
    std::erase_if(records, [&](const auto& entry) { return !listed.count(entry.first); });
}

}  // namespace pages
