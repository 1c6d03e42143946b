#pragma once

#include "shell/EGORefreshTableHeaderView.h"

#include "platform/ui/ScrollView.h"

#include <memory>

// What a list screen with a pull-to-refresh header keeps and answers: the header above its
// table's rows, the flag the header asks about while a pull reloads, and the table's
// scrolling handed on to the header. The screen says what a pull reloads and when the
// reload has ended.
class EGORefreshTableHeaderHost : public EGORefreshTableHeaderDelegate {
public:
    // A pull far enough: the screen starts its load again.
    virtual void reloadTableViewDataSource() = 0;

    void egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView& view) override;
    // Whether a pull is still reloading (`reloading_`).
    bool egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView& view) override;
    // Always now: the list was current when the header last asked.
    double egoRefreshTableHeaderDataSourceLastUpdated(EGORefreshTableHeaderView& view) override;

protected:
    // Makes the header as tall and wide as `table`, just above its content, answering to
    // `delegate` (the screen itself), and renews its date.
    void addRefreshHeader(platform::ScrollView& table, std::weak_ptr<EGORefreshTableHeaderDelegate> delegate);
    // The table's scroll and drag end, for the header (nothing before it exists).
    void refreshHeaderDidScroll(platform::ScrollView& table);
    void refreshHeaderDidEndDragging(platform::ScrollView& table);
    // The pull is over: `reloading_` NO and the header back at rest over `table`, if both exist.
    void endRefreshHeaderLoading(platform::ScrollView* table);
    // A pull asked for while a load is on its way is dropped, since that load's reply would
    // be taken for the first page: the header goes back to rest at once. Otherwise the pull
    // begins (`reloading_` YES). Answers whether it began.
    bool beginPull(bool loadRunning, platform::ScrollView* table);

    std::shared_ptr<EGORefreshTableHeaderView> refreshHeaderView_;
    bool reloading_ = false;
};
