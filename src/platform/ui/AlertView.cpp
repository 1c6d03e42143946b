/*
 * Shows a centred box with a title, a message, an optional text field and buttons over a dimmed
 * cover, and reports the button chosen to a delegate. Setters only store values and ask for
 * layout; layoutSubviews then computes the whole box from them, including how much of the text
 * must scroll. A click passes through clickButtonAtIndex to dismissWithClickedButtonIndex, with
 * visible_ keeping a dismissal from being reported twice. The field takes the keyboard on show and
 * gives it up on dismissal, and the box is placed in the space above the keys meanwhile.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalOverlay.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

namespace {
// The width is fixed; only the height follows the content.
constexpr double kBoxWidth = 270;
constexpr double kButtonHeight = 44;
// The least room kept between the box and the screen's (or the keyboard's) edges.
constexpr double kScreenMargin = 20;
}  // namespace

AlertView::AlertView() : View(Window::controllerFrame()) { setBackgroundColor(Color::white(0, 0.4)); }

// Subviews need the alert to be owned by a shared pointer already, so they are made on
// first use rather than in the constructor.
void AlertView::build() {
    // Later calls find the box and return, so every entry point that needs the subviews can call
    // this first.
    if (box_) return;
    box_ = std::make_shared<View>(Rect(0, 0, kBoxWidth, 100));
    box_->setBackgroundColor(Color::white(0.97));
    box_->setCornerRadius(7);
    box_->setClipsToBounds(true);
    addSubview(box_);
    // The title and message scroll when they are taller than the screen leaves them, so
    // that the buttons below stay on screen.
    textArea_ = std::make_shared<ScrollView>(Rect(0, 0, kBoxWidth, 100));
    textArea_->setBackgroundColor(Color::clear());
    textArea_->setBounces(false);
    box_->addSubview(textArea_);
    titleLabel_ = std::make_shared<Label>(Rect(16, 20, kBoxWidth - 32, 22));
    titleLabel_->setFont(Font::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    // No line limit: the label wraps, and layoutSubviews sets its height from the measured text.
    titleLabel_->setNumberOfLines(0);
    textArea_->addSubview(titleLabel_);
    messageLabel_ = std::make_shared<Label>(Rect(16, 44, kBoxWidth - 32, 20));
    messageLabel_->setFont(Font::systemFontOfSize(14));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    textArea_->addSubview(messageLabel_);
}

AlertView::~AlertView() = default;

void AlertView::initWithTitle(const std::string& title, const std::string& message,
                              std::weak_ptr<AlertViewDelegate> delegate, const std::string& cancelButtonTitle,
                              const std::vector<std::string>& otherButtonTitles) {
    build();
    setTitle(title);
    setMessage(message);
    delegate_ = std::move(delegate);
    // On a new alert the cancel button gets index 0 and the others follow from 1; without a cancel
    // title the others start at 0 and cancelIndex_ is not set here.
    if (!cancelButtonTitle.empty()) cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
    for (auto& t : otherButtonTitles) addButtonWithTitle(t);
}

std::shared_ptr<AlertView> AlertView::make(const std::string& title, const std::string& message,
                                           std::weak_ptr<AlertViewDelegate> delegate,
                                           const std::string& cancelButtonTitle,
                                           const std::vector<std::string>& otherButtonTitles) {
    auto alert = std::make_shared<AlertView>();
    alert->initWithTitle(title, message, std::move(delegate), cancelButtonTitle, otherButtonTitles);
    return alert;
}

void AlertView::setTitle(const std::string& title) {
    build();
    title_ = title;
    titleLabel_->setText(title);
    setNeedsLayout();
}

void AlertView::setMessage(const std::string& message) {
    build();
    message_ = message;
    messageLabel_->setText(message);
    setNeedsLayout();
}

std::shared_ptr<Button> AlertView::makeButton(const std::string& title) { return modal_overlay::rowButton(title); }

long AlertView::addButtonWithTitle(const std::string& title) {
    build();
    auto button = makeButton(title);
    // The handler keeps a bare this, because a shared pointer stored in the alert's own button
    // would form a cycle and neither would be freed.
    const long index = modal_overlay::appendButton(buttons_, button, [this](long i) { clickButtonAtIndex(i); });
    box_->addSubview(button);
    setNeedsLayout();
    return index;
}

std::string AlertView::buttonTitleAtIndex(long index) const { return modal_overlay::titleAt(buttons_, index); }

long AlertView::firstOtherButtonIndex() const {
    // Returns the lowest index that isn't the cancel button's, or -1 when there is none.
    for (long i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) return i;
    return -1;
}

void AlertView::setAlertViewStyle(AlertViewStyle style) {
    build();
    style_ = style;
    // Going back to the default style discards the field and the text in it; changing between the
    // other styles keeps both.
    if (style == AlertViewStyle::Default) {
        if (field_) field_->removeFromSuperview();
        field_.reset();
    } else if (!field_) {
        // The y of 0 is a placeholder: layoutSubviews puts the field below the text.
        field_ = std::make_shared<TextField>(Rect(16, 0, kBoxWidth - 32, 28));
        field_->setBorderStyle(TextBorderStyle::Line);
        field_->setFont(Font::systemFontOfSize(14));
        box_->addSubview(field_);
    }
    // Set on each change, so a field kept from the secure style shows its text again under another
    // one.
    if (field_) field_->setSecureTextEntry(style == AlertViewStyle::SecureTextInput);
    setNeedsLayout();
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(long index) const {
    // There is at most one field; index 0 gives null too when the style has none.
    if (index != 0) return nullptr;
    return field_;
}

void AlertView::show() {
    build();
    // A second show while the alert is up does nothing.
    if (visible_) return;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    visible_ = true;
    // The alert is put up before the field asks for the keyboard. No window is named, so the
    // choice is left to modal_overlay.
    modal_overlay::show(self, nullptr);
    if (field_) {
        // The box was laid out centred before the keyboard came: lift it above the keys.
        field_->becomeFirstResponder();
        setNeedsLayout();
        layoutIfNeeded();
    }
}

void AlertView::clickButtonAtIndex(long index) {
    if (!visible_) return;
    // Holds the alert until the call ends, in case the delegate releases it in a callback.
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto d = delegate()) d->alertViewClickedButtonAtIndex(*this, index);
    // Does nothing if the delegate dismissed the alert while handling the click.
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(long index, bool animated) {
    (void)animated;
    if (!visible_) return;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto d = delegate()) d->alertViewWillDismiss(*this, index);
    // From here on further clicks and dismissals return early, including any made from the last
    // callback.
    visible_ = false;
    // The keyboard is given up while the field is still in the window.
    if (field_ && field_->isFirstResponder()) field_->resignFirstResponder();
    modal_overlay::hide(self);
    if (auto d = delegate()) d->alertViewDidDismiss(*this, index);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return modal_overlay::visibleList<AlertView>(); }

std::shared_ptr<AlertView> AlertView::topAlert() { return modal_overlay::front<AlertView>(); }

void AlertView::clearVisible() {
    // Marks the alerts as no longer visible without making the delegate callbacks from here.
    modal_overlay::clear<AlertView>([](AlertView& alert) { alert.visible_ = false; });
}

// Works downwards: measure the text, add up what must stay below it, give the text the room that
// is left, then place the field, the buttons and finally the box. The running y ends as the height
// of the box.
void AlertView::layoutSubviews() {
    if (!box_) return;
    const double inner = kBoxWidth - 32;
    double y = 20;
    Size ts = TextMeasure::size(title_, titleLabel_->font(), inner);
    titleLabel_->setFrame({16, y, inner, ts.height});
    // The 4-point gap is only needed between a title and a message.
    y += ts.height + (message_.empty() ? 0 : 4);
    Size ms = TextMeasure::size(message_, messageLabel_->font(), inner);
    messageLabel_->setFrame({16, y, inner, ms.height});
    // The full height of the text with 16 points under it, before any cut to fit the screen.
    const double textHeight = y + ms.height + 16;

    // What lies below the text: the field and the buttons, two side by side (cancel on the
    // left), otherwise one per row, cancel last.
    double below = field_ ? 28 + 12 : 0;
    // Two buttons share one row and count once; any other number takes a row each. A field with
    // two buttons needs 40 + 44.5 = 84.5 points.
    below += (buttons_.size() == 2 ? 1 : double(buttons_.size())) * (kButtonHeight + 0.5);
    const Rect b = bounds();
    const bool aboveKeys = field_ && field_->isFirstResponder();
    // On a 480-point screen with a 216-point keyboard this is 264 - 40 = 224, which leaves 139.5
    // for the text over a field and two buttons.
    const double room = (aboveKeys ? b.height() - Keyboard::shared().height() : b.height()) - 2 * kScreenMargin;
    // The text gets what the screen leaves it, and at least a few lines.
    const double textShown = std::min(textHeight, std::max(room - below, 60.0));
    textArea_->setFrame({0, 0, kBoxWidth, textShown});
    // The content keeps its full height, so whatever doesn't fit in the frame can be scrolled to.
    textArea_->setContentSize({kBoxWidth, textHeight});
    // Text that now fits goes back to the top, as it may have been scrolled while there was less
    // room.
    if (textShown >= textHeight) textArea_->setContentOffset({0, 0});
    y = textShown;

    if (field_) {
        field_->setFrame({16, y, inner, 28});
        y += 28 + 12;
    }
    if (buttons_.size() == 2) {
        // Each half is 134.75 points wide, leaving a 0.5-point gap in the middle. Places go by
        // index, and initWithTitle adds the cancel button first, hence on the left.
        buttons_[0]->setFrame({0, y + 0.5, kBoxWidth / 2 - 0.25, kButtonHeight});
        buttons_[1]->setFrame({kBoxWidth / 2 + 0.25, y + 0.5, kBoxWidth / 2 - 0.25, kButtonHeight});
        y += kButtonHeight + 0.5;
    } else {
        for (long i = 0; i < numberOfButtons(); ++i) {
            // Skipped here and placed after the loop, so that it ends up at the bottom although
            // its index is usually the lowest.
            if (i == cancelIndex_) continue;
            buttons_[static_cast<size_t>(i)]->setFrame({0, y + 0.5, kBoxWidth, kButtonHeight});
            y += kButtonHeight + 0.5;
        }
        if (cancelIndex_ >= 0 && cancelIndex_ < numberOfButtons()) {
            buttons_[static_cast<size_t>(cancelIndex_)]->setFrame({0, y + 0.5, kBoxWidth, kButtonHeight});
            y += kButtonHeight + 0.5;
        }
    }
    // Replaces the lighter grey set in build(); it shows through the half-point gaps between the
    // buttons as thin lines.
    box_->setBackgroundColor(Color::white(0.8));
    double top = (b.height() - y) / 2;
    // Centres the box between the top of the screen and the keys, but never closer to the top than
    // the margin: a 224-point box in 264 points sits at 20.
    if (aboveKeys) top = std::max(kScreenMargin, (b.height() - Keyboard::shared().height() - y) / 2);
    box_->setFrame({(b.width() - kBoxWidth) / 2, top, kBoxWidth, y});
}

}  // namespace platform
