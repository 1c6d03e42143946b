#pragma once

namespace platform {

// Work that will post to the main run loop in its own time: a transfer on its way, a task
// of a background queue (the writer's included) or a task already queued on the main loop.
// Whoever moves a clock of its own on while waiting for what such work brings (a test, an
// automation script) moves it no faster than real time while this holds.
bool workUnderway();

}  // namespace platform
