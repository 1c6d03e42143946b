#pragma once

#include "platform/HttpResponse.h"
#include "platform/UrlRequest.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// The one network thread: every transfer of the process runs on it through libcurl's multi
// interface. It is created on first use and lives until the process ends; it loads libcurl
// as it starts (platform/Curl.h). Callbacks run on
// the network thread; the request operations hand them on to the main run loop.
//
// A request's timeout is an idle limit, measured in real time on the network thread: a
// transfer fails (Timeout) once connecting takes longer, or once no byte has gone out or
// come in for longer, however long the transfer as a whole has been running.
class HttpEngine {
public:
    using TransferId = unsigned long long;
    struct Callbacks {
        // Called once when the transfer ends, unless it was cancelled first.
        std::function<void(HttpResponse)> done;
        // Optional: bytes sent / expected to send, received / expected to receive
        // (expected 0 when unknown). Called only when a value changed.
        std::function<void(long long, long long, long long, long long)> progress;
    };

    static HttpEngine& shared();
    ~HttpEngine();
    // Stops the network thread: what it is handing on is finished first, nothing after.
    // The program calls it before it returns from main, so that no answer is handled
    // while the statics it uses are being destroyed. Main thread; once.
    void shutdown();
    // The same for the shared engine, if the process ever made it (none is made for it).
    static void shutdownShared();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    // Thread-safe. Replies with a body larger than `maxResponseBytes` fail (TooLarge).
    // With a `bodyFile`, the body is written to that file (created or truncated) instead of
    // memory, `maxResponseBytes` does not apply and the free space of its disk does; a
    // transfer that fails or is cancelled removes the file.
    TransferId start(UrlRequest request, std::size_t maxResponseBytes, Callbacks callbacks,
                     std::filesystem::path bodyFile = {});
    // Thread-safe. Stops the transfer; its `done` is not called afterwards (it may already be
    // running on the network thread at this moment).
    void cancel(TransferId id);

    // Blocks the calling thread until the reply is complete (never call it on the network
    // thread, i.e. from a callback).
    HttpResponse fetch(UrlRequest request, std::size_t maxResponseBytes = kDefaultMaxResponseBytes);

    // Transfers started and not yet finished or cancelled (tests).
    std::size_t activeCount();

    // What every request passes through as it is started, on the thread that starts it,
    // before anything goes out: the app's table of routes marks there the requests that
    // change the service (UrlRequest::setChangesService), and refuses one that may not go
    // (false): it fails at once as a bad address that never left. Set once at start;
    // thread-safe.
    using RequestFilter = bool (*)(UrlRequest& request);
    static void setRequestFilter(RequestFilter filter);

    struct Transfer;  // one running exchange (defined with the engine)

private:
    HttpEngine();
    void run();
    // Wakes the network thread: through curl's poll once it runs, else through `woken_`.
    void wake();
    // The network thread when libcurl cannot be loaded: every request fails with `why`.
    void failWithoutCurl(const std::string& why);
    // Ends a transfer that never left (refused, or no libcurl) with `why`.
    void failUnsent(std::unique_ptr<Transfer> transfer, const std::string& why, HttpError::Kind kind);
    void addTransfer(std::unique_ptr<Transfer> transfer);
    void finish(Transfer& transfer, int curlCode);
    // Ends the transfers that have been idle for longer than their timeout; answers the
    // milliseconds until the next one could run out (for the poll), at most `longest`.
    int endIdleTransfers(int longest);

    std::atomic<void*> multi_{nullptr};  // CURLM*, made on the network thread
    std::mutex mutex_;
    std::condition_variable woken_;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    std::vector<TransferId> cancels_;
    std::map<TransferId, std::unique_ptr<Transfer>> active_;  // network thread only
    std::atomic<std::size_t> count_{0};
    TransferId nextId_ = 1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace platform
