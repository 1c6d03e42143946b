/*
 * Turns one loop that runs posted tasks, timers and display work on a single thread. pump() is one
 * turn: queued tasks, due timers, the tasks queued meanwhile, the turn observer, then what waits
 * for a display. runOnce() adds a wait between two turns, and runUntil(), run() and advance()
 * repeat turns until a condition, a stop or a time. The mutex guards the task queue and the timer
 * list; tasks, timer actions and the observer run outside it, so they may post or schedule.
 */
#include "platform/RunLoop.h"

#include "platform/AfterDisplay.h"
#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace platform {

namespace {
double realNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
// Finite, so that advance() can add it to the clock: the sum lies past the target of any step
// under 1e9 seconds and ends its loop.
constexpr double kNoTimer = 1e9;

// What waits for the next display pass; the main thread's alone.
std::vector<std::function<void()>>& afterDisplay() {
    static std::vector<std::function<void()>> tasks;
    return tasks;
}
}  // namespace

void performAfterNextDisplay(std::function<void()> task) { afterDisplay().push_back(std::move(task)); }

// The first caller of main() becomes the loop's thread until run() or reset() adopts another.
RunLoop::RunLoop() : thread_(std::this_thread::get_id()) {}

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

TimerRef RunLoop::scheduleTimer(double interval, bool repeats, Timer::Action action) {
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(action));
    // Set before addTimer(), because the loop may read the date as soon as the timer is listed. A
    // negative interval counts as due now.
    timer->fireDate_ = now() + std::max(0.0, interval);
    addTimer(timer);
    return timer;
}

TimerRef RunLoop::performAfter(double delay, std::function<void()> task) {
    return scheduleTimer(delay, false, [task = std::move(task)](Timer&) { task(); });
}

void RunLoop::addTimer(const TimerRef& timer) {
    {
        std::lock_guard lock(mutex_);
        timers_.push_back(timer);
    }
    wake_.notify_all();
}

bool RunLoop::runTasks() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole queue lets tasks run without the lock. What they post lands in the
        // emptied queue and waits for the next call, so a task that reposts itself cannot hold
        // this one.
        batch.swap(tasks_);
    }
    for (auto& task : batch) task();
    return !batch.empty();
}

bool RunLoop::runDueTimers(double t) {
    // Fire in fire-date order; a timer that is due again (repeating) waits for the next call.
    std::vector<TimerRef> due;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(timers_, [](const TimerRef& x) { return !x->isValid(); });
        for (auto& timer : timers_)
            if (timer->fireDate_ <= t) due.push_back(timer);
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const TimerRef& a, const TimerRef& b) { return a->fireDate_ < b->fireDate_; });
    for (auto& timer : due) {
        // An action earlier in this batch may have invalidated this timer.
        if (!timer->isValid()) continue;
        if (timer->repeats_) {
            // Missed firings are skipped, not replayed.
            double interval = std::max(timer->interval_, 1e-4);
            double next = timer->fireDate_ + interval;
            // With interval 0.1 and date 1.0, a call at 1.05 gives 1.1 and keeps the rhythm; a
            // call at 1.35 finds 1.1 already past and gives 1.45.
            if (next <= t) next = t + interval;
            // Moved on before firing, so an action that pumps the loop does not find its own timer
            // still due.
            timer->fireDate_ = next;
        }
        timer->fire();
    }
    if (!due.empty()) {
        std::lock_guard lock(mutex_);
        std::erase_if(timers_, [](const TimerRef& x) { return !x->isValid(); });
    }
    return !due.empty();
}

bool RunLoop::pump() {
    bool ran = runTasks();
    ran |= runDueTimers(now());
    ran |= runTasks();
    if (turnObserver_ && !observing_) {
        // An observer that pumps the loop still gets tasks and timers run, but neither itself nor
        // the after-display work.
        observing_ = true;
        auto observer = turnObserver_;  // it may replace itself
        observer();
        observing_ = false;
    }
    if (!observing_ && !afterDisplay().empty()) {
        // What these queue for after a display waits for the next one.
        auto waiting = std::move(afterDisplay());
        afterDisplay().clear();
        for (auto& task : waiting) task();
        ran = true;
    }
    return ran;
}

void RunLoop::setTurnObserver(std::function<void()> observer) { turnObserver_ = std::move(observer); }

double RunLoop::secondsUntilNextTimer() {
    std::lock_guard lock(mutex_);
    double next = std::numeric_limits<double>::infinity();
    for (auto& timer : timers_)
        if (timer->isValid()) next = std::min(next, timer->fireDate_);
    return std::isinf(next) ? kNoTimer : next - now();
}

bool RunLoop::hasPendingTasks() {
    std::lock_guard lock(mutex_);
    return !tasks_.empty();
}

bool RunLoop::runOnce(double maxWait) {
    if (pump()) return true;
    bool manual = dynamic_cast<ManualClock*>(Clock::current().get()) != nullptr;
    double wait = maxWait;
    // A manual clock does not move during a wait, so its timers cannot shorten one.
    if (!manual) wait = std::min(wait, std::max(0.0, secondsUntilNextTimer()));
    if (wait > 0) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::duration<double>(wait),
                       [this] { return !tasks_.empty() || stopped_; });
    }
    return pump();
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double timeout) {
    double deadline = realNow() + timeout;
    while (!condition()) {
        double left = deadline - realNow();
        // Time is up: the condition gets one last look, since the final turn may have fulfilled
        // it.
        if (left <= 0) return condition();
        // Slices of at most 0.05 s notice a condition that changes without a task being posted.
        runOnce(std::min(left, 0.05));
    }
    return true;
}

void RunLoop::advance(double seconds) {
    auto clock = std::dynamic_pointer_cast<ManualClock>(Clock::current());
    if (!clock) {
        double deadline = realNow() + seconds;
        while (realNow() < deadline) runOnce(deadline - realNow());
        return;
    }
    double target = clock->now() + seconds;
    // Tasks already queued run at the starting time, so timers they schedule count in the steps
    // below.
    pump();
    for (;;) {
        double next = clock->now() + secondsUntilNextTimer();
        if (next > target) break;
        // From 100, advance(1) with a 0.4 s repeating timer due at 100.4 stops at 100.4 and 100.8;
        // 101.2 is past the target, so the clock ends at 101. An overdue timer fires without
        // turning the clock back.
        if (next > clock->now()) clock->set(next);
        pump();
    }
    clock->set(target);
    pump();
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = false;
        thread_ = std::this_thread::get_id();
    }
    for (;;) {
        {
            // Held for the check alone: runOnce() locks the same mutex, which is not recursive.
            std::lock_guard lock(mutex_);
            if (stopped_) break;
        }
        runOnce(0.25);
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
}

void RunLoop::reset() {
    std::lock_guard lock(mutex_);
    tasks_.clear();
    // Holders of a TimerRef then see it invalid, and fire() on it does nothing.
    for (auto& timer : timers_) timer->invalidate();
    timers_.clear();
    turnObserver_ = nullptr;
    afterDisplay().clear();
    stopped_ = false;
    thread_ = std::this_thread::get_id();
}

void dispatchMain(std::function<void()> task) { RunLoop::main().post(std::move(task)); }

bool isMainThread() { return RunLoop::main().isLoopThread(); }

}  // namespace platform
