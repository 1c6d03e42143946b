#include "platform/Application.h"

#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

#include <algorithm>
#include <cstdio>

#include <malloc.h>
#include <unistd.h>

namespace platform {

namespace {

// Pictures, movie frames and text pictures are large blocks that come and go with the
// screens. Left to itself, malloc raises its mmap threshold after the first large blocks
// are freed and keeps later ones in its heaps, where freed ones stay in the process
// (a walk over every screen ended 50 MB larger that way). A fixed threshold gives every
// block of 128 KB or more back to the system when it is freed.
void returnLargeBlocksWhenFreed() {
    constexpr int kLargeBlock = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
}

}  // namespace

Application& Application::shared() {
    static auto* app = [] {
        returnLargeBlocksWhenFreed();
        return new Application();
    }();
    return *app;
}

bool Application::launch(const nlohmann::json& options) {
    if (!delegate_) return false;
    bool ok = delegate_->didFinishLaunching(options);
    becomeActive();
    return ok;
}

void Application::becomeActive() {
    if (state_ == ApplicationState::Active) return;
    if (state_ == ApplicationState::Background && delegate_) delegate_->willEnterForeground();
    state_ = ApplicationState::Active;
    if (delegate_) delegate_->didBecomeActive();
}

void Application::enterBackground() {
    if (state_ == ApplicationState::Background) return;
    if (delegate_) delegate_->willResignActive();
    state_ = ApplicationState::Background;
    if (delegate_) delegate_->didEnterBackground();
}

void Application::terminate() {
    if (delegate_) delegate_->willTerminate();
}

void Application::openLocalNotification(const LocalNotification& notification) {
    if (delegate_) delegate_->didReceiveLocalNotification(notification);
}

void Application::memoryWarning() {
    if (delegate_) delegate_->didReceiveMemoryWarning();
    NotificationCenter::defaultCenter().postNotification(kApplicationDidReceiveMemoryWarningNotification);
}

std::size_t Application::residentMemoryBytes() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long pages = 0, resident = 0;
    const bool read = std::fscanf(statm, "%lu %lu", &pages, &resident) == 2;
    std::fclose(statm);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return read && pageSize > 0 ? std::size_t(resident) * std::size_t(pageSize) : 0;
}

void Application::watchMemory(std::size_t bound, double interval) {
    stopWatchingMemory();
    memoryBound_ = bound;
    // A process that starts over the bound is warned at the first reading too.
    overMemoryBound_ = false;
    memoryWatch_ = RunLoop::main().scheduleTimer(interval, true, [this](Timer&) {
        const std::size_t resident = residentMemoryBytes();
        if (resident == 0) return;
        const bool over = resident > memoryBound_;
        const bool passed = over && !overMemoryBound_;
        overMemoryBound_ = over;
        if (passed) memoryWarning();
    });
}

void Application::stopWatchingMemory() {
    if (memoryWatch_) memoryWatch_->invalidate();
    memoryWatch_.reset();
    memoryBound_ = 0;
    overMemoryBound_ = false;
}

void Application::presentLocalNotificationNow(const LocalNotification& notification) {
    presented_.push_back(notification);
}

void Application::scheduleLocalNotification(const LocalNotification& notification) {
    scheduled_.push_back(notification);
}

void Application::cancelAllLocalNotifications() { scheduled_.clear(); }

unsigned Application::beginBackgroundTask(std::function<void()> expirationHandler) {
    unsigned id = nextTask_++;
    tasks_.push_back({id, std::move(expirationHandler)});
    return id;
}

void Application::endBackgroundTask(unsigned taskId) {
    std::erase_if(tasks_, [taskId](const Task& t) { return t.id == taskId; });
}

size_t Application::runningBackgroundTasks() const { return tasks_.size(); }

bool Application::setKeepAliveTimeout(double seconds, std::function<void()> handler) {
    // The handset refused periods under ten minutes; keep the same answer.
    if (seconds < 600) return false;
    keepAliveTimeout_ = seconds;
    keepAlive_ = std::move(handler);
    return true;
}

void Application::clearKeepAliveTimeout() {
    keepAliveTimeout_ = 0;
    keepAlive_ = nullptr;
}

void Application::runKeepAliveHandler() {
    if (keepAlive_) keepAlive_();
}

bool Application::openURL(const std::string& url) {
    openedURLs_.push_back(url);
    return true;
}

void Application::reset() {
    delegate_.reset();
    state_ = ApplicationState::Inactive;
    badge_ = 0;
    presented_.clear();
    scheduled_.clear();
    tasks_.clear();
    nextTask_ = 1;
    clearKeepAliveTimeout();
    openedURLs_.clear();
    statusBarHidden_ = false;
    statusBarStyle_ = 0;
    stopWatchingMemory();
}

}  // namespace platform
