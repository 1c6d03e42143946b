/*
 * Edits one line of UTF-16 text held together with a selection, a sideways slide and an undo
 * history. Typing and deleting pass through replace, which asks the delegate, records a step,
 * moves the caret and tells listeners; undo and redo pass through restore, which asks nobody.
 * Positions count code units of the real text and become bullet positions only where secure text
 * is measured or drawn. Drawing, caret rectangles and touch positions all use the same slide, so a
 * change of text or selection must bring it up to date before the next redraw.
 */
#include "platform/ui/TextField.h"

#include "platform/Values.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace platform {

TextField::TextField() = default;

TextField::TextField(const Rect& frame) : Control(frame) {}

TextField::~TextField() = default;

std::string TextField::displayedText() const {
    if (!secure_) return fromUtf16(text_);
    std::string dots;
    // One bullet stands for a whole surrogate pair: "a" plus one emoji is three code units but
    // gives two bullets.
    for (size_t i = 0; i < text_.size(); ++i)
        if (!isLowSurrogate(text_[i])) dots += "\u2022";
    return dots;
}

std::string TextField::text() const { return fromUtf16(text_); }

void TextField::setText(const std::string& text) {
    std::u16string next = toUtf16(text);
    // Set in code while the person edits (a screen making a change of its own): a step
    // they can take back. Otherwise the history starts anew.
    const bool step = editing_ && next != text_;
    // The history needs the state before and after, so willChange and didChange must bracket the
    // assignments. Setting equal text while editing adds no step and keeps the history, though the
    // caret still goes to the end.
    if (step) history_.willChange({text_, selection_}, TextUndoHistory::Change::Other);
    else if (!editing_) history_.clear();
    text_ = std::move(next);
    selection_ = {static_cast<long>(text_.size()), 0};
    if (step) history_.didChange({text_, selection_});
    // Outside editing the text shows from its start; while editing, the slide is worked out again
    // for the caret at the end.
    scrollX_ = 0;
    if (editing_) keepCaretInView();
    markChanged();
}

void TextField::setSelectedRange(Range range) {
    long n = static_cast<long>(text_.size());
    // The location is clamped first so that n - loc cannot be negative. With five code units, {3,
    // 9} becomes {3, 2} and {-2, 4} becomes {0, 4}.
    long loc = std::clamp(range.location, 0L, n);
    selection_ = {loc, std::clamp(range.length, 0L, n - loc)};
    keepCaretInView();
    markChanged();
}

// Built anew on each call and laid out from the shown text, so positions passed in or read back
// must go through shownPosition and textPosition.
TextLayoutGeometry TextField::geometry() const {
    return TextLayoutGeometry(secure_ ? toUtf16(displayedText()) : text_, font_, 0);
}

Rect TextField::lineRect() const {
    Rect tr = textRect();
    double lineH = font_.lineHeight();
    return {tr.x(), tr.y() + (tr.height() - lineH) / 2, tr.width(), lineH};
}

// A position in the text to one in the shown text: secure entry shows one bullet a
// character, where a character outside the basic plane is two code units.
static long shownPosition(const std::u16string& text, long position, bool secure) {
    if (!secure) return position;
    // For "a", an emoji and "b", position 3 (before "b") gives 2, as the low half of the pair is
    // not counted.
    long shown = 0;
    for (long i = 0; i < position && i < static_cast<long>(text.size()); ++i)
        if (!isLowSurrogate(text[size_t(i)])) ++shown;
    return shown;
}

static long textPosition(const std::u16string& text, long shown, bool secure) {
    if (!secure) return shown;
    // The way back: in the same text, shown position 2 stops the first loop at code unit 2, inside
    // the pair, and the second loop steps on to 3. Without it an edit could split the pair.
    long i = 0;
    for (long seen = 0; i < static_cast<long>(text.size()) && seen < shown; ++i)
        if (!isLowSurrogate(text[size_t(i)])) ++seen;
    while (i < static_cast<long>(text.size()) && isLowSurrogate(text[size_t(i)])) ++i;
    return i;
}

