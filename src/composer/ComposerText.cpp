/*
 * Builds the bar that rides on the keyboard, edits a text view's text around its selection, and
 * gives the form composers their done bar, body sizing, voice parts and alerts. Nothing is kept
 * between calls: the functions work on the views, form or text handed to them, and the bars report
 * taps through the callbacks they were given. Positions in the text are counted in UTF-16 units,
 * so the edits convert the text first, replace it whole and then set the caret again.
 */
#include "composer/ComposerText.h"

#include "core/MVTAudioRecordAndTransCoding.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"

#include "platform/HttpMultipartForm.h"
#include "platform/UrlEncoding.h"
#include "platform/Values.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/TextView.h"

#include <algorithm>

using namespace platform;

namespace composer_text {

namespace {

// Marks the emoticon toggle, so that resetKeyboardBar finds it among the bar's subviews without a
// stored pointer.
constexpr int kEmojiToggleTag = 1;

// The part of the text a range covers, clamped to the text.
std::pair<size_t, size_t> clamp(const std::u16string& text, Range range) {
    // The start is bounded first because the bound of the length depends on it. In a text of 5
    // units {3, 10} becomes {3, 2}, {-1, 2} becomes {0, 2} and {9, 1} becomes {5, 0}, so replace
    // and erase do not get a position past the end, at which they would throw.
    const size_t at = std::min(static_cast<size_t>(std::max(0L, range.location)), text.size());
    const size_t length = std::min(static_cast<size_t>(std::max(0L, range.length)), text.size() - at);
    return {at, length};
}

}  // namespace

std::shared_ptr<View> makeKeyboardBar(double top, double width, std::function<void(Button&)> onFace,
                                      std::function<void()> onMention, std::function<void()> onDone) {
    auto bar = std::make_shared<View>(Rect(0, top, width, 40));
    bar->setBackgroundColor(Color::rgba(0.863, 0.875, 0.886));
    auto face = Button::buttonWithType(ButtonType::Custom);
    face->setFrame({5, 0, 40, 40});
    face->setTag(kEmojiToggleTag);
    face->setImage(Image::imageNamed("emoji"));
    face->setImage(Image::imageNamed("emoji_h"), ControlStateHighlighted);
    face->setImage(Image::imageNamed("emoji_h"), ControlStateSelected);
    face->setAccessibilityLabel("emoji");
    // The button itself is passed on, since its selected state is not changed here: togglePanel
    // flips it and acts on the new value.
    face->addTarget(ControlEventTouchUpInside, [onFace](Control& control) { onFace(static_cast<Button&>(control)); });
    bar->addSubview(face);
    auto mention = Button::buttonWithType(ButtonType::Custom);
    mention->setFrame({55, 0, 40, 40});
    mention->setImage(Image::imageNamed("post"));
    mention->setAccessibilityLabel("@");
    mention->addTarget(ControlEventTouchUpInside, [onMention](Control&) { onMention(); });
    bar->addSubview(mention);
    auto done = Button::buttonWithType(ButtonType::Custom);
    done->setFrame({width - 60, 5, 50, 30});
    done->setCornerRadius(2);
    done->setImage(Image::imageNamed("com_norl"));
    done->setImage(Image::imageNamed("com_sel"), ControlStateHighlighted);
    done->setAccessibilityLabel(localized("完成"));
    done->addTarget(ControlEventTouchUpInside, [onDone](Control&) { onDone(); });
    bar->addSubview(done);
    return bar;
}

void resetKeyboardBar(View& bar) {
    bar.setHidden(false);
    for (auto& sub : bar.subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(sub); button && button->tag() == kEmojiToggleTag)
            button->setSelected(false);
}

void insertMention(TextView& textView, const std::string& name) {
    std::u16string text = toUtf16(textView.text());
    const auto [at, length] = clamp(text, textView.selectedRange());
    const std::u16string mention = toUtf16("@" + name + " ");
    text.replace(at, length, mention);
    textView.setText(fromUtf16(text));
    // In "ab" with the caret at 1, the name "Li" inserts 4 units and the caret lands at 5, just
    // behind the space.
    textView.setSelectedRange({static_cast<long>(at + mention.size()), 0});
}

void deleteRange(TextView& textView, Range range) {
    std::u16string text = toUtf16(textView.text());
    const auto [at, length] = clamp(text, range);
    text.erase(at, length);
    textView.setText(fromUtf16(text));
    textView.setSelectedRange({static_cast<long>(at), 0});
}

void appendToken(TextView& textView, const std::string& token) {
    textView.setText(textView.text() + token);
    // The caret's place is the length in UTF-16 units, not the byte count of the string, which is
    // larger as soon as the text holds Chinese.
    textView.setSelectedRange({static_cast<long>(utf16Length(textView.text())), 0});
}

std::string mentionsText(const std::vector<Recipient>& picked) {
    std::string text;
    for (const auto& recipient : picked) {
        // The comma goes in front of each entry but the first, so none trails: A with user 7 and B
        // with user 9 give "@A :7,@B :9", and nobody picked gives an empty string.
        if (!text.empty()) text.push_back(',');
        text.push_back('@');
        text.append(recipient.name);
        text.append(" :");
        text.append(recipient.user);
    }
    return text;
}

double caretScrollOffset(double caretTop, double viewHeight) {
    // With a view 500 high the limit is 194: a caret at 194 gives 0, while one at 200 gives 200 -
    // 179 = 21. The 105 against the 90 adds 15 points of air once the page has to move.
    return caretTop > viewHeight - 216 - 90 ? caretTop - (viewHeight - 216 - 105) : 0;
}

// ---- The form composers

std::shared_ptr<View> makeDoneBar(double top, double width, std::function<void()> onDone) {
    auto bar = std::make_shared<View>(Rect(0, top, width, 40));
    bar->setBackgroundColor(Color::clear());
    const std::string done = localized("完成");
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
    // A text exactly as high as the limit still fits. With a limit of 100 a text of 130 makes the
    // body 130 high and answers 140.
    if (height <= limit) return 0;
    const Rect frame = body.frame();
    body.setFrame({frame.x(), frame.y(), frame.width(), height});
    return float(height + 10);
}

void keepCaretAboveKeyboard(ScrollView& form, TextView& body, double rowOffset, double viewHeight) {
    if (body.text().empty()) return;
    // The caret's rectangle is measured inside the body, so the row's offset is added to compare
    // it with the form.
    const double y = body.caretRectForPosition(body.selectedRange().location).y() + rowOffset;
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

// Holding the question weakly lets a composer call this whether or not one was ever asked: an
// alert that is gone or already answered is passed over.
void closeLeaveQuestion(const std::weak_ptr<AlertView>& question) {
    // As its 取消 would: the composer is closing of itself.
    if (auto alert = question.lock(); alert && alert->isVisible()) alert->dismissWithClickedButtonIndex(0, false);
}

std::shared_ptr<AlertView> askToLeave(std::weak_ptr<AlertViewDelegate> delegate, int tag) {
    auto alert = AlertView::make(localized("提示"), localized("放弃此次编辑?"), std::move(delegate), localized("取消"),
                                 {localized("确定")});
    alert->setTag(tag);
    alert->show();
    return alert;
}

}  // namespace composer_text
