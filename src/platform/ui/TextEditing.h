#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextMeasure.h"

#include <functional>
#include <memory>
#include <optional>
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

// Words are ICU's word segments: Chinese is split into words by its dictionary, and a
// punctuation mark, an emoji (with its modifiers and joiners) or a full-width sign is a
// segment of its own, never part of a word.
//
// The word around `position` (a double click selects it): the segment under the click, or
// the one that ends right before a space clicked after it; empty between two spaces.
Range wordRangeAt(const std::u16string& text, long position);
// Where the segment before `position` starts, spaces before the caret skipped
// (Ctrl+Backspace removes back to there, Ctrl+Left goes there).
long wordStartBefore(const std::u16string& text, long position);
// Where the segment after `position` ends, spaces after the caret skipped (Ctrl+Right).
long wordEndAfter(const std::u16string& text, long position);

// The edits a text input can take back (Ctrl+Z) and make again (Ctrl+Shift+Z): the text and
// the selection before and after each change typed, pasted, cut or deleted. Characters
// typed one after another at the caret make one step, and so do Backspaces in a row.
class TextUndoHistory {
public:
    struct State {
        std::u16string text;
        Range selection;
    };
    enum class Change { Typing, Deleting, Other };
    // A keystroke's one character is typing (a line break ends the run); more is a paste.
    static Change ofInserted(const std::u16string& text) {
        const bool one = text.size() == 1 || (text.size() == 2 && isHighSurrogate(text[0]));
        return one && text != u"\n" ? Change::Typing : Change::Other;
    }

    // Before a change, with the text and the selection as they are: a new step back, unless
    // the change goes on from where the last one of its kind left the caret. What was undone
    // can no longer be made again.
    void willChange(State before, Change change);
    // After the change: the text and the caret it left.
    void didChange(State after);
    // The state before the last change (which can then be made again), or after the last
    // change undone; nothing when there is none.
    std::optional<State> undo() { return step(undo_, redo_, false); }
    std::optional<State> redo() { return step(redo_, undo_, true); }
    // Text set in code when nobody edits starts the history anew.
    void clear();

private:
    struct Step {
        State before, after;
    };
    std::optional<State> step(std::vector<Step>& from, std::vector<Step>& to, bool forward);
    static constexpr size_t kMostSteps = 100;
    std::vector<Step> undo_, redo_;
    Change last_ = Change::Other;
};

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
    // The caret before `position`: 2 points wide, a line high (with even lines, its line's
    // extent exactly).
    Rect caretRect(long position) const;
    // The rectangles a selection covers, one a line.
    std::vector<Rect> selectionRects(Range range) const;
    // Where each line lies from top to bottom (its top and bottom edge), in order. The
    // empty text has one line.
    std::vector<std::pair<double, double>> lineExtents() const;
    // The glyph boundary nearest `x` on the line above (or below) the one `position` lies
    // on: Up and Down. From the first line Up goes to the start; from the last, Down to
    // the end.
    long positionOnAdjacentLine(long position, bool down, double x) const;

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
    // The finger has been held as long as a long press waits for (a right click has no
    // hold): the press happens now. False when the touch can no longer become one.
    bool held();
    // The finger lifted: a tap (or double tap) unless the touch was a drag or a long press.
    void ended(long position, int tapCount);
    void cancelled();

private:
    void stopTimer();
    // The long press: the caret where the finger is and the edit menu over it.
    bool press();

    std::weak_ptr<View> view_;
    Input input_;
    long down_ = 0;
    Point downAt_;
    bool tracking_ = false, dragging_ = false, pressed_ = false, dragSelects_ = true;
    std::shared_ptr<Timer> timer_;
};

}  // namespace platform
