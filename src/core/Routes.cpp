/*
 * Builds route addresses and checks outgoing requests against the route table. The request filter
 * looks up the route by method and address, marks a changing request and lets the installed guard
 * refuse it; reading requests pass straight through. A request under the service prefix that
 * matches no route is logged and remembered, yet still sent. The filter is installed during static
 * initialization, while the guard may be set later and until then nothing is refused.
 */
#include "core/Routes.h"

#include "core/ServiceAddress.h"
#include "core/ServiceId.h"

#include "platform/HttpEngine.h"
#include "platform/Log.h"
#include "platform/UrlRequest.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

#define TIRRA_ROUTE_ENTRY(name_, ...) &routes::name_,
constexpr std::array kTable{TIRRA_ROUTES(TIRRA_ROUTE_ENTRY)};
#undef TIRRA_ROUTE_ENTRY

// Must equal what servicePrefix() adds to baseUrl(); otherwise routeOf would look for service
// requests among the Site routes.
constexpr std::string_view kServiceFolder = "services/norvo/";

// Empty segments count: "webapp/" splits into "webapp" and "", so it does not match "webapp". The
// views point into `path` and must not outlive its text.
std::vector<std::string_view> segmentsOf(std::string_view path) {
    std::vector<std::string_view> segments;
    for (std::size_t from = 0;;) {
        const std::size_t slash = path.find('/', from);
        segments.push_back(path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
        if (slash == std::string_view::npos) return segments;
        from = slash + 1;
    }
}

// The number of fixed segments of `pattern` when `path` matches it, else -1.
int matchScore(std::string_view pattern, std::string_view path) {
    const auto want = segmentsOf(pattern);
    const auto have = segmentsOf(path);
    if (want.size() != have.size()) return -1;
    int fixed = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        // A placeholder accepts whatever segment stands there, even an empty one, and adds nothing
        // to the score.
        if (want[i] == "%@") continue;
        if (want[i] != have[i]) return -1;
        ++fixed;
    }
    return fixed;
}

std::mutex unknownMutex;
std::vector<std::string> unknown;

std::atomic<ChangingRouteGuard> changingRouteGuard{nullptr};

bool applyRoutePolicy(platform::UrlRequest& request) {
    const Route* route = routeOf(request.httpMethod(), request.url());
    if (route) {
        if (!route->changes()) return true;
        request.setChangesService(true);
        // Loaded once, so the null test and the call use the same pointer even if the guard is
        // replaced meanwhile.
        const auto guard = changingRouteGuard.load();
        return !guard || guard(*route, request);
    }
    const std::string service = ServiceAddress::servicePrefix();
    const std::string& url = request.url();
    if (url.compare(0, service.size(), service) != 0) return true;
    std::string path = url.substr(service.size());
    // The query is cut off before the path is logged and kept, so its values reach neither.
    path = path.substr(0, path.find('?'));
    platform::logText("request to a route the table does not know: " + request.httpMethod() + " " + path);
    std::lock_guard lock(unknownMutex);
    unknown.push_back(request.httpMethod() + " " + path);
    return true;
}

}  // namespace

std::string Route::prefix() const {
    return base == RouteBase::Service ? ServiceAddress::servicePrefix() : ServiceAddress::baseUrl();
}

std::optional<std::string> Route::path(std::initializer_list<nlohmann::json> values) const {
    return routePath(pattern, values);
}

std::string Route::url(std::initializer_list<nlohmann::json> values) const {
    const auto filled = path(values);
    // A failed fill gives "" rather than the bare prefix, which would still look like an address.
    return filled ? prefix() + *filled : std::string();
}

std::string Route::urlOfSegments(std::initializer_list<std::string> segments) const {
    const auto filled = fillRoute(pattern, segments, [](const std::string& segment) { return std::optional(segment); });
    return filled ? prefix() + *filled : std::string();
}

std::span<const Route* const> allRoutes() { return kTable; }

const Route* routeOf(std::string_view method, std::string_view url) {
    const std::string base = ServiceAddress::baseUrl();
    if (url.substr(0, base.size()) != base) return nullptr;
    std::string_view path = url.substr(base.size());
    path = path.substr(0, path.find_first_of("?#"));
    RouteBase where = RouteBase::Site;
    if (path.substr(0, kServiceFolder.size()) == kServiceFolder) {
        where = RouteBase::Service;
        path.remove_prefix(kServiceFolder.size());
    }
    const Route* best = nullptr;
    int bestScore = -1;
    for (const Route* route : kTable) {
        if (route->base != where || route->method != method) continue;
        const int score = matchScore(route->pattern, path);
        // "user/7/feed/9/praise" scores 3 with postPraise and 2 with itemPraise, so postPraise
        // wins in either order. On a tie the earlier table entry stays; a mismatch, -1, never
        // replaces the initial null.
        if (score > bestScore) {
            best = route;
            bestScore = score;
        }
    }
    return best;
}

void installRoutePolicy() { platform::HttpEngine::setRequestFilter(&applyRoutePolicy); }

void setChangingRouteGuard(ChangingRouteGuard guard) { changingRouteGuard = guard; }

namespace {
// Every program that can send a request through the table has it in place before main.
[[maybe_unused]] const bool policyInstalled = (installRoutePolicy(), true);
}  // namespace

std::vector<std::string> unknownRequests() {
    // The copy is made under the lock, so callers can read it while other requests add entries.
    std::lock_guard lock(unknownMutex);
    return unknown;
}

void clearUnknownRequests() {
    std::lock_guard lock(unknownMutex);
    unknown.clear();
}
