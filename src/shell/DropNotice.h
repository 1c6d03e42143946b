#pragma once

// The short green notices of the screens: a bar of white bold text, and the notice of a list
// screen that drops in at the top of the screen's view, under the title bar, and slowly
// rises back out of sight.

#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

namespace platform {
class Label;
class View;
}  // namespace platform

namespace shell {

// A short green bar with white bold text, rounded, as the screens' confirmations show.
std::shared_ptr<platform::Label> messageBar(const platform::Rect& frame);

inline constexpr double kDropNoticeFall = 0.1;
inline constexpr double kDropNoticeRise = 2.0;
// How long a notice that must be read (a failure the person has to know of) stays whole
// under the title bar before it rises.
inline constexpr double kDropNoticeHold = 2.5;

// Shows `text` in `label` (made on the first call and kept there): at (5, −30) at alpha 0, in
// kDropNoticeFall seconds to (5, 5) at alpha 1, in front of the view's other parts; after
// `hold` seconds there, in kDropNoticeRise seconds back to (5, −30), where it leaves the view
// (out of sight is out of the screen: nothing behind the title bar still says it). A later
// notice in the same label takes its place at once.
void showDropNotice(std::shared_ptr<platform::Label>& label, platform::View& view, const std::string& text,
                    double hold = 0);
// Takes a notice off the screen at once (what it said no longer holds).
void hideDropNotice(const std::shared_ptr<platform::Label>& label);

}  // namespace shell
