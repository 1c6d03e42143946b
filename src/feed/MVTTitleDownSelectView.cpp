/*
 * Builds a bar of icon buttons that slides in over a dimmed view, and takes it away again.
 * setSelectViewWith stores the titles and runs the whole build: the closing gestures, the empty
 * bar, one button per title, then the opening animation. The base class asks its subclasses
 * through virtual calls for icons, tags and button colour, and hands them taps and the closing.
 * They look icons and tags up by position and pass events to a weakly held delegate. A tapped
 * button does not close the menu by itself; that takes a call to selfremoveFromSuperview.
 */
#include "feed/MVTTitleDownSelectView.h"

#include "core/MVTPublicMethod.h"

#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

using namespace platform;

MVTTitleDownSelectView::MVTTitleDownSelectView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::black().withAlpha(0.2));
}

// Call it once per menu: each call adds another tap recognizer and bar, and appends to buttons_.
void MVTTitleDownSelectView::setSelectViewWith(const std::vector<std::string>& titles) {
    titleArray_ = titles;
    toAddSubjectTest();
}

// The bar is placed with its top 40 points above the view; the animation at the end of
// toAddSubjectTest brings it to 0.
void MVTTitleDownSelectView::initTitleView() {
    const double W = Screen::mainScreen().bounds().width();
    titleView_ = std::make_shared<View>(Rect(0, -40, W, kBarHeight));
    titleView_->setBackgroundColor(Color::rgb255(249, 253, 248));
    addSubview(titleView_);
}

// The menu must already be owned by a shared_ptr, because shared_from_this is used here. The
// closures hold it weakly: the menu owns the recognizer and the buttons, so a strong pointer
// inside them would keep it alive for good.
void MVTTitleDownSelectView::toAddSubjectTest() {
    // A tap on the dimmed area closes the menu; taps on the bar belong to its buttons.
    std::weak_ptr<MVTTitleDownSelectView> weak = std::static_pointer_cast<MVTTitleDownSelectView>(shared_from_this());
    auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->selfremoveFromSuperview();
    });
    // The bar is a direct subview, so its frame and the tap's location share the menu's
    // coordinates. Without this test a tap on the bar would close the menu too.
    tap->setShouldBegin([weak](GestureRecognizer& recognizer) {
        auto self = weak.lock();
        return self && !(self->titleView_ && self->titleView_->frame().contains(recognizer.locationInView(self.get())));
    });
    addGestureRecognizer(tap);
    // Going back with the menu open closes the menu, as a tap on the dimmed area does.
    setAccessibilityEscapeAction([weak] {
        if (auto self = weak.lock()) self->selfremoveFromSuperview();
    });

    initTitleView();
    const double W = Screen::mainScreen().bounds().width();
    // The titles share the screen width evenly: 4 titles on 320 points get 80 each. An empty list
    // takes the full width instead of dividing by zero, and the loop then makes no button.
    const double width = titleArray_.empty() ? W : W / double(titleArray_.size());
    auto clearPicture = MVTPublicMethod::imageViewWithColor(Color::clear())->image();
    auto pressedPicture = MVTPublicMethod::imageViewWithColor(Color::white(0.898, 0.3))->image();
    for (std::size_t i = 0; i < titleArray_.size(); ++i) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({double(i) * width, 0, width, kBarHeight});
        // The label's box runs from y 30 to 55, past the button's 50 points, so clipping keeps it
        // inside the bar.
        button->setClipsToBounds(true);
        button->setBackgroundImage(clearPicture);
        button->setBackgroundImage(pressedPicture, ControlStateHighlighted);
        if (whiteButtons()) button->setBackgroundColor(Color::whiteColor());
        auto label = std::make_shared<Label>(Rect(0, 30, width, 25));
        label->setBackgroundColor(Color::clear());
        label->setFont(Font::systemFontOfSize(10));
        label->setTextColor(Color::white(60.0 / 255));
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setLineBreakMode(LineBreakMode::TruncateHead);
        label->setText(titleArray_[i]);
        button->addSubview(label);
        const std::string icon = iconAt(i);
        // An empty icon name leaves the button with its text alone.
        if (!icon.empty()) {
            auto picture = std::make_shared<ImageView>(Rect((width - 25) / 2, 7, 25, 25));
            picture->setBackgroundColor(Color::clear());
            picture->setImage(Image::imageNamed(icon));
            button->addSubview(picture);
        }
        // The tag is how the delegate tells the buttons apart, since it receives only the button.
        button->setTag(tagAt(i));
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->tapped(static_cast<Button&>(control));
        });
        auto separator = std::make_shared<View>(Rect(width - 1, 10, 0.6, 30));
        separator->setBackgroundColor(Color::rgb255(217, 222, 216));
        button->addSubview(separator);
        titleView_->addSubview(button);
        buttons_.push_back(button);
    }
    // The animation holds the bar itself through this copy, so it does not need the menu.
    auto bar = titleView_;
    animate(kOpenSeconds, [bar, W] { bar->setFrame({0, 0, W, kBarHeight}); });
}

void MVTTitleDownSelectView::selfremoveFromSuperview() {
    // The flag is raised before closing() runs, so a delegate that calls back into this method
    // returns here at once and is told only one time.
    if (closed_) return;
    closed_ = true;
    // Closing already: the next going back is the screen's.
    setAccessibilityEscapeAction(nullptr);
    closing();
    const double W = Screen::mainScreen().bounds().width();
    auto bar = titleView_;
    std::weak_ptr<View> weak = shared_from_this();
    // The menu stays in its superview until the slide ends, or the bar would vanish at once. The
    // completion holds it weakly and does nothing if it has gone by then.
    animate(
        kCloseSeconds, [bar, W] {
            if (bar) bar->setFrame({0, -40, W, 40});
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
}

// ---- The view menu

std::string MVTDynamicSelectTitleDownSelectView::iconAt(std::size_t position) const {
    static const char* const icons[] = {"square_logo", "class_logo", "mine_logo"};
    return position < 3 ? icons[position] : "";
}

// Position 0 gives 11, 1 gives 10 and 2 gives 13. Icons and tags both go by position, so the
// titles must be passed in the same order as these tables.
int MVTDynamicSelectTitleDownSelectView::tagAt(std::size_t position) const {
    static const int tags[] = {11, 10, 13};
    return position < 3 ? tags[position] : 0;
}

void MVTDynamicSelectTitleDownSelectView::tapped(Button& button) {
    // With the delegate gone, the tap is dropped quietly.
    if (auto delegate = delegate_.lock()) delegate->selectButtonClick(button);
}

void MVTDynamicSelectTitleDownSelectView::closing() {
    if (auto delegate = delegate_.lock()) delegate->resetButton();
}

// ---- The composer menu

std::string MVTFeedTitleDownSelectView::iconAt(std::size_t position) const {
    static const char* const icons[] = {"feed_logo.png", "record_logo.png"};
    return position < 2 ? icons[position] : "";
}

// Tags equal positions here. From the third position on the tag is 0 again, the same as the first
// button's, so only two titles can be told apart.
int MVTFeedTitleDownSelectView::tagAt(std::size_t position) const { return position < 2 ? int(position) : 0; }

void MVTFeedTitleDownSelectView::tapped(Button& button) {
    if (auto delegate = delegate_.lock()) delegate->buttonClick(button);
}

void MVTFeedTitleDownSelectView::closing() {
    if (auto delegate = delegate_.lock()) delegate->setRightButton();
}
