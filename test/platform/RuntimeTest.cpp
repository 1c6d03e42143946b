/*
 * Exercises the main loop's timers and queues, the notification centre's observers and the way
 * freed memory returns to the system. The loop tests move time with advance() or run one turn at a
 * time with pump(), in which posted work comes first, then the display observer, then the work
 * waiting for the display. Background threads hand their results back through dispatchMain, and an
 * observer lives as long as the token it was given.
 */
#include "platform/AfterDisplay.h"
#include "platform/Application.h"
#include "platform/BackgroundQueue.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "support/AppTest.h"

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <malloc.h>

using namespace platform;

namespace {

class RunLoopTest : public testing_support::AppTest {};

TEST_F(RunLoopTest, PerformAfterFiresOnlyWhenItsTimeHasCome) {
    std::vector<std::string> order;
    RunLoop::main().performAfter(0.4, [&] { order.push_back("0.4"); });
    RunLoop::main().performAfter(0.1, [&] { order.push_back("0.1"); });
    // 0.39 passes the first deadline only. The next 0.01 lands on 0.4 itself, so work due exactly
    // now must run and not wait for a later turn.
    advance(0.39);
    EXPECT_EQ(order, (std::vector<std::string>{"0.1"}));
    advance(0.01);
    EXPECT_EQ(order, (std::vector<std::string>{"0.1", "0.4"}));
}

TEST_F(RunLoopTest, WorkAfterTheNextDisplayWaitsForTheDisplayPass) {
    std::vector<std::string> order;
    RunLoop::main().setTurnObserver([&] { order.push_back("display"); });
    performAfterNextDisplay([&] {
        order.push_back("after");
        // Queued from there: waits for the display of the turn after.
        performAfterNextDisplay([&] { order.push_back("after again"); });
    });
    // Posted after the display work was queued, yet it runs before it, because the turn empties
    // its posted work ahead of the display pass.
    dispatchMain([&] { order.push_back("posted"); });
    RunLoop::main().pump();
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "display", "after"}));
    RunLoop::main().pump();
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "display", "after", "display", "after again"}));
    RunLoop::main().pump();
    // The third turn adds a sixth entry, the display alone, so work run after a display is not
    // repeated.
    EXPECT_EQ(order.size(), 6u);
    // The observer refers to the local vector and the shared loop outlives this test, so it has to
    // be removed before returning.
    RunLoop::main().setTurnObserver(nullptr);
}

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerPeriodUntilInvalidated) {
    int fired = 0;
    auto timer = RunLoop::main().scheduleTimer(60, true, [&](Timer&) { ++fired; });
    // 179 seconds cover the deadlines at 60 and 120; one more second reaches the third at 180.
    advance(179);
    EXPECT_EQ(fired, 2);
    advance(1);
    EXPECT_EQ(fired, 3);
    timer->invalidate();
    advance(600);
    EXPECT_EQ(fired, 3);
}

TEST_F(RunLoopTest, TimerCanInvalidateItselfFromItsAction) {
    int fired = 0;
    // The returned timer is dropped here, so the loop itself must keep it alive between firings,
    // and also while the action that invalidates it is still running.
    RunLoop::main().scheduleTimer(1, true, [&](Timer& t) {
        if (++fired == 2) t.invalidate();
    });
    advance(10);
    EXPECT_EQ(fired, 2);
}

TEST_F(RunLoopTest, InvalidatedOneShotNeverRuns) {
    bool ran = false;
    auto timer = RunLoop::main().performAfter(1, [&] { ran = true; });
    timer->invalidate();
    advance(5);
    EXPECT_FALSE(ran);
}

TEST_F(RunLoopTest, WorkFromBackgroundThreadsRunsOnTheLoopThread) {
    std::atomic<int> done{0};
    // This plain vector needs no lock as long as the blocks that fill it run one after another on
    // the loop thread. The wait for all twenty also keeps these locals alive until the last block
    // is done with them.
    std::vector<bool> onMain;
    for (int i = 0; i < 20; ++i) {
        dispatchBackground([&] {
            dispatchMain([&] {
                onMain.push_back(isMainThread());
                ++done;
            });
        });
    }
    ASSERT_TRUE(pumpUntil([&] { return done == 20; }));
    for (bool b : onMain) EXPECT_TRUE(b);
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsBound) {
    // It comes back, answering that the condition never held.
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 0.2));
}

class NotificationTest : public testing_support::AppTest {};

TEST_F(NotificationTest, ObserversReceiveNameAndObjectUntilTheirTokenDies) {
    auto& center = NotificationCenter::defaultCenter();
    std::vector<std::string> seen;
    {
        auto token = center.addObserver("reloadTimer", [&](const Notification& n) {
            seen.push_back(n.name + ":" + n.object.get<std::string>());
        });
        center.postNotification("reloadTimer", "1");
        center.postNotification("otherName", "2");
    }
    // The token died with the block above, so this post reaches nobody and the count of observers
    // falls to zero.
    center.postNotification("reloadTimer", "3");
    EXPECT_EQ(seen, (std::vector<std::string>{"reloadTimer:1"}));
    EXPECT_EQ(center.observerCount("reloadTimer"), 0u);
}

TEST_F(NotificationTest, ObserverRemovedDuringDeliveryIsNotCalled) {
    auto& center = NotificationCenter::defaultCenter();
    ObserverToken second;
    int firstCalls = 0, secondCalls = 0;
    auto first = center.addObserver("n", [&](const Notification&) {
        ++firstCalls;
        second.reset();
    });
    second = center.addObserver("n", [&](const Notification&) { ++secondCalls; });
    // The first observer releases the second one's token in the middle of this delivery. The
    // centre therefore has to check that an observer is still registered just before calling it;
    // walking a plain copy of the list would call the second one once.
    center.postNotification("n");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
}

// Once the app exists, a large block goes back to the system when it is freed, even after
// a larger one came and went (malloc would otherwise keep such blocks in its heap).
TEST(ProcessMemoryTest, LargeBlocksAreGivenBackWhenFreed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for malloc and keeps no malloc heap";
#endif
    Application::shared();
    auto allocate = [](std::size_t bytes) {
        void* block = std::malloc(bytes);
        asm volatile("" : : "g"(block) : "memory");  // kept, whatever the optimiser sees
        return block;
    };
    // Freeing a mapped block raises glibc's dynamic mmap threshold to about that block's size.
    // Without a setting that prevents this, the blocks of 160 KiB, 1 MiB and 6 MiB below would be
    // cut from the heap after these 8 MiB.
    std::free(allocate(8 << 20));
    for (const std::size_t bytes : {std::size_t(160) << 10, std::size_t(1) << 20, std::size_t(6) << 20}) {
        // The block is mapped for itself, or (after other work in this process) taken from
        // room the heap already had; once freed, the process holds no more than before it:
        // no mapping left, and a heap no larger.
        const struct mallinfo2 before = mallinfo2();
        std::free(allocate(bytes));
        const struct mallinfo2 after = mallinfo2();
        // hblkhd counts the bytes in separately mapped blocks and must return to its exact value.
        // arena is the heap's size, which may also shrink when free room at its top is trimmed,
        // hence the looser comparison.
        EXPECT_EQ(after.hblkhd, before.hblkhd) << bytes << " bytes were not given back";
        EXPECT_LE(after.arena, before.arena) << bytes << " bytes stayed in the heap";
    }
}

}  // namespace
