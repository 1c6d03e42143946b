/*
 * Slides a short text bar down into a view and back out as a chain of steps: the end of the fall
 * starts the rise, at once or after a wait, and the end of the rise removes the label. Each
 * showing takes a new number from a table keyed by the label's address, and the later steps
 * compare their own number with the table's before acting. Showing again or hiding raises that
 * number, which disarms the steps still pending.
 */
#include "shell/DropNotice.h"

#include "platform/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <unordered_map>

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

namespace {

// Which showing of each notice label is the latest: the steps of an earlier one that come
// due later (its rise, its leaving) are skipped.
std::unordered_map<const Label*, unsigned>& noticeShowings() {
    // Entries outlive their labels, so a new label at a reused address goes on counting from the
    // old number instead of starting again at 1.
    static std::unordered_map<const Label*, unsigned> showings;
    return showings;
}

bool stillShowing(const Label& label, unsigned showing) {
    const auto found = noticeShowings().find(&label);
    return found != noticeShowings().end() && found->second == showing;
}

}  // namespace

void showDropNotice(std::shared_ptr<Label>& label, View& view, const std::string& text, double hold) {
    const double width = Screen::mainScreen().bounds().width();
    const Rect above{5, -30, width - 10, 26};
    if (!label) label = messageBar(above);
    // A label that left after its rise, or that sits in another view, is added here; one already
    // in place is only brought forward.
    if (label->superview().get() != &view) view.addSubview(label);
    view.bringSubviewToFront(label);
    // From here earlier steps are stale: once this is showing 3, a rise still waiting with number
    // 2 returns without moving the bar.
    const unsigned showing = ++noticeShowings()[label.get()];
    label->setText(text);
    label->setFrame(above);
    label->setAlpha(0);
    // The steps hold the label weakly, so a pending wait does not keep it alive after its screen
    // has let it go.
    std::weak_ptr<Label> weak = label;
    auto leave = [weak, showing](bool) {
        auto shown = weak.lock();
        if (shown && stillShowing(*shown, showing)) shown->removeFromSuperview();
    };
    auto rise = [weak, showing, above, leave] {
        auto shown = weak.lock();
        if (!shown || !stillShowing(*shown, showing)) return;
        animate(kDropNoticeRise, [shown, above] { shown->setFrame(above); }, leave);
    };
    auto fallen = [weak, showing, hold, rise](bool finished) {
        auto shown = weak.lock();
        if (!finished || !shown || !stillShowing(*shown, showing)) return;
        if (hold > 0)
            RunLoop::main().performAfter(hold, rise);
        else
            rise();
    };
    // The rise follows the fall (two animations of one frame begun together would leave it
    // where the second goes).
    auto shown = label;
    animate(
        kDropNoticeFall,
        [shown, width] {
            shown->setFrame({5, 5, width - 10, 26});
            shown->setAlpha(1);
        },
        fallen);
}

void hideDropNotice(const std::shared_ptr<Label>& label) {
    if (!label) return;
    // Raising the number stops a waiting rise from animating a label that has already been taken
    // away.
    ++noticeShowings()[label.get()];
    label->removeFromSuperview();
}

}  // namespace shell
