#pragma once

// The one way a list that pages or refreshes takes a reply in. A reply is a page of the
// list only when it has the shape the route answers with; then every row without a value
// at its id is left out, and so is a row that names itself but holds no value its screen
// shows (ids and nulls, ids alone, ids and a total); a row the list holds already keeps
// each field the reply gives no value for (null, "<null>", "(null)", a missing key). A
// reply that is no page (another shape, a refusal, no body, a record without any of its
// sections) or whose rows are all malformed changes nothing: the caller keeps what it
// caches and shows and tells its failure. Screens and stores call it with the rows they
// hold; it holds nothing itself.

#include "platform/Values.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// How a list route's reply holds its rows, and how a row is known.
struct ListShape {
    // The field that names a row: a row without a value there is no row. A row whose id is
    // listed already stands in its place.
    std::string idKey = "id";
    // The fields a row's screen shows: a row that names itself but holds a value at none of
    // them shows nothing and is left out. None given: every field counts but those that
    // name something (the row, its author, its class: see namesSomething) and those that
    // keep the reply's accounts (see isBookkeeping), so that a row of ids and nulls, or of
    // ids and a total, is no row.
    std::vector<std::string> shownKeys;
    // The keys that lead to the rows inside an object reply ({"data": {"list": [...]}}:
    // {"data", "list"}); none: the reply is the array of rows itself.
    std::vector<std::string> rowsPath;
    // Rows that hold rows of their own (a course and its tests under "examList"): the inner
    // rows are known by `innerIdKey` and read by the same rules. An outer row stands while
    // it holds at least one usable inner row, or, holding no list or an empty one, a value
    // of its own (a course without tests is a course); one whose inner rows are all
    // malformed is not. An outer row without an `idKey` ("" by default then) is never
    // taken for another.
    std::string innerRowsKey;
    std::string innerIdKey = "id";
    // A reply that is a record of sections rather than one list (the contacts' friends,
    // teachers, classes): an object, not a refusal, with a list at one of these keys at
    // least ({} and a record whose sections are all null are no such record; a user
    // without anybody gets empty lists; a section that holds no list is read as empty by
    // its screen). A section's element is a row when it names itself at `idKey`, or a group
    // of rows when it has a value at one of `groupKeys` (a class by its name) or holds
    // lists of its own that keep a row: its lists are read the same way, a group named
    // without its list stands as an empty one, and a nameless group of nobody is none. A
    // record whose people (at any depth) are there but all malformed is none, whatever
    // groups it names.
    std::vector<std::string> sectionKeys;
    std::vector<std::string> groupKeys;
    // Rows known by more than one field (a conversation by its id, its group or its
    // person; a message only once it has all it is filed by): the text that names a row,
    // empty for a row that names nothing. Takes the place of `idKey` when set.
    std::function<std::string(const platform::Json& row)> identity;

    static ListShape byId(std::string idKey) {
        ListShape shape;
        shape.idKey = std::move(idKey);
        return shape;
    }
    static ListShape under(std::vector<std::string> rowsPath, std::string idKey = "id") {
        ListShape shape;
        shape.rowsPath = std::move(rowsPath);
        shape.idKey = std::move(idKey);
        return shape;
    }
    static ListShape nested(std::string innerRowsKey, std::string innerIdKey = "id", std::string idKey = "") {
        ListShape shape;
        shape.idKey = std::move(idKey);
        shape.innerRowsKey = std::move(innerRowsKey);
        shape.innerIdKey = std::move(innerIdKey);
        return shape;
    }
    static ListShape identifiedBy(std::function<std::string(const platform::Json& row)> identity) {
        ListShape shape;
        shape.identity = std::move(identity);
        return shape;
    }
    static ListShape sections(std::vector<std::string> keys, std::string idKey, std::vector<std::string> groupKeys = {}) {
        ListShape shape;
        shape.sectionKeys = std::move(keys);
        shape.idKey = std::move(idKey);
        shape.groupKeys = std::move(groupKeys);
        return shape;
    }
    // The same shape, a row standing only with a value at one of `keys`.
    ListShape showing(std::vector<std::string> keys) const {
        ListShape shape = *this;
        shape.shownKeys = std::move(keys);
        return shape;
    }
};

// A page taken in.
struct ListPage {
    // The list's rows with the page in.
    platform::Json rows = platform::Json::array();
    // The rows of the page that were taken (the rest were malformed).
    platform::Json pageRows = platform::Json::array();
    // How many rows the reply held, malformed ones too: what a footer compares with the
    // page size to offer more.
    std::size_t received = 0;
};

namespace listmerge {

// The usable rows of `reply` as a page of a list of `shape`, or nothing when the reply is
// no such page: not the list (another shape, no body), a refusal ({"success": false}), or
// rows none of which is usable. An empty list is a page without rows.
std::optional<ListPage> page(const platform::Json& reply, const ListShape& shape);

// Whether page() takes `reply` as a page of `shape`, found without building the page: for
// a cache read back, whose rows were taken in when it was written.
bool takes(const platform::Json& reply, const ListShape& shape);

// The first page again (a pull, a new filter): the list becomes the page's rows, each
// keeping what its listed row held where the page gives no value. Nothing when the reply
// is no page: the listed rows stay as they are.
std::optional<ListPage> refresh(const platform::Json& listed, const platform::Json& reply, const ListShape& shape);

// A further page: its rows come after the listed ones; a row listed already takes the
// page's values in its place (keeping what the page gives no value for) instead of
// showing twice. Nothing when the reply is no page.
std::optional<ListPage> append(const platform::Json& listed, const platform::Json& reply, const ListShape& shape);

// refresh for the first page, append for any other.
inline std::optional<ListPage> take(const platform::Json& listed, const platform::Json& reply, const ListShape& shape,
                                    bool firstPage) {
    return firstPage ? refresh(listed, reply, shape) : append(listed, reply, shape);
}

// Newer rows that come before the listed ones (a chat's or a feed's newest), in the
// page's order; as append otherwise.
std::optional<ListPage> prepend(const platform::Json& listed, const platform::Json& reply, const ListShape& shape);

// `fresh` with every field it gives no value for taken from `listed` (the same row as
// held before). Fields inside are taken whole: a list or dictionary given is the new one.
platform::Json keepingValues(platform::Json fresh, const platform::Json& listed);

// The text that names `row` in its list, empty when it has none.
std::string idOf(const platform::Json& row, const ListShape& shape);

// A key that names a row or what it belongs to: "id", "uid", "tid", "classId", "fieldId",
// "friend_id", "pmid"... A row that holds values only there names itself and shows nothing.
bool namesSomething(const std::string& key);
// A key a reply keeps its accounts in ("totalCount", "updateTime", "updateData", "success",
// a page's number or size): what the service counts or when it answered, never a row's own.
bool isBookkeeping(const std::string& key);
// A key a screen shows: neither of the two above.
inline bool isContentKey(const std::string& key) { return !namesSomething(key) && !isBookkeeping(key); }

// A list cache kept as a file: the rows it holds when it reads as the list, nothing when
// there is none. A file that is there but does not read as the list (cut short, other
// JSON, not JSON) is damaged: it is set aside beside itself as "<name>.damaged",
// replacing an earlier one, so that the caller pulls the list again and writes a good
// one. `shape` as for page(); a cache written from an object reply is read the same way.
std::optional<platform::Json> readCache(const std::filesystem::path& file, const ListShape& shape,
                                        std::size_t maxBytes = 16u * 1024 * 1024);
// Sets a damaged cache file aside as readCache does; true when one was there.
bool setAside(const std::filesystem::path& file);

}  // namespace listmerge
