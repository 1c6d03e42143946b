/*
 * Turns a ListChange into table view reloads. redrawPage settles the empty list and the whole
 * change itself, then leaves changed records to redrawMoved and adds the row below them.
 */
#include "shell/ListRedraw.h"

#include "platform/ui/TableView.h"

using namespace platform;

namespace shell {

void redrawMoved(TableView& table, const ListChange& moved, int section, int firstRow) {
    if (!moved.any()) return;
    if (moved.whole()) return table.reloadData();
    for (int row : moved.rows)
        table.reloadRowsAtIndexPaths({IndexPath::forRow(row + firstRow, section)}, TableViewRowAnimation::None);
}

void redrawPage(TableView& table, const ListChange& moved, std::size_t size, int section) {
    if (size == 0 || moved.whole()) return table.reloadData();
    redrawMoved(table, moved, section);
    // Rows count from 0 and firstRow is 0 here, so below 20 records this is row 20.
    table.reloadRowsAtIndexPaths({IndexPath::forRow(int(size), section)}, TableViewRowAnimation::None);
}

}  // namespace shell
