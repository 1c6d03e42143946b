#include "core/ListMerge.h"

#include "platform/JsonText.h"
#include "platform/Files.h"

#include <algorithm>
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

bool usableRow(const Json& row, const std::string& idKey, const std::string& innerKey, const std::string& innerIdKey,
               const std::function<std::string(const Json&)>& identity = {});

// Whether `rows` holds a usable row (see usableRow), without copying any.
bool anyUsableRow(const Json& rows, const std::string& idKey, const std::string& innerKey = "",
                  const std::string& innerIdKey = "", const std::function<std::string(const Json&)>& identity = {}) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const Json& row) { return usableRow(row, idKey, innerKey, innerIdKey, identity); });
}

// A row that names itself (by `identity`, else at `idKey`); with `innerKey`, one that also
// holds a list of inner rows, empty or with a usable one: a course without tests is a
// course, one whose tests are all malformed is not.
bool usableRow(const Json& row, const std::string& idKey, const std::string& innerKey, const std::string& innerIdKey,
               const std::function<std::string(const Json&)>& identity) {
    if (!row.is_object()) return false;
    if (identity ? identity(row).empty() : !idKey.empty() && idText(row, idKey).empty()) return false;
    if (innerKey.empty()) return true;
    const Json& inner = valueFor(row, innerKey);
    return inner.is_array() && (inner.empty() || anyUsableRow(inner, innerIdKey));
}

// The usable rows of `rows`; with `innerKey`, each with only its usable inner rows.
Json usableRows(const Json& rows, const std::string& idKey, const std::string& innerKey, const std::string& innerIdKey,
                const std::function<std::string(const Json&)>& identity = {}) {
    Json kept = Json::array();
    for (const auto& row : rows) {
        if (!usableRow(row, idKey, innerKey, innerIdKey, identity)) continue;
        if (innerKey.empty()) {
            kept.push_back(row);
            continue;
        }
        const Json& inner = valueFor(row, innerKey);
        Json innerKept = usableRows(inner, innerIdKey, "", "");
        Json copy = row;
        copy[innerKey] = std::move(innerKept);
        kept.push_back(std::move(copy));
    }
    return kept;
}

// A section's element: a row that names itself, or a group that holds lists of rows.
bool sectionElement(const Json& row, const std::string& idKey) {
    if (!row.is_object()) return false;
    if (!idText(row, idKey).empty()) return true;
    return std::any_of(row.begin(), row.end(), [](const Json& value) { return value.is_array(); });
}

// A section's elements, each group with only the elements of its own lists.
Json sectionRows(const Json& rows, const std::string& idKey) {
    Json kept = Json::array();
    for (const auto& row : rows) {
        if (!sectionElement(row, idKey)) continue;
        if (!idText(row, idKey).empty()) {
            kept.push_back(row);
            continue;
        }
        Json copy = row;
        for (auto& value : copy)
            if (value.is_array()) value = sectionRows(value, idKey);
        kept.push_back(std::move(copy));
    }
    return kept;
}

// A record of sections is no page when its sections hold elements and none of them is one.
bool sectionsUsable(const Json& reply, const ListShape& shape) {
    bool any = false;
    for (const auto& key : shape.sectionKeys) {
        const Json& rows = valueFor(reply, key);
        if (!rows.is_array()) continue;
        any = any || !rows.empty();
        if (std::any_of(rows.begin(), rows.end(), [&](const Json& row) { return sectionElement(row, shape.idKey); }))
            return true;
    }
    return !any;
}

std::optional<ListPage> sectionsPage(const Json& reply, const ListShape& shape) {
    if (!reply.is_object() || !sectionsUsable(reply, shape)) return std::nullopt;
    ListPage page;
    page.rows = reply;
    for (const auto& key : shape.sectionKeys) {
        const Json& rows = valueFor(reply, key);
        if (!rows.is_array()) continue;
        page.received += rows.size();
        page.rows[key] = sectionRows(rows, shape.idKey);
    }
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
    taken.pageRows = usableRows(*rows, shape.idKey, shape.innerRowsKey, shape.innerIdKey, shape.identity);
    if (taken.pageRows.empty() && !rows->empty()) return std::nullopt;
    taken.rows = taken.pageRows;
    return taken;
}

bool takes(const Json& reply, const ListShape& shape) {
    if (refuses(reply)) return false;
    if (!shape.sectionKeys.empty()) return reply.is_object() && sectionsUsable(reply, shape);
    const Json* rows = &reply;
    for (const auto& key : shape.rowsPath) {
        if (!rows->is_object()) return false;
        rows = &valueFor(*rows, key);
    }
    return rows->is_array() &&
           (rows->empty() || anyUsableRow(*rows, shape.idKey, shape.innerRowsKey, shape.innerIdKey, shape.identity));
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
        if (!stored.is_discarded() && takes(stored, shape)) return stored;
    }
    setAside(file);
    return std::nullopt;
}

}  // namespace listmerge
