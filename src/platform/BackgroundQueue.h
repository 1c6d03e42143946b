#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A pool of worker threads for the work that must stay off the main run loop (picture
// loading, conversions, background checks). Results go back with dispatchMain.
class BackgroundQueue {
public:
    enum class Priority {
        SameAsMain,
        // Workers run at a lower niceness than the main thread: for work the main thread
        // never blocks on, so that a busy processor serves the screen first.
        YieldsToMain,
    };
    explicit BackgroundQueue(unsigned workers, Priority priority = Priority::SameAsMain);
    ~BackgroundQueue();
    BackgroundQueue(const BackgroundQueue&) = delete;
    BackgroundQueue& operator=(const BackgroundQueue&) = delete;

    static BackgroundQueue& shared();
    // One worker for writes that must keep their order off the main thread (the cache
    // database's writer).
    static BackgroundQueue& writer();

    void async(std::function<void()> task);
    // Blocks until every queued task has finished (tests and shutdown).
    void waitIdle();
    // The same for at most `bound`; true when the queue became idle.
    bool waitIdleFor(std::chrono::milliseconds bound);
    // No task queued or running at this moment.
    bool isIdle();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    unsigned busy_ = 0;
    bool stopping_ = false;
};

// Runs `task` on the shared background queue.
void dispatchBackground(std::function<void()> task);

}  // namespace platform
