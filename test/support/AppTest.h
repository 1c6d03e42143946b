#pragma once

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace testing_support {

// Every test gets a fresh home folder (documents, caches, defaults), a manual clock, an
// empty main run loop and a quiet log. Time moves only when the test advances it.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the manual clock forward, firing timers on the way.
    void advance(double seconds);
    // The real-time bound of every wait: generous enough for a machine far slower than a
    // quiet one (at a load of 80 on 8 cores, a wait that takes a second here took over 20).
    // Only a test that fails waits this long.
    static constexpr double kWaitBound = 60.0;

    // Turns the run loop until `condition` holds (real time bound); fails the test if not.
    // The manual clock stays where it is.
    bool pumpUntil(const std::function<bool()>& condition, double timeout = kWaitBound);
    // Turns the run loop until `condition` holds while a person's time passes: the manual
    // clock moves on by `clockStep` a turn, firing timers on the way, but no faster than
    // real time while a request is on its way or background work runs, so that a reply
    // arriving late on a busy machine is waited for rather than overtaken by timers. Fails
    // the test when `timeout` real seconds pass first.
    bool waitUntil(const std::function<bool()>& condition, double clockStep = 0.05, double timeout = kWaitBound);
    // Waits until every request sent so far has been answered and its answer handled, and
    // the background work they started is done; the manual clock stays where it is.
    bool waitForReplies(double timeout = kWaitBound);

    std::filesystem::path home_;
    std::shared_ptr<platform::ManualClock> clock_;
};

}  // namespace testing_support
