#include "store/ListReads.h"

#include "store/StoreAction.h"

#include <algorithm>
#include <memory>

using namespace platform;

namespace store_action {

using namespace detail;

namespace detail {

std::string urlOf(const Route& route, const std::vector<Json>& values) {
    switch (values.size()) {
        case 0: return route.url({});
        case 1: return route.url({values[0]});
        case 2: return route.url({values[0], values[1]});
        case 3: return route.url({values[0], values[1], values[2]});
        case 4: return route.url({values[0], values[1], values[2], values[3]});
        // No route has more places: a value left out would make another address.
        default: return {};
    }
}

}  // namespace detail

// ---- Reading lists -----------------------------------------------------------------------

namespace {

// The rows of a page of the list `query` reads.
const Json& rowsOf(const ListQuery& query, const ServiceReply& reply) {
    return query.rowsKey.empty() ? reply.json() : valueFor(reply.json(), query.rowsKey);
}

// The address of page `page` (from 1) of the list.
std::string pageUrl(const ListQuery& query, int page) {
    if (!query.route) return {};
    if (!query.pageInAddress) return urlOf(*query.route, query.values);
    std::vector<Json> values = query.values;
    values.push_back(page);
    return urlOf(*query.route, values);
}

// Whether the list's later pages are asked by their number (rather than by what was read).
bool numberedPages(const ListQuery& query) { return query.pageInAddress || !query.pageKey.empty(); }

// The parameters of a page: the first, or the one after `after` (the oldest id read, or the
// last row's cursor).
Json pageParamAfter(const ListQuery& query, int page, const std::optional<std::string>& after) {
    Json param = query.param.is_object() ? query.param : Json::object();
    // A list whose address names its page asks nothing more: its pages are of its own size.
    if (query.pageInAddress) return param;
    param["limit"] = std::to_string(query.limit);
    if (!query.pageKey.empty()) param[query.pageKey] = std::to_string(page);
    else if (after) param[query.olderKey] = *after;
    return param;
}

// A walk back through a list for a reader: until `far` holds for a row's id, or the list ends.
struct BackWalk {
    ListQuery query;
    std::string url;
    std::function<bool(long long id)> far;
    std::function<void(Read)> told;
    Read read;
};

void readBackPage(std::shared_ptr<BackWalk> walk, int page, std::optional<std::string> after) {
    auto stop = [walk] { walk->told(Read{false, walk->read.rows, Json()}); };
    auto sent = sendService(
        std::string(walk->query.route->method), pageUrl(walk->query, page), pageParamAfter(walk->query, page, after), {},
        [walk, page, stop](const ServiceReply& reply) {
            const Json& rows = rowsOf(walk->query, reply);
            if (!rows.is_array()) return stop();
            std::optional<long long> oldest;
            std::string cursor;
            bool reached = false;
            for (const auto& row : rows) {
                const auto id = numericId(row);
                if (!row.is_object() || !id) return stop();
                walk->read.rows.push_back(row);
                oldest = oldest ? std::min(*oldest, *id) : *id;
                if (!walk->query.cursorKey.empty()) cursor = visibleTextOf(row, walk->query.cursorKey);
                reached = reached || walk->far(*id);
            }
            if (reached || static_cast<int>(rows.size()) < walk->query.limit) {
                walk->read.whole = true;
                return walk->told(walk->read);
            }
            if (page >= kSafetyPages) return stop();
            std::optional<std::string> next;
            if (!walk->query.cursorKey.empty()) {
                // A last row that names no next page: the rest cannot be asked for.
                if (cursor.empty()) return stop();
                next = cursor;
            } else if (!numberedPages(walk->query)) {
                if (!oldest) return stop();
                next = std::to_string(*oldest);
            }
            readBackPage(walk, page + 1, next);
        },
        [stop](RequestFailure) { stop(); });
    if (!sent) stop();
}

void readBack(const ListQuery& query, std::function<bool(long long id)> far, std::function<void(Read)> told) {
    auto walk = std::make_shared<BackWalk>();
    walk->url = pageUrl(query, 1);
    walk->query = query;
    walk->far = std::move(far);
    walk->told = std::move(told);
    if (walk->url.empty()) return walk->told(Read{});
    readBackPage(walk, 1, std::nullopt);
}

}  // namespace

void readNewer(const ListQuery& query, const Entry& entry, std::function<void(Read read)> told) {
    const auto baseline = entry.baseline();
    readBack(query, [baseline](long long id) { return baseline && id <= *baseline; }, std::move(told));
}

void readCovering(const ListQuery& query, const std::string& id, std::function<void(Read read)> told) {
    // Ids are numbers: one that is not cannot be covered by a walk.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) return told(Read{});
    const auto target = idNumberOf(Json(id));
    if (!target) return told(Read{});
    // The item itself read, or one older than it: the read covers it.
    readBack(query, [target](long long each) { return each <= *target; }, std::move(told));
}

void readToItsEnd(const ListQuery& query, std::function<void(Read read)> told) {
    readBack(query, [](long long) { return false; }, [told = std::move(told)](Read read) {
        read.wholeList = read.whole;
        told(std::move(read));
    });
}

void readItem(const Route& route, std::vector<Json> values, const Json& param, std::function<void(Read read)> told) {
    const std::string url = urlOf(route, values);
    if (url.empty()) return told(Read{});
    auto sent = sendService(
        std::string(route.method), url, param, {},
        [told](const ServiceReply& reply) {
            Read read;
            const Json& body = reply.json();
            // A refusal of any wording, or anything but a record, says nothing of the item.
            read.whole = body.is_object() && !body.empty() && !reply.refused();
            if (read.whole) read.item = body;
            told(std::move(read));
        },
        [told](RequestFailure) { told(Read{}); });
    if (!sent) told(Read{});
}

std::optional<long long> numericId(const Json& row) { return idNumberOf(valueFor(row, "id")); }

Json valueOrNull(const Json& value) { return isNoValue(value) ? Json() : value; }

void newestId(const ListQuery& query, std::function<void(Json newest)> told) {
    const std::string url = pageUrl(query, 1);
    auto sent = sendService(
        query.route ? std::string(query.route->method) : std::string("GET"), url, pageParamAfter(query, 1, std::nullopt), {},
        [told, query](const ServiceReply& reply) {
            const Json& rows = rowsOf(query, reply);
            if (!rows.is_array()) return told(nullptr);
            long long newest = 0;
            for (const auto& row : rows) {
                const auto id = numericId(row);
                if (!id) return told(nullptr);
                newest = std::max(newest, *id);
            }
            told(newest);
        },
        [told](RequestFailure) { told(nullptr); });
    if (!sent) told(nullptr);
}

void read(const Route& route, std::initializer_list<Json> values, const Json& param,
          std::function<void(const Json* reply)> told) {
    read(route, values, param, {},
         [told](const ServiceReply* reply, const std::optional<RequestFailed>&) {
             told(reply ? &reply->json() : nullptr);
         });
}

void read(const Route& route, std::initializer_list<Json> values, const Json& param, const SendOptions& options,
          std::function<void(const ServiceReply* reply, const std::optional<RequestFailed>& failed)> told) {
    auto sent = sendService(
        route, values, param, options, [told](const ServiceReply& reply) { told(&reply, std::nullopt); },
        [told](const RequestFailed& failed) { told(nullptr, failed); });
    if (!sent) told(nullptr, std::nullopt);
}
}  // namespace store_action
