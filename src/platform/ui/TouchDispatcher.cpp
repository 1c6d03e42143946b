/*
 * Keeps one entry per finger id in tracking_, from touchBegan until finish() erases it. Each event
 * updates the shared Touch, runs a copy of the recognizer list, then looks the entry up again
 * before telling the view. That second lookup matters because a recognizer can call back into
 * recognizerDidRecognize during the loop, which sets viewCancelled, and a handler can also remove
 * the entry. The last tap is stored outside the entries, so it outlives the finger that made it.
 */
#include "platform/ui/TouchDispatcher.h"

#include "platform/Clock.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace platform {

TouchDispatcher& TouchDispatcher::shared() {
    static TouchDispatcher dispatcher;
    return dispatcher;
}

std::shared_ptr<View> TouchDispatcher::viewForTouch(int touchId) const {
    auto it = tracking_.find(touchId);
    return it == tracking_.end() ? nullptr : it->second.view;
}

void TouchDispatcher::reset() { tracking_.clear(); }

std::vector<std::shared_ptr<GestureRecognizer>> TouchDispatcher::recognizersFor(View& hit) {
    std::vector<std::shared_ptr<GestureRecognizer>> result;
    const Control* control = nullptr;
    for (auto v = hit.ptr(); v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            if (control && control->isEnabled() && control->blocksGestureRecognizer(*r)) continue;
            result.push_back(r);
        }
        // Set after this view's own recognizers were looked at, so a control blocks only those of
        // its ancestors. The control nearest the hit view is the one asked.
        if (!control) control = dynamic_cast<const Control*>(v.get());
    }
    return result;
}

void TouchDispatcher::touchBegan(View& root, Point windowPoint, int touchId) {
    // An id still down is cancelled first, so its old recognizers and view see their sequence
    // close before the entry is reused.
    if (tracking_.count(touchId)) touchCancelled(root, touchId);
    auto hit = root.hitTest(root.convertPointFrom(windowPoint, nullptr));
    if (!hit) return;

    double t = now();
    int tapCount = 1;
    // Time runs from the last lift to this landing, and a negative lastTapTime_ means no earlier
    // tap. After a first tap lifted at 10.0 s at (100, 100), landing at 10.3 s at (118, 124) is 30
    // away and gives tapCount 2; at 10.4 s it gives 1.
    if (lastTapTime_ >= 0 && t - lastTapTime_ <= 0.35 &&
        std::hypot(windowPoint.x - lastTapPoint_.x, windowPoint.y - lastTapPoint_.y) <= 30)
        tapCount = lastTapCount_ + 1;

    auto touch = std::make_shared<Touch>();
    touch->id = touchId;
    touch->phase = TouchPhase::Began;
    touch->locationInWindow = touch->previousLocationInWindow = windowPoint;
    touch->tapCount = tapCount;
    touch->timestamp = t;
    touch->view = hit;

    // Stored before any handler runs, since mayRecognize and recognizerDidRecognize find a
    // recognizer's touches through tracking_.
    Tracking& track = tracking_[touchId];
    track.touch = touch;
    track.view = hit;
    track.recognizers = recognizersFor(*hit);

    Touches touches{touch};
    auto recognizers = track.recognizers;
    for (auto& r : recognizers)
        if (r->view()) r->handleTouchesBegan(touches);
    auto it = tracking_.find(touchId);
    if (it != tracking_.end() && !it->second.viewCancelled) hit->touchesBegan(touches);
}

void TouchDispatcher::touchMoved(View&, Point windowPoint, int touchId) {
    auto it = tracking_.find(touchId);
    if (it == tracking_.end()) return;
    auto touch = it->second.touch;
    auto view = it->second.view;
    touch->previousLocationInWindow = touch->locationInWindow;
    touch->locationInWindow = windowPoint;
    touch->phase = TouchPhase::Moved;
    touch->timestamp = now();
    Touches touches{touch};
    auto recognizers = it->second.recognizers;
    for (auto& r : recognizers)
        if (r->view()) r->handleTouchesMoved(touches);
    it = tracking_.find(touchId);
    if (it != tracking_.end() && !it->second.viewCancelled) view->touchesMoved(touches);
}