void TextField::setComposition(const std::u16string& text, long caret) {
    // A secure field takes keys as they are; one not being edited has no caret to compose at.
    Composition next = secure_ || !editing_ ? Composition{} : Composition{text, caret};
    // The caret is compared too, since moving it inside an unchanged composition still needs a
    // redraw.
    if (next.text == composition_.text && next.caret == composition_.caret) return;
    composition_ = std::move(next);
    markChanged();
}

Rect TextField::caretRect(long position) const {
    Rect line = lineRect();
    // Only x comes from the layout; the height and y are those of the centred line, so the caret
    // is equally tall everywhere.
    Rect caret = geometry().caretRect(shownPosition(text_, position, secure_));
    return {line.x() + caret.x() - scrollX_, line.y(), 2, line.height()};
}

long TextField::positionAtPoint(Point point) const {
    Rect line = lineRect();
    // Undoes the shift made in caretRect: with the line at x 7 and a slide of 50, a touch at 27
    // looks up 70. The y is fixed at mid-line, so touches above or below the line count by x
    // alone.
    long shown = geometry().positionAtPoint({point.x - line.x() + scrollX_, line.height() / 2});
    return textPosition(text_, shown, secure_);
}

// Moves the slide no further than needed to show the end of the selection. Call it after text_,
// selection_ and editing_ are set, as it reads all of them, the last through textRect.
void TextField::keepCaretInView() {
    const double width = textRect().width();
    if (width <= 0 || text_.empty()) {
        scrollX_ = 0;
        return;
    }
    auto shapes = geometry();
    const double caretX = shapes.caretRect(shownPosition(text_, selection_.location + selection_.length, secure_)).x();
    const double textWidth = shapes.caretRect(shownPosition(text_, long(text_.size()), secure_)).x();
    // The 2 is the caret's width. In a field 100 wide, a caret at 150 gives a slide of 52 and
    // shows at 98. If the text then shrinks to 120, the clamp below pulls the slide back to 22.
    if (caretX - scrollX_ > width - 2) scrollX_ = caretX - width + 2;
    if (caretX - scrollX_ < 0) scrollX_ = caretX;
    // No room left over past the text's end.
    scrollX_ = std::clamp(scrollX_, 0.0, std::max(0.0, textWidth + 2 - width));
}

void TextField::setLeftView(const std::shared_ptr<View>& view) {
    // The old view must leave the hierarchy before the member is overwritten, or it would stay as
    // a subview nobody here tracks. Null just removes it.
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = view;
    if (view) addSubview(view);
    setNeedsLayout();
}

void TextField::setRightView(const std::shared_ptr<View>& view) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = view;
    if (view) addSubview(view);
    setNeedsLayout();
}

bool TextField::isClearButtonShown() const {
    if (text_.empty()) return false;
    switch (clearButtonMode_) {
        case TextFieldViewMode::Never: return false;
        case TextFieldViewMode::Always: return true;
        case TextFieldViewMode::WhileEditing: return editing_;
        case TextFieldViewMode::UnlessEditing: return !editing_;
    }
    return false;
}

void TextField::clearButtonTapped() {
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
    // The old text has to be recorded before it is cleared; the empty state given to didChange is
    // the one the following lines put in place.
    history_.willChange({text_, selection_}, TextUndoHistory::Change::Other);
    history_.didChange({});
    text_.clear();
    selection_ = {};
    scrollX_ = 0;
    markChanged();
    sendActionsForControlEvents(ControlEventEditingChanged);
}

