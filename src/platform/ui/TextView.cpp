/*
 * Keeps the text as UTF-16 and edits, lays out and draws it inside a scroll view. Typing and
 * deleting go through replace(), which asks the delegate, records an undo step and ends in
 * textChanged(), where the text is measured again, the delegate told and the caret scrolled into
 * view; undo and redo join at restore() without asking. updateContentSize() stores the line
 * extents and shown insets that the caret, hit testing and draw() share, so it has to run again
 * when the text, font, frame or container inset changes.
 */
#include "platform/ui/TextView.h"

#include "platform/Values.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Measures nothing: lines_ stays empty until a setter such as setText() or setFrame() runs
// updateContentSize().
TextView::TextView() { setBackgroundColor(Color::whiteColor()); }

TextView::TextView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::whiteColor());
    updateContentSize();
}

TextView::~TextView() = default;

std::string TextView::text() const { return fromUtf16(text_); }

// The caret goes to the end in every case. Setting the same text during editing leaves the undo
// history as it is.
void TextView::setText(const std::string& text) {
    std::u16string next = toUtf16(text);
    // Set in code while the person edits (a screen making a change of its own, such as a
    // deletion it makes itself): a step they can take back. Otherwise the history starts
    // anew.
    const bool step = editing_ && next != text_;
    // The history takes the old text and selection here, before text_ is overwritten, and the new
    // ones in didChange() below.
    if (step) history_.willChange({text_, selection_}, TextUndoHistory::Change::Other);
    else if (!editing_) history_.clear();
    text_ = std::move(next);
    selection_ = {static_cast<long>(text_.size()), 0};
    if (step) history_.didChange({text_, selection_});
    updateContentSize();
    markChanged();
}

void TextView::setFont(const Font& font) {
    font_ = font;
    updateContentSize();
    markChanged();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    // laidFont() uses even lines only for an editable view, so the flag alone can change the line
    // heights.
    updateContentSize();
    markChanged();
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
    containerInset_ = inset;
    updateContentSize();
}

