/*
 * Lists the albums of one group, two to a row, and lets the user open, add or delete them. The
 * list object comes from the album store; pages read from the service go into it, and the table is
 * drawn from it. A pull down reads the first page again, the footer asks for the next one.
 * Deleting only sends a request: the row goes when the store reports the change to the observer
 * set up in viewDidLoad().
 */
#include "albums/MVTGroupPhotosViewController.h"
#include "core/Routes.h"

#include "account/MVTInterClassViewController.h"
#include "albums/AlbumCommon.h"
#include "albums/AlbumStore.h"
#include "albums/AlbumReads.h"
#include "albums/AlbumActions.h"
#include "store/StoreAction.h"
#include "albums/AlbumScreens.h"
#include "albums/MVTAlbumDetalsViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceId.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {
constexpr double kGroupPhotosEndRefresh = 0.5;
}  // namespace

void MVTGroupPhotosViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    setTitle(localized("群相册"));
    StatisticsKit::shared().beginLogPageView(kPageName);
    auto weak = weakAs<MVTGroupPhotosViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    selectBtn_ = albums::setAddBarButton(navigationItem(), [weak] {
        if (auto self = weak.lock()) self->toUpPicOrCreatAlbum();
    });
    // The list is made once for the ids known by now, so forumId_ and fieldId_ must be set before
    // the view loads. The table comes next, because an arriving page installs its footer on it.
    albumDataArr_ = AlbumStore::shared().makeGroupAlbumList(AlbumPlace::ofGroup(forumId_, fieldId_));
    initAlbumTableView();
    getAlbumData();
    listening_ = true;
    albumObserver_ = AlbumStore::shared().observe([weak](const AlbumChange& change) {
        if (auto self = weak.lock()) self->albumChanged(change);
    });
}

void MVTGroupPhotosViewController::viewWillAppear(bool animated) {
    HomeworkScreen::viewWillAppear(animated);
    // The group page pushes the same screen again after its back button: listen again.
    listening_ = true;
}

// Leaving ends the re-reading of the first page after a group album is made or edited. The
// observer stays registered, so a change to this list still redraws the table.
void MVTGroupPhotosViewController::goback() {
    StatisticsKit::shared().endLogPageView(kPageName);
    listening_ = false;
    if (auto stack = navigationController()) stack->popViewController(true);
}

