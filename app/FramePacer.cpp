/*
 * Answers once a turn whether a frame is due, by comparing the view generation, a status bar text
 * and the animation state with those noted earlier.
 */
#include "FramePacer.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/View.h"

bool FramePacer::needsFrame() {
    bool wasAnimating = animating_;
    animating_ = platform::animationsRunning();
    unsigned long generation = platform::View::displayGeneration();
    auto& bar = platform::StatusBar::shared();
    // One string holds all the bar shows, such as "hidden" or the clock plus " dark", so one
    // comparison finds any change.
    std::string statusBar = bar.isHidden() ? "hidden"
                                           : platform::Renderer::statusBarClock() +
                                                 (bar.style() == platform::StatusBarStyle::LightContent ? " light" : " dark");
    if (!stale_ && generation == drawn_ && statusBar == statusBar_ && !animating_ && !wasAnimating) return false;
    stale_ = false;
    drawn_ = generation;
    statusBar_ = std::move(statusBar);
    return true;
}