bool TextField::becomeFirstResponder() {
    // Asking again while already editing succeeds without a second round of delegate calls and
    // events.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // Delegate calls and actions may drop the last outside reference to the field; this one keeps
    // it alive until the method returns. The other methods that take self do so for the same
    // reason.
    auto self = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    {
        // The guard covers only the change of responder and ends before show below. Another text
        // field resigning meanwhile calls hide on the same shared keyboard.
        Keyboard::SwitchGuard keepKeyboard;
        if (!View::becomeFirstResponder()) return false;
    }
    // Set before the slide is worked out, because side views and the clear button can depend on
    // editing and so change the width of textRect.
    editing_ = true;
    // Clearing here does not ask textFieldShouldClear or send EditingChanged, and the emptied
    // history means undo cannot bring the old text back.
    if (clearsOnBegin_) {
        text_.clear();
        history_.clear();
    }
    selection_ = {static_cast<long>(text_.size()), 0};
    keepCaretInView();
    markChanged();
    Keyboard::shared().show();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto self = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
    View::resignFirstResponder();
    editing_ = false;
    // An unfinished composition is dropped, not inserted. The undo history stays for the next time
    // the field is edited.
    composition_ = {};
    // Put away, the field shows its text from the start.
    scrollX_ = 0;
    markChanged();
    Keyboard::shared().hide();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    return true;
}

// On a refusal nothing has changed and false comes back. The range is clamped before the delegate
// sees it, so the delegate is never given one reaching outside the text.
bool TextField::replace(Range range, const std::u16string& replacement, TextUndoHistory::Change change) {
    long n = static_cast<long>(text_.size());
    range.location = std::clamp(range.location, 0L, n);
    range.length = std::clamp(range.length, 0L, n - range.location);
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, range, fromUtf16(replacement)))
        return false;
    history_.willChange({text_, selection_}, change);
    text_.replace(static_cast<size_t>(range.location), static_cast<size_t>(range.length), replacement);
    // The caret lands after the new text: replacing {1, 3} of "hello" with "a" leaves "hao" and
    // the caret at 2.
    selection_ = {range.location + static_cast<long>(replacement.size()), 0};
    history_.didChange({text_, selection_});
    keepCaretInView();
    markChanged();
    sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