void MVTGroupPhotosViewController::toUpPicOrCreatAlbum() {
    // The answer to this alert comes back through alertViewClickedButtonAtIndex(), as this screen
    // is passed as its delegate.
    if (MVTPublicMethod::isUnClassId()) {
        MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    createNewAlbum();
}

void MVTGroupPhotosViewController::createNewAlbum() { albums::openGroupCreateAlbumScreen(*this, forumId_, fieldId_); }

// ---- List

void MVTGroupPhotosViewController::initAlbumTableView() {
    if (albumTableview_) {
        albumTableview_->reloadData();
        auto weak = weakAs<MVTGroupPhotosViewController>();
        RunLoop::main().performAfter(kGroupPhotosEndRefresh, [weak] {
            if (auto self = weak.lock()) self->doneLoadingTableViewData();
        });
        return;
    }
    const Rect frame(0, 0, view()->bounds().width(), Screen::mainScreen().bounds().height() - 64);
    albumTableview_ = homework::makeListTable(frame);
    albumTableview_->setTag(kTableTag);
    albumTableview_->setSectionHeaderHeight(0);
    addRefreshHeader(*albumTableview_, weakAs<EGORefreshTableHeaderDelegate>());
    albumTableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    albumTableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(albumTableview_);
}

void MVTGroupPhotosViewController::getAlbumData() { sendPage(false); }

void MVTGroupPhotosViewController::reloadAlbumData() {
    // Has to come before sendPage(), which takes the ticket that its reply is later checked
    // against.
    restartLoads();
    sendPage(true);
}

void MVTGroupPhotosViewController::sendPage(bool refresh) {
    auto weak = weakAs<MVTGroupPhotosViewController>();
    const int ticket = loadTicket();
    showWaitingOverlay(true);
    const bool sent = AlbumReads::loadGroupAlbums(
        albumDataArr_, refresh, homework::kRequestTimeout, [weak, refresh, ticket](const PageResult& page) {
            auto self = weak.lock();
            if (!self) return;
            // Comes before the ticket test, so a reply that is too old to use still takes the
            // overlay away.
            self->showWaitingOverlay(false);
            // A page asked for before the last refresh no longer belongs to the list.
            if (self->loadCounts(ticket)) self->pageArrived(page, refresh);
        });
    // Offline, nothing is sent and the load ends as a failure, without a banner; for a group
    // without usable ids, it ends so once it is told.
    if (!sent) {
        showWaitingOverlay(false);
        loadFailed(refresh);
    }
}

// The footer exists only after a first good page, so a failed first load shows nothing there. Only
// a refresh has a pull-down header to close.
void MVTGroupPhotosViewController::loadFailed(bool refresh) {
    if (albumMore_.exists()) albumMore_.show(footerAfterFailure());
    if (refresh) {
        auto weak = weakAs<MVTGroupPhotosViewController>();
        RunLoop::main().performAfter(kGroupPhotosEndRefresh, [weak] {
            if (auto self = weak.lock()) self->doneLoadingTableViewData();
        });
    }
}

void MVTGroupPhotosViewController::pageArrived(const PageResult& page, bool refresh) {
    // Albums under "list", each named by its id; anything else holds no page.
    if (!page.taken) {
        loadFailed(refresh);
        return;
    }
    // Installed with the first good page and kept from then on; its handler asks for the next page
    // through getAlbumData().
    if (!albumMore_.exists()) {
        auto weak = weakAs<MVTGroupPhotosViewController>();
        albumMore_.install(*albumTableview_, homework::loadMoreFooterStyle(), [weak] {
            if (auto self = weak.lock()) self->getAlbumData();
        });
    }
    albumMore_.show(footerAfterPage(page.received, albumDataArr_->empty()));
    if (page.change.any()) initAlbumTableView();
}

void MVTGroupPhotosViewController::reloadTableViewDataSource() {
    // A load that can't be sent fails inside this call, before reloading_ is set. loadFailed()
    // closes the header half a second later, so that closing still runs after the flag below.
    reloadAlbumData();
    reloading_ = true;
}

void MVTGroupPhotosViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(albumTableview_.get()); }

// ---- Rows

int MVTGroupPhotosViewController::numberOfRowsInSection(TableView&, int) {
    return albumDataArr_ ? int((albumDataArr_->size() + 1) / 2) : 0;
}

double MVTGroupPhotosViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
    return MVTAlbumCell::rowHeight();
}

std::shared_ptr<TableViewCell> MVTGroupPhotosViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                   const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MVTAlbumCell>(tableView.dequeueReusableCellWithIdentifier(MVTAlbumCell::kReuseIdentifier));
    if (!cell) {
        cell = MVTAlbumCell::make();
        cell->setDelegate(weakAs<MVTAlbumCellDelegate>());
    }
    cell->setWhereFrom(MVTAlbumCell::kGroupPhoto);
    const std::size_t row = std::size_t(std::max(0, indexPath.row));
    std::vector<Album> albumsOfRow;
    const AlbumList& albums = *albumDataArr_;
    // True when the row can't be filled with two albums. With 5 albums, row 2 needs 6, so it shows
    // the last one, index 4, alone; row 1 needs 4 and shows indexes 2 and 3. An empty list gives a
    // cell without albums.
    if (albums.size() < 2 * row + 2) {
        if (!albums.empty()) albumsOfRow.push_back(albums.at(albums.size() - 1));
    } else {
        albumsOfRow.push_back(albums.at(2 * row));
        albumsOfRow.push_back(albums.at(2 * row + 1));
    }
    cell->contentView()->setTag(indexPath.row);
    cell->reloadDataWith(albumsOfRow);
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

void MVTGroupPhotosViewController::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTGroupPhotosViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    refreshHeaderDidEndDragging(scrollView);
}

// ---- Albums

