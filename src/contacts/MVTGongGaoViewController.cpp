/*
 * Shows one group's announcements as a table of cards, pages them in, and handles adding, deleting
 * and playing their voices. The rows live in a notice list taken from GroupsStore, so a change
 * reaches the table through the store's notifications as well as through the answer to a page
 * request. A page request runs from getDataObjects to pageArrived or to its failure closure, and
 * refreshing_ keeps a second one from starting meanwhile. Cards call back through the delegate
 * methods with the row they were built for. Voice playback shares voiceRow_, vedioStr_ and
 * downloading_, which tell which card to redraw and what to replay.
 */
#include "contacts/MVTGongGaoViewController.h"
#include "store/NetworkBanner.h"
#include "core/Routes.h"

#include "contacts/ContactsShared.h"
#include "contacts/ContactsStore.h"
#include "contacts/ContactsReads.h"
#include "contacts/GroupsStore.h"
#include "contacts/NoticeActions.h"
#include "contacts/MVTGongGaoEdit.h"

#include "parts/PostRecord.h"
#include "parts/VoiceDownload.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "parts/PostVoice.h"
#include "core/InternationalControl.h"
#include "shell/VoicePlayer.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/ProximitySensor.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <filesystem>

using namespace platform;

MVTGongGaoViewController::MVTGongGaoViewController()
    : PagedListHost(int(kFullPage), {"点击加载更多", "已经加载全部", "暂无相关内容"}) {}

// A deletion on its way is not cancelled with the list: its outcome is still told.
MVTGongGaoViewController::~MVTGongGaoViewController() { listOperation_.cancel(); }

void MVTGongGaoViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized(kPageName));
    StatisticsKit::shared().beginLogPageView(kPageName);
    auto weak = weakAs<MVTGongGaoViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    // The list is chosen by forumId_, so the group id has to be set before the view loads. It is
    // also fetched before the footer exists, because the footer's action dereferences notices_
    // without a check.
    notices_ = GroupsStore::shared().noticeList(forumId_);
    if (integerValue(userType_) >= 1) {
        auto add = Button::buttonWithType(ButtonType::Custom);
        add->setFrame({0, 0, 44, 44});
        add->setImage(Image::imageNamed("add_nor_org"));
        add->setImageEdgeInsets({10, 10, 10, 10});
        add->setAccessibilityLabel(localized("添加公告"));
        add->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->addNewGongGao();
        });
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(add));
    }
    // The table and footer are built before the first request: getDataObjects can fail at once for
    // want of usable ids, and its cleanup then works on both.
    initmytableview();
    getDataObjects(std::nullopt);
    auto& center = NotificationCenter::defaultCenter();
    contactsChanges_ = ContactsStore::shared().observe([weak](const ContactsChange& change) {
        if (auto self = weak.lock()) self->noticesChanged(change);
    });
    stopToken_.reset();
    stopToken_ = center.addObserver(kToStopHomeAudioPlay, [weak](const Notification&) {
        if (auto self = weak.lock()) self->toStopHomeAudioPlay();
    });
}

void MVTGongGaoViewController::viewDidAppear(bool animated) {
    ViewViewController::viewDidAppear(animated);
    VoicePlayer::shared()->setNowPage(VoicePlayer::VoicePageTimeLine);
    auto weak = weakAs<MVTGongGaoViewController>();
    // The observer is held only while the screen is showing: viewDidDisappear drops the token, so
    // a covered list does not restart its voice when the proximity state changes.
    proximityToken_ =
        NotificationCenter::defaultCenter().addObserver(kProximityStateDidChangeNotification, [weak](const Notification&) {
            if (auto self = weak.lock()) self->playAgain();
        });
}

void MVTGongGaoViewController::viewDidDisappear(bool animated) {
    ViewViewController::viewDidDisappear(animated);
    // Stops the player only if a voice is still marked as downloading. With downloading_ false,
    // leaving the screen does not touch playback.
    if (downloading_) VoicePlayer::shared()->stopPlayAudio();
    proximityToken_.reset();
}

