#pragma once

// For the tests of a reply that comes after its screen was left: the service holds the reply
// until the screen is gone; then it goes, and the test looks once it has been told.

#include "platform/WorkUnderway.h"
#include "platform/ui/UiDriver.h"

#include "sample_service/SampleService.h"

#include <functional>
#include <memory>

namespace testing_support {

using PumpUntil = std::function<bool(const std::function<bool()>&)>;

// Lets `screen` go (the caller has taken it off the window), then the replies held on `held`,
// and waits until every reply has been told: true when they have and the screen is gone.
template <class Screen>
bool letGoUntilEarlierRepliesTold(std::shared_ptr<Screen>& screen, platform::UiDriver& driver,
                                  sample_service::Hold& held, const PumpUntil& pumpUntil) {
    std::weak_ptr<Screen> left = screen;
    screen.reset();
    driver.settle();
    held.release();
    const bool told = pumpUntil([] { return !platform::workUnderway(); });
    driver.settle();
    return told && left.expired();
}

}  // namespace testing_support
