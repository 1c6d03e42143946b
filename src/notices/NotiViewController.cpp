/*
 * Shows a paged list of notices and plays their voices, keeping one state for paging and another
 * for the voice. A pull, the footer coming into view or a retry sets currentpage_ and flags, then
 * calls netGetData; each load ends in pageArrived or loadFailed, which clear the flags and redraw
 * what changed. For voices, playIndexStr_ names the active row and downloading_ tells whether its
 * file is still on the way. Cells are built afresh from this state, so it must be updated before a
 * row is reloaded.
 */
#include "notices/NotiViewController.h"
#include "notices/NoticeReads.h"

#include "core/PostBlocks.h"

#include "notices/MVTPriNotViewController.h"
#include "notices/NoticeShared.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "parts/PostRecord.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "parts/PostVoice.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/ResourceToken.h"
#include "shell/VoicePlayer.h"
#include "shell/MVTWebViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

NotiViewController::NotiViewController() : notices_(NoticeStore::shared().makeNoticeList()) {}

NotiViewController::~NotiViewController() {
    listOperation_.cancel();
}

// The order counts. The title and class id are set first, then view() loads the view, where
// viewDidLoad empties the list and initmytableview stops any wait animation. The animation is
// therefore started only after view(), or it would be stopped at once, and the first page is asked
// last.
std::shared_ptr<NotiViewController> NotiViewController::initWithClassDic(const std::optional<NoticeClass>& classDic) {
    auto screen = std::make_shared<NotiViewController>();
    const NoticeClass none;
    const NoticeClass& dic = classDic ? *classDic : none;
    screen->title_ = !dic.name.empty() ? dic.name : localized("班级通知");
    screen->classID_ = !dic.id.empty() ? dic.id : "0";
    screen->setTitle(screen->title_);
    screen->view();
    MVTPublicMethod::showWaitAnimation(screen->view(), true);
    screen->currentpage_ = 1;
    screen->isMoring_ = true;
    screen->netGetData();
    return screen;
}

void NotiViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kPageName);
    auto weak = weakAs<NotiViewController>();
    leftBtn_ = MVTPublicMethod::navigationleftBarButton();
    leftBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(leftBtn_));
    // Emptied before the table is made, so the table starts without rows.
    NoticeStore::shared().clear(*notices_);
    initmytableview();
    stopToken_ = NotificationCenter::defaultCenter().addObserver(kToStopNotiAudioPlay, [weak](const Notification&) {
        if (auto self = weak.lock()) self->toStopNotiAudioPlay();
    });
    proximityToken_ =
        NotificationCenter::defaultCenter().addObserver(kProximityStateDidChangeNotification, [weak](const Notification&) {
            auto self = weak.lock();
            // The audio route is changed only while a row of this screen has a voice that is past
            // its download; other proximity changes are ignored.
            if (self && self->playIndexStr_ && !self->downloading_) cardvoice::setAudioRoute();
        });
}

void NotiViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    // The player is shared by the application, so it is stopped only when a row here is active.
    if (playIndexStr_) VoicePlayer::shared()->stopPlayAudio();
}

void NotiViewController::initmytableview() {
    if (!mytableview_) {
        const Rect bounds = view()->bounds();
        const double height = bounds.height() - 44 - SDH;
        mytableview_ = myTableView::make({0, 0, bounds.width(), height}, TableViewStyle::Plain);
        mytableview_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
        view()->addSubview(mytableview_);
    } else {
        mytableview_->reloadData();
        endLoadingSoon();
    }
    MVTPublicMethod::stopWaitAnimation(view());
}

// Both views are tested again when the delay runs out, not when the call is made.
void NotiViewController::endLoadingSoon() {
    std::weak_ptr<NotiViewController> weak = weakAs<NotiViewController>();
    RunLoop::main().performAfter(kEndLoadingDelay, [weak] {
        auto self = weak.lock();
        if (self && self->refreshHeaderView_ && self->mytableview_)
            self->refreshHeaderView_->egoRefreshScrollViewDataSourceDidFinishedLoading(*self->mytableview_);
    });
}

void NotiViewController::netGetData() {
    // One load runs at a time, and a second call is dropped, not queued. Callers set currentpage_
    // beforehand; a failure leaves it unchanged, so a retry asks for the same page.
    if (isloading_) return;
    isloading_ = true;
    // Anything but a list of notices is a failed load; so is a list whose rows all lack an
    // id: it does not replace the rows shown.
    auto weak = weakAs<NotiViewController>();
    const auto sent = NoticeReads::loadNotices(
        notices_, classID_, currentpage_,
        [weak](const PageResult& page) {
            if (auto self = weak.lock()) page.taken ? self->pageArrived(page.received) : self->loadFailed(false);
        },
        &listOperation_);
    // Nothing sent: a class without a usable id as a failed load, else the network is down.
    if (sent != NoticeReads::PageSent::Sent) loadFailed(sent == NoticeReads::PageSent::Offline);
}