void TextView::setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) {
    // Held weakly here, so textDelegate() can come back null and each use checks it. The base
    // class gets the same object for its scroll events.
    textDelegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void TextView::setFrame(const Rect& frame) {
    // The base class goes first, because the measuring below reads the new bounds().
    ScrollView::setFrame(frame);
    updateContentSize();
}

double TextView::textHeight() const {
    double width = std::max(0.0, bounds().width() - containerInset_.left - containerInset_.right);
    std::string t = fromUtf16(text_);
    // A text ending in a line break has an empty last line that still takes its height.
    double h = t.empty() ? laidFont().laidLineHeight() : TextMeasure::size(t, laidFont(), width).height;
    if (!t.empty() && t.back() == '\n') h += laidFont().laidLineHeight();
    return h + containerInset_.top + containerInset_.bottom;
}

void TextView::updateContentSize() {
    // The insets give way (evenly) where the view is too short to show its tallest line
    // between them, so that a line shows whole at any height that holds one.
    double tallest = laidFont().laidLineHeight();
    lines_ = geometry().lineExtents();
    for (const auto& [top, bottom] : lines_) tallest = std::max(tallest, bottom - top);
    const double inset = containerInset_.top + containerInset_.bottom;
    // With insets of 8 and 8 and a tallest line of 15, a view 25 high has 10 to spare, shown as 5
    // and 5; from 31 up the insets are whole, and at 15 or less they are gone.
    const double spare = std::clamp(bounds().height() - tallest, 0.0, inset);
    shownTop_ = inset > 0 ? spare * containerInset_.top / inset : 0;
    shownBottom_ = spare - shownTop_;
    // textHeight() counts the full insets, so they are swapped for the shown ones. In the 25 point
    // view one line gives 31 - 16 + 10 = 25, which leaves nothing to scroll.
    setContentSize({bounds().width(), textHeight() - inset + spare});
}

void TextView::setSelectedRange(Range range) {
    long n = static_cast<long>(text_.size());
    long loc = std::clamp(range.location, 0L, n);
    // The length is cut to what remains after the clamped location: in 10 units of text, {8, 5}
    // becomes {8, 2}.
    Range r{loc, std::clamp(range.length, 0L, n - loc)};
    // An unchanged range tells nobody, so a delegate that sets the same range again from its
    // callback does not loop.
    if (r == selection_) return;
    selection_ = r;
    keepCaretInView();
    markChanged();
    if (auto d = textDelegate()) d->textViewDidChangeSelection(*this);
}

TextLayoutGeometry TextView::geometry() const {
    // At least one point wide, even where the insets take up the whole view.
    double width = std::max(1.0, bounds().width() - containerInset_.left - containerInset_.right);
    return TextLayoutGeometry(text_, laidFont(), width, alignment_);
}

Rect TextView::caretRectForPosition(long position) const {
    position = std::clamp(position, 0L, static_cast<long>(text_.size()));
    Rect caret = geometry().caretRect(position);
    // Offset by the inset as shown, not the container's own top, to match where draw() puts the
    // text. positionAtPoint() takes off the same offsets.
    return caret.offsetBy(containerInset_.left, shownTop_);
}

long TextView::positionAtPoint(Point point) const {
    return geometry().positionAtPoint({point.x - containerInset_.left, point.y - shownTop_});
}

void TextView::keepCaretInView() {
    if (!editing_ || bounds().height() <= 0) return;
    Rect caret = caretRectForPosition(selection_.location + selection_.length);
    // The caret's whole line shows inside the insets, where the text is drawn (see draw): the
    // line's own extent, taller than the caret where a fallback font (Chinese) sets it.
    double top = caret.y() - shownTop_, bottom = caret.maxY() - shownTop_;
    // The line is found by the caret's middle, since the caret may be shorter than its line.
    for (const auto& [lineTop, lineBottom] : lines_)
        if (lineTop <= caret.midY() - shownTop_ && caret.midY() - shownTop_ <= lineBottom) {
            top = std::min(top, lineTop);
            bottom = std::max(bottom, lineBottom);
        }
    // The rectangle takes in both shown insets. A line at 100 to 115 in the text, with insets of
    // 8, is drawn at 108 to 123 and asks for 100 to 131, so it ends up clear of both edges.
    scrollRectToVisible({caret.x(), top, caret.width(), bottom - top + shownTop_ + shownBottom_}, false);
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // A read-only view that can be selected takes focus without a keyboard, editing state or
    // delegate calls.
    if (!editable_) return View::becomeFirstResponder();
    // Keeps the view alive through the delegate calls, which may drop the last other reference to
    // it.
    auto self = shared_from_this();
    if (auto d = textDelegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    {
        Keyboard::SwitchGuard keepKeyboard;
        if (!View::becomeFirstResponder()) return false;
    }
    // Set before the delegate hears of it, so text it inserts from that callback is accepted.
    editing_ = true;
    selection_ = {static_cast<long>(text_.size()), 0};
    markChanged();
    Keyboard::shared().show();
    if (auto d = textDelegate()) d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto self = shared_from_this();
    if (editing_) {
        // A refusal leaves the view first responder and still editing, with its composition
        // untouched.
        if (auto d = textDelegate(); d && !d->textViewShouldEndEditing(*this)) return false;
    }
    View::resignFirstResponder();
    composition_ = {};
    if (!editing_) return true;
    // Cleared before the delegate is told, so a setText() from that callback starts the undo
    // history anew instead of adding a step.
    editing_ = false;
    markChanged();
    Keyboard::shared().hide();
    if (auto d = textDelegate()) d->textViewDidEndEditing(*this);
    return true;
}

// Replacing {1, 3} of "hello" with "a" gives "hao" with the caret at 2. The delegate is asked
// about the clamped range before anything changes, so a refusal leaves text, selection and history
// alone. Callers keep the view alive across the call.
bool TextView::replace(Range range, const std::u16string& replacement, TextUndoHistory::Change change) {
    long n = static_cast<long>(text_.size());
    range.location = std::clamp(range.location, 0L, n);
    range.length = std::clamp(range.length, 0L, n - range.location);
    if (auto d = textDelegate(); d && !d->textViewShouldChangeText(*this, range, fromUtf16(replacement)))
        return false;
    history_.willChange({text_, selection_}, change);
    text_.replace(static_cast<size_t>(range.location), static_cast<size_t>(range.length), replacement);
    selection_ = {range.location + static_cast<long>(replacement.size()), 0};
    history_.didChange({text_, selection_});
    textChanged();
    return true;
}

void TextView::textChanged() {
    // Measured before the delegate is told, so it reads a content size that fits the new text.
    updateContentSize();
    markChanged();
    if (auto d = textDelegate()) {
        d->textViewDidChangeSelection(*this);
        d->textViewDidChange(*this);
    }
    // After the delegate, which may have given the view another height.
    keepCaretInView();
}

bool TextView::restore(std::optional<TextUndoHistory::State> state) {
    if (!state) return false;
    auto self = shared_from_this();
    text_ = std::move(state->text);
    selection_ = state->selection;
    textChanged();
    return true;
}

// The editing check comes first, so outside editing the history does not step back at all.
bool TextView::undoEdit() { return editing_ && restore(history_.undo()); }

bool TextView::redoEdit() { return editing_ && restore(history_.redo()); }

void TextView::insertText(const std::string& text) {
    if (!editing_) return;
    auto self = shared_from_this();
    const std::u16string typed = toUtf16(text);
    replace(selection_, typed, TextUndoHistory::ofInserted(typed));
}

void TextView::deleteBackward() {
    if (!editing_) return;
    auto self = shared_from_this();
    Range range = rangeRemovedByBackspace(text_, selection_);
    // Nothing to remove: the delegate is not asked and no undo step is recorded.
    if (range.length == 0) return;
    replace(range, u"", selection_.length > 0 ? TextUndoHistory::Change::Other : TextUndoHistory::Change::Deleting);
}

void TextView::deleteRange(Range range) {
    if (!editing_ || range.length <= 0) return;
    auto self = shared_from_this();
    replace(range, u"", TextUndoHistory::Change::Other);
}

// Here x is measured in the text, without the left inset, as caretX() gives it;
// caretRectForPosition() includes the inset.
std::optional<long> TextView::positionOnAdjacentLine(long position, bool down, double x) const {
    return geometry().positionOnAdjacentLine(position, down, x);
}

double TextView::caretX(long position) const { return geometry().caretRect(position).x(); }

void TextView::returnKeyPressed() { insertText("\n"); }

// The composition stays out of text_ and the undo history; draw() merely shows it in place.
// Outside editing the call clears whatever was there.
void TextView::setComposition(const std::u16string& text, long caret) {
    Composition next = editing_ ? Composition{text, caret} : Composition{};
    if (next.text == composition_.text && next.caret == composition_.caret) return;
    composition_ = std::move(next);
    markChanged();
}

void TextView::touchesBegan(const Touches& touches) {
    ScrollView::touchesBegan(touches);
    if (touches.empty() || !editable_) return;
    Point p = touches.front()->locationInView(this);
    // Focus and selection are handed over as callbacks for touchEditing_ to call. They hold a bare
    // this, so they must not run once the view is gone.
    touchEditing_.began(
        shared_from_this(),
        {[this] { return becomeFirstResponder(); }, [this](Range r) { setSelectedRange(r); },
         [this](long position) { return caretRectForPosition(position); }},
        positionAtPoint(p), p, false);
}

void TextView::touchesMoved(const Touches& touches) {
    ScrollView::touchesMoved(touches);
    if (touches.empty()) return;
    Point p = touches.front()->locationInView(this);
    touchEditing_.moved(positionAtPoint(p), p);
}

void TextView::touchesCancelled(const Touches& touches) {
    ScrollView::touchesCancelled(touches);
    touchEditing_.cancelled();
}

bool TextView::touchesHeld(const Touches&) { return editable_ && touchEditing_.held(); }

void TextView::touchesEnded(const Touches& touches) {
    ScrollView::touchesEnded(touches);
    if (touches.empty() || !editable_) return;
    auto self = shared_from_this();
    Point p = touches.front()->locationInView(this);
    // A finger lifted outside the view cancels the gesture instead of ending it.
    if (!bounds().contains(p)) {
        touchEditing_.cancelled();
        return;
    }
    touchEditing_.ended(positionAtPoint(p), touches.front()->tapCount);
}

void TextView::draw(GraphicsContext& context, const Rect& rect) {
    double width = std::max(0.0, bounds().width() - containerInset_.left - containerInset_.right);
    Rect area{containerInset_.left, shownTop_, width, std::max(0.0, contentSize().height)};
    std::string t = fromUtf16(text_);
    // The text keeps inside the insets of the box as it scrolls: a line scrolled partly out
    // is not drawn across the view's border (a rounded box's top and bottom). An input shows
    // only its lines that fit whole between the insets, so no glyph of what is typed is cut.
    context.save();
    const Rect shown = bounds();
    const double innerTop = shown.y() + shownTop_, innerBottom = shown.maxY() - shownBottom_;
    double clipTop = innerTop, clipBottom = std::max(innerTop, innerBottom);
    // The lines as shown: with what the input method composes, when it does.
    const bool composing = editing_ && !composition_.empty();
    // lines_ describes text_ alone, so a composition, which can wrap differently, needs a layout
    // of its own.
    const auto shownLines = composing ? TextLayoutGeometry(composition_.shownIn(text_, selection_), laidFont(),
                                                           std::max(1.0, width), alignment_)
                                            .lineExtents()
                                      : lines_;
    if (editable_) {
        // Starts with no height, so if no line fits whole, no text is drawn.
        clipTop = clipBottom = innerTop;
        bool any = false;
        for (const auto& [top, bottom] : shownLines) {
            // Half a point of slack absorbs rounding. With bounds from 20 to 66 and insets of 8,
            // the inner box is 28 to 58; of 15 point lines, the one at 23 to 38 and the one at 53
            // to 68 are skipped and 38 to 53 stays.
            if (shownTop_ + top < innerTop - 0.5 || shownTop_ + bottom > innerBottom + 0.5) continue;
            clipTop = any ? clipTop : shownTop_ + top;
            clipBottom = shownTop_ + bottom;
            any = true;
        }
    }
    context.clipToRect({shown.x(), clipTop, shown.width(), clipBottom - clipTop});
    // While the input method composes, the text shows with the composition in place of the
    // selection, underlined, and the caret inside it.
    if (editing_ && selection_.length > 0 && !composing) {
        // The selection: a light blue behind the text.
        context.setFillColor(Color::rgba(0, 0.478, 1, 0.28));
        for (const Rect& r : geometry().selectionRects(selection_))
            context.fillRect(r.offsetBy(containerInset_.left, shownTop_));
    }
    if (composing) t = fromUtf16(composition_.shownIn(text_, selection_));
    // Laid out as the caret and the selection are (TextEditing): without places to wrap put in.
    if (!t.empty()) context.drawText(t, area, laidFont(), textColor_, alignment_, LineBreakMode::WordWrap, 0, false);
    if (composing) {
        const TextLayoutGeometry laid(composition_.shownIn(text_, selection_), laidFont(), width, alignment_);
        context.setFillColor(textColor_);
        for (const Rect& r : laid.selectionRects(composition_.rangeIn(selection_)))
            context.fillRect({containerInset_.left + r.x(), shownTop_ + r.maxY() - 1, r.width(), 1});
        context.setFillColor(Color::rgba(0, 0.478, 1));
        context.fillRect(laid.caretRect(composition_.caretIn(selection_)).offsetBy(containerInset_.left, shownTop_));
    } else if (editing_ && selection_.length == 0) {
        context.setFillColor(Color::rgba(0, 0.478, 1));
        context.fillRect(caretRectForPosition(selection_.location));
    }
    // Lifted before the base class draws, so its drawing is not cut to the text's lines.
    context.restore();
    ScrollView::draw(context, rect);
}

}  // namespace platform
