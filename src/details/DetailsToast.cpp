// The detail screens' short messages.

#include "details/DetailsToast.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Where a screen's own toast stands on the window: below the navigation bar.
constexpr double kWindowToastY = 69;

}  // namespace

// The label is returned while it still fades; once the animation completes it is no longer in the
// host.
std::shared_ptr<Label> showDetailsToast(View& host, double y, const std::string& text) {
    const double W = Screen::mainScreen().bounds().width();
    auto label = std::make_shared<Label>(Rect(5, y, W - 10, 26));
    label->setBackgroundColor(Color::rgb255(58, 145, 32));
    label->setTextAlignment(TextAlignment::Center);
    label->setTextColor(Color::whiteColor());
    label->setFont(Font::boldSystemFontOfSize(14));
    label->setCornerRadius(4);
    label->setClipsToBounds(true);
    label->setText(text);
    // A window takes the label as an overlay, other hosts as a subview.
    if (auto* window = host.asWindow()) window->addOverlayView(label);
    else host.addSubview(label);
    // The closures share ownership of the label, so it lives on when the caller drops the result.
    // From y = 69 it rises to 34.
    animate(
        1.0,
        [label, W, y] {
            label->setAlpha(0);
            label->setFrame({5, y - 35, W - 10, 26});
        },
        [label](bool) { label->removeFromSuperview(); });
    return label;
}

// Without a key window nothing is shown.
void showWindowToast(const std::string& text) {
    if (auto window = Window::keyWindowRef()) showDetailsToast(*window, kWindowToastY, text);
}