void NotiViewController::pageArrived(std::size_t received) {
    isloading_ = false;
    if (received != 0) {
        // A full page suggests more to come: 15 rows keep isMoring_ true, 14 end the paging. When
        // the last page holds exactly 15, one further read brings 0 rows and ends it, without the
        // alert because currentpage_ is then above 1.
        isMoring_ = received >= kFullPage;
    } else {
        isMoring_ = false;
        if (currentpage_ == 1) AlertView::make(localized("提示"), localized("暂时没有本班的通知"), {}, localized("确定"))->show();
    }
    // Cleared before the reload, as buildCell draws the footer from failed_ and willDisplayCell
    // asks for the next page only when neither flag is set.
    reloading_ = false;
    failed_ = false;
    if (mytableview_) mytableview_->reloadData();
    endLoadingSoon();
    MVTPublicMethod::stopWaitAnimation(view());
}

void NotiViewController::markFooterFailed() {
    // The footer is the row after the last notice, row 30 for 30 notices. An empty list has no
    // footer, so there is nothing to reload and failed_ stays false.
    if (failed_ || notices_->empty()) return;
    // Set before the row is reloaded: the footer then draws as failed, and its coming into view
    // again does not start another load by itself, which would repeat for as long as loads fail.
    failed_ = true;
    if (mytableview_) mytableview_->reloadRowsAtIndexPaths({{0, int(notices_->size())}}, TableViewRowAnimation::None);
}

void NotiViewController::loadFailed(bool offline) {
    isloading_ = false;
    reloading_ = false;
    markFooterFailed();
    MVTPublicMethod::stopWaitAnimation(view());
    endRefreshHeaderLoading(mytableview_.get());
    // Being offline is reported for any page. Other failures are reported only for page 1; on
    // later pages the footer alone shows them.
    if (offline)
        shell::showNetworkMessage(0);
    else if (currentpage_ == 1)
        shell::showNetworkMessage(1);
}

void NotiViewController::reloadTableViewDataSource() {
    // beginPull decides whether the pull may start, given the load in progress; when it refuses,
    // the page number must stay as it is for that load.
    if (!beginPull(isloading_, mytableview_.get())) return;
    currentpage_ = 1;
    netGetData();
}

void NotiViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(mytableview_.get()); }

void NotiViewController::againGetListData() {
    // failed_ stays true until a page arrives, so the footer cannot start a load of its own during
    // the retry.
    reloading_ = true;
    netGetData();
}

void NotiViewController::goback() {
    StatisticsKit::shared().endLogPageView(kPageName);
    stopToken_.reset();
    // A pushed screen is popped from its navigation controller, a presented one is dismissed.
    if (fromWhere_) {
        if (auto navigation = navigationController()) navigation->popViewController(true);
    } else {
        dismissViewController(true);
    }
}

// ---- Table

int NotiViewController::numberOfRowsInSection(TableView&, int) {
    // The extra row is the footer: 15 notices give 16 rows, with the footer at index 15. Without
    // notices there is no footer either.
    return notices_->empty() ? 0 : int(notices_->size()) + 1;
}

std::shared_ptr<MVTNotiCell> NotiViewController::buildCell(int index) {
    auto cell = MVTNotiCell::make();
    cell->setDelegate(weakAs<MVTNotiCellDelegate>());
    if (index >= 0 && index < int(notices_->size())) {
        cell->reloadCellWith(notices_->at(std::size_t(index)), index);
        // A new cell knows nothing of the voice, so the active row gets its playing or downloading
        // look back here, for instance after scrolling away and returning.
        if (playIndexStr_ && *playIndexStr_ == std::to_string(index)) cell->toChangeAudio(true, downloading_);
    } else {
        cell->reloadMoreWith(isMoring_, failed_);
    }
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Color::clear());
    return cell;
}

std::shared_ptr<TableViewCell> NotiViewController::cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    return buildCell(indexPath.row);
}

double NotiViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    // The footer has a fixed height and is answered first. A notice's height is known only once
    // its card is laid out, so each query builds a whole card; work added to buildCell is paid
    // here too.
    if (indexPath.row >= int(notices_->size())) return MVTNotiCell::kFooterHeight;
    return buildCell(indexPath.row)->frame().height();
}

void NotiViewController::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    if (indexPath.row != int(notices_->size())) return;
    // Reaching the footer turns the page. isloading_ is tested here although netGetData tests it
    // as well: otherwise currentpage_ would go up while the call was dropped, and a page would be
    // skipped.
    if (isMoring_ && !reloading_ && !failed_ && !isloading_) {
        ++currentpage_;
        reloading_ = true;
        netGetData();
    }
}

void NotiViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // The tag tells the picture pager from the table, so that paging through pictures does not
    // move the refresh header.
    if (scrollView.tag() == kPagingViewTag) {
        showIMagePageWith(scrollView);
        return;
    }
    refreshHeaderDidScroll(scrollView);
}

void NotiViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (scrollView.tag() == kPagingViewTag) return;
    refreshHeaderDidEndDragging(scrollView);
}

// ---- What the cards ask for

void NotiViewController::showImage(const std::vector<Attachment>& pictures, int index) {
    ViewViewController::showImage(pictures, index);
}

void NotiViewController::sendLinkWith(const std::string& url, const std::string& text) {
    auto page = std::make_shared<MVTWebViewController>();
    presentViewController(myNavigationController::withRoot(page), true);
    page->reloadUrlWith(url, text);
}

std::shared_ptr<AttachmentDownloadOverlay> NotiViewController::downloadOverlay() {
    if (!overlay_)
        overlay_ = AttachmentDownloadOverlay::make(weakAs<ViewController>(), AttachmentDownloadOverlay::noticeListOptions());
    return overlay_;
}

void NotiViewController::toDownLoadAttachWith(const std::string& resourceId, const std::string& name,
                                              const std::string& lowerType) {
    // The overlay takes the type before the name, the reverse of this method's order.
    downloadOverlay()->toDownLoadAttachsWith(resourceId, lowerType, name);
}

void NotiViewController::gotoPrivateNotificationViewControllerWithDic(const Notice& notice, int) {
    auto screen = std::make_shared<MVTPriNotViewController>();
    screen->setItemDic(notice);
    if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

// ---- Voices

void NotiViewController::toOpenOrDownLoadAudio(const std::string& path, const std::string& resourceId, int index,
                                               bool exists) {
    auto player = VoicePlayer::shared();
    // The earlier voice is stopped before the new row is noted, because toStopNotiAudioPlay clears
    // playIndexStr_ and would wipe the new row if it ran afterwards.
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    playIndexStr_ = std::to_string(index);
    if (exists) {
        downloading_ = false;
        playRecord(resourceId, "");
        return;
    }
    downloading_ = true;
    const std::string url = ServiceAddress::resourceDownloadUrl(resourceId, shell::getTokenWith(resourceId));
    auto weak = weakAs<NotiViewController>();
    // The resource id serves as both the notification's name and the key here, so asking for the
    // same voice again replaces its observer and does not add a second.
    audioTokens_.erase(resourceId);
    audioTokens_[resourceId] =
        NotificationCenter::defaultCenter().addObserver(resourceId, [weak, resourceId](const Notification& note) {
            if (auto self = weak.lock()) self->didDownloadAudio(resourceId, textOf(note.object));
        });
    // Started only after the observer is in place, so that a quick outcome is not missed.
    VoicePlayer::downloadVoice(url, path, resourceId);
}

void NotiViewController::didDownloadAudio(const std::string& resourceId, const std::string& outcome) {
    downloading_ = false;
    audioTokens_.erase(resourceId);
    // Without an active row this is -1 and no cell is looked up. The cell may also be null when
    // the row is not on screen, hence the tests below.
    const int row = playIndexStr_ ? int(integerValue(*playIndexStr_)) : -1;
    auto cell = row >= 0 && mytableview_
                    ? std::dynamic_pointer_cast<MVTNotiCell>(mytableview_->cellForRowAtIndexPath({0, row}))
                    : nullptr;
    if (outcome == "downloadSuccess") {
        playRecord(resourceId, "");
        // playIndexStr_ is tested again because playRecord calls toStopNotiAudioPlay when the
        // voice cannot be played; the row is idle by then and must not be marked as playing.
        if (playIndexStr_ && cell) cell->toChangeAudio(true, false);
    } else {
        if (cell) cell->toChangeAudio(false, false);
        playIndexStr_.reset();
    }
}

void NotiViewController::playRecord(const std::optional<std::string>& resourceId, const std::string& track) {
    auto player = VoicePlayer::shared();
    if (!resourceId) {
        player->stopPlayAudio();
        return;
    }
    // A download that decodes to no voice is not kept, and its row goes back to idle.
    if (!cardvoice::playDownloaded(*resourceId, track, VoicePlayer::VoicePageNotice, *resourceId))
        toStopNotiAudioPlay();
}

void NotiViewController::toStopNotiAudioPlay() {
    // Without an active row nothing happens, so repeated stops do no harm. A row that is off
    // screen needs no update: with playIndexStr_ cleared, buildCell draws it idle next time.
    if (!playIndexStr_) return;
    const int row = int(integerValue(*playIndexStr_));
    if (mytableview_)
        if (auto cell = std::dynamic_pointer_cast<MVTNotiCell>(mytableview_->cellForRowAtIndexPath({0, row})))
            cell->toChangeAudio(false, false);
    playIndexStr_.reset();
    downloading_ = false;
}
