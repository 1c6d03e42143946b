// The effects of the detail screen's actions that outlive the screen.

#include "details/ItemScope.h"

#include "details/MVTDetailsViewController.h"

#include "parts/PostRecord.h"

#include "core/Post.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

using namespace platform;

namespace {

// Where a screen's own toast stands on the window: below the navigation bar.
constexpr double kWindowToastY = 69;

}  // namespace

Json& ItemScope::record() const {
    static Json none;
    if (!item) return none = Json::object();
    if (!item->is_object()) *item = Json::object();
    return *item;
}

std::string ItemScope::id() const { return textOf(record(), "id"); }

void ItemScope::reloadOpener() const {
    if (auto row = opener.lock()) row->reloadOneCell();
}

void ItemScope::apply(const Json& fields) const {
    Json& item = record();
    if (fields.is_object())
        for (const auto& [name, value] : fields.items()) item[name] = value;
    reloadOpener();
}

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
    if (auto* window = host.asWindow()) window->addOverlayView(label);
    else host.addSubview(label);
    animate(
        1.0,
        [label, W, y] {
            label->setAlpha(0);
            label->setFrame({5, y - 35, W - 10, 26});
        },
        [label](bool) { label->removeFromSuperview(); });
    return label;
}

void showWindowToast(const std::string& text) {
    if (auto window = Window::keyWindowRef()) showDetailsToast(*window, kWindowToastY, text);
}
