#pragma once

// The tables of a page shown by the web view stand-in: their rows and cells (text only,
// header cells bold), their border and cell spacing and padding, and a view that lays
// them out in columns the way a browser does for an automatic table layout.

#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

struct _xmlNode;

namespace platform {

class Label;

struct HtmlTableCell {
    std::string text;  // whitespace collapsed; "\n" where the cell had a line break
    bool header = false;
    int colspan = 1;
};

struct HtmlTable {
    std::vector<std::vector<HtmlTableCell>> rows;
    // The "border" attribute in CSS pixels (0: no lines); "cellpadding" and "cellspacing"
    // with the browser's defaults.
    double border = 0;
    double padding = 1;
    double spacing = 2;

    // The rows of a "table" element: those of its own "thead", "tbody", "tfoot" and "tr"
    // children (not of tables inside its cells), with the text of their "td" and "th".
    static HtmlTable fromElement(_xmlNode* table);
    std::size_t columnCount() const;
    // The readable text: one line per row, the cells apart by tabs.
    std::string text() const;
};

// Lays out a table at a width and a font size in points: each column as wide as its
// widest cell's text when that fits, otherwise the width left over after every column's
// longest word is shared out in proportion to what each would still need; rows as high
// as their tallest cell. Draws the outer border and the cells' borders as the table's
// border asks. The cells are labels, so that the automation and finding by text see them.
class HtmlTableView : public View {
public:
    explicit HtmlTableView(HtmlTable table);
    std::string className() const override { return "HtmlTableView"; }

    const HtmlTable& table() const { return table_; }
    // Lays the table out at most `width` points wide with text of `fontSize` points, where
    // `scale` points stand for one CSS pixel (borders, spacing, padding); sets the view's
    // size and answers it.
    Size layoutTable(double width, double fontSize, double scale);
    // Column widths and row heights of the last layout, in points.
    const std::vector<double>& columnWidths() const { return columnWidths_; }
    const std::vector<double>& rowHeights() const { return rowHeights_; }

    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    HtmlTable table_;
    std::vector<std::vector<std::shared_ptr<Label>>> labels_;
    std::vector<double> columnWidths_, rowHeights_;
    double border_ = 0, spacing_ = 0;
};

}  // namespace platform
