/*
 * Holds the state of a text label and turns it into measured rectangles and draw calls. Setters
 * store a value and call markChanged(); those for text and highlight return early when nothing
 * changes. Drawing asks effectiveFont() for the size and textRectForBounds() for the place, then
 * paints the shadow and the text with the same wrapping settings. layOutAhead() repeats that
 * measuring and layout without a label.
 */
#include "platform/ui/Label.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PangoText.h"

#include <cmath>

namespace platform {

Label::Label() { setUserInteractionEnabled(false); setOpaque(false); }

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); setOpaque(false); }

void Label::setText(const std::string& text) {
    if (text_ == text) return;
    text_ = text;
    markChanged();
}

void Label::setFont(const Font& font) {
    font_ = font;
    markChanged();
}

void Label::setTextColor(const Color& color) {
    textColor_ = color;
    markChanged();
}

void Label::setHighlightedTextColor(const Color& color) {
    highlightedTextColor_ = color;
    markChanged();
}

void Label::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    markChanged();
}

void Label::setEnabled(bool enabled) {
    enabled_ = enabled;
    markChanged();
}

void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    markChanged();
}

void Label::setNumberOfLines(int lines) {
    // Zero means no line limit, so negative counts are folded into it.
    numberOfLines_ = lines < 0 ? 0 : lines;
    markChanged();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    markChanged();
}

void Label::setShadowColor(const Color& color) {
    shadowColor_ = color;
    markChanged();
}

void Label::setShadowOffset(Size offset) {
    shadowOffset_ = offset;
    markChanged();
}

void Label::setAdjustsFontSizeToFitWidth(bool on) {
    adjustsFontSize_ = on;
    markChanged();
}

Font Label::effectiveFont() const {
    // Shrinking applies to a single line with a real width to fit; otherwise the set font is used
    // as it is.
    if (!adjustsFontSize_ || numberOfLines_ != 1 || bounds().width() <= 0) return font_;
    double size = font_.pointSize();
    // With no minimum set the floor is 8 points, or the font's own size if that is smaller: a 17
    // point font may shrink to 8, a 6 point one stays at 6.
    double floor = minimumFontSize_ > 0 ? minimumFontSize_ : std::min(size, 8.0);
    while (size > floor && TextMeasure::size(text_, font_.fontWithSize(size)).width > bounds().width()) size -= 1;
    // Whole-point steps can overshoot the floor: 8.5 steps to 7.5, and this brings it back to 8.
    return font_.fontWithSize(std::max(size, floor));
}

Size Label::sizeThatFits(const Size& size) const {
    double width = size.width > 0 ? size.width : 0;
    // Measures with the full font_, not the shrunk one, so the answer does not depend on the
    // current bounds.
    return TextMeasure::size(text_, font_, width, lineBreakMode_, numberOfLines_);
}

Rect Label::textRectForBounds(const Rect& b, int lines) const {
    Size s = TextMeasure::size(text_, effectiveFont(), b.width(), lineBreakMode_, lines, b.height());
    // Rounded down to a whole point: text 21 high in bounds 44 high starts 11 below the top, not
    // 11.5.
    return {b.x(), b.y() + std::floor((b.height() - s.height) / 2), b.width(), s.height};
}

void Label::layOutAhead(const std::string& text, const Font& font, const Size& size, TextAlignment alignment,
                        LineBreakMode mode, int numberOfLines) {
    if (text.empty()) return;
    // As drawText does: the text's rectangle, then the text laid out in it.
    const Size measured = TextMeasure::size(text, font, size.width, mode, numberOfLines, size.height);
    // Held for the shared layout call only; the measuring above is done before it is taken.
    std::lock_guard guard(pangotext::lock());
    pangotext::laidOut(text, font, size.width, mode, numberOfLines, alignment, measured.height);
}

void Label::draw(GraphicsContext& context, const Rect& rect) {
    if (!text_.empty()) drawText(context);
    View::draw(context, rect);
}

void Label::drawText(GraphicsContext& context) {
    Rect r = textRectForBounds(bounds(), numberOfLines_);
    Font f = effectiveFont();
    // A clear highlighted colour counts as not set, so the normal text colour stays.
    Color color = highlighted_ && !highlightedTextColor_.isClear() ? highlightedTextColor_ : textColor_;
    // Dims whichever colour was chosen, scaling its own alpha: 0.5 becomes 0.22.
    if (!enabled_) color = color.withAlpha(color.a * 0.44);
    // The shadow goes first so that the text covers it.
    if (!shadowColor_.isClear())
        context.drawText(text_, r.offsetBy(shadowOffset_.width, shadowOffset_.height), f, shadowColor_, alignment_,
                         lineBreakMode_, numberOfLines_);
    context.drawText(text_, r, f, color, alignment_, lineBreakMode_, numberOfLines_);
}

}  // namespace platform