void MVTGroupPhotosViewController::goToAlbumDetailsWith(const std::string& indexText) {
    const long long index = integerValue(indexText);
    if (index < 0 || std::size_t(index) >= albumDataArr_->size()) return;
    const Album& album = albumDataArr_->at(std::size_t(index));
    const std::string& uid = album.owner.uid;
    auto grid = std::make_shared<MVTAlbumDetalsViewController>();
    grid->setIsmanagerStr(homework::currentUserId() == uid ? "3" : ismanager_);
    grid->setAlbumId(album.id);
    grid->setNameStr(album.name);
    grid->setAlbum(album);
    grid->setForumId(forumId_);
    grid->setFieldId(fieldId_);
    grid->setIsSysteam(uid == "-1");
    if (auto stack = navigationController()) stack->pushViewController(grid, true);
}

void MVTGroupPhotosViewController::deleteAlbum(const std::string& indexText) {
    const long long index = integerValue(indexText);
    if (index < 0 || std::size_t(index) >= albumDataArr_->size()) return;
    const Album& album = albumDataArr_->at(std::size_t(index));
    const Person& owner = album.owner;
    // Tested before the rights below, so even a group manager can't delete an album whose owner is
    // -1.
    if (owner.uidNumber() == -1) {
        AlertView::make(localized("提示"), localized("系统相册不能删除"), {}, localized("我知道了"))->show();
        return;
    }
    // Goes on for an ismanager_ of "1" or "2", or for the album's owner. For other users the call
    // ends without a message.
    if (ismanager_ != "2" && ismanager_ != "1" && homework::currentUserId() != owner.uid) return;
    deleteIndex_ = long(index);
    auto alert = AlertView::make(localized("确定要删除相册:"), album.name, weakAs<AlertViewDelegate>(),
                                 localized("取消"), {localized("确定")});
    alert->setTag(kDeleteAlertTag);
    alert->show();
}

void MVTGroupPhotosViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // Both kinds of alert report to this method, so the join-class one gets the first look and
    // ends the handling if it was meant. Index 1 is the confirm button, after cancel at 0.
    if (MVTInterClassViewController::answerJoinClassAlert(*this, alert, index)) return;
    if (alert.tag() == kDeleteAlertTag && index == 1) makeSureToDelete();
}

void MVTGroupPhotosViewController::makeSureToDelete() {
    // Checked again because the list can shrink while the alert is open.
    if (deleteIndex_ < 0 || std::size_t(deleteIndex_) >= albumDataArr_->size()) return;
    const std::string albumId = albumDataArr_->idAt(std::size_t(deleteIndex_));
    auto weak = weakAs<MVTGroupPhotosViewController>();
    // The album leaves the list (and every screen) by the store's change; the list only
    // tells a refusal or a failure.
    auto ended = [weak](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (!self) return;
        self->showWaitingOverlay(false);
        if (outcome.done() || !outcome.current) return;
        // The service's word (or, with the album still listed after a reply that was no
        // answer, the failure's own).
        if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome)) {
            AlertView::make(localized("删除相册失败"), outcome.message, {}, localized("我知道了"))->show();
        } else if (self->albumMore_.exists()) {
            self->albumMore_.show(self->footerAfterFailure());
        }
    };
    showWaitingOverlay(true);
    AlbumActions::removeAlbum(AlbumPlace::ofGroup(forumId_, fieldId_), albumId, ended);
}

// Redrawing depends only on whether this list was touched, while the re-read also needs
// listening_. A removal never causes a re-read, since the list already lacks the album.
void MVTGroupPhotosViewController::albumChanged(const AlbumChange& change) {
    using Kind = AlbumChange::Kind;
    // The store took a removed album out of the list or renamed an edited one.
    if (albumTableview_ && change.in(*albumDataArr_).any()) albumTableview_->reloadData();
    // A group album made or edited (in whichever group, as the list has always taken it):
    // the first page is read again while the list listens.
    if (listening_ && change.place.group && (change.kind == Kind::Created || change.kind == Kind::Edited))
        reloadAlbumData();
}
