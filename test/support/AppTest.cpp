/*
 * Gives each test its own home folder and manual clock, and waits by turning the main run loop.
 * Timeouts are measured in real time while the manual clock moves separately, so a wait can hold
 * the clock still or step it along. A wait that runs out records a test failure and returns false;
 * it does not stop the test body, so callers that depend on the condition check the result.
 */
#include "support/AppTest.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/WorkUnderway.h"

#include <chrono>
#include <cstdlib>

namespace testing_support {

void AppTest::SetUp() {
    setenv("TIRRA_QUIET", "1", 1);
    home_ = platform::makeTemporaryFolder("tirra-test");
    platform::Paths::setHome(home_);
    platform::UserDefaults::reloadStandard();
    clock_ = std::make_shared<platform::ManualClock>();
    platform::Clock::setCurrent(clock_);
    platform::RunLoop::main().reset();
}

void AppTest::TearDown() {
    // Both queues go idle before the loop is pumped and the folder deleted, so background work
    // does not lose its files or clock halfway.
    platform::BackgroundQueue::writer().waitIdle();
    platform::BackgroundQueue::shared().waitIdle();
    platform::RunLoop::main().pump();
    platform::RunLoop::main().reset();
    platform::Clock::setCurrent(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
}

void AppTest::advance(double seconds) { platform::RunLoop::main().advance(seconds); }

bool AppTest::pumpUntil(const std::function<bool()>& condition, double timeout) {
    bool ok = platform::RunLoop::main().runUntil(condition, timeout);
    EXPECT_TRUE(ok) << "condition not reached within " << timeout << " s";
    return ok;
}

namespace {

using platform::workUnderway;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

bool AppTest::waitUntil(const std::function<bool()>& condition, double clockStep, double timeout) {
    // A step of zero or less could never move the clock, so this becomes a plain wait.
    if (clockStep <= 0) return pumpUntil(condition, timeout);
    auto& loop = platform::RunLoop::main();
    const auto started = std::chrono::steady_clock::now();
    auto clockMoved = started;
    for (;;) {
        loop.pump();
        if (condition()) return true;
        if (secondsSince(started) >= timeout) break;
        // With work underway the loop runs in slices of at most 0.01 s, and the clock moves only
        // once clockStep real seconds have passed since its last move. At the default 0.05 that is
        // at most 0.05 clock seconds per 0.05 real seconds. With nothing underway it steps on
        // every turn.
        if (workUnderway()) {
            loop.runOnce(std::min(0.01, clockStep));
            if (secondsSince(clockMoved) < clockStep) continue;
        }
        loop.advance(clockStep);
        clockMoved = std::chrono::steady_clock::now();
    }
    const bool ok = condition();
    EXPECT_TRUE(ok) << "condition not reached within " << timeout << " s";
    return ok;
}

bool AppTest::waitForReplies(double timeout) {
    return pumpUntil([] { return !workUnderway(); }, timeout);
}

}  // namespace testing_support