void MVTGongGaoViewController::goback() {
    StatisticsKit::shared().endLogPageView(kPageName);
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void MVTGongGaoViewController::showHUDWithBool(bool show) { showWaitingOverlay(show); }

void MVTGongGaoViewController::initmytableview() {
    // A later call keeps the existing table, with its refresh header and footer, and only reloads
    // the rows.
    if (mytableview_) {
        mytableview_->reloadData();
        return;
    }
    const Rect bounds = view()->bounds();
    // The width follows the view but the height follows the main screen: a screen 667 high gives a
    // table 603 high.
    const double height = Screen::mainScreen().bounds().height() - 64;
    mytableview_ = myTableView::make({0, 0, bounds.width(), height}, TableViewStyle::Plain);
    mytableview_->setBackgroundColor(Color::clear());
    mytableview_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
    createFooterView();
    view()->addSubview(mytableview_);
}

// Needs mytableview_ to be assigned already, since the footer is installed into it.
void MVTGongGaoViewController::createFooterView() {
    PagedListFooter::Style style;
    style.width = view()->bounds().width();
    style.height = 60;
    style.inset = 5;
    style.buttonBackground.reset();
    auto weak = weakAs<MVTGongGaoViewController>();
    footer_.install(*mytableview_, style, [weak] {
        if (auto self = weak.lock()) self->toGetMoreCourseData();
    });
    // Until a first page arrives the footer stands as it does after a failed request.
    setFooter(footerAfterFailure());
}

void MVTGongGaoViewController::setFooter(Footer footer) {
    if (footer_.exists()) footer_.show(footer);
}

// ---- Pages

void MVTGongGaoViewController::getDataObjects(const std::optional<std::string>& pagingKey) {
    // One page request at a time. A call made meanwhile is dropped, and the end of the running
    // request puts the refresh header and the overlay back for both.
    if (refreshing_) return;
    refreshing_ = true;
    showHUDWithBool(true);
    auto weak = weakAs<MVTGongGaoViewController>();
    // Shared by two ways of failing: a reply that was not taken and a group without an address. It
    // clears refreshing_, without which every later load would return at the guard above.
    auto failed = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->listOperation_ = {};
        self->refreshing_ = false;
        self->doneLoadingTableViewData();
        if (self->mytableview_) self->mytableview_->reloadData();
        self->setFooter(self->footerAfterFailure());
        self->showHUDWithBool(false);
    };
    // Only the presence of the key matters: it makes the request one for a following page, and its
    // text is not passed on.
    const bool firstPage = !pagingKey;
    // The store takes the page in, holds the group's announcements and tells every open
    // list of the group, this one too. A reply that holds no list (or only rows without an
    // id) is no page, and no end either: the same page may be asked for again.
    notices_ = GroupsStore::shared().noticeList(forumId_);
    const auto sent = ContactsReads::fetchNotices(
        notices_, forumId_, fieldId_, !firstPage, listOperation_, [weak, firstPage, failed](const PageResult& page) {
            auto self = weak.lock();
            if (!self) return;
            if (!page.taken) return failed();
            self->listOperation_ = {};
            self->pageArrived(page, firstPage);
        });
    // A group without usable ids lists nothing, as after a failed request.
    if (sent == ContactsReads::FetchSent::NoAddress) return failed();
    // Being offline undoes only what was begun here: the flag, the overlay and the header. The
    // rows and the footer stay as they were, unlike after a failure.
    if (sent == ContactsReads::FetchSent::Offline) {
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        refreshing_ = false;
        showHUDWithBool(false);
        doneLoadingTableViewData();
    }
}

void MVTGongGaoViewController::pageArrived(const PageResult& page, bool firstPage) {
    refreshing_ = false;
    // The store has already taken the page in, so notices_->empty() describes the list after this
    // reply. An empty reply to a request for more under 30 rows gives footerAfterPage(0, false);
    // an empty first page of an empty list gives footerAfterPage(0, true).
    if (page.received != 0) {
        setFooter(footerAfterPage(page.received, false));
    } else if (notices_->empty() || !firstPage) {
        // An empty first page of a list that shows rows keeps them and its footer.
        setFooter(footerAfterPage(0, notices_->empty()));
    }
    redraw(page.change);
    doneLoadingTableViewData();
    showHUDWithBool(false);
}

