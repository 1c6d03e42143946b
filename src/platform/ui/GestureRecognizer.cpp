/*
 * Runs the state machine that the concrete gesture recognizers share. Touch events come in through
 * the handleTouches methods, which keep the touch map, call the subclass hook while the recognizer
 * is enabled and unfinished, and settle the state once touches go. The hooks move the state
 * through setState(), which asks the delegate and the dispatcher before a gesture starts and then
 * runs the action. An action may release the recognizer's last owner, so methods that go on
 * working after it hold a shared reference to themselves.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"

namespace platform {

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::attachToView(View* view) {
    if (view_ != view) {
        // Cancelled while view_ is still the old view, so the action sees the view the gesture
        // began in.
        if (view_ && isActive()) setState(GestureState::Cancelled);
        reset();
    }
    view_ = view;
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) {
        // Without touches a recognizer in Possible has nothing to give up and stays there, ready
        // for when it is enabled again.
        if (isActive()) setState(GestureState::Cancelled);
        else if (state_ == GestureState::Possible && !touches_.empty()) fail();
    }
}

bool GestureRecognizer::canRecognizeSimultaneouslyWith(GestureRecognizer& other) {
    if (shouldRecognizeSimultaneously_ && shouldRecognizeSimultaneously_(*this, other)) return true;
    if (other.shouldRecognizeSimultaneously_ && other.shouldRecognizeSimultaneously_(other, *this)) return true;
    return false;
}

Point GestureRecognizer::centroidInWindow() const {
    if (touches_.empty()) return lastLocation_;
    Point sum;
    for (auto& [id, touch] : touches_) {
        sum.x += touch->locationInWindow.x;
        sum.y += touch->locationInWindow.y;
    }
    double n = double(touches_.size());
    return {sum.x / n, sum.y / n};
}

Point GestureRecognizer::locationInView(const View* view) const {
    Point p = centroidInWindow();
    return view ? view->convertPointFrom(p, nullptr) : p;
}

void GestureRecognizer::handleTouchesBegan(const Touches& touches) {
    for (auto& t : touches) touches_[t->id] = t;
    lastLocation_ = centroidInWindow();
    if (enabled_ && !isFinished()) touchesBegan(touches);
}

void GestureRecognizer::handleTouchesMoved(const Touches& touches) {
    // The map is not updated here: a new position shows up because the Touch objects stored at the
    // start are shared and already carry it.
    lastLocation_ = centroidInWindow();
    if (enabled_ && !isFinished()) touchesMoved(touches);
}

void GestureRecognizer::handleTouchesEnded(const Touches& touches) {
    // Taken before the touches are erased, so the lifting finger still counts; centroidInWindow()
    // answers this value once the map is empty.
    lastLocation_ = centroidInWindow();
    auto self = weak_from_this().lock();  // the action may drop the last owner
    if (enabled_ && !isFinished()) touchesEnded(touches);
    for (auto& t : touches) touches_.erase(t->id);
    if (touches_.empty()) {
        // A gesture the hook left running cannot go on without touches. One still in Possible is
        // not reset, so what the subclass has gathered so far survives the lift.
        if (isActive()) setState(GestureState::Cancelled);
        if (isFinished()) reset();
    }
}

bool GestureRecognizer::handleTouchesHeld() {
    if (!enabled_ || state_ != GestureState::Possible || touches_.empty()) return false;
    auto self = weak_from_this().lock();
    touchesHeld();
    return isActive();
}

void GestureRecognizer::handleTouchesCancelled(const Touches& touches) {
    lastLocation_ = centroidInWindow();
    auto self = weak_from_this().lock();
    if (enabled_ && !isFinished()) touchesCancelled(touches);
    for (auto& t : touches) touches_.erase(t->id);
    if (isActive()) setState(GestureState::Cancelled);
    else if (state_ == GestureState::Possible) state_ = GestureState::Failed;
    if (touches_.empty()) reset();
}

void GestureRecognizer::fail() {
    if (state_ != GestureState::Possible) return;
    // While touches remain the state stays Failed, which keeps the hooks silent until the last one
    // lifts and reset() runs.
    state_ = GestureState::Failed;
    resetGesture();
    if (touches_.empty()) reset();
}

void GestureRecognizer::reset() {
    state_ = GestureState::Possible;
    touches_.clear();
    resetGesture();
}

bool GestureRecognizer::mayLeavePossible() {
    if (!enabled_ || !view_) return false;
    if (shouldBegin_ && !shouldBegin_(*this)) return false;
    return TouchDispatcher::shared().mayRecognize(*this);
}

void GestureRecognizer::setState(GestureState state) {
    auto self = weak_from_this().lock();
    bool starting = state_ == GestureState::Possible &&
                    (state == GestureState::Began || (state == GestureState::Ended && isDiscrete()));
    if (starting && !mayLeavePossible()) {
        state_ = GestureState::Failed;
        resetGesture();
        if (touches_.empty()) reset();
        return;
    }
    if (state == GestureState::Cancelled && !isActive()) {
        // Nothing began: there is nothing to cancel, the gesture simply failed.
        state_ = GestureState::Failed;
        return;
    }
    if (state == GestureState::Failed) {
        state_ = GestureState::Failed;
        resetGesture();
        return;
    }
    state_ = state;
    // The dispatcher hears of it after state_ has changed and before the action runs.
    if (starting) TouchDispatcher::shared().recognizerDidRecognize(*this);
    if (state == GestureState::Possible) return;
    if (action_) {
        auto action = action_;  // the action may replace or remove this recognizer
        action(*this);
    }
    // A discrete gesture whose touches are already gone is over.
    if (isFinished() && touches_.empty()) reset();
}

}  // namespace platform
