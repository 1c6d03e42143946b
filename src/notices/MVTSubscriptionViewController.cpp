#include "notices/MVTSubscriptionViewController.h"
#include "notices/NoticeReads.h"

#include "notices/MVTSubscriptionListViewController.h"
#include "notices/NoticeShared.h"


#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"


#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

// ---- What both lists share

void SubscriptionScreen::makeInfoLabel() {
    movieInfoLabel_ = std::make_shared<Label>(Rect(0, 150, Screen::mainScreen().bounds().width(), 100));
    movieInfoLabel_->setTextAlignment(TextAlignment::Center);
    movieInfoLabel_->setBackgroundColor(Color::clear());
}

void SubscriptionScreen::reloadTableViewDataSource() {
    if (beginPull(operation_.isRunning(), mytableview_.get())) initDataArray();
}

void SubscriptionScreen::loadRows(const std::optional<std::string>& channelId, bool overlay) {
    if (overlay) showHUDWithBool(true);
    std::weak_ptr<SubscriptionScreen> weak = weakAs<SubscriptionScreen>();
    // How the load ended: how many rows a list of them held (none when the reply holds no
    // list of rows or the load failed), or no network.
    auto ended = [weak](const PageResult& page, bool offline) {
        auto self = weak.lock();
        if (!self) return;
        if (offline) {
            shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
            self->doneLoadingTableViewData();
        } else if (page.taken && page.received != 0) {
            self->movieInfoLabel_->removeFromSuperview();
            self->showTable(Color::clear(), kEndPullDelay);
        } else if (page.taken) {
            // Nothing to show: the label over what was there, and the pull ends.
            self->movieInfoLabel_->setText(localized("暂无数据"));
            self->view()->addSubview(self->movieInfoLabel_);
            self->doneLoadingTableViewData();
        } else {
            // A failed load (or a reply of another shape): the table, empty on a first
            // load, so that it can be pulled again.
            self->showTable(Color::clear(), kEndPullDelay);
        }
        self->showHUDWithBool(false);
    };
    const auto sent = NoticeReads::loadNews(
        items_, channelId, [ended](const PageResult& page) { ended(page, false); }, &operation_);
    // Nothing sent: without an address (an id that cannot be one segment of the path) as
    // a failed load, else the network is down.
    if (sent != NoticeReads::PageSent::Sent) ended(PageResult{}, sent == NoticeReads::PageSent::Offline);
}

// ---- The channel list

void MVTSubscriptionViewController::viewDidLoad() {
    SubscriptionScreen::viewDidLoad();
    setUpScreen(localized("校园资讯"), kPageName);
    NoticeStore::shared().clear(*items_);
    initDataArray();
}

void MVTSubscriptionViewController::initDataArray() {
    if (!movieInfoLabel_) makeInfoLabel();
    loadRows(std::nullopt, true);
}

void MVTSubscriptionViewController::goback() {
    endPageView();
    dismissViewController(true);
}

std::shared_ptr<TableViewCell> MVTSubscriptionViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                   const IndexPath& indexPath) {
    auto cell = plainCell(tableView);
    if (indexPath.row < 0 || indexPath.row >= int(items_->size())) return cell;
    cell->textLabel()->setText(items_->at(std::size_t(indexPath.row)).name);
    addSeparator(*cell->contentView(), kRowHeight - 1);
    return cell;
}

void MVTSubscriptionViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= int(items_->size())) return;
    const NewsItem& row = items_->at(std::size_t(indexPath.row));
    auto articles = std::make_shared<MVTSubscriptionListViewController>();
    articles->setTitleString(row.name);
    articles->setRssId(row.id);
    if (auto navigation = navigationController()) navigation->pushViewController(articles, true);
}
