#include "platform/ui/TextEditing.h"

#include "platform/Values.h"
#include "platform/RunLoop.h"
#include "platform/Timer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PangoText.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace platform {

namespace {

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x3000; }

// A segment of the text by ICU's word rules: a word (letters, digits, a run of Chinese
// characters the dictionary takes for one word) or anything else (a punctuation mark, an
// emoji, a run of spaces).
struct Segment {
    long start = 0, end = 0;
    bool word = false;
};

// ICU's word segments of a text. The iterator (its rules and the Chinese dictionary are
// loaded once) is kept for the thread; the text is read in place.
class WordSegments {
public:
    explicit WordSegments(const std::u16string& text)
        : text_(false, text.data(), static_cast<int32_t>(text.size())), size_(static_cast<long>(text.size())) {
        if ((iterator_ = shared())) iterator_->setText(text_);
    }
    // The segment holding the character at `at` (0 <= at < size).
    Segment around(long at) const {
        if (!iterator_) return {at, at + 1, true};
        Segment s;
        s.end = iterator_->following(static_cast<int32_t>(at));
        if (s.end == icu::BreakIterator::DONE) s.end = size_;
        const int32_t status = iterator_->getRuleStatus();
        s.word = status >= UBRK_WORD_NUMBER;
        s.start = std::max(0, iterator_->preceding(static_cast<int32_t>(s.end)));
        return s;
    }

private:
    static icu::BreakIterator* shared() {
        thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createWordInstance(icu::Locale("zh"), status));
            return U_SUCCESS(status) ? std::move(made) : nullptr;
        }();
        return iterator.get();
    }
    icu::UnicodeString text_;  // an alias of the caller's text
    long size_;
    icu::BreakIterator* iterator_ = nullptr;
};

// The UTF-8 byte offset of UTF-16 position `position` in `text`, and back.
size_t byteOffset(const std::u16string& text, long position) {
    position = std::clamp(position, 0L, static_cast<long>(text.size()));
    return fromUtf16(text.substr(0, size_t(position))).size();
}
long utf16Position(const std::string& utf8, size_t byte) {
    byte = std::min(byte, utf8.size());
    // A byte inside a character counts from the character's start.
    while (byte > 0 && byte < utf8.size() && (static_cast<unsigned char>(utf8[byte]) & 0xC0) == 0x80) --byte;
    return static_cast<long>(toUtf16(utf8.substr(0, byte)).size());
}

// A pango layout of the text as the inputs draw it; freed with the object. The caller
// holds pango's lock.
struct Layout {
    Layout(const std::string& text, const Font& font, double width, TextAlignment alignment)
        : layout(pango_layout_new(pangotext::sharedContext())) {
        // The text's own bytes, so that its offsets are the layout's.
        pangotext::configure(layout, text, font, width, width > 0 ? LineBreakMode::WordWrap : LineBreakMode::Clip,
                             width > 0 ? 0 : 1, alignment, 0, false);
        const char* laid = pango_layout_get_text(layout);
        length = laid ? std::strlen(laid) : 0;
    }
    ~Layout() { g_object_unref(layout); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    PangoLayout* layout;
    size_t length = 0;  // a very long text is laid out in part
};

Rect fromPango(const PangoRectangle& r) {
    return {double(r.x) / PANGO_SCALE, double(r.y) / PANGO_SCALE, double(r.width) / PANGO_SCALE,
            double(r.height) / PANGO_SCALE};
}

}  // namespace

Range wordRangeAt(const std::u16string& text, long position) {
    const long size = static_cast<long>(text.size());
    position = std::clamp(position, 0L, size);
    // The character under the click: the one after the position, or before it at the end.
    long at = position < size ? position : position - 1;
    if (at < 0) return {0, 0};
    if (isSpace(text[size_t(at)]) && at > 0 && at == position && !isSpace(text[size_t(at - 1)])) --at;
    if (isSpace(text[size_t(at)])) return {position, 0};
    const Segment s = WordSegments(text).around(at);
    return {s.start, s.end - s.start};
}

long wordStartBefore(const std::u16string& text, long position) {
    long at = std::clamp(position, 0L, static_cast<long>(text.size()));
    while (at > 0 && isSpace(text[size_t(at - 1)])) --at;
    if (at == 0) return 0;
    return std::min(at - 1, WordSegments(text).around(at - 1).start);
}

long wordEndAfter(const std::u16string& text, long position) {
    const long size = static_cast<long>(text.size());
    long at = std::clamp(position, 0L, size);
    while (at < size && isSpace(text[size_t(at)])) ++at;
    if (at == size) return size;
    return std::max(at + 1, WordSegments(text).around(at).end);
}

