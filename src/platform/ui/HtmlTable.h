#pragma once

// The tables of a page shown by the web view stand-in: their rows and cells (text only,
// header cells bold), their border and cell spacing and padding, and a view that lays
// them out in columns the way a browser does for an automatic table layout.

#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct _xmlNode;

namespace platform {

class Label;
class TextMeasurer;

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

// Where a table's columns, rows and cell texts lie when laid out at most `width` points
// wide with text of `fontSize` points, where `scale` points stand for one CSS pixel
// (borders, spacing, padding): each column as wide as its widest cell's text when that
// fits, otherwise the width left over after every column's longest word is shared out in
// proportion to what each would still need; rows as high as their tallest cell, texts in
// the middle of their row. Measuring every cell is the costly part of showing a long table:
// it can be done on any thread, before the view is made.
struct HtmlTableLayout {
    double width = 0, fontSize = 0, scale = 0;  // what it was laid out for
    std::vector<double> columnWidths, rowHeights, rowTops;
    // The text of each cell (an empty frame: the cell lies past the last column).
    std::vector<std::vector<Rect>> cellFrames;
    Size size;
    double border = 0, spacing = 0;

    // With a measurer of its own (a worker's), the screens' text measurement is left alone.
    static HtmlTableLayout of(const HtmlTable& table, double width, double fontSize, double scale,
                              TextMeasurer* measurer = nullptr);
    // Lays out ahead the texts of the cells within `area` (the table's points) as their
    // labels will draw them (Label::layOutAhead). Any thread.
    void layOutCellsAhead(const HtmlTable& table, const Rect& area) const;
    bool isFor(double width, double fontSize, double scale) const {
        return this->width == width && this->fontSize == fontSize && this->scale == scale;
    }
};

// A table laid out as above, with the outer border and the cells' borders as the table's
// border asks. The cells are labels, so that the automation and finding by text see them;
// only the cells near the part of the table that shows have them (showRowsNear), so that a
// table of thousands of rows costs a screenful of labels.
class HtmlTableView : public View {
public:
    // The table is shared, not copied: a long one holds many cells.
    explicit HtmlTableView(std::shared_ptr<const HtmlTable> table);
    std::string className() const override { return "HtmlTableView"; }

    const HtmlTable& table() const { return table_; }
    // A layout made beforehand (HtmlTableLayout::of): layoutTable takes it when asked for
    // the same width, font size and scale.
    void setPreparedLayout(std::shared_ptr<const HtmlTableLayout> layout) { layout_ = std::move(layout); }
    // Lays the table out (see HtmlTableLayout); sets the view's size and answers it. The
    // cells get their labels from showRowsNear.
    Size layoutTable(double width, double fontSize, double scale);
    // Gives the cells within `visible` (this view's points) their labels, and takes them
    // from the cells further away. Many new ones come over the next turns, from the top.
    void showRowsNear(const Rect& visible);
    // Column widths and row heights of the last layout, in points.
    const std::vector<double>& columnWidths() const { return columnWidths_; }
    const std::vector<double>& rowHeights() const { return rowHeights_; }

    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    std::shared_ptr<const HtmlTable> tableRef_;
    const HtmlTable& table_;
    std::shared_ptr<const HtmlTableLayout> layout_;
    // The labels of the rows near what shows, by row (null for a cell far to the side).
    std::map<std::size_t, std::vector<std::shared_ptr<Label>>> shownRows_;
    std::vector<double> columnWidths_, rowHeights_;
    double border_ = 0, spacing_ = 0;
    // What showRowsNear was last asked for, and whether it goes on next turn.
    Rect lastVisible_;
    bool continuing_ = false;
};

}  // namespace platform
