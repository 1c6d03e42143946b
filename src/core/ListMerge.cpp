#include "core/ListMerge.h"

#include "platform/JsonText.h"
#include "platform/Files.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <system_error>
#include <unordered_map>

using platform::Json;
using platform::isNoValue;
using platform::valueFor;

namespace listmerge {

namespace {

bool refuses(const Json& reply) {
    return reply.is_object() && platform::serviceBoolean(valueFor(reply, "success")) == false;
}

std::string idText(const Json& row, const std::string& key) {
    if (key.empty()) return "";
    return platform::visibleTextOf(row, key);
}

bool hasValue(const Json& row, const std::string& key) { return !isNoValue(valueFor(row, key)); }

// Whether a field's value is something a screen shows: a value of its own, or a list or
// dictionary holding one at a field that names nothing (a post's attachments and comments
// of ids and nulls are none).
bool holdsContent(const Json& value) {
    if (isNoValue(value)) return false;
    if (value.is_array()) return std::any_of(value.begin(), value.end(), [](const Json& item) { return holdsContent(item); });
    if (value.is_object()) {
        for (const auto& [key, item] : value.items())
            if (isContentKey(key) && holdsContent(item)) return true;
        return false;
    }
    return true;
}

// Whether `row` holds a value its screen shows: at one of `shown`, or, none given, at a
// field that neither names something nor keeps the reply's accounts (and is not
// `innerKey`, whose rows are judged on their own).
bool showsAValue(const Json& row, const std::vector<std::string>& shown, const std::string& innerKey) {
    if (!shown.empty())
        return std::any_of(shown.begin(), shown.end(), [&](const std::string& key) { return hasValue(row, key); });
    for (const auto& [key, value] : row.items())
        if (key != innerKey && isContentKey(key) && holdsContent(value)) return true;
    return false;
}

// The rows of `rows` that name themselves (by `identity`, else at `idKey`) and show a
// value; with `innerRowsKey`, those that keep a usable inner row or, holding none, a value
// of their own, with only their usable inner rows.
Json usableRows(const Json& rows, const ListShape& shape) {
    Json kept = Json::array();
    const bool byIdentity = static_cast<bool>(shape.identity);
    const ListShape innerShape = ListShape::byId(shape.innerIdKey);
    for (const auto& row : rows) {
        if (!row.is_object()) continue;
        if (byIdentity ? shape.identity(row).empty() : !shape.idKey.empty() && idText(row, shape.idKey).empty()) continue;
        if (shape.innerRowsKey.empty()) {
            if (showsAValue(row, shape.shownKeys, "")) kept.push_back(row);
            continue;
        }
        const Json& inner = valueFor(row, shape.innerRowsKey);
        Json innerKept = inner.is_array() ? usableRows(inner, innerShape) : Json::array();
        if (innerKept.empty()) {
            // A course whose tests are all malformed is no course; one without tests is a
            // course when it shows anything of its own.
            if (inner.is_array() && !inner.empty()) continue;
            if (!showsAValue(row, shape.shownKeys, shape.innerRowsKey)) continue;
        }
        Json copy = row;
        copy[shape.innerRowsKey] = std::move(innerKept);
        kept.push_back(std::move(copy));
    }
    return kept;
}

// Whether usableRows would keep a row of `rows`, found without copying any.
bool anyUsableRow(const Json& rows, const ListShape& shape) {
    const bool byIdentity = static_cast<bool>(shape.identity);
    const ListShape innerShape = ListShape::byId(shape.innerIdKey);
    return std::any_of(rows.begin(), rows.end(), [&](const Json& row) {
        if (!row.is_object()) return false;
        if (byIdentity ? shape.identity(row).empty() : !shape.idKey.empty() && idText(row, shape.idKey).empty())
            return false;
        if (shape.innerRowsKey.empty()) return showsAValue(row, shape.shownKeys, "");
        const Json& inner = valueFor(row, shape.innerRowsKey);
        if (inner.is_array() && anyUsableRow(inner, innerShape)) return true;
        if (inner.is_array() && !inner.empty()) return false;
        return showsAValue(row, shape.shownKeys, shape.innerRowsKey);
    });
}

bool namedGroup(const Json& row, const ListShape& shape) {
    return std::any_of(shape.groupKeys.begin(), shape.groupKeys.end(), [&](const std::string& key) { return hasValue(row, key); });
}

// Whether sectionRows would keep an element of `rows`, found without copying any.
bool anySectionRow(const Json& rows, const ListShape& shape) {
    return std::any_of(rows.begin(), rows.end(), [&](const Json& row) {
        if (!row.is_object()) return false;
        if (!idText(row, shape.idKey).empty()) return showsAValue(row, shape.shownKeys, "");
        if (namedGroup(row, shape)) return true;
        return std::any_of(row.begin(), row.end(),
                           [&](const Json& value) { return value.is_array() && anySectionRow(value, shape); });
    });
}

// A section's elements: rows that name themselves and show a value, and groups with their
// lists read the same way. A group stands by its name (at one of the group keys), also
// without its list, or else by a person its lists keep: a nameless group of nobody (a
// class of ids and nulls) is no group, and would show a heading over nobody.
Json sectionRows(const Json& rows, const ListShape& shape) {
    Json kept = Json::array();
    for (const auto& row : rows) {
        if (!row.is_object()) continue;
        if (!idText(row, shape.idKey).empty()) {
            if (showsAValue(row, shape.shownKeys, "")) kept.push_back(row);
            continue;
        }
        bool group = namedGroup(row, shape);
        Json copy = row;
        for (auto& [key, value] : copy.items()) {
            if (!value.is_array()) continue;
            value = sectionRows(value, shape);
            group = group || !value.empty();
        }
        if (group) kept.push_back(std::move(copy));
    }
    return kept;
}

// The people of a section's elements, at any depth of its groups: how many there are (an
// element that is no group counts, named or not) and how many name themselves and show a
// value. People there are, none of them usable: the record is no list (a named group beside
// them does not make it one).
struct People {
    std::size_t seen = 0;
    std::size_t usable = 0;
    bool allMalformed() const { return seen > 0 && usable == 0; }
};

void countPeople(const Json& rows, const ListShape& shape, People& people) {
    for (const auto& row : rows) {
        if (!row.is_object()) continue;
        const bool hasId = !idText(row, shape.idKey).empty();
        const bool holdsLists = std::any_of(row.begin(), row.end(), [](const Json& value) { return value.is_array(); });
        if (!hasId && (namedGroup(row, shape) || holdsLists)) {
            for (const auto& value : row)
                if (value.is_array()) countPeople(value, shape, people);
            continue;
        }
        ++people.seen;
        if (hasId && showsAValue(row, shape.shownKeys, "")) ++people.usable;
    }
}

std::optional<ListPage> sectionsPage(const Json& reply, const ListShape& shape) {
    if (!reply.is_object()) return std::nullopt;
    ListPage page;
    page.rows = reply;
    bool listed = false, usable = false, any = false;
    People people;
    for (const auto& key : shape.sectionKeys) {
        const Json& rows = valueFor(reply, key);
        if (!rows.is_array()) continue;
        listed = true;
        countPeople(rows, shape, people);
        Json kept = sectionRows(rows, shape);
        any = any || !rows.empty();
        usable = usable || !kept.empty();
        page.received += rows.size();
        page.rows[key] = std::move(kept);
    }
    // {} or every section null: no list of anybody, not a list of nobody.
    if (!listed || (any && !usable) || people.allMalformed()) return std::nullopt;
    page.pageRows = page.rows;
    return page;
}

// Where the listed rows stand by their id (the first row of an id counts).
std::unordered_map<std::string, std::size_t> indexOf(const Json& rows, const ListShape& shape) {
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::string id = idOf(rows[i], shape); !id.empty()) index.emplace(std::move(id), i);
    return index;
}

Json listedOrEmpty(const Json& listed) { return listed.is_array() ? listed : Json::array(); }

enum class Where { Replace, After, Before };

std::optional<ListPage> merge(const Json& listed, const Json& reply, const ListShape& shape, Where where) {
    auto taken = page(reply, shape);
    if (!taken || !shape.sectionKeys.empty()) return taken;
    Json rows = listedOrEmpty(listed);
    auto index = indexOf(rows, shape);
    if (where == Where::Replace) {
        Json fresh = Json::array();
        for (const auto& row : taken->pageRows) {
            const auto found = index.find(idOf(row, shape));
            fresh.push_back(found == index.end() ? row : keepingValues(row, rows[found->second]));
        }
        taken->rows = std::move(fresh);
        return taken;
    }
    Json added = Json::array();
    for (const auto& row : taken->pageRows) {
        std::string id = idOf(row, shape);
        const auto found = id.empty() ? index.end() : index.find(id);
        if (found != index.end()) {
            Json& held = found->second < rows.size() ? rows[found->second] : added[found->second - rows.size()];
            held = keepingValues(row, held);
            continue;
        }
        // A row the page itself holds twice shows once, with its later values.
        if (!id.empty()) index[id] = rows.size() + added.size();
        added.push_back(row);
    }
    if (where == Where::After) {
        for (auto& row : added) rows.push_back(std::move(row));
    } else {
        // The newer rows come first, in the page's order; what the index said of the
        // listed rows is no longer needed.
        Json before = std::move(added);
        for (auto& row : rows) before.push_back(std::move(row));
        rows = std::move(before);
    }
    taken->rows = std::move(rows);
    return taken;
}

}  // namespace

