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
#include <cwctype>
#include <memory>

namespace platform {

namespace {

// A letter or digit of any script (Chinese characters included) joins the word.
bool isWordCharacter(char16_t c) {
    return c == u'_' || isHighSurrogate(c) || isLowSurrogate(c) || std::iswalnum(wint_t(c)) || c >= 0x2E80;
}
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x3000; }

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
    const char16_t c = text[size_t(at)];
    if (isSpace(c)) return {position, 0};
    if (!isWordCharacter(c)) return characterAfter(text, at);
    long start = at, end = at;
    while (start > 0 && isWordCharacter(text[size_t(start - 1)])) --start;
    while (end < size && isWordCharacter(text[size_t(end)])) ++end;
    return {start, end - start};
}

long wordStartBefore(const std::u16string& text, long position) {
    long at = std::clamp(position, 0L, static_cast<long>(text.size()));
    while (at > 0 && isSpace(text[size_t(at - 1)])) --at;
    if (at > 0 && !isWordCharacter(text[size_t(at - 1)])) return rangeRemovedByBackspace(text, {at, 0}).location;
    while (at > 0 && isWordCharacter(text[size_t(at - 1)])) --at;
    return at;
}

long TextLayoutGeometry::positionAtPoint(Point point) const {
    const std::string utf8 = fromUtf16(text_);
    std::lock_guard guard(pangotext::lock());
    Layout laid(utf8, font_, width_, alignment_);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(laid.layout, int(point.x * PANGO_SCALE), int(point.y * PANGO_SCALE), &index, &trailing);
    // Past the middle of a glyph: the boundary after it.
    size_t byte = size_t(std::max(0, index));
    const char* laidText = pango_layout_get_text(laid.layout);
    for (; trailing > 0 && byte < laid.length; --trailing)
        byte = size_t(g_utf8_next_char(laidText + byte) - laidText);
    return utf16Position(utf8, std::min(byte, laid.length));
}

Rect TextLayoutGeometry::caretRect(long position) const {
    const std::string utf8 = fromUtf16(text_);
    std::lock_guard guard(pangotext::lock());
    Layout laid(utf8, font_, width_, alignment_);
    const size_t byte = std::min(byteOffset(text_, position), laid.length);
    PangoRectangle strong;
    pango_layout_get_cursor_pos(laid.layout, int(byte), &strong, nullptr);
    Rect r = fromPango(strong);
    return {r.x(), r.y(), 2, std::max(r.height(), font_.lineHeight())};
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
        auto view = weak.lock();
        timer_.reset();
        if (!view || !tracking_ || dragging_) return;
        pressed_ = true;
        if (!input_.become()) return;
        input_.select({down_, 0});
        Keyboard::showEditMenu(view, input_.caret(down_));
    });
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
    if (tapCount >= 2) Keyboard::edit(EditingKey::SelectWord);
}

void TextTouchEditing::cancelled() {
    stopTimer();
    tracking_ = false;
}

}  // namespace platform
