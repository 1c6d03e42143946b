#pragma once

#include "shell/EGORefreshTableHeaderHost.h"
#include "shell/PagedList.h"

// A paged list under a pull-to-refresh header: the screen's pull restarts its loads.
class PagedListHost : public EGORefreshTableHeaderHost, protected PagedList {
public:
    using Texts = PagedListTexts;
    using Footer = PagedListFooterState;

    explicit PagedListHost(int pageSize, Texts texts = {}) : PagedList(pageSize, texts) {}
};