void MVTGongGaoViewController::toGetMoreCourseData() {
    reloading_ = true;
    // With no rows there is no last announcement to continue from, so the footer's tap asks for
    // the first page again.
    if (notices_->empty()) {
        getDataObjects(std::nullopt);
        return;
    }
    getDataObjects(std::string(kPagingKey));
}

void MVTGongGaoViewController::reloadCurrentData() { getDataObjects(std::nullopt); }

void MVTGongGaoViewController::reloadTableViewDataSource() {
    reloading_ = true;
    getDataObjects(std::nullopt);
}

void MVTGongGaoViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(mytableview_.get()); }

// ---- Adding and deleting

void MVTGongGaoViewController::addNewGongGao() {
    auto composer = std::make_shared<MVTEditGongGaoViewController>();
    composer->setFieldId(fieldId_);
    composer->setForumId(forumId_);
    if (auto navigation = navigationController()) navigation->pushViewController(composer, true);
}

void MVTGongGaoViewController::deleteGonggao(int row) {
    auto alert = AlertView::make(localized("提示"), localized("确定删除?"), weakAs<AlertViewDelegate>(), localized("取消"),
                                 {localized("确定")});
    // The tag carries the row over to alertViewClickedButtonAtIndex, which has no other way to
    // know which card asked.
    alert->setTag(row);
    alert->show();
}

void MVTGongGaoViewController::alertViewClickedButtonAtIndex(AlertView& alertView, long buttonIndex) {
    // Index 1 is the confirming button, listed after the cancel button; any other index leaves the
    // announcement alone.
    if (buttonIndex == 1) deleteGongGao(int(alertView.tag()));
}

// Carries out the deletion that deleteGonggao, spelled with a small second g, only asks about.
void MVTGongGaoViewController::deleteGongGao(int row) {
    // The sign is tested first because a negative row cast to size_t would become a huge index. No
    // record at that row means there is nothing to delete.
    const auto notice = row >= 0 ? notices_->recordAt(std::size_t(row)) : nullptr;
    if (!notice) return;
    // The row is found again by its id when the answer comes: the list may have been
    // reloaded in between.
    const std::string id = notice->id;
    // A second request for an announcement whose removal is already under way ends here, before
    // the overlay is shown again.
    if (NoticeActions::removingNotice(forumId_, id)) return;
    showHUDWithBool(true);
    auto weak = weakAs<MVTGongGaoViewController>();
    // The service deletes whether or not the list is still open; the store takes the row
    // out of an open list (noticesChanged) and its outcome is told wherever the user is.
    NoticeActions::removeNotice(forumId_, fieldId_, id, [weak](const StoreOutcome& outcome) {
        if (!outcome.current) return;
        // The order of the tests matters: tellNotDone is called only for an outcome that is
        // neither done nor refused. If it returns false, the user has not been told yet, so the
        // failure alert is shown; if it returns true, no second message appears.
        if (outcome.done() || outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome))
            return deletionAnswered(weak.lock(), outcome.done());
        // No network, or not yet known: the banner said so.
        if (auto list = weak.lock()) {
            list->refreshing_ = false;
            list->showHUDWithBool(false);
        }
    });
}

void MVTGongGaoViewController::noticesChanged(const ContactsChange& change) {
    if (change.groupId != forumId_) return;
    // A saved announcement: the first page is read again.
    if (change.kind == ContactsChange::Kind::NoticeSaved) return reloadCurrentData();
    // A page read (by any list of the group): what moved is drawn again.
    if (change.kind == ContactsChange::Kind::NoticesListed) return redraw(change.moved);
    // An announcement removed: the list is drawn again.
    if (change.kind == ContactsChange::Kind::NoticeRemoved) redraw(ListChange::all());
}

