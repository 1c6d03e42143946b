/*
 * Reads a parsed HTML table into rows of plain cell texts, works out where each cell goes at a
 * given width, and shows the result as a view. Data goes one way: fromElement walks the libxml2
 * nodes, HtmlTableLayout::of measures the texts into column widths, row tops and cell frames, and
 * HtmlTableView keeps that layout. The view strokes borders in draw, while the texts are Label
 * subviews that showRowsNear makes for rows in sight and drops again. layoutTable must run before
 * showRowsNear, which does nothing without a layout, and has to be followed by it each time
 * because it throws the labels away.
 */
#include "platform/ui/HtmlTable.h"

#include "platform/RunLoop.h"
#include "platform/Values.h"
#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasure.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace platform {

namespace {

std::string nameOf(const xmlNode* node) {
    // Lower-cased because the callers compare with lower-case tag names. A node without a name
    // gives an empty string, which matches none of them.
    std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

std::string attributeOf(xmlNode* node, const char* name) {
    // libxml2 hands back a copy that the caller owns, so it is taken into a string and freed with
    // xmlFree. A missing attribute and an empty one both come back empty; lengthOf asks xmlHasProp
    // first to tell them apart.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return {};
    std::string text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return text;
}

// A length attribute ("1", "4px"); `fallback` when absent or not a number. A bare
// "border" counts as 1.
double lengthOf(xmlNode* node, const char* name, double fallback) {
    if (!xmlHasProp(node, reinterpret_cast<const xmlChar*>(name))) return fallback;
    const std::string text = trimmed(attributeOf(node, name));
    if (text.empty()) return std::string(name) == "border" ? 1 : fallback;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character that is not part of a number, so "4px" gives 4. When it
    // read nothing, or the number is negative, the fallback is used; "5000" is cut to 100.
    return end == text.c_str() || value < 0 ? fallback : std::min(value, 100.0);
}

bool isLineBlock(const std::string& name) {
    // Tags whose content collectText puts on lines of its own. "tr" matters for a table nested in
    // a cell: its rows become lines of that cell's text.
    static const char* blocks[] = {"p", "div", "li", "h1", "h2", "h3", "h4", "h5", "h6", "tr", "ul", "ol", "pre"};
    return std::any_of(std::begin(blocks), std::end(blocks), [&](const char* b) { return name == b; });
}

// The readable text of a cell: whitespace runs as one space, line breaks kept.
void collectText(xmlNode* node, std::string& out) {
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (!child->content) continue;
            for (const char* c = reinterpret_cast<const char*>(child->content); *c; ++c) {
                // The last character of `out` is the only state, and it is shared through the
                // recursion, so a run of spaces split between two elements still collapses: "a "
                // followed by " b" gives "a b". Spaces at the very start or after a line break are
                // dropped.
                const bool space = *c == ' ' || *c == '\n' || *c == '\t' || *c == '\r' || *c == '\f';
                if (!space) out += *c;
                else if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
            }
            continue;
        }
        if (child->type != XML_ELEMENT_NODE) continue;
        const std::string name = nameOf(child);
        if (name == "script" || name == "style") continue;
        if (name == "br") {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            // Added even after another line break, unlike the breaks around blocks, which are
            // skipped where one already stands.
            out += '\n';
            continue;
        }
        const bool block = isLineBlock(name);
        if (block && !out.empty() && out.back() != '\n') out += '\n';
        collectText(child, out);
        if (block && !out.empty() && out.back() != '\n') out += '\n';
    }
}

std::string cellText(xmlNode* cell) {
    std::string raw;
    collectText(cell, raw);
    std::string text, line;
    // The extra line break at the end flushes the last line through the same branch as the others.
    // Lines are trimmed and empty ones dropped, so "a", a blank line and " b " become two lines,
    // "a" and "b".
    for (char c : raw + "\n") {
        if (c != '\n') {
            line += c;
            continue;
        }
        line = trimmed(line);
        if (!line.empty()) text += (text.empty() ? "" : "\n") + line;
        line.clear();
    }
    return text;
}

