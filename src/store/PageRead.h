#pragma once

// The one way a list's store reads a page of it: the page's route and the values of its
// places (PageAsk), the list it fills, the merge by the list's rules (PageRules, through
// listmerge), and what came of it (PageResult), with what moved in the list as one
// ListChange that its screen redraws from.
//
// A store asks with pages::read, handing it the list and its own take, which files the
// page's rows as records with pages::merge and sets the list's ids. The reply is taken only
// while the list lives and the user who asked is still signed in.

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

// The rules a list takes a page by.
struct PageRules {
    // How the reply holds the rows and how a row is known.
    ListShape shape;
    // The first page: the list becomes it. Else the page comes after the listed rows.
    bool firstPage = true;
    // A page without rows leaves the list as it is (the same page is asked again later)
    // rather than being the list.
    bool emptyKeeps = false;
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

// Takes `reply` into `list` by `rules`: merged with the listed rows by listmerge::take, each
// row made its record (by `readRow` when given, else Record::fromJson) and filed in
// `records` under its id, `ids` (the list's) set to the rows in order; a row whose id came
// earlier in the page is listed once, as it first came. Nothing changes when the reply is no
// page. What moved: the whole list for a first page or when rows came or
// went, else the rows whose record changed.
template <class Record, class Rows>
PageResult merge(const RecordList<Record>& list, std::vector<std::string>& ids, Rows& records,
                 const platform::Json& reply, const PageRules& rules,
                 const std::function<Record(const platform::Json& row)>& readRow = {}) {
    PageResult result;
    const auto page = listmerge::take(list.rows(), reply, rules.shape, rules.firstPage);
    if (!page) return result;
    result.taken = true;
    result.received = page->received;
    result.rows = page->pageRows.size();
    if (rules.emptyKeeps && page->received == 0) return result;
    std::vector<std::shared_ptr<const Record>> before;
    for (std::size_t row = 0; row < list.size(); ++row) before.push_back(list.recordAt(row));
    const std::vector<std::string> beforeIds = ids;
    std::vector<std::string> taken;
    for (const auto& row : page->rows) {
        std::shared_ptr<const Record> record =
            readRow ? std::make_shared<const Record>(readRow(row)) : recordOf<Record>(row);
        if (!record || std::find(taken.begin(), taken.end(), record->id) != taken.end()) continue;
        taken.push_back(record->id);
        records[record->id] = std::move(record);
    }
    ids = std::move(taken);
    if (ids.size() > beforeIds.size()) result.added = ids.size() - beforeIds.size();
    if (rules.firstPage || ids != beforeIds) {
        result.change = ListChange::all();
        return result;
    }
    std::vector<int> changed;
    for (std::size_t row = 0; row < ids.size(); ++row) {
        const auto now = list.recordAt(row);
        if (!before[row] || !now || jsonOf(*before[row]) != jsonOf(*now)) changed.push_back(int(row));
    }
    result.change = ListChange::changed(std::move(changed));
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
