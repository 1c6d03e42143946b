#pragma once

#include "FramePacer.h"
#include "FrameTimes.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Window.h"

#include <functional>
#include <memory>

// The hosts' display cycle, run after every turn of the main run loop: the window is laid
// out, then drawn into an off-screen picture when anything it shows changed (or while an
// animation runs). The window host puts that picture on the screen; the headless host keeps
// it. Either way a screen lays out and draws at the same moments with and without a display,
// so what it starts when a row is laid out or shown starts alike. Installs itself on the
// main run loop for its lifetime. Main thread.
class DisplayCycle {
public:
    using Present = std::function<void(platform::ImageGraphicsContext& frame)>;
    // Memory a display shows, for a frame to be drawn straight into instead of copied.
    struct Pixels {
        unsigned char* memory = nullptr;  // none: the cycle draws into its own
        int width = 0, height = 0, stride = 0;
        unsigned long generation = 0;  // another whenever the memory is made anew
        bool operator==(const Pixels&) const = default;
    };
    // Asked before each frame is drawn: it may wait until the display has read the last one.
    using Target = std::function<Pixels()>;

    explicit DisplayCycle(std::shared_ptr<platform::Window> window, Present present = {});
    ~DisplayCycle();
    DisplayCycle(const DisplayCycle&) = delete;
    DisplayCycle& operator=(const DisplayCycle&) = delete;

    // Frames are drawn into the memory `target` answers from now on.
    void drawInto(Target target) {
        target_ = std::move(target);
        frame_.reset();
    }
    // One cycle; answers whether it drew.
    bool turn();
    // The window lost its pixels (exposed again): the next turn draws.
    void invalidate() { pacer_.invalidate(); }
    unsigned long framesDrawn() const { return frames_; }
    // While on, every frame's time (layout, draw and present) goes to frameTimes().
    void recordFrameTimes(bool on) { recording_ = on; }
    FrameTimes& frameTimes() { return times_; }
    // Pixels per point of the picture (default: the screen's scale); a new value draws anew.
    void setPixelsPerPoint(double scale) {
        if (scale != pixelsPerPoint_) pacer_.invalidate();
        pixelsPerPoint_ = scale;
    }

private:
    std::weak_ptr<platform::Window> window_;
    Present present_;
    Target target_;
    Pixels framePixels_;
    FramePacer pacer_;
    std::unique_ptr<platform::ImageGraphicsContext> frame_;
    unsigned long frames_ = 0;
    double pixelsPerPoint_ = 0;
    bool recording_ = false;
    FrameTimes times_;
};