void readRow(xmlNode* tr, HtmlTable& table) {
    std::vector<HtmlTableCell> row;
    for (xmlNode* cell = tr->children; cell; cell = cell->next) {
        if (cell->type != XML_ELEMENT_NODE) continue;
        const std::string name = nameOf(cell);
        if (name != "td" && name != "th") continue;
        HtmlTableCell entry;
        entry.text = cellText(cell);
        entry.header = name == "th";
        // At least 1, so that the last column a cell covers is never before its first; at most 50,
        // which bounds how many columns one cell can add. "0" gives 1, "2.7" gives 2 and "300"
        // gives 50.
        entry.colspan = std::clamp(int(lengthOf(cell, "colspan", 1)), 1, 50);
        row.push_back(std::move(entry));
    }
    // A row without cells is kept too; the layout gives it the height of one plain line.
    table.rows.push_back(std::move(row));
}

// The pieces a line may break between: runs of letters and digits stay whole, each CJK
// character stands alone.
std::vector<std::string> unbreakablePieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string current;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The byte count of a UTF-8 character, read from its first byte; a stray continuation byte
        // counts as one. Characters of three or four bytes become pieces of their own below, while
        // two-byte letters such as accented ones stay in their word: "ab 漢字c" gives "ab", "漢",
        // "字", "c".
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        const std::string piece = text.substr(i, length);
        i += length;
        if (piece == " " || piece == "\n") {
            if (!current.empty()) pieces.push_back(current);
            current.clear();
        } else if (length >= 3) {
            if (!current.empty()) pieces.push_back(current);
            current.clear();
            pieces.push_back(piece);
        } else {
            current += piece;
        }
    }
    if (!current.empty()) pieces.push_back(current);
    return pieces;
}

}  // namespace

HtmlTable HtmlTable::fromElement(_xmlNode* element) {
    HtmlTable table;
    if (!element) return table;
    table.border = lengthOf(element, "border", 0);
    table.padding = lengthOf(element, "cellpadding", 1);
    table.spacing = lengthOf(element, "cellspacing", 2);
    // Only rows directly in the table or in one of its sections are read, in document order. Rows
    // of a table nested in a cell do not become rows here; cellText takes them in as text.
    for (xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        const std::string name = nameOf(child);
        if (name == "tr") readRow(child, table);
        if (name == "thead" || name == "tbody" || name == "tfoot")
            for (xmlNode* tr = child->children; tr; tr = tr->next)
                if (tr->type == XML_ELEMENT_NODE && nameOf(tr) == "tr") readRow(tr, table);
    }
    return table;
}

std::size_t HtmlTable::columnCount() const {
    std::size_t count = 0;
    for (const auto& row : rows) {
        std::size_t columns = 0;
        // Spans are counted in full and the widest row decides: spans 2 and 1 in one row and four
        // single cells in another give 4 columns.
        for (const auto& cell : row) columns += std::size_t(cell.colspan);
        count = std::max(count, columns);
    }
    return count;
}

