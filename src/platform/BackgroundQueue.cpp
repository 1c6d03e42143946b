#include "platform/BackgroundQueue.h"

#include "platform/Log.h"

#include <exception>

#include <sys/resource.h>

namespace platform {

namespace {
// How much less the workers of a yielding queue count than the main thread when both want
// the processor: lower, not idle, so the work still runs whenever the main thread waits.
constexpr int kYieldingNiceness = 10;
}  // namespace

BackgroundQueue::BackgroundQueue(unsigned workers, Priority priority) {
    if (workers == 0) workers = 1;
    for (unsigned i = 0; i < workers; ++i)
        threads_.emplace_back([this, priority] {
            // Linux keeps a niceness per thread: this sets the calling worker's own.
            if (priority == Priority::YieldsToMain) setpriority(PRIO_PROCESS, 0, kYieldingNiceness);
            work();
        });
}

BackgroundQueue::~BackgroundQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

BackgroundQueue& BackgroundQueue::shared() {
    // Never destroyed: workers may still be finishing while static objects go away.
    // Its work (decoding pictures, converting sounds) is never waited for by the main
    // thread, so on a machine of one or two cores it gives way to the screen being laid out
    // instead of taking half the core from it.
    static auto* queue = new BackgroundQueue(4, Priority::YieldsToMain);
    return *queue;
}

BackgroundQueue& BackgroundQueue::writer() {
    // The main thread waits for it before it reads the database: same priority.
    static auto* queue = new BackgroundQueue(1);
    return *queue;
}

void BackgroundQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void BackgroundQueue::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && busy_ == 0; });
}

bool BackgroundQueue::waitIdleFor(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, bound, [this] { return tasks_.empty() && busy_ == 0; });
}

bool BackgroundQueue::isIdle() {
    std::lock_guard lock(mutex_);
    return tasks_.empty() && busy_ == 0;
}

void BackgroundQueue::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            ++busy_;
        }
        try {
            task();
        } catch (const std::exception& e) {
            log("background task failed: %s", e.what());
        }
        {
            std::lock_guard lock(mutex_);
            --busy_;
            if (tasks_.empty() && busy_ == 0) idle_.notify_all();
        }
    }
}

void dispatchBackground(std::function<void()> task) { BackgroundQueue::shared().async(std::move(task)); }

}  // namespace platform
