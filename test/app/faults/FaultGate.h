#pragma once

// The gate the fault table holds a row's action in at the service (FaultTable.cpp sets it up;
// its moments and the simulation's schedules open it).

#include "sample_service/SampleService.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace faults {

// Holds the action at the service, before it acts, until the test lets it go: the moments
// between come in the order the test takes them, however busy the machine. A request let go
// while `drop` is set is dropped (the service never acts on it); one that acts while
// `afterActing` is set leaves every later request of the service meeting that fault (the
// lookups after its lost reply). One that comes while `late` is set is only kept
// (`lateRequest`): the service acts on it when the test says, after its connection closed
// unanswered.
struct Gate {
    std::mutex mutex;
    // Let go by let(), or by the service's stop when a test fails before letting go.
    std::shared_ptr<sample_service::Hold> hold = std::make_shared<sample_service::Hold>();
    std::atomic<int> waiting{0};
    std::atomic<int> acted{0};
    std::atomic<int> dropped{0};
    std::atomic<int> drop{0};
    std::optional<sample_service::Fault> afterActing;
    // As afterActing, for a request dropped before the service took it.
    std::optional<sample_service::Fault> afterDropping;
    bool late = false;
    std::optional<sample_service::RecordedRequest> lateRequest;
    // Once the service acted, its reads lag: they answer as before the action.
    bool lagAfterActing = false;
    void let() { hold->release(); }
};

}  // namespace faults