std::string HtmlTable::text() const {
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (const auto& cell : row) {
            if (!line.empty()) line += '\t';
            std::string shown = cell.text;
            // A line break inside a cell would otherwise read as the start of a new row.
            std::replace(shown.begin(), shown.end(), '\n', ' ');
            line += shown;
        }
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

HtmlTableLayout HtmlTableLayout::of(const HtmlTable& table, double width, double fontSize, double scale,
                                    TextMeasurer* measurer) {
    auto measure = [measurer](const std::string& text, const Font& font, double maxWidth = 0) {
        return measurer ? measurer->size(text, font, maxWidth) : TextMeasure::size(text, font, maxWidth);
    };
    HtmlTableLayout layout;
    layout.width = width;
    layout.fontSize = fontSize;
    layout.scale = scale;
    const std::size_t columns = table.columnCount();
    // `scale` applies to the border, spacing and padding; the font size is used as given.
    layout.border = table.border * scale;
    layout.spacing = table.spacing * scale;
    const double border = layout.border, spacing = layout.spacing;
    // Each cell's own line is one unit wide however thick the outer border is. draw gets the same
    // value back by dividing: border 3 at scale 2 gives an outer border of 6 and a line of 6 / 3 =
    // 2.
    const double cellLine = table.border > 0 ? scale : 0;
    const double inset = cellLine + table.padding * scale;
    const Font plain = Font::systemFontOfSize(fontSize), bold = Font::boldSystemFontOfSize(fontSize);
    auto fontOf = [&](const HtmlTableCell& cell) { return cell.header ? bold : plain; };

    // What each column needs at least (its longest unbreakable piece) and would take
    // (its widest line), cells spanning several columns aside.
    std::vector<double> least(columns, 2 * inset), most(columns, 2 * inset);
    for (const auto& row : table.rows) {
        std::size_t column = 0;
        for (const auto& cell : row) {
            if (cell.colspan == 1 && column < columns) {
                const Font font = fontOf(cell);
                double widest = 0, longest = 0;
                for (const auto& piece : unbreakablePieces(cell.text))
                    longest = std::max(longest, measure(piece, font).width);
                std::size_t start = 0;
                while (start <= cell.text.size()) {
                    // Without a further line break `end` is the text's size, so the last line is
                    // measured and `start` then passes the size and ends the loop.
                    const std::size_t end = std::min(cell.text.find('\n', start), cell.text.size());
                    widest = std::max(widest, measure(cell.text.substr(start, end - start), font).width);
                    start = end + 1;
                }
                // Rounded up so that a column is never narrower than the text measured for it,
                // which could make that text wrap.
                least[column] = std::max(least[column], std::ceil(longest) + 2 * inset);
                most[column] = std::max(most[column], std::ceil(widest) + 2 * inset);
            }
            column += std::size_t(cell.colspan);
        }
    }
    // What is left for the columns after the outer border and the spacing, which also runs before
    // the first and after the last column. Width 300, border 1, spacing 2 and 3 columns leave 300
    // - 2 - 8 = 290.
    const double room = width - 2 * border - double(columns + 1) * spacing;
    const double leastSum = std::accumulate(least.begin(), least.end(), 0.0);
    const double mostSum = std::accumulate(most.begin(), most.end(), 0.0);
    auto& widths = layout.columnWidths;
    // Where all the widest lines fit, the columns take just that, and the table may end up
    // narrower than `width`.
    widths = most;
    if (mostSum > room) {
        // Otherwise each column gets its least and a share of the remaining room in proportion to
        // what it still lacks. Least 40 and 60, most 100 and 200, room 200: the spare 100 is
        // shared 60 to 140, giving 70 and 130. With no spare room the columns stay at their least
        // and the table grows wider than `width`.
        widths = least;
        if (room > leastSum && mostSum > leastSum)
            for (std::size_t c = 0; c < columns; ++c)
                widths[c] = least[c] + (room - leastSum) * (most[c] - least[c]) / (mostSum - leastSum);
    }
    // One entry more than there are columns: the last is where a further column would start, and
    // the total width is taken from it.
    std::vector<double> lefts(columns + 1, border + spacing);
    for (std::size_t c = 0; c < columns; ++c) lefts[c + 1] = lefts[c] + widths[c] + spacing;

    layout.rowHeights.assign(table.rows.size(), 0);
    layout.rowTops.assign(table.rows.size(), 0);
    layout.cellFrames.resize(table.rows.size());
    double y = border + spacing;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        auto& frames = layout.cellFrames[r];
        // Frames start with zero width, and layOutCellsAhead and showRowsNear take that as
        // "nothing to show".
        frames.assign(row.size(), Rect());
        double tallest = 2 * inset + std::ceil(plain.lineHeight());
        std::size_t column = 0;
        for (std::size_t i = 0; i < row.size() && column < columns; ++i) {
            const std::size_t last = std::min(columns, column + std::size_t(row[i].colspan)) - 1;
            // A spanning cell also covers the spacing between its columns: widths 50 and 70 with
            // spacing 2 give 122.
            const double cellWidth = lefts[last] + widths[last] - lefts[column];
            const double textWidth = std::max(1.0, cellWidth - 2 * inset);
            const double textHeight =
                std::ceil(measure(row[i].text, fontOf(row[i]), textWidth).height);
            // The top stays 0 until the whole row has been measured, since centring needs the
            // tallest cell.
            frames[i] = {lefts[column] + inset, 0, textWidth, textHeight};
            tallest = std::max(tallest, textHeight + 2 * inset);
            column = last + 1;
        }
        // Texts sit in the middle of their row, as cells align by default.
        for (auto& frame : frames)
            if (frame.width() > 0) frame.origin.y = y + (tallest - frame.height()) / 2;
        layout.rowTops[r] = y;
        layout.rowHeights[r] = tallest;
        y += tallest + spacing;
    }
    // `y` already includes the spacing below the last row, so only the border is added.
    layout.size = {lefts[columns] + border, y + border};
    return layout;
}

