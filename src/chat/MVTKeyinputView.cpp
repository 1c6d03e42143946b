/*
 * Builds the picture and emoticon buttons on the first layout pass and lays an MVTFacialView over
 * the whole panel when emoticons are asked for. The facial view is made once and kept, so later
 * requests only unhide it and bring it back to the front. This view acts as the facial view's
 * delegate and passes its events on to its own delegate, held weakly, so they are dropped once
 * that is gone. The chat mode flag must be set before the first layout, which decides for good
 * whether the buttons exist.
 */
#include "chat/MVTKeyinputView.h"

#include "core/InternationalControl.h"

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

void MVTKeyinputView::initWithFrame(const Rect& frame) {
    setFrame(frame);
    setBackgroundColor(Color::clear());
}

void MVTKeyinputView::layoutSubviews() {
    View::layoutSubviews();
    // Built once, the first time the panel is laid out; in chat mode there is nothing to
    // build until the emoticon panel is asked for.
    if (built_) return;
    built_ = true;
    if (!isFromChatView_) {
        // The handlers hold the view weakly because it owns the buttons that own them; a strong
        // pointer would form a cycle.
        std::weak_ptr<MVTKeyinputView> weak = std::static_pointer_cast<MVTKeyinputView>(shared_from_this());
        auto addEntry = [&](double x, const char* picture, const char* caption, bool emoji) {
            auto button = Button::buttonWithType(ButtonType::Custom);
            button->setFrame({x, 10, 52, 52});
            button->setImage(Image::imageNamed(picture));
            button->addTarget(ControlEventTouchUpInside, [weak, emoji](Control&) {
                auto self = weak.lock();
                if (!self) return;
                if (emoji)
                    self->emojiBtClick();
                else
                    self->imageBtClick();
            });
            addSubview(button);
            Font font = Font::systemFontOfSize(16);
            std::string text = localized(caption);
            double width = TextMeasure::sizeWithFont(text, font).width;
            // Centres the caption under its 52 point button: at x 10, a caption 32 wide starts at
            // 20 and ends at 52, around the button's middle at 36.
            auto label = std::make_shared<Label>(Rect(x + (52 - width) / 2, 70, width, 25));
            label->setFont(font);
            label->setText(text);
            label->setTextColor(Color::white(0.235));
            label->setTextAlignment(TextAlignment::Center);
            label->setBackgroundColor(Color::clear());
            addSubview(label);
        };
        addEntry(10, "bq", "表情", true);
        addEntry(75, "pic2", "图片", false);
    }
    type_ = 1;
}

// Any value other than 1 or 2 is stored without changing what is on screen.
void MVTKeyinputView::changType(int type) {
    type_ = type;
    if (type == 1) {
        if (emojiView_) emojiView_->setHidden(true);
    } else if (type == 2) {
        emojiBtClick();
    }
}

void MVTKeyinputView::emojiBtClick() {
    type_ = 2;
    if (emojiView_) {
        emojiView_->setIsFromChatView(isFromChatView_);
        emojiView_->setHidden(false);
        // Taken out so that the addSubview below puts it last, above buttons that may have been
        // added since.
        emojiView_->removeFromSuperview();
    } else {
        emojiView_ = std::make_shared<MVTFacialView>();
        emojiView_->initWithFrame({0, 0, frame().width(), frame().height()});
        emojiView_->setIsFromChatView(isFromChatView_);
        emojiView_->setDelegate(std::static_pointer_cast<MVTKeyinputView>(shared_from_this()));
    }
    addSubview(emojiView_);
}

void MVTKeyinputView::imageBtClick() {
    if (auto delegate = delegate_.lock()) delegate->imageClick();
}

void MVTKeyinputView::selectedFacialView(const std::string& token) {
    if (auto delegate = delegate_.lock()) delegate->selectedFacialView(token);
}

void MVTKeyinputView::sendMessage() {
    if (auto delegate = delegate_.lock()) delegate->sendMessage();
}
