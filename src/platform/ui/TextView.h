#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextMeasure.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class TextView;

// What a text view asks and tells its delegate (which also hears its scroll events).
// Ranges count UTF-16 code units.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView& view) { (void)view; return true; }
    virtual void textViewDidBeginEditing(TextView& view) { (void)view; }
    virtual bool textViewShouldEndEditing(TextView& view) { (void)view; return true; }
    virtual void textViewDidEndEditing(TextView& view) { (void)view; }
    // textView:shouldChangeTextInRange:replacementText: (Return arrives as "\n").
    virtual bool textViewShouldChangeText(TextView& view, Range range, const std::string& replacement) {
        (void)view;
        (void)range;
        (void)replacement;
        return true;
    }
    virtual void textViewDidChange(TextView& view) { (void)view; }
    virtual void textViewDidChangeSelection(TextView& view) { (void)view; }
};

// Editable (or read-only) text of many lines that scrolls; its content height follows
// the text as measured in its font and width.
class TextView : public ScrollView, public TextInput {
public:
    TextView();
    explicit TextView(const Rect& frame);
    ~TextView() override;

    std::string className() const override { return "TextView"; }
    std::string displayedText() const override { return text(); }

    std::string text() const;
    // Setting the text in code asks nobody and tells nobody.
    void setText(const std::string& text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& color) { textColor_ = color; markChanged(); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; markChanged(); }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    KeyboardType keyboardType() const override { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const override { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    EdgeInsets textContainerInset() const { return containerInset_; }
    void setTextContainerInset(const EdgeInsets& inset);

    void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate);
    std::shared_ptr<TextViewDelegate> textDelegate() const { return textDelegate_.lock(); }

    bool isEditing() const { return editing_; }
    Range selectedRange() const { return selection_; }
    // Moves the selection; the delegate hears textViewDidChangeSelection.
    void setSelectedRange(Range range);
    // The caret's rectangle before UTF-16 position `position`, in the view's content
    // coordinates (lines wrap as the text is drawn).
    Rect caretRectForPosition(long position) const;
    // The height the text needs at the view's width, insets included.
    double textHeight() const;

    bool canBecomeFirstResponder() const override { return editable_ || selectable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // Return types a line break (through the same checks as any character).
    void returnKeyPressed() override;
    std::u16string inputText() const override { return text_; }
    Range inputSelection() const override { return selection_; }
    void setInputSelection(Range range) override { setSelectedRange(range); }
    void deleteRange(Range range) override;
    bool undoEdit() override;
    bool redoEdit() override;
    std::optional<long> positionOnAdjacentLine(long position, bool down, double x) const override;
    double caretX(long position) const override;
    bool takesManyLines() const override { return true; }
    void setComposition(const std::u16string& text, long caret) override;
    std::u16string composition() const override { return composition_.text; }
    std::optional<Rect> inputCaretRect() const override {
        return caretRectForPosition(selection_.location + selection_.length);
    }

    // A tap puts the caret where it landed, a double tap selects the word, a long press
    // shows the edit menu; a drag scrolls.
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;
    bool touchesHeld(const Touches& touches) override;
    // The text position nearest `point` (content coordinates).
    long positionAtPoint(Point point) const;
    void setFrame(const Rect& frame) override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    // Replaces `range` with `replacement` when the delegate agrees, as a step of the undo
    // history; answers whether it did.
    bool replace(Range range, const std::u16string& replacement, TextUndoHistory::Change change);
    // Puts back a state of the undo history: nobody is asked, every listener hears of it.
    bool restore(std::optional<TextUndoHistory::State> state);
    // The text or the selection changed: the content size, the delegate, the caret in view.
    void textChanged();
    void updateContentSize();
    TextLayoutGeometry geometry() const;
    // Scrolls so the caret (the moving end of the selection) shows.
    void keepCaretInView();

    std::u16string text_;
    Font font_ = Font::systemFontOfSize(12);
    // The font as the text is laid out: an editable view's lines are all one height, whatever
    // their script, so its box grows by whole lines and typing Chinese does not make it jump.
    Font laidFont() const { return editable_ ? font_.withEvenLines() : font_; }
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    bool selectable_ = true;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    EdgeInsets containerInset_{8, 5, 8, 5};
    std::weak_ptr<TextViewDelegate> textDelegate_;
    bool editing_ = false;
    Range selection_;
    Composition composition_;  // what the desktop's input method composes, while editing
    // The lines as laid out (their top and bottom in the text), and the insets above and
    // below them as shown: the container's, smaller where the view is too short for a line.
    std::vector<std::pair<double, double>> lines_;
    double shownTop_ = 8, shownBottom_ = 8;
    TextTouchEditing touchEditing_;
    TextUndoHistory history_;
};

using TextViewRef = std::shared_ptr<TextView>;

}  // namespace platform
