/*
 * Gives the form composers the bar that ends typing, the sizing and scrolling that keep a long
 * body usable, the voice parts of a send, and their alerts. The functions share no state and act
 * on the views and the form passed in. Sizing changes the body alone and answers a row height for
 * the caller to use, while scrolling moves the form directly.
 */
#include "composer/FormComposerParts.h"

#include "core/MVTAudioRecordAndTransCoding.h"
#include "core/MVTPublicMethod.h"
#include "shell/InternationalControl.h"

#include "platform/HttpMultipartForm.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace form_composer {

std::shared_ptr<View> makeDoneBar(double top, double width, std::function<void()> onDone) {
    auto bar = std::make_shared<View>(Rect(0, top, width, 40));
    bar->setBackgroundColor(Color::clear());
    const std::string done = localized("完成");
    // Measured in the same font as the title below, because this width also sets the button's left
    // edge: a text 28 wide gives a button of 38 that ends flush with the bar.
    const double buttonWidth = TextMeasure::sizeWithFont(done, Font::systemFontOfSize(14)).width + 10;
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({width - buttonWidth, 0, buttonWidth, 40});
    button->setBackgroundColor(Color::rgba(0.863, 0.875, 0.886));
    button->setCornerRadius(2);
    button->setTitle(done);
    button->setTitleColor(Color::black());
    button->titleLabel()->setFont(Font::systemFontOfSize(14));
    button->addTarget(ControlEventTouchUpInside, [onDone = std::move(onDone)](Control&) { onDone(); });
    bar->addSubview(button);
    return bar;
}

float fitBodyToText(TextView& body, double limit) {
    const double height = body.contentSize().height;
    // The 0 means that the row keeps its normal height, so a body at or under the limit is not
    // resized.
    if (height <= limit) return 0;
    const Rect frame = body.frame();
    body.setFrame({frame.x(), frame.y(), frame.width(), height});
    return float(height + 10);
}

void keepCaretAboveKeyboard(ScrollView& form, TextView& body, double rowOffset, double viewHeight) {
    if (body.text().empty()) return;
    const double y = body.caretRectForPosition(body.selectedRange().location).y() + rowOffset;
    // In a view 480 high the line is at 204: a caret at 250 scrolls the form to 46, one at 204
    // leaves it alone.
    if (y > viewHeight - 276) form.setContentOffset({0, y - (viewHeight - 276)}, true);
}

void appendVoiceParts(HttpMultipartForm& form, const std::string& take) {
    if (take.empty()) return;
    form.appendPartWithFile("amr", MVTAudioRecordAndTransCoding::amrPathForName(take),
                            percentEscape("来自" + MVTPublicMethod::currentDevicemodel() + "的音频.amr"),
                            "application/octet-stream");
    form.appendPart("duration", std::to_string(MVTPublicMethod::getVedioLength(take)));
}

void showPrompt(const std::string& message, const std::string& button) {
    AlertView::make(localized("提示"), message, {}, button)->show();
}

std::shared_ptr<AlertView> askToLeave(std::weak_ptr<AlertViewDelegate> delegate, int tag) {
    auto alert = AlertView::make(localized("提示"), localized("放弃此次编辑?"), std::move(delegate), localized("取消"),
                                 {localized("确定")});
    alert->setTag(tag);
    alert->show();
    return alert;
}

}  // namespace form_composer
