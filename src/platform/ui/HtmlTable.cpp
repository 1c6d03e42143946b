#include "platform/ui/HtmlTable.h"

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
    std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

std::string attributeOf(xmlNode* node, const char* name) {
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
    return end == text.c_str() || value < 0 ? fallback : std::min(value, 100.0);
}

bool isLineBlock(const std::string& name) {
    static const char* blocks[] = {"p", "div", "li", "h1", "h2", "h3", "h4", "h5", "h6", "tr", "ul", "ol", "pre"};
    return std::any_of(std::begin(blocks), std::end(blocks), [&](const char* b) { return name == b; });
}

// The readable text of a cell: whitespace runs as one space, line breaks kept.
void collectText(xmlNode* node, std::string& out) {
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (!child->content) continue;
            for (const char* c = reinterpret_cast<const char*>(child->content); *c; ++c) {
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
        entry.colspan = std::clamp(int(lengthOf(cell, "colspan", 1)), 1, 50);
        row.push_back(std::move(entry));
    }
    table.rows.push_back(std::move(row));
}

// The pieces a line may break between: runs of letters and digits stay whole, each CJK
// character stands alone.
std::vector<std::string> unbreakablePieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string current;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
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
            std::replace(shown.begin(), shown.end(), '\n', ' ');
            line += shown;
        }
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

HtmlTableView::HtmlTableView(HtmlTable table) : table_(std::move(table)) {
    setBackgroundColor(Color::clear());
    for (const auto& row : table_.rows) {
        std::vector<std::shared_ptr<Label>> labels;
        for (const auto& cell : row) {
            auto label = std::make_shared<Label>();
            label->setText(cell.text);
            label->setNumberOfLines(0);
            label->setLineBreakMode(LineBreakMode::WordWrap);
            label->setTextColor(Color::black());
            label->setBackgroundColor(Color::clear());
            label->setTextAlignment(cell.header ? TextAlignment::Center : TextAlignment::Left);
            addSubview(label);
            labels.push_back(label);
        }
        labels_.push_back(std::move(labels));
    }
}

Size HtmlTableView::layoutTable(double width, double fontSize, double scale) {
    const std::size_t columns = table_.columnCount();
    border_ = table_.border * scale;
    spacing_ = table_.spacing * scale;
    const double cellLine = table_.border > 0 ? scale : 0;
    const double inset = cellLine + table_.padding * scale;
    const Font plain = Font::systemFontOfSize(fontSize), bold = Font::boldSystemFontOfSize(fontSize);
    auto fontOf = [&](const HtmlTableCell& cell) { return cell.header ? bold : plain; };

    // What each column needs at least (its longest unbreakable piece) and would take
    // (its widest line), cells spanning several columns aside.
    std::vector<double> least(columns, 2 * inset), most(columns, 2 * inset);
    for (const auto& row : table_.rows) {
        std::size_t column = 0;
        for (const auto& cell : row) {
            if (cell.colspan == 1 && column < columns) {
                const Font font = fontOf(cell);
                double widest = 0, longest = 0;
                for (const auto& piece : unbreakablePieces(cell.text))
                    longest = std::max(longest, TextMeasure::size(piece, font).width);
                std::size_t start = 0;
                while (start <= cell.text.size()) {
                    const std::size_t end = std::min(cell.text.find('\n', start), cell.text.size());
                    widest = std::max(widest, TextMeasure::size(cell.text.substr(start, end - start), font).width);
                    start = end + 1;
                }
                least[column] = std::max(least[column], std::ceil(longest) + 2 * inset);
                most[column] = std::max(most[column], std::ceil(widest) + 2 * inset);
            }
            column += std::size_t(cell.colspan);
        }
    }
    const double room = width - 2 * border_ - double(columns + 1) * spacing_;
    const double leastSum = std::accumulate(least.begin(), least.end(), 0.0);
    const double mostSum = std::accumulate(most.begin(), most.end(), 0.0);
    columnWidths_ = most;
    if (mostSum > room) {
        columnWidths_ = least;
        if (room > leastSum && mostSum > leastSum)
            for (std::size_t c = 0; c < columns; ++c)
                columnWidths_[c] = least[c] + (room - leastSum) * (most[c] - least[c]) / (mostSum - leastSum);
    }
    std::vector<double> lefts(columns + 1, border_ + spacing_);
    for (std::size_t c = 0; c < columns; ++c) lefts[c + 1] = lefts[c] + columnWidths_[c] + spacing_;

    rowHeights_.assign(table_.rows.size(), 0);
    double y = border_ + spacing_;
    for (std::size_t r = 0; r < table_.rows.size(); ++r) {
        const auto& row = table_.rows[r];
        double tallest = 2 * inset + std::ceil(plain.lineHeight());
        std::size_t column = 0;
        for (std::size_t i = 0; i < row.size() && column < columns; ++i) {
            const std::size_t last = std::min(columns, column + std::size_t(row[i].colspan)) - 1;
            const double cellWidth = lefts[last] + columnWidths_[last] - lefts[column];
            const Font font = fontOf(row[i]);
            const double textWidth = std::max(1.0, cellWidth - 2 * inset);
            const double textHeight = std::ceil(TextMeasure::size(row[i].text, font, textWidth, LineBreakMode::WordWrap).height);
            labels_[r][i]->setFont(font);
            labels_[r][i]->setFrame({lefts[column] + inset, y + inset, textWidth, textHeight});
            tallest = std::max(tallest, textHeight + 2 * inset);
            column = last + 1;
        }
        // Texts sit in the middle of their row, as cells align by default.
        for (std::size_t i = 0; i < labels_[r].size(); ++i) {
            Rect frame = labels_[r][i]->frame();
            if (frame.width() <= 0) continue;
            frame.origin.y = y + (tallest - frame.height()) / 2;
            labels_[r][i]->setFrame(frame);
        }
        rowHeights_[r] = tallest;
        y += tallest + spacing_;
    }
    const Size size{lefts[columns] + border_, y + border_};
    setFrame({frame().x(), frame().y(), size.width, size.height});
    setNeedsDisplay();
    return size;
}

void HtmlTableView::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    if (table_.border <= 0) return;
    const Rect whole = bounds();
    // The outer border, then each cell's own one-pixel line.
    context.setStrokeColor(Color::gray());
    context.setLineWidth(border_);
    context.strokeRect(whole.insetBy(border_ / 2, border_ / 2));
    const double line = border_ / table_.border;
    context.setLineWidth(line);
    double y = border_ + spacing_;
    for (std::size_t r = 0; r < table_.rows.size(); ++r) {
        double x = border_ + spacing_;
        std::size_t column = 0;
        for (const auto& cell : table_.rows[r]) {
            if (column >= columnWidths_.size()) break;
            const std::size_t last = std::min(columnWidths_.size(), column + std::size_t(cell.colspan)) - 1;
            double cellWidth = 0;
            for (std::size_t c = column; c <= last; ++c) cellWidth += columnWidths_[c] + (c > column ? spacing_ : 0);
            context.strokeRect(Rect{x, y, cellWidth, rowHeights_[r]}.insetBy(line / 2, line / 2));
            x += cellWidth + spacing_;
            column = last + 1;
        }
        y += rowHeights_[r] + spacing_;
    }
}

}  // namespace platform