void TextUndoHistory::willChange(State before, Change change) {
    redo_.clear();
    const bool goesOn = change != Change::Other && change == last_ && before.selection.length == 0 &&
                        !undo_.empty() && before.selection == undo_.back().after.selection;
    last_ = change;
    if (goesOn) return;
    if (undo_.size() >= kMostSteps) undo_.erase(undo_.begin());
    undo_.push_back({before, before});
}

void TextUndoHistory::didChange(State after) {
    if (!undo_.empty()) undo_.back().after = std::move(after);
}

std::optional<TextUndoHistory::State> TextUndoHistory::step(std::vector<Step>& from, std::vector<Step>& to,
                                                             bool forward) {
    if (from.empty()) return std::nullopt;
    to.push_back(std::move(from.back()));
    from.pop_back();
    last_ = Change::Other;
    State taken = forward ? to.back().after : to.back().before;
    // The text as it was has the selection it had; clamped all the same.
    const long size = static_cast<long>(taken.text.size());
    taken.selection.location = std::clamp(taken.selection.location, 0L, size);
    taken.selection.length = std::clamp(taken.selection.length, 0L, size - taken.selection.location);
    return taken;
}

void TextUndoHistory::clear() {
    undo_.clear();
    redo_.clear();
    last_ = Change::Other;
}

namespace {
// The glyph boundary nearest a point of the layout (pango units): past the middle of a
// glyph, the boundary after it.
long boundaryAt(const Layout& laid, const std::string& utf8, int x, int y) {
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(laid.layout, x, y, &index, &trailing);
    size_t byte = size_t(std::max(0, index));
    const char* laidText = pango_layout_get_text(laid.layout);
    for (; trailing > 0 && byte < laid.length; --trailing)
        byte = size_t(g_utf8_next_char(laidText + byte) - laidText);
    return utf16Position(utf8, std::min(byte, laid.length));
}
}  // namespace

long TextLayoutGeometry::positionAtPoint(Point point) const {
    const std::string utf8 = fromUtf16(text_);
    std::lock_guard guard(pangotext::lock());
    Layout laid(utf8, font_, width_, alignment_);
    return boundaryAt(laid, utf8, int(point.x * PANGO_SCALE), int(point.y * PANGO_SCALE));
}

long TextLayoutGeometry::positionOnAdjacentLine(long position, bool down, double x) const {
    const std::string utf8 = fromUtf16(text_);
    std::lock_guard guard(pangotext::lock());
    Layout laid(utf8, font_, width_, alignment_);
    const size_t byte = std::min(byteOffset(text_, position), laid.length);
    int line = 0, lineX = 0;
    pango_layout_index_to_line_x(laid.layout, int(byte), FALSE, &line, &lineX);
    const int target = line + (down ? 1 : -1);
    if (target < 0) return 0;
    if (target >= pango_layout_get_line_count(laid.layout)) return utf16Position(utf8, laid.length);
    // The middle of the target line's height, where a click on it would land.
    PangoLayoutIter* iter = pango_layout_get_iter(laid.layout);
    for (int i = 0; i < target && pango_layout_iter_next_line(iter);) ++i;
    int y0 = 0, y1 = 0;
    pango_layout_iter_get_line_yrange(iter, &y0, &y1);
    pango_layout_iter_free(iter);
    return boundaryAt(laid, utf8, int(x * PANGO_SCALE), (y0 + y1) / 2);
}

Rect TextLayoutGeometry::caretRect(long position) const {
    const std::string utf8 = fromUtf16(text_);
    std::lock_guard guard(pangotext::lock());
    Layout laid(utf8, font_, width_, alignment_);
    const size_t byte = std::min(byteOffset(text_, position), laid.length);
    PangoRectangle strong;
    pango_layout_get_cursor_pos(laid.layout, int(byte), &strong, nullptr);
    Rect r = fromPango(strong);
    if (font_.hasEvenLines()) {
        // Lines of one height: the caret is its line's height. The cursor pango gives is the
        // run's font's, and a run of a taller fallback font (Chinese) reaches past the line,
        // so a box scrolled to show the caret would show its line cut, and so not at all.
        int line = 0;
        pango_layout_index_to_line_x(laid.layout, int(byte), FALSE, &line, nullptr);
        PangoLayoutIter* iter = pango_layout_get_iter(laid.layout);
        for (int i = 0; i < line && pango_layout_iter_next_line(iter);) ++i;
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        pango_layout_iter_free(iter);
        return {r.x(), double(y0) / PANGO_SCALE, 2, double(y1 - y0) / PANGO_SCALE};
    }
    return {r.x(), r.y(), 2, std::max(r.height(), font_.lineHeight())};
}

