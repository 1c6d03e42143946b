#pragma once

// The short green notices of the screens: a bar of white bold text, and the notice of a list
// screen that drops in at the top of the screen's view and slowly rises back out of sight,
// under the title bar.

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

// Shows `text` in `label` (made on the first call and kept there): at (5, −30) at alpha 0, in
// kDropNoticeFall seconds to (5, 5) at alpha 1, in front of the view's other parts, then in
// kDropNoticeRise seconds back to (5, −30).
void showDropNotice(std::shared_ptr<platform::Label>& label, platform::View& view, const std::string& text);

}  // namespace shell