namespace {

// The label of a cell: header cells bold and centred.
std::shared_ptr<Label> cellLabel(const HtmlTableCell& cell, const Rect& frame, const Font& plain, const Font& bold) {
    // layOutCellsAhead passes the same size, font, alignment, wrapping and line count for a cell.
    // Keep the two in step, or the text laid out ahead is not the one shown.
    auto label = std::make_shared<Label>(frame);
    label->setText(cell.text);
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setTextColor(Color::black());
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(cell.header ? TextAlignment::Center : TextAlignment::Left);
    label->setFont(cell.header ? bold : plain);
    return label;
}

}  // namespace

void HtmlTableLayout::layOutCellsAhead(const HtmlTable& table, const Rect& area) const {
    const Font plain = Font::systemFontOfSize(fontSize), bold = Font::boldSystemFontOfSize(fontSize);
    // `table` must be the one this layout was made from: the cell frames are looked up by its row
    // and cell numbers. `area` is in the table's own coordinates.
    for (std::size_t r = 0; r < table.rows.size() && r < cellFrames.size(); ++r) {
        // Row tops only grow, so no later row can reach the area.
        if (rowTops[r] > area.maxY()) break;
        for (std::size_t i = 0; i < table.rows[r].size(); ++i) {
            const Rect& frame = cellFrames[r][i];
            if (frame.width() <= 0 || !frame.intersects(area)) continue;
            const HtmlTableCell& cell = table.rows[r][i];
            Label::layOutAhead(cell.text, cell.header ? bold : plain, frame.size,
                               cell.header ? TextAlignment::Center : TextAlignment::Left, LineBreakMode::WordWrap, 0);
        }
    }
}

// table_ is set from tableRef_ because the parameter has been moved from by then, which needs
// tableRef_ to be declared first. The pointer must not be null.
HtmlTableView::HtmlTableView(std::shared_ptr<const HtmlTable> table) : tableRef_(std::move(table)), table_(*tableRef_) {
    setBackgroundColor(Color::clear());
}

Size HtmlTableView::layoutTable(double width, double fontSize, double scale) {
    // Measuring all texts is the costly part, so a layout for the same width, font size and scale
    // is kept.
    if (!layout_ || !layout_->isFor(width, fontSize, scale))
        layout_ = std::make_shared<const HtmlTableLayout>(HtmlTableLayout::of(table_, width, fontSize, scale));
    columnWidths_ = layout_->columnWidths;
    rowHeights_ = layout_->rowHeights;
    border_ = layout_->border;
    spacing_ = layout_->spacing;
    // Laid out anew: the cells shown get theirs again where showRowsNear next asks.
    for (auto& [row, labels] : shownRows_)
        for (auto& label : labels)
            if (label) label->removeFromSuperview();
    shownRows_.clear();
    const Size size = layout_->size;
    // The view stays where it is and takes the laid-out size, which can be wider than the width
    // asked for.
    setFrame({frame().x(), frame().y(), size.width, size.height});
    setNeedsDisplay();
    return size;
}