// An empty state means there was no step to take, and listeners hear nothing. Text and selection
// were saved as a pair, so the selection needs no clamping.
bool TextField::restore(std::optional<TextUndoHistory::State> state) {
    if (!state) return false;
    auto self = shared_from_this();
    text_ = std::move(state->text);
    selection_ = state->selection;
    keepCaretInView();
    markChanged();
    sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

// The editing_ test comes first so that the history is not stepped while the field is not being
// edited.
bool TextField::undoEdit() { return editing_ && restore(history_.undo()); }

bool TextField::redoEdit() { return editing_ && restore(history_.redo()); }

void TextField::insertText(const std::string& text) {
    if (!editing_) return;
    auto self = shared_from_this();
    const std::u16string typed = toUtf16(text);
    replace(selection_, typed, TextUndoHistory::ofInserted(typed));
}

void TextField::deleteBackward() {
    if (!editing_) return;
    auto self = shared_from_this();
    Range range = rangeRemovedByBackspace(text_, selection_);
    // With nothing to remove, such as at the start of the text, the delegate is not asked and no
    // step is recorded.
    if (range.length == 0) return;
    // Removing a selection is recorded as a different kind of change from a plain backspace, so
    // the history can tell them apart.
    replace(range, u"", selection_.length > 0 ? TextUndoHistory::Change::Other : TextUndoHistory::Change::Deleting);
}

void TextField::deleteRange(Range range) {
    if (!editing_ || range.length <= 0) return;
    auto self = shared_from_this();
    replace(range, u"", TextUndoHistory::Change::Other);
}

// Inserts nothing and does not end editing itself; that is left to whoever handles the event.
void TextField::returnKeyPressed() {
    if (!editing_) return;
    auto self = shared_from_this();
    bool go = true;
    if (auto d = delegate()) go = d->textFieldShouldReturn(*this);
    if (go) sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
}

// The callbacks hold a bare this and must not run once the field is gone; began is handed a shared
// pointer along with them.
TextTouchEditing::Input TextField::touchInput() {
    return {[this] { return becomeFirstResponder(); }, [this](Range r) { setSelectedRange(r); },
            [this](long position) { return caretRect(position); }};
}

void TextField::touchesBegan(const Touches& touches) {
    Control::touchesBegan(touches);
    if (!isEnabled() || touches.empty()) return;
    Point p = touches.front()->locationInView(this);
    // A touch on the clear button starts no text touch, so it neither moves the caret nor begins
    // editing. The 30 must match touchesEnded and textRect.
    if (isClearButtonShown() && p.x >= bounds().width() - 30) return;
    touchEditing_.began(shared_from_this(), touchInput(), positionAtPoint(p), p, true);
}

void TextField::touchesMoved(const Touches& touches) {
    Control::touchesMoved(touches);
    if (touches.empty()) return;
    Point p = touches.front()->locationInView(this);
    touchEditing_.moved(positionAtPoint(p), p);
}

void TextField::touchesCancelled(const Touches& touches) {
    Control::touchesCancelled(touches);
    touchEditing_.cancelled();
}

bool TextField::touchesHeld(const Touches&) { return isEnabled() && touchEditing_.held(); }

void TextField::touchesEnded(const Touches& touches) {
    Control::touchesEnded(touches);
    if (!isEnabled() || touches.empty()) return;
    auto self = shared_from_this();
    Point p = touches.front()->locationInView(this);
    if (!bounds().contains(p)) {
        touchEditing_.cancelled();
        return;
    }
    // The clear button sits at the right end while shown.
    if (isClearButtonShown() && p.x >= bounds().width() - 30) {
        touchEditing_.cancelled();
        clearButtonTapped();
        return;
    }
    touchEditing_.ended(positionAtPoint(p), touches.front()->tapCount);
}

Rect TextField::textRect() const {
    Rect r = bounds();
    double left = 0, right = 0;
    // The same rule as in layoutSubviews; if the two differ, room is kept for a hidden view or
    // text runs under a visible one.
    auto shows = [&](TextFieldViewMode m) {
        return m == TextFieldViewMode::Always || (m == TextFieldViewMode::WhileEditing && editing_) ||
               (m == TextFieldViewMode::UnlessEditing && !editing_);
    };
    if (leftView_ && shows(leftViewMode_)) left = leftView_->frame().maxX();
    if (rightView_ && shows(rightViewMode_)) right = rightView_->frame().width();
    // The right view and the clear button share the right end, so the wider one counts, not their
    // sum.
    if (isClearButtonShown()) right = std::max(right, 30.0);
    double inset = borderStyle_ == TextBorderStyle::None ? 0 : 7;
    // A bordered field 200 wide with a left view of 20 and the clear button has its text at x 27,
    // 136 wide. The width stops at zero in a narrow field.
    return {r.x() + left + inset, r.y(), std::max(0.0, r.width() - left - right - 2 * inset), r.height()};
}

void TextField::layoutSubviews() {
    auto shows = [&](TextFieldViewMode m) {
        return m == TextFieldViewMode::Always || (m == TextFieldViewMode::WhileEditing && editing_) ||
               (m == TextFieldViewMode::UnlessEditing && !editing_);
    };
    if (leftView_) {
        Rect f = leftView_->frame();
        leftView_->setFrame({0, (bounds().height() - f.height()) / 2, f.width(), f.height()});
        leftView_->setHidden(!shows(leftViewMode_));
    }
    if (rightView_) {
        Rect f = rightView_->frame();
        rightView_->setFrame({bounds().width() - f.width(), (bounds().height() - f.height()) / 2, f.width(), f.height()});
        rightView_->setHidden(!shows(rightViewMode_));
    }
}

void TextField::draw(GraphicsContext& context, const Rect& rect) {
    Rect b = bounds();
    if (borderStyle_ == TextBorderStyle::RoundedRect) {
        context.setFillColor(Color::whiteColor());
        context.fillRoundedRect(b, 5);
        context.setStrokeColor(Color::white(0.8));
        context.setLineWidth(1);
        // Half a point in, the one-point stroke lies wholly inside the bounds.
        context.strokeRoundedRect(b.insetBy(0.5, 0.5), 5);
    } else if (borderStyle_ == TextBorderStyle::Line || borderStyle_ == TextBorderStyle::Bezel) {
        context.setStrokeColor(Color::darkGray());
        context.setLineWidth(1);
        context.strokeRect(b.insetBy(0.5, 0.5));
    }
    Rect tr = textRect();
    // While the input method composes, the field shows the text with the composition in
    // place of the selection, underlined, and the caret inside it.
    const bool composing = editing_ && !composition_.empty();
    const std::u16string composed = composing ? composition_.shownIn(text_, selection_) : std::u16string();
    // An empty field that is composing has text to show, so the placeholder gives way.
    const bool placeholder = text_.empty() && !composing;
    std::string shown = composing ? fromUtf16(composed) : placeholder ? placeholder_ : displayedText();
    Color color = placeholder ? placeholderColor_ : textColor_;
    Rect line = lineRect();
    context.save();
    // Keeps slid text out from under the side views; the full height leaves room for the underline
    // below the line.
    context.clipToRect({tr.x(), b.y(), tr.width(), b.height()});
    if (editing_ && selection_.length > 0 && !composing) {
        // The selection: a light blue behind the text.
        context.setFillColor(Color::rgba(0, 0.478, 1, 0.28));
        // Both ends are converted and then subtracted, as a length in code units is not one in
        // bullets: a selected emoji is 2 units but 1 bullet.
        const Range shownRange{shownPosition(text_, selection_.location, secure_),
                               shownPosition(text_, selection_.location + selection_.length, secure_) -
                                   shownPosition(text_, selection_.location, secure_)};
        for (const Rect& r : geometry().selectionRects(shownRange))
            context.fillRect({line.x() + r.x() - scrollX_, line.y(), r.width(), line.height()});
    }
    if (!shown.empty()) {
        // Slid left by scrollX_ when the caret is past the field's right edge.
        const double slide = placeholder ? 0 : scrollX_;
        // Widened by as much as it is moved, so the right edge stays put: 100 wide with a slide of
        // 52 becomes 152.
        Rect drawn{line.x() - slide, line.y(), line.width() + slide, line.height()};
        context.drawText(shown, drawn, font_, color, alignment_, LineBreakMode::Clip, 1);
    }
    if (composing) {
        // The composed text is not in text_, so it needs a layout of its own. No bullet conversion
        // is needed, because secure fields hold no composition.
        const TextLayoutGeometry laid(composed, font_, 0);
        context.setFillColor(textColor_);
        for (const Rect& r : laid.selectionRects(composition_.rangeIn(selection_)))
            context.fillRect({line.x() + r.x() - scrollX_, line.maxY() + 0.5, r.width(), 1});
        const Rect caret = laid.caretRect(composition_.caretIn(selection_));
        context.setFillColor(Color::rgba(0, 0.478, 1));
        // The inner max keeps the upper bound from falling below the lower one in a field under 2
        // wide, which std::clamp does not allow.
        context.fillRect({std::clamp(line.x() + caret.x() - scrollX_, tr.x(), std::max(tr.x(), tr.maxX() - 2)),
                          line.y(), 2, line.height()});
    } else if (editing_ && selection_.length == 0) {
        Rect caret = caretRect(selection_.location);
        context.setFillColor(Color::rgba(0, 0.478, 1));
        context.fillRect({std::clamp(caret.x(), tr.x(), std::max(tr.x(), tr.maxX() - 2)), line.y(), 2, line.height()});
    }
    // Lifts the clip, since the clear button lies outside textRect.
    context.restore();
    if (isClearButtonShown()) {
        // A grey disc with a white cross.
        const Rect disc{b.width() - 24, b.height() / 2 - 9, 18, 18};
        context.setFillColor(Color::white(0.7));
        context.fillEllipse(disc);
        context.setStrokeColor(Color::whiteColor());
        context.setLineWidth(1.6);
        const double arm = 3.6;
        context.beginPath();
        context.moveTo({disc.midX() - arm, disc.midY() - arm});
        context.lineTo({disc.midX() + arm, disc.midY() + arm});
        context.moveTo({disc.midX() + arm, disc.midY() - arm});
        context.lineTo({disc.midX() - arm, disc.midY() + arm});
        context.strokePath();
    }
    Control::draw(context, rect);
}

}  // namespace platform
