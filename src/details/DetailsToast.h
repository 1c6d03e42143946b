#pragma once

#include <memory>
#include <string>

namespace platform {
class Label;
class View;
}  // namespace platform

// The short green message of the detail screens: at `y` in `host`, fading upwards over a
// second.
std::shared_ptr<platform::Label> showDetailsToast(platform::View& host, double y, const std::string& text);
// The same when no screen of theirs is left to show it: over the window, wherever the user
// now is.
void showWindowToast(const std::string& text);
