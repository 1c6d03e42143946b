// The guard: a request to a route that changes the service goes only from the send path (an
// Action's send); any other is refused and noted, for the tests to name (see
// installSendPathGuard in store/StoreAction.h). The send installs it as the program loads.

#include "store/StoreAction.h"

#include "platform/Log.h"
#include "platform/UrlRequest.h"

#include <atomic>
#include <mutex>

using namespace platform;

// ---- The guard ---------------------------------------------------------------------------

namespace {

std::mutex outsideMutex;
std::vector<std::string> outside;
// On from the start: only a test of the service or of the link itself lets such requests go.
std::atomic<bool> enforcedGuard{true};

bool cameThroughTheSendPath(const Route& route, const platform::UrlRequest& request) {
    const void* sender = request.sentBy();
    for (const store_action::Action* action : store_action::Action::all())
        if (action == sender && &action->route() == &route) return true;
    logText("refused: " + request.httpMethod() + " " + request.url() + " changes the service outside the send path");
    std::lock_guard lock(outsideMutex);
    outside.push_back(request.httpMethod() + " " + std::string(route.name));
    return !enforcedGuard.load();
}

}  // namespace

void installSendPathGuard() { setChangingRouteGuard(&cameThroughTheSendPath); }

void setSendPathEnforced(bool enforced) { enforcedGuard = enforced; }

std::vector<std::string> requestsOutsideTheSendPath() {
    std::lock_guard lock(outsideMutex);
    return outside;
}

void clearRequestsOutsideTheSendPath() {
    std::lock_guard lock(outsideMutex);
    outside.clear();
}
