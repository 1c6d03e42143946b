#include "shell/StoreAction.h"

#include "core/MVTAccount.h"

#include <algorithm>
#include <memory>

using namespace platform;

namespace store_action {

std::vector<std::string> idsOf(const std::string& joined) {
    std::vector<std::string> ids;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t comma = std::min(joined.find(',', start), joined.size());
        if (comma > start) ids.push_back(joined.substr(start, comma - start));
        start = comma + 1;
    }
    return ids;
}

std::string signedInUserId() { return MVTAccount::sharedInstance().userId().value_or(""); }

StoreOutcome outcome(StoreOutcome::Kind kind, const ActionSession& session, Json fields) {
    StoreOutcome told;
    told.kind = kind;
    told.fields = std::move(fields);
    told.current = session.current();
    return told;
}

StoreOutcome refusal(const ActionSession& session, const ServiceReply& reply) {
    StoreOutcome told = outcome(StoreOutcome::Kind::Refused, session);
    told.message = reply.message();
    told.reply = reply.json();
    return told;
}

bool send(ActionsInFlight& running, const std::string& key, const Route& route, std::initializer_list<Json> values,
          const Json& param, const SendOptions& options, Answered answered, LookUp lookUp, Done done) {
    return send(running, key, route, route.url(values), param, options, std::move(answered), std::move(lookUp),
                std::move(done));
}

bool send(ActionsInFlight& running, const std::string& key, const Route& route, const std::string& url,
          const Json& param, const SendOptions& options, Answered answered, LookUp lookUp, Done done) {
    if (running.running(key)) return false;
    const ActionSession session;
    // Ended once, whichever way the outcome comes: the control takes a tap again.
    auto finish = [&running, key, done](StoreOutcome told) {
        running.end(key);
        if (done) done(told);
    };
    auto sent = sendService(
        std::string(route.method), url, param, options,
        [session, answered, finish](const ServiceReply& reply) { answered(session, reply, finish); },
        [session, lookUp, finish](RequestFailure failure) {
            // It left and no answer of its kind came: the service may have acted. It is
            // asked what it holds, and the action is never sent again.
            const bool unknown = failure == RequestFailure::NoReply || failure == RequestFailure::NotTheReply;
            if (unknown && lookUp) {
                lookUp(session, [finish, failure](StoreOutcome told) {
                    if (told.kind == StoreOutcome::Kind::Failed) told.failure = failure;
                    finish(std::move(told));
                });
                return;
            }
            StoreOutcome told = outcome(StoreOutcome::Kind::Failed, session);
            told.failure = failure;
            finish(std::move(told));
        });
    if (!sent) return false;
    running.begin(key);
    return true;
}

void read(const Route& route, std::initializer_list<Json> values, const Json& param,
          std::function<void(const Json* reply)> told) {
    auto sent = sendService(
        route, values, param, {}, [told](const ServiceReply& reply) { told(&reply.json()); },
        [told](RequestFailure) { told(nullptr); });
    if (!sent) told(nullptr);
}

namespace {

struct PageWalk {
    std::string method;
    std::string url;
    Json param;
    std::string pageKey;
    int limit;
    int maxPages;
    std::function<bool(const Json&)> found;
    std::function<void(bool, const Json*)> told;
};

void readPage(std::shared_ptr<PageWalk> walk, int page) {
    Json param = walk->param;
    param[walk->pageKey] = std::to_string(page);
    param["limit"] = std::to_string(walk->limit);
    auto sent = sendService(
        walk->method, walk->url, param, {},
        [walk, page](const ServiceReply& reply) {
            const Json& rows = reply.json();
            if (!rows.is_array()) return walk->told(false, nullptr);
            for (const auto& row : rows)
                if (walk->found(row)) return walk->told(true, &row);
            if (static_cast<int>(rows.size()) < walk->limit) return walk->told(true, nullptr);
            // Read this far without the row and without the list's end: nothing can tell.
            if (page >= walk->maxPages) return walk->told(false, nullptr);
            readPage(walk, page + 1);
        },
        [walk](RequestFailure) { walk->told(false, nullptr); });
    if (!sent) walk->told(false, nullptr);
}

}  // namespace

void findInPages(const Route& route, std::initializer_list<Json> values, Json param, const std::string& pageKey,
                 int limit, int maxPages, std::function<bool(const Json& row)> found,
                 std::function<void(bool read, const Json* row)> told) {
    auto walk = std::make_shared<PageWalk>(PageWalk{std::string(route.method), route.url(values), std::move(param),
                                                    pageKey, limit, maxPages, std::move(found), std::move(told)});
    readPage(walk, 1);
}

}  // namespace store_action
