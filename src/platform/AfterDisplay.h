#pragma once

#include <functional>

namespace platform {

// Runs `task` on the main run loop at the end of its next turn, after the host's display
// pass (the turn observer) has laid out and drawn: for work the frame being made does not
// need, such as a request whose network thread loads curl and the libraries under it, so
// that it does not hold the first frame up. Main thread.
void performAfterNextDisplay(std::function<void()> task);

}  // namespace platform
