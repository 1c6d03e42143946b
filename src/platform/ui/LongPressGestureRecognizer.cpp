/*
 * Recognises a press held in place by racing a run loop timer against movement and lifting. Touch
 * down records the start point and sets the timer; whichever comes first moves the state on to
 * Began or Failed.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include "platform/RunLoop.h"

#include <cmath>

namespace platform {

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
    if (timer_) timer_->invalidate();
}

void LongPressGestureRecognizer::touchesBegan(const Touches&) {
    if (state_ != GestureState::Possible) return;
    // A second finger rules out the gesture.
    if (touches_.size() > 1) {
        setState(GestureState::Failed);
        return;
    }
    start_ = centroidInWindow();
    if (timer_) timer_->invalidate();
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = RunLoop::main().performAfter(minimumPressDuration_, [weak, this] {
        // Locking keeps the recognizer alive for the rest of the callback, which makes the
        // captured `this` usable.
        auto self = weak.lock();
        if (!self) return;
        timer_.reset();
        if (state_ == GestureState::Possible && !touches_.empty()) setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const Touches&) {
    if (state_ == GestureState::Possible) {
        Point p = centroidInWindow();
        // Straight-line distance from the start: with 10 allowed, a move of (6, 8) still passes
        // and (8, 8) fails.
        if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) setState(GestureState::Failed);
    } else if (isActive()) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesHeld() {
    // Drops the pending timer, since the press begins right here.
    resetGesture();
    setState(GestureState::Began);
}

void LongPressGestureRecognizer::touchesEnded(const Touches&) {
    if (isActive()) setState(GestureState::Ended);
    else setState(GestureState::Failed);
}

void LongPressGestureRecognizer::resetGesture() {
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

}  // namespace platform
