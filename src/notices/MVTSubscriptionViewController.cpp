#include "notices/MVTSubscriptionViewController.h"
#include "core/Routes.h"

#include "notices/MVTSubscriptionListViewController.h"
#include "notices/NoticeShared.h"

#include "shell/InternationalControl.h"
#include "shell/NetworkBanner.h"
#include "shell/myTableView.h"

#include "parts/ScreenRequest.h"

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

void SubscriptionScreen::loadRows(const std::string& url, bool inList, bool overlay) {
    if (overlay) showHUDWithBool(true);
    std::weak_ptr<SubscriptionScreen> weak = weakAs<SubscriptionScreen>();
    // How the load ended: the rows of a reply (none when it holds no list of rows), or no
    // network.
    auto ended = [weak](const std::optional<Json>& rows, bool offline) {
        auto self = weak.lock();
        if (!self) return;
        if (offline) {
            shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
            self->doneLoadingTableViewData();
        } else if (rows && !rows->empty()) {
            self->movieInfoLabel_->removeFromSuperview();
            self->dataArr_ = *rows;
            self->showTable(Color::clear(), kEndPullDelay);
        } else if (rows) {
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
    operation_ = sendRequest(
        "GET", url, Json(), ownFeedbackOptions(0, 0),
        [ended, inList](const ServiceReply& reply) {
            const Json& listed = inList && reply.isObject() ? valueFor(reply.json(), "list") : reply.json();
            ended(notices::dictionaryList(listed), false);
        },
        [ended] { ended(std::nullopt, false); });
    // Nothing sent: without an address (an id that cannot be one segment of the path) as
    // a failed load, else the network is down.
    if (!operation_) ended(std::nullopt, !url.empty());
}

// ---- The channel list

void MVTSubscriptionViewController::viewDidLoad() {
    SubscriptionScreen::viewDidLoad();
    setUpScreen(localized("校园资讯"), kPageName);
    dataArr_ = Json::array();
    initDataArray();
}

void MVTSubscriptionViewController::initDataArray() {
    if (!movieInfoLabel_) makeInfoLabel();
    loadRows(routes::subscriptions.url({notices::currentUserId()}), false, true);
}

void MVTSubscriptionViewController::goback() {
    endPageView();
    dismissViewController(true);
}

std::shared_ptr<TableViewCell> MVTSubscriptionViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                   const IndexPath& indexPath) {
    auto cell = plainCell(tableView);
    if (indexPath.row < 0 || indexPath.row >= int(dataArr_.size())) return cell;
    cell->textLabel()->setText(textOf(dataArr_[std::size_t(indexPath.row)], "name"));
    addSeparator(*cell->contentView(), kRowHeight - 1);
    return cell;
}

void MVTSubscriptionViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= int(dataArr_.size())) return;
    const Json& row = dataArr_[std::size_t(indexPath.row)];
    auto articles = std::make_shared<MVTSubscriptionListViewController>();
    articles->setTitleString(textOf(row, "name"));
    articles->setRssId(textOf(row, "id"));
    if (auto navigation = navigationController()) navigation->pushViewController(articles, true);
}
