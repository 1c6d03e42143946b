#pragma once

// How a table shows what moved in the list it draws, as a store tells it (a page taken, a
// change of the store): the whole table when rows came, went or moved, else only the rows
// whose record changed.

#include "core/RecordList.h"

#include <cstddef>

namespace platform {
class TableView;
}  // namespace platform

namespace shell {

// Draws again what moved in a list that `table` shows in `section`, its first record at
// `firstRow` (the rows above it, a header, are the screen's own); nothing when nothing moved.
void redrawMoved(platform::TableView& table, const ListChange& moved, int section = 0, int firstRow = 0);

// The same after a page came to a list of `size` records whose row below them tells how
// its pages stand (more, all loaded, failed): that row is drawn again too, whatever moved,
// and an empty list is drawn whole.
void redrawPage(platform::TableView& table, const ListChange& moved, std::size_t size, int section = 0);

}  // namespace shell
