#pragma once

// The text input the desktop's input method composes in, as the window host follows it.

#include <memory>

namespace platform {
class View;
}

class ComposingField {
public:
    // The input the method may compose in now: the one taking the keys
    // (Keyboard::inputTakingKeys), unless it hides its text (a password takes the keys as
    // they are) or is a text view shown read-only. Null otherwise.
    static std::shared_ptr<platform::View> target();

    // `target` is another input than the one held, or none where one was. An input is known
    // by what it is, not by a pointer that empties when it goes: one whose screen closed
    // (and took it along) is left all the same, even when nothing takes its place.
    bool isOther(const std::shared_ptr<platform::View>& target) const;
    void hold(const std::shared_ptr<platform::View>& target) { field_ = target; }
    // The input held, while it lives.
    std::shared_ptr<platform::View> input() const { return field_.lock(); }
    // What the method types or shows goes into the input held only while that input still
    // takes the keys as one the method composes in: never into another one, one under a
    // layer, or a password.
    bool takesText() const;

private:
    std::weak_ptr<platform::View> field_;
};
