#pragma once

// Pieces shared by the form composers built on the composer base (the notice and the
// homework composers): the body's delegate, the bar with "完成" over the keyboard, the
// body grown to its text, the voice parts of a send and the composers' alerts.

#include "platform/ui/AlertView.h"
#include "platform/ui/TextView.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class HttpMultipartForm;
class ScrollView;
class View;
}  // namespace platform

namespace form_composer {

// The body's delegate: an object of its own that hands the editing steps to the screen
// (Owner: textViewShouldBeginEditing, textViewDidBeginEditing, textViewDidEndEditing).
template <class Owner>
class BodyDelegate : public platform::TextViewDelegate {
public:
    explicit BodyDelegate(std::weak_ptr<Owner> owner) : owner_(std::move(owner)) {}
    bool textViewShouldBeginEditing(platform::TextView&) override {
        auto owner = owner_.lock();
        return owner ? owner->textViewShouldBeginEditing() : true;
    }
    void textViewDidBeginEditing(platform::TextView&) override {
        if (auto owner = owner_.lock()) owner->textViewDidBeginEditing();
    }
    void textViewDidEndEditing(platform::TextView&) override {
        if (auto owner = owner_.lock()) owner->textViewDidEndEditing();
    }

private:
    std::weak_ptr<Owner> owner_;
};

// The clear bar, 40 points high and `width` wide at `top`, with the button "完成" (as wide
// as its text plus 10) at its right end.
std::shared_ptr<platform::View> makeDoneBar(double top, double width, std::function<void()> onDone);

// A body whose text is taller than `limit` takes the text's height, keeping its place and
// width; the answer is the row's grown height (the text's height plus 10), or 0 when the
// body keeps its normal height.
float fitBodyToText(platform::TextView& body, double limit);

// While the body with text starts editing: when the caret's top plus `rowOffset` (the
// body's place in the form) lies below `viewHeight` - 276, the form scrolls, animated, by
// the difference, so the caret stays above the keyboard.
void keepCaretAboveKeyboard(platform::ScrollView& form, platform::TextView& body, double rowOffset,
                            double viewHeight);

// The voice take's parts of a send: the AMR file as "amr" (named after the device) and its
// length in whole seconds as "duration". Nothing without a take.
void appendVoiceParts(platform::HttpMultipartForm& form, const std::string& take);

// "提示" with the message and one button.
void showPrompt(const std::string& message, const std::string& button);

// "放弃此次编辑?" with "取消" (0) and "确定" (1), answered to `delegate`; shown.
std::shared_ptr<platform::AlertView> askToLeave(std::weak_ptr<platform::AlertViewDelegate> delegate, int tag = 0);

}  // namespace form_composer
