/*
 * Turns the keyboard's show and hide notifications into calls of one layout callback, and counts
 * those calls so that focus() can tell whether taking the focus has already placed the bar.
 */
#include "platform/ui/KeyboardFollower.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform {

void KeyboardFollower::follow(std::function<std::shared_ptr<View>()> input, std::function<void(const Rect&)> sitOn) {
    stop();
    input_ = std::move(input);
    sit_ = std::move(sitOn);
    auto& centre = NotificationCenter::defaultCenter();
    showToken_ = centre.addObserver(kKeyboardWillShowNotification, [this](const Notification& note) {
        this->sit(keyboardFrameFromUserInfo(note.userInfo, kKeyboardFrameEndUserInfoKey));
    });
    hideToken_ = centre.addObserver(kKeyboardWillHideNotification, [this](const Notification&) {
        auto input = input_ ? input_() : nullptr;
        // Once the input has resigned, the bar is left where it is.
        if (input && input->isFirstResponder()) this->sit(coveringFrame());
    });
}

void KeyboardFollower::stop() {
    showToken_.reset();
    hideToken_.reset();
}

bool KeyboardFollower::focus(View& input) {
    const unsigned long before = sittings_;
    if (!input.becomeFirstResponder()) return false;
    // A show notification during becomeFirstResponder() moves the count, say from 4 to 5, and the
    // bar is placed; an unchanged count means it still has to be.
    if (sittings_ == before && isFollowing()) sit(coveringFrame());
    return true;
}

Rect KeyboardFollower::coveringFrame() {
    const Keyboard& keyboard = Keyboard::shared();
    if (keyboard.isVisible()) return keyboard.shownFrame();
    const Rect screen = Screen::mainScreen().bounds();
    // On a screen 568 points high this gives y = 568, height 0.
    return {0, screen.height(), screen.width(), 0};
}

void KeyboardFollower::sit(const Rect& frame) {
    ++sittings_;
    if (sit_) sit_(frame);
}

}  // namespace platform