std::vector<std::pair<double, double>> TextLayoutGeometry::lineExtents() const {
    const std::string utf8 = fromUtf16(text_);
    std::lock_guard guard(pangotext::lock());
    Layout laid(utf8, font_, width_, alignment_);
    std::vector<std::pair<double, double>> lines;
    PangoLayoutIter* iter = pango_layout_get_iter(laid.layout);
    do {
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        lines.emplace_back(double(y0) / PANGO_SCALE, double(y1) / PANGO_SCALE);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return lines;
}

std::vector<Rect> TextLayoutGeometry::selectionRects(Range range) const {
    std::vector<Rect> rects;
    if (range.length <= 0) return rects;
    const std::string utf8 = fromUtf16(text_);
    std::lock_guard guard(pangotext::lock());
    Layout laid(utf8, font_, width_, alignment_);
    const int start = int(std::min(byteOffset(text_, range.location), laid.length));
    const int end = int(std::min(byteOffset(text_, range.location + range.length), laid.length));
    if (end <= start) return rects;
    // Line by line: the part of each line the range covers, by pango's own x ranges.
    PangoLayoutIter* iter = pango_layout_get_iter(laid.layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        const int lineStart = line->start_index, lineEnd = line->start_index + line->length;
        if (lineEnd < start || lineStart > end) continue;
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        int* ranges = nullptr;
        int count = 0;
        pango_layout_line_get_x_ranges(line, std::max(start, lineStart), std::min(end, lineEnd), &ranges, &count);
        for (int i = 0; i < count; ++i) {
            const double x0 = double(ranges[2 * i]) / PANGO_SCALE;
            const double x1 = double(ranges[2 * i + 1]) / PANGO_SCALE;
            // A selected line break shows as a sliver at the line's end.
            rects.push_back({x0, double(y0) / PANGO_SCALE, std::max(x1 - x0, 4.0), double(y1 - y0) / PANGO_SCALE});
        }
        g_free(ranges);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return rects;
}

TextTouchEditing::~TextTouchEditing() { stopTimer(); }

void TextTouchEditing::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void TextTouchEditing::began(const std::shared_ptr<View>& view, Input input, long position, Point where,
                             bool dragSelects) {
    view_ = view;
    dragSelects_ = dragSelects;
    input_ = std::move(input);
    down_ = position;
    downAt_ = where;
    tracking_ = true;
    dragging_ = pressed_ = false;
    stopTimer();
    // Held still for half a second: the caret goes where the finger is and the edit menu
    // shows over it.
    timer_ = RunLoop::main().performAfter(0.5, [this, weak = std::weak_ptr<View>(view)] {
        if (!weak.lock()) return;
        timer_.reset();
        press();
    });
}

bool TextTouchEditing::press() {
    auto view = view_.lock();
    if (!view || !tracking_ || dragging_ || pressed_) return false;
    pressed_ = true;
    if (!input_.become()) return false;
    input_.select({down_, 0});
    Keyboard::showEditMenu(view, input_.caret(down_));
    return true;
}

bool TextTouchEditing::held() {
    stopTimer();
    return press();
}

void TextTouchEditing::moved(long position, Point where) {
    if (!tracking_ || pressed_) return;
    if (!dragging_ && std::hypot(where.x - downAt_.x, where.y - downAt_.y) < 6) return;
    if (!dragSelects_) {
        cancelled();
        return;
    }
    // A drag selects only in an input that is already being edited; otherwise it is the
    // screen's (a scroll).
    if (!dragging_) {
        auto view = view_.lock();
        if (!view || !view->isFirstResponder()) return;
        dragging_ = true;
        stopTimer();
    }
    input_.select({std::min(down_, position), std::abs(position - down_)});
}

void TextTouchEditing::ended(long position, int tapCount) {
    stopTimer();
    const bool tap = tracking_ && !dragging_ && !pressed_;
    tracking_ = false;
    if (!tap || !input_.become()) return;
    input_.select({position, 0});
    // A second tap selects the word; a third the line of a field, the paragraph of a text.
    if (tapCount >= 3) Keyboard::edit(EditingKey::SelectParagraph);
    else if (tapCount == 2) Keyboard::edit(EditingKey::SelectWord);
}

void TextTouchEditing::cancelled() {
    stopTimer();
    tracking_ = false;
}

}  // namespace platform