void HtmlTableView::showRowsNear(const Rect& visible) {
    if (!layout_) return;
    // Kept for the deferred turn below, which then works on the latest visible part rather than
    // the one it was queued for.
    lastVisible_ = visible;
    // A scroll gives the cells that come into sight their labels before they are drawn.
    const Rect near = visible;
    const auto& tops = layout_->rowTops;
    const auto& heights = layout_->rowHeights;
    auto rowIsNear = [&](std::size_t r) { return tops[r] + heights[r] >= near.minY() && tops[r] <= near.maxY(); };
    for (auto it = shownRows_.begin(); it != shownRows_.end();) {
        if (!rowIsNear(it->first)) {
            for (auto& label : it->second)
                if (label) label->removeFromSuperview();
            it = shownRows_.erase(it);
        } else {
            ++it;
        }
    }
    // The first row that reaches below the top of the part: rows lie in order.
    std::size_t r = static_cast<std::size_t>(std::upper_bound(tops.begin(), tops.end(), near.minY()) - tops.begin());
    // The search finds the first row starting below the top edge, so the row before it may still
    // reach into view. With tops 10, 40 and 70 and an edge at 50 it finds row 2, and row 1 is
    // where to start.
    if (r > 0) --r;
    const Font plain = Font::systemFontOfSize(layout_->fontSize), bold = Font::boldSystemFontOfSize(layout_->fontSize);
    // A screen of many small cells gets its labels over a few turns, from the top, so
    // that no frame draws more new texts than a list's does.
    constexpr std::size_t kNewLabelsPerTurn = 24;
    std::size_t made = 0;
    bool more = false;
    for (; r < tops.size() && tops[r] <= near.maxY() && !more; ++r) {
        if (!rowIsNear(r) || r >= table_.rows.size()) continue;
        const auto& row = table_.rows[r];
        auto& labels = shownRows_[r];
        // New places are empty pointers; labels made on an earlier call stay.
        labels.resize(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            const Rect& frame = layout_->cellFrames[r][i];
            // Cells past the last column, and those far to the side of what shows, have none.
            const bool wanted = frame.width() > 0 && frame.maxX() >= near.minX() && frame.minX() <= near.maxX();
            // Rows out of sight were dropped above; this drops single cells that have moved out
            // sideways.
            if (!wanted) {
                if (labels[i]) labels[i]->removeFromSuperview();
                labels[i].reset();
                continue;
            }
            // Labels already there do not count towards the limit, so each turn gets further: 50
            // new cells take turns of 24, 24 and 2.
            if (labels[i]) continue;
            if (made == kNewLabelsPerTurn) {
                more = true;
                break;
            }
            labels[i] = cellLabel(row[i], frame, plain, bold);
            addSubview(labels[i]);
            ++made;
        }
    }
    // At most one turn is queued at a time. Calls made while it waits still add their own labels,
    // but leave the rest to it.
    if (!more || continuing_) return;
    continuing_ = true;
    // A weak pointer, so that a queued turn does not keep a discarded view alive.
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().performAfter(0, [weak] {
        auto self = std::static_pointer_cast<HtmlTableView>(weak.lock());
        if (!self) return;
        // Cleared before the call, which could not queue a further turn otherwise.
        self->continuing_ = false;
        self->showRowsNear(self->lastVisible_);
    });
}

void HtmlTableView::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    // Besides leaving a borderless table without lines, this keeps the division below from
    // dividing by zero.
    if (table_.border <= 0) return;
    const Rect whole = bounds();
    // The outer border, then each cell's own one-pixel line.
    context.setStrokeColor(Color::gray());
    context.setLineWidth(border_);
    // A stroke lies half on each side of its path, so moving the path in by half the width keeps
    // the whole border inside the bounds.
    context.strokeRect(whole.insetBy(border_ / 2, border_ / 2));
    const double line = border_ / table_.border;
    context.setLineWidth(line);
    // Positions are added up again from the copied sizes. They have to follow the same sums as
    // HtmlTableLayout::of, or the lines no longer surround the labels.
    double y = border_ + spacing_;
    for (std::size_t r = 0; r < table_.rows.size() && r < rowHeights_.size(); ++r) {
        // Only the rows in the part drawn.
        if (y > rect.maxY()) break;
        if (y + rowHeights_[r] < rect.minY()) {
            // Rows above the drawn part still move `y` on, since the rows after them depend on it.
            y += rowHeights_[r] + spacing_;
            continue;
        }
        double x = border_ + spacing_;
        std::size_t column = 0;
        for (const auto& cell : table_.rows[r]) {
            if (column >= columnWidths_.size()) break;
            const std::size_t last = std::min(columnWidths_.size(), column + std::size_t(cell.colspan)) - 1;
            double cellWidth = 0;
            // The spacing between spanned columns belongs to the cell, as in the layout's cell
            // widths.
            for (std::size_t c = column; c <= last; ++c) cellWidth += columnWidths_[c] + (c > column ? spacing_ : 0);
            context.strokeRect(Rect{x, y, cellWidth, rowHeights_[r]}.insetBy(line / 2, line / 2));
            x += cellWidth + spacing_;
            column = last + 1;
        }
        y += rowHeights_[r] + spacing_;
    }
}

}  // namespace platform