bool namesSomething(const std::string& key) {
    // Ids the service names in lower case alone; the rest end in "Id", "ID" or "_id".
    static const char* const kLowerCaseIds[] = {"id", "uid", "tid", "rid", "nid", "fid", "pmid", "forumid", "fieldid",
                                                "friendid"};
    for (const char* id : kLowerCaseIds)
        if (key == id) return true;
    auto endsWith = [&key](std::string_view tail) {
        return key.size() > tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith("Id") || endsWith("ID") || endsWith("_id");
}

bool isBookkeeping(const std::string& key) {
    static const char* const kAccounts[] = {"totalCount", "totalPage", "updateTime", "updateData", "success",
                                            "pageNum",    "pageSize"};
    return std::any_of(std::begin(kAccounts), std::end(kAccounts), [&key](const char* name) { return key == name; });
}

std::string idOf(const Json& row, const ListShape& shape) {
    if (shape.identity) return row.is_object() ? shape.identity(row) : std::string();
    // Rows known only by the rows they hold (courses by their tests) name nothing
    // themselves: each stands where its page puts it.
    return idText(row, shape.idKey);
}

std::optional<ListPage> page(const Json& reply, const ListShape& shape) {
    if (refuses(reply)) return std::nullopt;
    if (!shape.sectionKeys.empty()) return sectionsPage(reply, shape);
    const Json* rows = &reply;
    for (const auto& key : shape.rowsPath) {
        if (!rows->is_object()) return std::nullopt;
        rows = &valueFor(*rows, key);
    }
    if (!rows->is_array()) return std::nullopt;
    ListPage taken;
    taken.received = rows->size();
    taken.pageRows = usableRows(*rows, shape);
    if (taken.pageRows.empty() && !rows->empty()) return std::nullopt;
    taken.rows = taken.pageRows;
    return taken;
}

bool takes(const Json& reply, const ListShape& shape) {
    if (refuses(reply)) return false;
    if (!shape.sectionKeys.empty()) {
        if (!reply.is_object()) return false;
        bool listed = false, any = false, usable = false;
        People people;
        for (const auto& key : shape.sectionKeys) {
            const Json& rows = valueFor(reply, key);
            if (!rows.is_array()) continue;
            listed = true;
            countPeople(rows, shape, people);
            usable = usable || anySectionRow(rows, shape);
            any = any || !rows.empty();
        }
        if (people.allMalformed()) return false;
        return listed && (usable || !any);
    }
    const Json* rows = &reply;
    for (const auto& key : shape.rowsPath) {
        if (!rows->is_object()) return false;
        rows = &valueFor(*rows, key);
    }
    return rows->is_array() && (rows->empty() || anyUsableRow(*rows, shape));
}

std::optional<ListPage> refresh(const Json& listed, const Json& reply, const ListShape& shape) {
    return merge(listed, reply, shape, Where::Replace);
}

std::optional<ListPage> append(const Json& listed, const Json& reply, const ListShape& shape) {
    return merge(listed, reply, shape, Where::After);
}

std::optional<ListPage> prepend(const Json& listed, const Json& reply, const ListShape& shape) {
    return merge(listed, reply, shape, Where::Before);
}

Json keepingValues(Json fresh, const Json& listed) {
    if (!fresh.is_object() || !listed.is_object()) return fresh;
    // An empty list is a value (the last comment deleted); a list of rows of ids and nulls
    // is none: the row keeps what it held there, or holds nothing there.
    for (auto it = fresh.begin(); it != fresh.end();) {
        const bool blankRows = (it->is_array() || it->is_object()) && !it->empty() && !holdsContent(*it);
        if (!blankRows) {
            ++it;
        } else if (const Json& held = valueFor(listed, it.key()); !isNoValue(held)) {
            *it = held;
            ++it;
        } else {
            it = fresh.erase(it);
        }
    }
    for (const auto& [key, value] : listed.items())
        if (isNoValue(valueFor(fresh, key)) && !isNoValue(value)) fresh[key] = value;
    return fresh;
}

bool setAside(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return false;
    std::filesystem::path aside = file;
    aside += ".damaged";
    std::filesystem::rename(file, aside, error);
    // Where it cannot be moved it cannot stay either: a damaged cache read again would
    // never be pulled again.
    if (error) std::filesystem::remove(file, error);
    return true;
}

std::optional<Json> readCache(const std::filesystem::path& file, const ListShape& shape, std::size_t maxBytes) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    const auto text = platform::readFile(file, maxBytes);
    if (text) {
        const std::string plain = platform::trimmed(*text);
        // What the app writes for a list it has none of: nothing cached, nothing damaged.
        if (plain.empty() || isNoValue(Json(plain))) return std::nullopt;
        Json stored = platform::parseJson(*text);
        // Judged as a page is, without building one: its rows were taken in when it was written.
        if (!stored.is_discarded() && takes(stored, shape)) return stored;
    }
    setAside(file);
    return std::nullopt;
}

}  // namespace listmerge
