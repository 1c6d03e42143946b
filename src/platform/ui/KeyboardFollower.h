#pragma once

#include "platform/NotificationCenter.h"
#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>

namespace platform {

class View;

// Keeps an input bar at the bottom of a screen (a comment bar) sitting on the drawn keyboard
// as it comes and goes. `sitOn(frame)` lays the bar out on a keyboard whose frame, in screen
// points, is `frame`: the keyboard's end frame when it comes up; a frame of no height at the
// screen's bottom when it goes down while the bar's input is still being edited (lowered for
// a physical keyboard), so that the bar then sits at the bottom of the screen rather than
// where the keyboard was, over nothing. A keyboard going down as the editing ends is the
// screen's own to follow (its bar closes or stays, as the screen says).
class KeyboardFollower {
public:
    KeyboardFollower() = default;
    KeyboardFollower(const KeyboardFollower&) = delete;
    KeyboardFollower& operator=(const KeyboardFollower&) = delete;

    // Listens until stop() (or the follower's end). `input` answers the bar's input.
    void follow(std::function<std::shared_ptr<View>()> input, std::function<void(const Rect&)> sitOn);
    // The same for a screen held weakly: its input member and its operation that sits the bar.
    template <class Screen, class Input>
    void follow(std::weak_ptr<Screen> screen, std::shared_ptr<Input> Screen::*input,
                void (Screen::*sitOn)(const Rect&)) {
        follow(
            [screen, input]() -> std::shared_ptr<View> {
                auto self = screen.lock();
                return self ? (*self).*input : nullptr;
            },
            [screen, sitOn](const Rect& keyboard) {
                if (auto self = screen.lock()) ((*self).*sitOn)(keyboard);
            });
    }
    void stop();
    bool isFollowing() const { return static_cast<bool>(showToken_); }

    // Gives the bar's input the focus and sits the bar on the keyboard as it then stands:
    // when the keyboard comes up for it, its notification does so; when none comes (it is
    // down for a physical keyboard, or up already for another input), here. False when the
    // input did not take the focus.
    bool focus(View& input);

    // The frame the keyboard covers the screen with now: its own while up, else one of no
    // height at the screen's bottom.
    static Rect coveringFrame();

private:
    void sit(const Rect& frame);

    std::function<std::shared_ptr<View>()> input_;
    std::function<void(const Rect&)> sit_;
    ObserverToken showToken_, hideToken_;
    unsigned long sittings_ = 0;
};

}  // namespace platform
