#include "shell/DropNotice.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace shell {

std::shared_ptr<Label> messageBar(const Rect& frame) {
    auto bar = std::make_shared<Label>(frame);
    bar->setBackgroundColor(Color::rgb255(58, 145, 32));
    bar->setTextColor(Color::whiteColor());
    bar->setFont(Font::boldSystemFontOfSize(14));
    bar->setTextAlignment(TextAlignment::Center);
    bar->setCornerRadius(4);
    bar->setClipsToBounds(true);
    return bar;
}

void showDropNotice(std::shared_ptr<Label>& label, View& view, const std::string& text) {
    const double width = Screen::mainScreen().bounds().width();
    const Rect above{5, -30, width - 10, 26};
    if (!label) label = messageBar(above);
    if (label->superview().get() != &view) view.addSubview(label);
    view.bringSubviewToFront(label);
    label->setText(text);
    label->setFrame(above);
    label->setAlpha(0);
    auto shown = label;
    // Two animations of the same frame begun together would leave it where the second
    // goes: the rise follows the fall.
    animate(
        kDropNoticeFall,
        [shown, width] {
            shown->setFrame({5, 5, width - 10, 26});
            shown->setAlpha(1);
        },
        [shown, above](bool finished) {
            if (!finished) return;
            animate(kDropNoticeRise, [shown, above] { shown->setFrame(above); });
        });
}

}  // namespace shell
