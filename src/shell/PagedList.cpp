/*
 * Moves a list's ticket on at a restart and judges by a page's row count whether more may follow.
 */
#include "shell/PagedList.h"

using namespace platform;

void PagedList::restartLoads() {
    ++generation_;
    currentPage_ = 1;
}

PagedList::Footer PagedList::footerAfterPage(std::size_t pageRows, bool listEmpty) const {
    // With a page size of 20, exactly 20 rows still offer more, so a list may end on an empty
    // page.
    if (pageRows >= std::size_t(pageSize_)) return {texts_.more, true};
    return {listEmpty ? texts_.empty : texts_.allLoaded, false};
}
