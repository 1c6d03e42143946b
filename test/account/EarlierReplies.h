#pragma once

// For the tests of a reply that comes after its screen was left: waits until the replies to
// the requests sent before have been told. A school search asked of the account store now,
// which the service holds back half a second, is told after them.

#include "account/AccountStore.h"

#include "platform/ui/UiDriver.h"

#include "sample_service/SampleService.h"

#include <functional>
#include <memory>

namespace testing_support {

using PumpUntil = std::function<bool(const std::function<bool()>&)>;

inline bool earlierRepliesTold(sample_service::SampleService& service, const PumpUntil& pumpUntil) {
    sample_service::Reply held = sample_service::Reply::json(nlohmann::json::array());
    held.delay = 0.5;
    service.setReply("POST", "services/norvo/school/search", held);
    auto told = std::make_shared<bool>(false);
    const auto sent = AccountStore::shared().searchSchools("probe", 1, [told](const auto&) { *told = true; });
    return sent == AccountStore::ReadSent::Sent && pumpUntil([told] { return *told; });
}

// Lets `screen` go (the caller has taken it off the window), then waits until the replies to
// the requests sent before have been told: true when they have and the screen is gone.
template <class Screen>
bool letGoUntilEarlierRepliesTold(std::shared_ptr<Screen>& screen, platform::UiDriver& driver,
                                  sample_service::SampleService& service, const PumpUntil& pumpUntil) {
    std::weak_ptr<Screen> left = screen;
    screen.reset();
    driver.settle();
    const bool told = earlierRepliesTold(service, pumpUntil);
    driver.settle();
    return told && left.expired();
}

}  // namespace testing_support
