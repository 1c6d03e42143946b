/*
 * Builds a strip of equally wide buttons from a list of titles, slides it in over a dimmed view
 * and slides it out again on closing. setSelectViewWith stores the titles and starts building and
 * showing; each button then forwards its taps to the delegate. Backdrop taps and the accessibility
 * escape both end in selfremoveFromSuperview, which tells the delegate first and leaves the view
 * tree only after the slide. The delegate must be set before the titles, because the buttons copy
 * it.
 */
#include "contacts/MVTContactTitleDownSelectView.h"

#include "core/MVTPublicMethod.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

using namespace platform;

namespace {

struct MenuItemLook {
    long tag;
    const char* icon;  // nullptr: no icon
};

// Chooses tag and icon by position, except that a lone title is the group item: with one title,
// position 0 gets tag 1 and not 0. The delegate sees only the tag, so the order of the titles must
// match these cases.
MenuItemLook menuItemLook(std::size_t position, std::size_t count) {
    if (count == 1) return {1, "add_group.png"};
    switch (position) {
        case 0: return {0, "add_friends.png"};
        case 1: return {1, "add_group.png"};
        case 2: return {2, "insert_class.png"};
        default: return {0, nullptr};
    }
}

}  // namespace

MVTContactTitleDownSelectView::MVTContactTitleDownSelectView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::rgba(0, 0, 0, kBackdropAlpha));
    auto tap = std::make_shared<TapGestureRecognizer>();
    // Captures plain this because the view holds the recognizer; a shared pointer here would make
    // the view keep itself alive.
    tap->setAction([this](GestureRecognizer&) { selfremoveFromSuperview(); });
    addGestureRecognizer(tap);
    // Going back with the menu open closes it, as a tap on the dimmed area does.
    setAccessibilityEscapeAction([this] { selfremoveFromSuperview(); });
}

void MVTContactTitleDownSelectView::setSelectViewWith(const std::vector<std::string>& titles) {
    titleArray_ = titles;
    toAddSubjectTest();
}

void MVTContactTitleDownSelectView::initTitleView() {
    const double width = Screen::mainScreen().bounds().width();
    titleView_ = std::make_shared<View>(Rect(0, kHiddenY, width, kStripHeight));
    titleView_->setBackgroundColor(Color::rgb255(249, 253, 248));
    items_.clear();
    // Without titles the strip stays empty but still exists, so toAddSubjectTest can add and slide
    // it; the return also avoids dividing by zero below.
    if (titleArray_.empty()) return;
    const double itemWidth = width / static_cast<double>(titleArray_.size());
    // Copying the weak pointer spares the buttons a capture of this and does not keep the delegate
    // alive.
    auto delegate = delegate_;
    for (std::size_t i = 0; i < titleArray_.size(); ++i) {
        const MenuItemLook look = menuItemLook(i, titleArray_.size());
        auto button = std::make_shared<Button>(Rect(static_cast<double>(i) * itemWidth, 0, itemWidth, kStripHeight));
        button->setClipsToBounds(true);
        button->setBackgroundImage(MVTPublicMethod::imageViewWithColor(Color::clear())->image());
        button->setBackgroundImage(MVTPublicMethod::imageViewWithColor(Color::rgb255(229, 229, 229, 0.3))->image(),
                                   ControlStateHighlighted);
        auto caption = std::make_shared<Label>(Rect(0, 30, itemWidth, 25));
        caption->setBackgroundColor(Color::clear());
        caption->setFont(Font::systemFontOfSize(10));
        caption->setTextColor(Color::rgb255(60, 60, 60));
        caption->setTextAlignment(TextAlignment::Center);
        caption->setNumberOfLines(0);
        caption->setText(titleArray_[i]);
        button->addSubview(caption);
        if (look.icon) {
            // Centres the 25 wide icon: an item 160 wide puts it at x 67.5.
            auto icon = std::make_shared<ImageView>(Rect((itemWidth - 25) / 2, 7, 25, 25));
            icon->setBackgroundColor(Color::clear());
            icon->setImage(Image::imageNamed(look.icon));
            icon->setAccessibilityIdentifier(look.icon);
            button->addSubview(icon);
        }
        button->setTag(look.tag);
        button->setAccessibilityLabel(titleArray_[i]);
        button->addTarget(ControlEventTouchUpInside, [delegate](Control& sender) {
            // The cast holds because this action is added to Buttons only. The tap is just
            // forwarded; closing the menu is not done here.
            if (auto owner = delegate.lock()) owner->buttonClick(static_cast<Button&>(sender));
        });
        auto separator = std::make_shared<View>(Rect(itemWidth - 1, 10, 0.6, 30));
        separator->setBackgroundColor(Color::rgb255(217, 222, 216));
        button->addSubview(separator);
        titleView_->addSubview(button);
        items_.push_back(button);
    }
}

void MVTContactTitleDownSelectView::toAddSubjectTest() {
    // Must come first, as it creates the strip that is added and animated below.
    initTitleView();
    addSubview(titleView_);
    const double width = Screen::mainScreen().bounds().width();
    auto strip = titleView_;
    animate(kShowTime, [strip, width] { strip->setFrame({0, 0, width, kStripHeight}); });
}

void MVTContactTitleDownSelectView::selfremoveFromSuperview() {
    // A second tap during the slide would otherwise notify the delegate and start the animation
    // again. The flag is never reset, so a closed menu is not reused.
    if (closing_) return;
    closing_ = true;
    // Closing already: the next going back is the screen's.
    setAccessibilityEscapeAction(nullptr);
    if (auto owner = delegate_.lock()) owner->setRightButton();
    const double width = Screen::mainScreen().bounds().width();
    auto strip = titleView_;
    // The delegate may already have dropped its pointer to the menu, so the completion holds this
    // one until the view is removed. It requires the menu to be owned by a shared_ptr.
    auto self = std::static_pointer_cast<MVTContactTitleDownSelectView>(shared_from_this());
    animate(
        kCloseTime,
        [strip, width] {
            // Height 40 rather than kStripHeight makes the frame end at y 0 (-40 + 40), just above
            // the visible area.
            if (strip) strip->setFrame({0, kHiddenY, width, 40});
        },
        [self](bool) { self->removeFromSuperview(); });
}
