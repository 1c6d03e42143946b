/*
 * Holds the drawing helpers the test screens share and the callback that ends their waiting
 * overlay. The helpers keep no state: they work from their arguments and the width of the main
 * screen. The callback is handed to each read started by the templates in the header, which use
 * its result to decide whether the outcome is still told.
 */
#include "tests/TestsScreen.h"

#include "homework/HomeworkStore.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace quiz {

void showNetworkBanner(int kind) {
    shell::showNetworkMessage(kind);
}

PagedListFooter::Style moreFooterStyle(bool framed) {
    const Color grey = Color::rgb255(242, 242, 242);
    PagedListFooter::Style style;
    style.width = Screen::mainScreen().bounds().width();
    style.height = 40;
    style.inset = 5;
    style.background = framed ? grey : Color::whiteColor();
    style.buttonBackground = Color::whiteColor();
    style.fontSize = 14;
    // Only one of the two looks is filled in: border and corners when framed, the top line
    // otherwise. The other's fields keep their defaults.
    if (framed) {
        style.border = grey;
        style.cornerRadius = 2;
    } else {
        style.rule = Color::rgb255(225, 225, 225);
    }
    return style;
}

double courseNameHeight(const std::string& name) {
    const double width = Screen::mainScreen().bounds().width() - 20;
    const Size size =
        TextMeasure::sizeWithFont(name, Font::systemFontOfSize(16), {width, 200}, LineBreakMode::CharWrap);
    // Measuring is bounded at 200 high, and a shorter result, such as that of an empty name, is
    // raised to 20.
    return size.height > 20 ? size.height : 20;
}

void showFilterChips(View& head, const std::vector<std::string>& texts, const ChipStyle& style,
                     std::function<void()> tapped) {
    // Old chips go first, so a repeated call replaces the row instead of adding to it.
    head.removeAllSubviews();
    double x = 5;
    for (const auto& text : texts) {
        const double w = TextMeasure::sizeWithFont(text, Font::systemFontOfSize(14)).width + 10;
        auto chip = Button::buttonWithType(ButtonType::Custom);
        chip->setFrame({x, 13, w, 30});
        chip->setBackgroundColor(style.background);
        if (style.borderWidth > 0) {
            chip->setBorderWidth(style.borderWidth);
            chip->setBorderColor(style.border);
        }
        chip->setCornerRadius(4);
        chip->setTitle(text);
        chip->setTitleColor(style.title);
        chip->titleLabel()->setFont(Font::systemFontOfSize(14));
        chip->addTarget(ControlEventTouchUpInside, [tapped](Control&) { tapped(); });
        head.addSubview(chip);
        // A text 28 wide makes a chip 38 wide at x 5, and the next starts at 48. The row never
        // wraps.
        x += w + 5;
    }
}

}  // namespace quiz

std::function<bool()> TestsScreen::overlayEnder() {
    // Held weakly, so a read still under way does not keep a closed screen alive; the callback
    // then returns false and the caller drops the outcome.
    std::weak_ptr<TestsScreen> weak = weakAs<TestsScreen>();
    return [weak] {
        auto self = weak.lock();
        if (self) self->showWaitingOverlay(false);
        return self != nullptr;
    };
}