// A change that moved nothing costs no drawing, and a partial one rebuilds only its rows: rows 2
// and 5 are reloaded one by one in section 0, without animation.
void MVTGongGaoViewController::redraw(const ListChange& moved) {
    if (!mytableview_ || !moved.any()) return;
    if (moved.whole()) return mytableview_->reloadData();
    for (int row : moved.rows) mytableview_->reloadRowsAtIndexPaths({IndexPath::forRow(row, 0)}, TableViewRowAnimation::None);
}

const NoticeBook& MVTGongGaoViewController::dataArray() const {
    // The shared empty list lets a caller hold a valid reference even before viewDidLoad has
    // fetched notices_.
    static const NoticeBook none;
    return notices_ ? *notices_ : none;
}

void MVTGongGaoViewController::deletionAnswered(const std::shared_ptr<MVTGongGaoViewController>& list, bool done) {
    // This alert gets no delegate, so dismissing it cannot reach alertViewClickedButtonAtIndex and
    // be taken for a confirmed deletion.
    AlertView::make(localized(done ? "删除公告成功" : "删除公告失败"), "", {}, localized("我知道了"))->show();
    // The list left meanwhile shows what the service holds when it is opened again.
    if (!list) return;
    list->refreshing_ = false;
    // A removed row went with the store's change.
    if (list->mytableview_) list->mytableview_->reloadData();
    list->showHUDWithBool(false);
}

// ---- Table

int MVTGongGaoViewController::numberOfRowsInSection(TableView&, int) { return notices_ ? int(notices_->size()) : 0; }

std::shared_ptr<MVTGongGaoTableViewCell> MVTGongGaoViewController::buildCell(int row) {
    auto notice = row >= 0 && notices_ ? notices_->recordAt(std::size_t(row)) : nullptr;
    // The card keeps the row it was built with and reports that number in its delegate calls.
    // Cards below a removed row would therefore name the wrong announcement, which is why a
    // removal redraws the whole table.
    auto cell = MVTGongGaoTableViewCell::initCellWithDic(std::move(notice), row, userType_,
                                                         weakAs<MVTGongGaoCellDelegate>());
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

std::shared_ptr<TableViewCell> MVTGongGaoViewController::cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    return buildCell(indexPath.row);
}

double MVTGongGaoViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    // Measures the row by building a complete card and discarding it. Using the same builder as
    // cellForRowAtIndexPath keeps height and content in step, but makes buildCell costly to extend
    // and a poor place for side effects.
    return buildCell(indexPath.row)->frame().height();
}

void MVTGongGaoViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // This object serves as scroll delegate for more than the table. The tag separates the picture
    // pages from the list, so the table must not carry kPagingViewTag.
    if (scrollView.tag() == kPagingViewTag) {
        showIMagePageWith(scrollView);
        return;
    }
    refreshHeaderDidScroll(scrollView);
}

void MVTGongGaoViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    // Letting go of a picture page must not count as a pull on the list's refresh header.
    if (scrollView.tag() == kPagingViewTag) return;
    refreshHeaderDidEndDragging(scrollView);
}

// ---- Pictures and files

void MVTGongGaoViewController::showImage(const std::vector<Attachment>& pictures, int index) {
    // The qualifier picks the base class's viewer; without it the method would call itself
    // endlessly.
    ViewViewController::showImage(pictures, index);
}

std::shared_ptr<AttachmentDownloadOverlay> MVTGongGaoViewController::downloadOverlay() {
    // The overlay is made on first use and then kept, so later downloads share one object and its
    // options.
    if (!overlay_) {
        AttachmentDownloadOverlay::Options options = AttachmentDownloadOverlay::noticeListOptions();
        options.openByPush = true;
        overlay_ = AttachmentDownloadOverlay::make(weakAs<ViewController>(), options);
    }
    return overlay_;
}

void MVTGongGaoViewController::toDownLoadAttachWith(const std::string& resourceId, const std::string& name,
                                                    const std::string& type) {
    // Type and name change places here: the card's delegate passes the name first, the overlay
    // takes the type first.
    downloadOverlay()->toDownLoadAttachsWith(resourceId, type, name);
}

