/*
 * Keeps the link between a list screen's table, its refresh header and its load. A pull travels
 * from the table's drag end through the header to reloadTableViewDataSource, which the screen
 * implements. The flag reloading_ is raised by beginPull and lowered by endRefreshHeaderLoading,
 * and the header reads it back to ignore further pulls meanwhile.
 */
#include "shell/EGORefreshTableHeaderHost.h"

#include "platform/Clock.h"

using namespace platform;

void EGORefreshTableHeaderHost::egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) {
    reloadTableViewDataSource();
}

bool EGORefreshTableHeaderHost::egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView&) { return reloading_; }

double EGORefreshTableHeaderHost::egoRefreshTableHeaderDataSourceLastUpdated(EGORefreshTableHeaderView&) {
    return platform::now();
}

void EGORefreshTableHeaderHost::addRefreshHeader(ScrollView& table, std::weak_ptr<EGORefreshTableHeaderDelegate> delegate) {
    const Rect frame = table.frame();
    // A table 400 points high gets a header from y = -400 to 0, so it ends exactly where the
    // content begins.
    refreshHeaderView_ = EGORefreshTableHeaderView::make({0, -frame.height(), frame.width(), frame.height()});
    refreshHeaderView_->setDelegate(std::move(delegate));
    table.addSubview(refreshHeaderView_);
    refreshHeaderView_->refreshLastUpdatedDate();
}

void EGORefreshTableHeaderHost::refreshHeaderDidScroll(ScrollView& table) {
    if (refreshHeaderView_) refreshHeaderView_->egoRefreshScrollViewDidScroll(table);
}

void EGORefreshTableHeaderHost::refreshHeaderDidEndDragging(ScrollView& table) {
    if (refreshHeaderView_) refreshHeaderView_->egoRefreshScrollViewDidEndDragging(table);
}

bool EGORefreshTableHeaderHost::beginPull(bool loadRunning, ScrollView* table) {
    if (loadRunning) {
        endRefreshHeaderLoading(table);
        return false;
    }
    reloading_ = true;
    return true;
}

void EGORefreshTableHeaderHost::endRefreshHeaderLoading(ScrollView* table) {
    // Cleared even when there is no header or table, since a flag left up would make the header
    // refuse later pulls.
    reloading_ = false;
    if (refreshHeaderView_ && table) refreshHeaderView_->egoRefreshScrollViewDataSourceDidFinishedLoading(*table);
}
