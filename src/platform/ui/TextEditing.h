#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextMeasure.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Timer;
class View;

// Editing rules shared by the text inputs, on UTF-16 text.
inline bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// What the Backspace key removes: the selection, or the character before the caret (a
// character outside the basic plane is two code units and goes as one). Length 0 when
// there is nothing to remove.
inline Range rangeRemovedByBackspace(const std::u16string& text, Range selection) {
    if (selection.length > 0) return selection;
    long loc = selection.location;
    if (loc <= 0) return {0, 0};
    long len = (loc >= 2 && isLowSurrogate(text[static_cast<size_t>(loc - 1)]) &&
                isHighSurrogate(text[static_cast<size_t>(loc - 2)]))
                   ? 2
                   : 1;
    return {loc - len, len};
}

// The character after `position` (two code units outside the basic plane): what the
// Delete key removes when nothing is selected. Length 0 at the end.
inline Range characterAfter(const std::u16string& text, long position) {
    const long size = static_cast<long>(text.size());
    if (position < 0 || position >= size) return {position, 0};
    const bool pair = position + 1 < size && isHighSurrogate(text[size_t(position)]) &&
                      isLowSurrogate(text[size_t(position + 1)]);
    return {position, pair ? 2 : 1};
}

// The word around `position` (a double click selects it): letters and digits run
// together, other characters stand alone; empty between two spaces.
Range wordRangeAt(const std::u16string& text, long position);
// Where the word before `position` starts, spaces before the caret skipped (Ctrl+Backspace
// removes back to there).
long wordStartBefore(const std::u16string& text, long position);

// Where the characters of an editable text lie as it is drawn (the same layout the
// drawing uses). Positions are UTF-16 code units; points are relative to the text's
// top-left corner. `width` 0: one line that runs on (a text field); otherwise lines wrap
// at `width` as a text view draws them.
class TextLayoutGeometry {
public:
    TextLayoutGeometry(std::u16string text, Font font, double width, TextAlignment alignment = TextAlignment::Left)
        : text_(std::move(text)), font_(std::move(font)), width_(width), alignment_(alignment) {}

    // The glyph boundary nearest `point`: a click there puts the caret at it.
    long positionAtPoint(Point point) const;
    // The caret before `position`: 2 points wide, a line high.
    Rect caretRect(long position) const;
    // The rectangles a selection covers, one a line.
    std::vector<Rect> selectionRects(Range range) const;

private:
    std::u16string text_;
    Font font_;
    double width_;
    TextAlignment alignment_;
};

// How a finger edits a text input, as the handset's text inputs take it: a tap puts the
// caret at the glyph boundary it lands on, a second tap selects the word there, a drag
// selects from where it began, and a long press shows the edit menu (选择 / 全选 / 粘贴).
// The input calls it from its touch handlers with the text position under the finger.
class TextTouchEditing {
public:
    // `become`: makes the input first responder (answers whether it is); `select` sets its
    // selection; `caret` answers the caret's rectangle in the input's points.
    struct Input {
        std::function<bool()> become;
        std::function<void(Range)> select;
        std::function<Rect(long)> caret;
    };
    ~TextTouchEditing();

    // `dragSelects`: a drag selects (a one-line field); otherwise it is the input's own
    // scroll and is no tap.
    void began(const std::shared_ptr<View>& view, Input input, long position, Point where, bool dragSelects);
    void moved(long position, Point where);
    // The finger lifted: a tap (or double tap) unless the touch was a drag or a long press.
    void ended(long position, int tapCount);
    void cancelled();

private:
    void stopTimer();

    std::weak_ptr<View> view_;
    Input input_;
    long down_ = 0;
    Point downAt_;
    bool tracking_ = false, dragging_ = false, pressed_ = false, dragSelects_ = true;
    std::shared_ptr<Timer> timer_;
};

}  // namespace platform