// ---- Voices

void MVTGongGaoViewController::reloadCell() {
    // voiceRow_ can outlive its row when the list shrinks: with 3 announcements left, a remembered
    // row 5 is skipped rather than reloaded.
    if (mytableview_ && notices_ && voiceRow_ >= 0 && voiceRow_ < int(notices_->size()))
        mytableview_->reloadRowsAtIndexPaths({{0, voiceRow_}}, TableViewRowAnimation::None);
}

void MVTGongGaoViewController::toDownLoadAudioWith(const std::string& resourceId, int row) {
    std::weak_ptr<MVTGongGaoViewController> weak = weakAs<MVTGongGaoViewController>();
    fetchRowVoice(
        view(), resourceId, audioTokens_,
        [this, row] {
            // The row is stored before reloadCell, which redraws whatever voiceRow_ names, so the
            // tapped card is the one drawn in its downloading state.
            voiceRow_ = row;
            downloading_ = true;
            reloadCell();
        },
        [weak, resourceId](const VoiceWord& word) {
            if (auto self = weak.lock()) self->didDownloadAudio(resourceId, word);
        });
}

void MVTGongGaoViewController::didDownloadAudio(const std::string& resourceId, const VoiceWord& word) {
    // The answer has three cases: empty leaves the state untouched, false ends the download and
    // redraws the row, true goes on to play.
    const auto playable = rowVoiceLanded(view(), resourceId, word, audioTokens_);
    if (!playable) return;
    // Cleared before playRecord runs, because that method hands the flag to stopCurrent.
    downloading_ = false;
    if (!*playable) return reloadCell();
    if (mytableview_)
        if (auto cell = std::dynamic_pointer_cast<MVTGongGaoTableViewCell>(mytableview_->cellForRowAtIndexPath({0, voiceRow_})))
            if (cell->recordPlayView()) cell->recordPlayView()->startAnimating();
    playRecord(resourceId, voiceRow_);
}

void MVTGongGaoViewController::playRecord(const std::optional<std::string>& resourceId, int row) {
    VoicePlayer::shared()->setNowPlayPage(VoicePlayer::VoicePageHome);
    // Whatever is playing stops before resourceId is looked at, so a call without a voice is
    // simply a stop.
    const bool stopped = cardvoice::stopCurrent(downloading_);
    if (!resourceId) return;
    const auto notice = row >= 0 && notices_ ? notices_->recordAt(std::size_t(row)) : nullptr;
    if (!notice) return;
    // An announcement's voice plays without a background tune.
    if (!cardvoice::playDownloaded(*resourceId, "", VoicePlayer::VoicePageHome, notice->id)) {
        // Nothing to play: the row rests and offers the download again.
        voiceRow_ = row;
        return reloadCell();
    }
    // Remembered so that playAgain can start the same voice after a proximity change.
    vedioStr_ = *resourceId;
    // The reload comes before voiceRow_ moves on, so it redraws the card that was interrupted: if
    // row 2 was playing and row 5 is tapped, row 2 is redrawn and voiceRow_ then becomes 5.
    if (stopped) reloadCell();
    voiceRow_ = row;
}

void MVTGongGaoViewController::toStopHomeAudioPlay() {
    auto player = VoicePlayer::shared();
    // The stop is passed on to the details page only when that page is in front while the player's
    // current voice was started under the home page mark, as playRecord does here.
    if (player->nowPlayPage() == VoicePlayer::VoicePageHome && player->nowPage() == VoicePlayer::VoicePageDetails)
        NotificationCenter::defaultCenter().postNotification(kToStopDetailsAudio);
    downloading_ = false;
    ProximitySensor::shared().setMonitoringEnabled(false);
    reloadCell();
}

void MVTGongGaoViewController::playAgain() {
    auto player = VoicePlayer::shared();
    // A proximity change restarts the voice only if the player has a path and this list has played
    // something; otherwise there is nothing to repeat.
    if (player->nowPlayPath().empty() || vedioStr_.empty()) return;
    playRecord(vedioStr_, voiceRow_);
}
