/*
 * Draws the window on run loop turns: it lays the window out, asks the pacer whether a frame is
 * due, renders into an image context and hands that to the present callback. The context is kept
 * between frames and replaced when the size, scale or target memory changes.
 */
#include "DisplayCycle.h"

#include "platform/RunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"

#include <chrono>

using namespace platform;

DisplayCycle::DisplayCycle(std::shared_ptr<Window> window, Present present)
    : window_(window), present_(std::move(present)) {
    // The observer captures a bare this, so the destructor has to clear it.
    RunLoop::main().setTurnObserver([this] { turn(); });
}

DisplayCycle::~DisplayCycle() { RunLoop::main().setTurnObserver(nullptr); }

// True only when a frame was drawn; layout runs even when none is due.
bool DisplayCycle::turn() {
    auto window = window_.lock();
    if (!window) return false;
    const auto start = std::chrono::steady_clock::now();
    // Layout first: what it moves belongs in this frame, not in a second one.
    window->layoutIfNeeded();
    if (!pacer_.needsFrame()) return false;
    const Size size = Screen::mainScreen().bounds().size;
    const double scale = pixelsPerPoint_ > 0 ? pixelsPerPoint_ : Screen::mainScreen().scale();
    const bool sameSize = frame_ && frame_->size().width == size.width && frame_->size().height == size.height &&
                          frame_->contextScale() == scale;
    const Pixels pixels = target_ ? target_() : Pixels{};
    if (pixels.memory) {
        // The context draws straight into the target's memory, so other memory needs a new context
        // even at the same size.
        if (!sameSize || pixels != framePixels_)
            frame_ = std::make_unique<ImageGraphicsContext>(pixels.memory, pixels.width, pixels.height, pixels.stride,
                                                            size, scale, true);
    } else if (!sameSize || framePixels_.memory) {
        frame_ = makeImageContext(size, scale, true, PixelLife::Kept);
    }
    framePixels_ = pixels;
    Renderer::renderInto(*frame_, *window);
    ++frames_;
    if (present_) present_(*frame_);
    if (recording_) {
        times_.add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Stamped once, in wall clock time; durations use the steady clock, which clock changes
        // cannot disturb.
        if (!times_.firstFrameUnixNs())
            times_.noteFirstFrame(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
    }
    return true;
}
