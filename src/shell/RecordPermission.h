#pragma once

// The microphone permission asked before a recording.

#include <memory>

namespace platform {
class AlertViewDelegate;
}

namespace shell {

// True when recording may start. Refused permission answers false, with an alert, only
// to a user who has recorded before; a first refusal still answers true. The alert
// answers to `alertDelegate`.
bool checkRecordPermission(std::weak_ptr<platform::AlertViewDelegate> alertDelegate = {});

}  // namespace shell
