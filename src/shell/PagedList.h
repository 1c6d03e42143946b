#pragma once

#include "shell/PagedListFooter.h"

#include "platform/Values.h"

#include <cstddef>
#include <string>

// The footer's texts of a paged list (looked up when shown); each list keeps its own.
struct PagedListTexts {
    const char* more = "点击加载更多";
    const char* allLoaded = "已加载全部";
    const char* empty = "没有相关内容";
    // What a failed load offers the same page again with; none: the text of `more`.
    const char* failed = nullptr;
};

// What a paged list keeps: the page its next load asks for, the ticket of the loads that
// still count, and the texts its footer shows. A restart (a pull, another filter or
// search) asks for page 1 again and drops the replies of every load made before it, so
// rows of an earlier list never mix with the new one. A screen with several lists (one
// per tab) keeps one of these for each.
class PagedList {
public:
    using Texts = PagedListTexts;
    // The footer's title and whether it reacts.
    using Footer = PagedListFooterState;

    explicit PagedList(int pageSize, Texts texts = {}) : pageSize_(pageSize), texts_(texts) {}

    // Starts the list again from page 1; loads made before no longer count.
    void restartLoads();
    // The ticket of a load sent now, and whether a load with that ticket still counts.
    int loadTicket() const { return generation_; }
    bool loadCounts(int ticket) const { return ticket == generation_; }
    // The page the next load asks for; a page that came moves it on.
    int page() const { return currentPage_; }
    void pageArrived() { ++currentPage_; }
    // After a page of `pageRows` rows: a full page offers more, a short one ends the list
    // (the empty text when the list has no rows).
    Footer footerAfterPage(std::size_t pageRows, bool listEmpty) const;
    // A failed load offers the same page again.
    Footer footerAfterFailure() const { return {texts_.failed ? texts_.failed : texts_.more, true}; }
    const Texts& texts() const { return texts_; }

protected:
    const int pageSize_;
    const Texts texts_;
    int currentPage_ = 1;

private:
    int generation_ = 0;
};