void TouchDispatcher::touchEnded(View&, Point windowPoint, int touchId) {
    auto it = tracking_.find(touchId);
    if (it == tracking_.end()) return;
    auto touch = it->second.touch;
    touch->previousLocationInWindow = touch->locationInWindow;
    touch->locationInWindow = windowPoint;
    touch->phase = TouchPhase::Ended;
    touch->timestamp = now();
    // Recorded before finish(), so a handler that calls forgetTaps() during the lift has the last
    // word.
    lastTapTime_ = touch->timestamp;
    lastTapPoint_ = windowPoint;
    lastTapCount_ = touch->tapCount;
    finish(touchId, false);
}

void TouchDispatcher::touchCancelled(View&, int touchId) {
    auto it = tracking_.find(touchId);
    if (it == tracking_.end()) return;
    it->second.touch->phase = TouchPhase::Cancelled;
    it->second.touch->timestamp = now();
    finish(touchId, true);
}

// The id must be tracked: the first lookup is used unchecked. The copied entry keeps the touch,
// view and recognizers alive past the erase.
void TouchDispatcher::finish(int touchId, bool cancelled) {
    auto it = tracking_.find(touchId);
    Tracking track = it->second;
    Touches touches{track.touch};
    for (auto& r : track.recognizers) {
        if (!r->view()) continue;
        if (cancelled) r->handleTouchesCancelled(touches);
        else r->handleTouchesEnded(touches);
    }
    // Read from the live entry, not the copy: a recognizer that recognizes on the lift sets
    // viewCancelled during the loop above.
    it = tracking_.find(touchId);
    if (it == tracking_.end()) return;
    bool deliver = !it->second.viewCancelled;
    tracking_.erase(it);
    if (deliver) {
        if (cancelled) track.view->touchesCancelled(touches);
        else track.view->touchesEnded(touches);
    }
}

bool TouchDispatcher::touchHeld(int touchId) {
    auto it = tracking_.find(touchId);
    if (it == tracking_.end()) return false;
    auto touch = it->second.touch;
    auto view = it->second.view;
    bool taken = false;
    auto recognizers = it->second.recognizers;
    // The call stands left of ||, so each recognizer with a view is told even after another has
    // taken the hold.
    for (auto& r : recognizers)
        if (r->view()) taken = r->handleTouchesHeld() || taken;
    it = tracking_.find(touchId);
    if (it != tracking_.end() && !it->second.viewCancelled) taken = view->touchesHeld({touch}) || taken;
    return taken;
}

bool TouchDispatcher::mayRecognize(GestureRecognizer& recognizer) {
    for (auto& [id, track] : tracking_) {
        auto& list = track.recognizers;
        bool shares = std::any_of(list.begin(), list.end(), [&](auto& r) { return r.get() == &recognizer; });
        if (!shares) continue;
        for (auto& other : list) {
            if (other.get() == &recognizer || !other->isActive()) continue;
            if (!recognizer.canRecognizeSimultaneouslyWith(*other)) return false;
        }
    }
    return true;
}

void TouchDispatcher::recognizerDidRecognize(GestureRecognizer& recognizer) {
    // Ids are gathered first because fail() and touchesCancelled() run code that may change
    // tracking_ during a walk over it.
    std::vector<int> ids;
    for (auto& [id, track] : tracking_) {
        auto& list = track.recognizers;
        if (std::any_of(list.begin(), list.end(), [&](auto& r) { return r.get() == &recognizer; })) ids.push_back(id);
    }
    for (int id : ids) {
        auto it = tracking_.find(id);
        if (it == tracking_.end()) continue;
        auto list = it->second.recognizers;
        for (auto& other : list)
            if (other.get() != &recognizer && other->state() == GestureState::Possible &&
                !recognizer.canRecognizeSimultaneouslyWith(*other))
                other->fail();
        it = tracking_.find(id);
        if (it == tracking_.end() || !recognizer.cancelsTouchesInView() || it->second.viewCancelled) continue;
        // Set before the view is told, so a nested call cannot cancel it twice.
        it->second.viewCancelled = true;
        auto touch = it->second.touch;
        auto view = it->second.view;
        TouchPhase phase = touch->phase;
        // The recognizers share this Touch, so Cancelled lasts only for the view's call: Moved
        // becomes Cancelled, then Moved again.
        touch->phase = TouchPhase::Cancelled;
        view->touchesCancelled({touch});
        touch->phase = phase;
    }
}

}  // namespace platform
