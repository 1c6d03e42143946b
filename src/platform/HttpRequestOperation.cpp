/*
 * Carries one request through the shared HttpEngine and brings its outcome from the network thread
 * to the main run loop. start() lists the operation in a mutex-guarded map and hands the engine
 * its callbacks; complete() lets examineResponse turn a reply into an error, then stores the reply
 * and calls a handler on the main thread. Progress takes its own path through progressChanged and
 * deliverProgress. Atomic flags decide between finishing and cancelling, and the limit, the
 * response file and the progress handlers have to be set before start(), which reads them once.
 */
#include "platform/HttpRequestOperation.h"

#include "platform/RunLoop.h"

#include <map>

namespace platform {

namespace {

// Started operations that have not finished, for cancelAllOperations.
std::mutex runningMutex;
// Callers hold runningMutex. The weak pointers keep the list from extending an operation's life.
std::map<HttpRequestOperation*, std::weak_ptr<HttpRequestOperation>>& running() {
    static std::map<HttpRequestOperation*, std::weak_ptr<HttpRequestOperation>> operations;
    return operations;
}

// Erasing an operation that is no longer listed does nothing, so both cancel() and complete() may
// call this.
void forget(HttpRequestOperation* operation) {
    std::lock_guard lock(runningMutex);
    running().erase(operation);
}

// Main thread only.
std::function<void(const HttpRequestOperation&)>& answeredObserver() {
    static std::function<void(const HttpRequestOperation&)> observer;
    return observer;
}

}  // namespace

HttpRequestOperation::HttpRequestOperation(UrlRequest request) : request_(std::move(request)) {}

std::shared_ptr<HttpRequestOperation> HttpRequestOperation::operationWithRequest(UrlRequest request, Success success,
                                                                                 Failure failure) {
    // Shared ownership is required: start() and cancel() call shared_from_this(), which throws on
    // an object no shared_ptr owns.
    auto operation = std::make_shared<HttpRequestOperation>(std::move(request));
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    return operation;
}

void HttpRequestOperation::setCompletionBlockWithSuccess(Success success, Failure failure) {
    success_ = std::move(success);
    failure_ = std::move(failure);
}

void HttpRequestOperation::setUploadProgressBlock(Progress progress) { uploadProgress_ = std::move(progress); }

void HttpRequestOperation::setDownloadProgressBlock(Progress progress) { downloadProgress_ = std::move(progress); }

void HttpRequestOperation::start() {
    // The exchange lets one caller through even when two threads start at once; an operation
    // cancelled beforehand never starts.
    if (cancelled_ || started_.exchange(true)) return;
    auto self = shared_from_this();
    {
        std::lock_guard lock(runningMutex);
        running()[this] = self;
    }
    HttpEngine::Callbacks callbacks;
    // This strong reference keeps the operation alive while the engine holds the callback, even if
    // the caller drops its own.
    callbacks.done = [self](HttpResponse response) { self->complete(std::move(response)); };
    if (uploadProgress_ || downloadProgress_) {
        std::weak_ptr<HttpRequestOperation> weak = self;
        callbacks.progress = [weak](long long sent, long long sendTotal, long long received, long long receiveTotal) {
            if (auto operation = weak.lock()) operation->progressChanged(sent, sendTotal, received, receiveTotal);
        };
    }
    transfer_ = HttpEngine::shared().start(request_, maxResponseBytes_, std::move(callbacks), responseFile_);
}

void HttpRequestOperation::cancel() {
    // The exchange makes a second cancel() return here, so the handlers are dropped once.
    if (finished_ || cancelled_.exchange(true)) return;
    if (auto id = transfer_.load()) HttpEngine::shared().cancel(id);
    forget(this);
    // The handlers belong to the main thread; drop them there.
    auto self = shared_from_this();
    dispatchMain([self] { self->releaseHandlers(); });
}

void HttpRequestOperation::cancelAllOperations() {
    std::vector<std::shared_ptr<HttpRequestOperation>> operations;
    {
        std::lock_guard lock(runningMutex);
        for (auto& [pointer, weak] : running())
            if (auto operation = weak.lock()) operations.push_back(operation);
    }
    // Outside the lock, because cancel() reaches forget(), which takes runningMutex again and
    // erases from the map walked above.
    for (auto& operation : operations) operation->cancel();
}

std::size_t HttpRequestOperation::runningOperations() {
    std::lock_guard lock(runningMutex);
    return running().size();
}

void HttpRequestOperation::setAnsweredObserver(std::function<void(const HttpRequestOperation&)> observer) {
    answeredObserver() = std::move(observer);
}

std::optional<HttpError> HttpRequestOperation::examineResponse(const HttpResponse&) { return std::nullopt; }

void HttpRequestOperation::reportSuccess() {
    if (success_) success_(*this, response_.body);
}

void HttpRequestOperation::complete(HttpResponse response) {
    // Network thread: let the subclass parse before handing over to the main thread.
    if (!response.error) response.error = examineResponse(response);
    auto self = shared_from_this();
    dispatchMain([self, response = std::move(response)]() mutable {
        // Checked again on the main thread, since cancel() may have come while this block was
        // queued.
        if (self->cancelled_) return;
        self->response_ = std::move(response);
        // Set before the handlers run, so a cancel() from inside one does nothing.
        self->finished_ = true;
        forget(self.get());
        if (self->response_.error) {
            if (self->failure_) self->failure_(*self, *self->response_.error);
        } else {
            self->reportSuccess();
        }
        // A handler may capture the operation's own shared_ptr; clearing it breaks that cycle. The
        // observer below runs after this.
        self->releaseHandlers();
        if (const auto& observer = answeredObserver()) observer(*self);
    });
}

void HttpRequestOperation::progressChanged(long long sent, long long sendTotal, long long received,
                                           long long receiveTotal) {
    // Network thread. Changes are coalesced: one delivery is queued at a time and it reports
    // the latest values.
    std::lock_guard lock(progressMutex_);
    progress_[0] = sent;
    progress_[1] = sendTotal;
    progress_[2] = received;
    progress_[3] = receiveTotal;
    // If 10, 20 and 30 bytes are noted before the main loop gets to run, the one queued delivery
    // reports 30.
    if (progressQueued_) return;
    progressQueued_ = true;
    auto self = shared_from_this();
    dispatchMain([self] { self->deliverProgress(); });
}

void HttpRequestOperation::deliverProgress() {
    long long values[4];
    {
        std::lock_guard lock(progressMutex_);
        std::copy(progress_, progress_ + 4, values);
        // Cleared under the same lock as the copy, so a change arriving after it queues a new
        // delivery.
        progressQueued_ = false;
    }
    if (cancelled_ || finished_) return;
    // delivered_ starts at -1, so a first 0 of 100 counts as a change. An upload total of 0 is not
    // reported, while a download with 700 bytes received and no known total is, as (700, 0).
    if (uploadProgress_ && (values[0] != delivered_[0] || values[1] != delivered_[1]) && values[1] > 0)
        uploadProgress_(values[0], values[1]);
    if (downloadProgress_ && (values[2] != delivered_[2] || values[3] != delivered_[3]) &&
        (values[2] > 0 || values[3] > 0))
        downloadProgress_(values[2], values[3]);
    std::copy(values, values + 4, delivered_);
}

void HttpRequestOperation::releaseHandlers() {
    success_ = nullptr;
    failure_ = nullptr;
    uploadProgress_ = nullptr;
    downloadProgress_ = nullptr;
}

}  // namespace platform
