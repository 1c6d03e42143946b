/*
 * Runs a paged list of mentions with its praise, detail and voice actions. getData asks for
 * currentpage_ through loadPage, whose reply goes to pageArrived or pageFailed; showing the more
 * row asks for the next page. isloading_ keeps page requests from overlapping, isMoring_ tells
 * whether a next page is expected, and failed_ turns the more row into a retry. One voice runs at
 * a time: the table view's tag marks its row, downloading_ and playerTimer_ tell its state, and
 * cellForRowAtIndexPath draws from them. Callbacks hold the screen weakly, as they may outlive it.
 */
#include "details/ReferMeViewController.h"
#include "core/Routes.h"
#include "details/PostStore.h"
#include "details/PostPages.h"
#include "details/PostPraise.h"
#include "details/PostReads.h"

#include "details/ReferMeCell.h"
#include "parts/FeedListParts.h"
#include "parts/PostRecord.h"
#include "shell/ScreenOpeners.h"

#include "parts/PostVoice.h"
#include "parts/VoiceDownload.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/ResourceToken.h"
#include "shell/VoicePlayer.h"
#include "shell/ListRedraw.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/AudioPlayer.h"
#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

using namespace platform;

namespace {

// Replies of the lists above this size fail (a page of items is a few kB).
constexpr std::size_t kReferMaxReplyBytes = 8u * 1024 * 1024;

}  // namespace

ReferMeViewController::ReferMeViewController() = default;

ReferMeViewController::~ReferMeViewController() {
    if (playerTimer_) playerTimer_->invalidate();
}

// Linear search by code; the Chinese names are the keys given to localized. A code not in the
// table gives an empty text.
std::string ReferMeViewController::moduleNameFor(const std::string& module) {
    static const std::pair<const char*, const char*> names[] = {
        {"feed", "动态"},           {"course", "课程"},          {"course_doc", "课程文档"},
        {"course_image", "课程图片"}, {"course_audio", "课程音频"}, {"course_video", "课程视频"},
        {"course_media", "课程音视频"}, {"pm", "私信"},            {"post_message", "话题"},
        {"class_notice", "班级通知"}, {"course_homework", "课程作业"}, {"course_forum", "课程讨论区"},
        {"course_quiz", "课程习题"}};
    for (const auto& [code, name] : names)
        if (module == code) return localized(name);
    return "";
}

std::string ReferMeViewController::userId() { return MVTAccount::sharedInstance().userId().value_or(""); }

std::optional<UrlRequest> ReferMeViewController::serviceRequest(const std::string& url, std::optional<double> timeout) {
    auto request = MVTPublicMethod::requestWithMethod("GET", url);
    if (request && timeout) request->setTimeoutInterval(*timeout);
    return request;
}

// On false the callers take the request as not sent and run pageFailed(true) themselves. listOnly
// decides about a reply that is no list: true sends it to pageFailed, false hands it to
// pageArrived.
bool ReferMeViewController::loadPage(PostPages::Reactions reactions, const std::string& emptyMessage,
                                     bool listOnly) {
    auto weak = weakAs<ReferMeViewController>();
    return PostPages::loadReactions(
        dataArray_, reactions, currentpage_, 0, kReferMaxReplyBytes,
        [weak, emptyMessage, listOnly](const PageResult& page) {
            auto self = weak.lock();
            if (!self) return;
            self->isloading_ = false;
            // A reply that is no list is no page: the rows stay, the more row offers a retry.
            if (!page.replied() || (listOnly && !page.taken)) return self->pageFailed(false);
            self->pageArrived(page, emptyMessage);
        });
}

// ---- Lifecycle

void ReferMeViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    {
        auto weak = weakAs<ReferMeViewController>();
        postChanges_ = PostStore::shared().observe([weak](const PostChange& change) {
            if (auto self = weak.lock()) self->storeChanged(change);
        });
    }
    StatisticsKit::shared().beginLogPageView(navigationItem().title());
    makeBackButton();
    PostStore::shared().clear(*dataArray_);
    MVTPublicMethod::showWaitAnimation(view(), true);
    currentpage_ = 1;
    isMoring_ = true;
    // getData is virtual, so a derived list sends its own request here. The table does not exist
    // yet, which is why redrawMoreRow, reloadCell and storeChanged test mytableview_.
    getData();
    initmytable();
}

void ReferMeViewController::makeBackButton() {
    tempbt_ = MVTPublicMethod::navigationleftBarButton();
    auto weak = weakAs<ReferMeViewController>();
    tempbt_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->back();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(tempbt_));
}

void ReferMeViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    if (!tempbt_) makeBackButton();
    // viewWillDisappear hides the button, so coming back from a pushed screen has to show it
    // again.
    tempbt_->setHidden(false);
}

void ReferMeViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    tostop();
    if (tempbt_) tempbt_->setHidden(true);
}

void ReferMeViewController::back() {
    StatisticsKit::shared().endLogPageView(navigationItem().title());
    dismissViewController(true);
}

// ---- Pages

void ReferMeViewController::getData() {
    if (isloading_) return;
    isloading_ = true;
    if (!loadPage(PostPages::Reactions::Mentions, localized("暂时没有提到我的"), true)) pageFailed(true);
}

void ReferMeViewController::pageArrived(const PageResult& page, const std::string& emptyMessage) {
    isloading_ = false;
    if (page.rows != 0) {
        // Whether a next page is expected goes by received, not rows: more than kLastPageSize
        // keeps the more row loading, that many or fewer ends the list.
        isMoring_ = int(page.received) > kLastPageSize;
        // Items came: the empty-state label of an earlier empty page goes.
        if (auto label = view()->viewWithTag(kNoDataLabelTag)) label->removeFromSuperview();
    } else {
        isMoring_ = false;
        // An empty first page emptied the list; a reply that showed none of its rows (no list,
        // or rows that are all malformed) leaves the rows listed as they were.
        if (currentpage_ == 1 && dataArray_->empty()) {
            MVTPublicMethod::stopWaitAnimation(view());
            showNoDataLabel();
            AlertView::make(localized("提示"), emptyMessage, weakAs<AlertViewDelegate>(), localized("确定"))->show();
        }
    }
    initmytable();
    reloading_ = false;
    failed_ = false;
}

void ReferMeViewController::showNoDataLabel() {
    // One label at most, however often an empty first page comes.
    if (view()->viewWithTag(kNoDataLabelTag)) return;
    auto label = std::make_shared<Label>(Rect(0, 100, Screen::mainScreen().bounds().width(), 50));
    label->setTag(kNoDataLabelTag);
    label->setText(localized("暂无数据"));
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    view()->addSubview(label);
}

void ReferMeViewController::pageFailed(bool offline) {
    isloading_ = false;
    reloading_ = false;
    // Retry needs a more row, and an empty list has none. With failed_ already set the row shows
    // the retry text, so it is not redrawn.
    if (!failed_ && !dataArray_->empty()) {
        failed_ = true;
        redrawMoreRow();
    }
    MVTPublicMethod::stopWaitAnimation(view());
    // Without a network the user is told on any page; a busy service is reported only on page 1,
    // as on later pages the more row shows the failure.
    if (offline) shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
    else if (currentpage_ == 1) shell::showNetworkMessage(shell::NetworkMessageBusy);
}

void ReferMeViewController::redrawMoreRow() {
    // The more row's index equals the number of items: with 20 items they are rows 0 to 19 and it
    // is row 20. An empty list has no such row, so pageFailed checks first.
    if (mytableview_) mytableview_->reloadRowsAtIndexPaths({{0, int(dataArray_->size())}}, TableViewRowAnimation::None);
}

void ReferMeViewController::alertViewClickedButtonAtIndex(AlertView&, long) {}

// ---- Table

void ReferMeViewController::initmytable() {
    // The first call builds the table, which then asks its data source; later calls redraw it and
    // end the wait animation. Both paths also end the refresh header's loading, shortly
    // afterwards.
    if (!mytableview_) {
        const double W = Screen::mainScreen().bounds().width();
        mytableview_ = myTableView::make({0, 0, W, view()->bounds().height() - 44 - SDH}, TableViewStyle::Plain);
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        view()->addSubview(mytableview_);
        addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());
    } else {
        mytableview_->reloadData();
        MVTPublicMethod::stopWaitAnimation(view());
    }
    auto weak = weakAs<ReferMeViewController>();
    RunLoop::main().performAfter(0.05, [weak] {
        if (auto self = weak.lock()) self->doneLoadingTableViewData();
    });
}

int ReferMeViewController::numberOfSectionsInTableView(TableView&) { return 1; }

int ReferMeViewController::numberOfRowsInSection(TableView&, int) {
    return dataArray_->empty() ? 0 : int(dataArray_->size()) + 1;
}

std::shared_ptr<TableViewCell> ReferMeViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                           const IndexPath& indexPath) {
    const int row = indexPath.row;
    if (row >= int(dataArray_->size())) return moreCell(tableView);
    auto me = std::dynamic_pointer_cast<CellDelegate>(shared_from_this());
    auto cell = std::dynamic_pointer_cast<ReferMeCell>(tableView.dequeueReusableCellWithIdentifier(kItemIdentifier));
    if (cell) {
        // Before the refill, since the layout copies the index into the praise button's tag.
        cell->setNowIndex(row);
        cell->reuseCellWithDic(dataArray_->at(size_t(row)));
    } else {
        cell = ReferMeCell::initWithtDict(dataArray_->at(size_t(row)), kItemIdentifier, me, row);
    }
    // The marked row shows what its voice does now: a stopped voice shows stopped.
    int state = 0;
    // The tag's row counts only while something runs: a timer means playing, which wins over a
    // download; with neither, even the marked row gets state 0.
    if (row == markedRow()) state = playerTimer_ ? ReferMeCell::kVoicePlaying : downloading_ ? ReferMeCell::kVoiceLoading : 0;
    cell->changeState(state);
    return cell;
}

std::shared_ptr<TableViewCell> ReferMeViewController::moreCell(TableView& tableView) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kMoreIdentifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kMoreIdentifier);
        cell->setBackgroundColor(Color::clear());
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    } else if (auto old = cell->contentView()->viewWithTag(kMoreViewTag)) {
        // A reused cell still holds the view of its last use, whose text may no longer fit failed_
        // and isMoring_.
        old->removeFromSuperview();
    }
    cell->contentView()->addSubview(moreView());
    return cell;
}

std::shared_ptr<View> ReferMeViewController::moreView() {
    const double W = Screen::mainScreen().bounds().width();
    auto box = std::make_shared<View>(Rect(5, 5, W - 10, 30));
    box->setTag(kMoreViewTag);
    box->setBackgroundColor(Color::whiteColor());
    box->setBorderWidth(0.5);
    box->setBorderColor(Color::rgb255(225, 225, 225));
    box->setCornerRadius(2);
    box->setClipsToBounds(true);
    auto label = std::make_shared<Label>(Rect(0, 0, 150, 30));
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::boldSystemFontOfSize(14));
    label->setTextColor(Color::gray());
    // failed_ is tested first, as isMoring_ can still be true after a failure. The retry tap calls
    // getData without touching currentpage_, so it asks for the page that failed.
    if (failed_) {
        label->setText(localized("加载失败,点击重新加载"));
        label->setFrame({W / 2 - 85, 0, 150, 30});
        auto weak = weakAs<ReferMeViewController>();
        box->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto self = weak.lock()) self->getData();
        }));
    } else if (isMoring_) {
        label->setText(localized("更多..."));
        label->setFrame({W / 2 - 20, 0, 150, 30});
        MVTPublicMethod::showWaitAnimation(box, false);
    } else {
        label->setText(localized("没有更多了"));
        label->setFrame({W / 2 - 40, 0, 150, 30});
    }
    box->addSubview(label);
    return box;
}

// Builds the whole row to measure it: the layout sets the cell's frame, so the height matches what
// is drawn. It costs one cell layout per question; a list with fixed rows overrides
// heightForRowAtIndexPath instead.
double ReferMeViewController::builtRowHeight(TableView& tableView, const IndexPath& indexPath) {
    if (indexPath.row >= int(dataArray_->size())) return kMoreRowHeight;
    return cellForRowAtIndexPath(tableView, indexPath)->frame().height();
}

double ReferMeViewController::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    return builtRowHeight(tableView, indexPath);
}

void ReferMeViewController::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    // Reaching the more row loads the next page. reloading_ stops a second raise of currentpage_
    // while the page is under way, and failed_ leaves a failed page to the retry tap instead of
    // asking again at each display.
    if (indexPath.row != int(dataArray_->size()) || !isMoring_ || reloading_ || failed_) return;
    ++currentpage_;
    reloading_ = true;
    getData();
}

void ReferMeViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row >= int(dataArray_->size())) return;
    selectedRow_ = indexPath.row;
    getDetailFor(indexPath.row);
}

void ReferMeViewController::scrollViewDidScroll(ScrollView& scrollView) {
    ViewViewController::scrollViewDidScroll(scrollView);
    if (&scrollView == mytableview_.get()) refreshHeaderDidScroll(scrollView);
}

void ReferMeViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (&scrollView == mytableview_.get()) refreshHeaderDidEndDragging(scrollView);
}

void ReferMeViewController::reloadTableViewDataSource() {
    currentpage_ = 1;
    getData();
    reloading_ = true;
}

void ReferMeViewController::doneLoadingTableViewData() { endRefreshHeaderLoading(mytableview_.get()); }

// ---- Details

void ReferMeViewController::getDetailFor(int row) {
    if (row < 0 || row >= int(dataArray_->size())) return;
    const PostKey& item = dataArray_->idAt(size_t(row));
    openDetail(item.module, item.id, kDetailTimeout, true);
}

void ReferMeViewController::openDetail(const std::string& module, const std::string& itemId,
                                       std::optional<double> timeout, bool withDelegate) {
    // Blocks further taps while the item is read, so one tap opens one detail screen. Both the
    // reply and the unsent case must lift this, or the screen stays dead.
    view()->setUserInteractionEnabled(false);
    auto weak = weakAs<ReferMeViewController>();
    const bool sent = PostReads::readItem(
        {module, itemId}, timeout.value_or(0), kReferMaxReplyBytes,
        [weak, module, itemId, withDelegate](std::shared_ptr<const Post> item, bool failed) {
            auto self = weak.lock();
            if (!self) return;
            self->view()->setUserInteractionEnabled(true);
            if (failed) return shell::showNetworkMessage(shell::NetworkMessageBusy);
            if (!item) return;
            // The detail screen hands the item as it came to the store.
            auto details = std::make_shared<MVTDetailsViewController>();
            details->setMyDict(*item);
            details->setModelName(module);
            details->setModelID(itemId);
            if (withDelegate) details->setDelegate(self->weakAs<MVTDetailsViewControllerDelegate>().lock());
            if (auto* navigation = self->navigationController()) navigation->pushViewController(details, true);
        });
    if (!sent) {
        view()->setUserInteractionEnabled(true);
        MVTPublicMethod::stopWaitAnimation(view());
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
    }
}

// ---- Praise

void ReferMeViewController::sendPraiseWith(Button& praiseButton) {
    const int row = praiseButton.tag();
    if (row < 0 || row >= int(dataArray_->size())) return;
    const std::string itemId = praiseButton.accessibilityHint();
    const std::string module = dataArray_->idAt(size_t(row)).module;
    // The row shows the store's record (storeChanged); the icon the user tapped grows.
    auto button = std::static_pointer_cast<Button>(praiseButton.shared_from_this());
    auto weak = weakAs<ReferMeViewController>();
    // The button is captured by shared pointer, so the one tapped still exists for the animation
    // even if its row has been laid out again.
    PostPraise::praiseReacted(module, itemId, [weak, button](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (!self) return;
        if (!outcome.done()) {
            if (!store_action::tellNotDone(outcome)) shell::showNetworkMessage(shell::NetworkMessageFailed);
            return;
        }
        // Keeps this button from praising twice; a row laid out later takes the same from the
        // item's loved flag.
        button->setUserInteractionEnabled(false);
        if (auto icon = std::dynamic_pointer_cast<ImageView>(button->viewWithTag(ReferMeCell::kPraiseIconTag))) {
            icon->setImage(Image::imageNamed("liked.png"));
            // Both frames are centred on (18, 20), so the heart changes size without shifting; the
            // second is the icon's own frame in the row.
            feedlist::animateHeart(icon, {6, 8, 24, 24}, {10, 12, 16, 16});
        }
    });
}

void ReferMeViewController::storeChanged(const PostChange& change) {
    if (!mytableview_) return;
    shell::redrawMoved(*mytableview_, change.in(*dataArray_));
}

// ---- People

void ReferMeViewController::chooseNamed(const Person& user) {
    if (user.role == "system") return;
    auto space = shell::openTimeSpace(user);
    if (!space) return;
    space->view()->setAccessibilityValue("push");
    if (auto* navigation = navigationController()) navigation->pushViewController(space, true);
}

// ---- Voice

int ReferMeViewController::markedRow() const { return mytableview_ ? mytableview_->tag() : 0; }

void ReferMeViewController::toDownLoadAudioWith(const std::string& resourceId, int row) {
    if (!post::isPlainName(resourceId)) return;
    // tostop redraws the marked row as stopped, so it has to run before the tag moves to the new
    // row; otherwise the old row would keep its playing button.
    if (playerTimer_) tostop();
    if (mytableview_) mytableview_->setTag(row);
    downloading_ = true;
    reloadCell();
    auto weak = weakAs<ReferMeViewController>();
    audioTokens_.emplace_back();
    fetchVoice(resourceId, audioTokens_.back(), [weak, resourceId](const VoiceWord& word) {
        if (auto self = weak.lock()) self->didDownloadAudio(resourceId, word.outcome);
    });
}

void ReferMeViewController::didDownloadAudio(const std::string& resourceId, const std::string& outcome) {
    if (outcome == "downloadSuccess" && downloading_) {
        // playRecord clears downloading_ through tostop; if the conversion fails, the lines at the
        // end do it and the row goes back to stopped.
        if (cardvoice::ensureWav(resourceId)) return playRecord(resourceId, markedRow());
    } else if (outcome == "downloadSuccess") {
        return;  // stopped meanwhile: the voice waits on disk for the next tap
    } else {
        // What a failed download left is removed, so the next tap does not take it for a stored
        // voice.
        MVTPublicMethod::deleteFileAtPath(post::voiceFile(resourceId));
    }
    downloading_ = false;
    reloadCell();
}

// Stops a running voice or download first, then plays; without an id it only stops, which is how a
// tap on a playing row ends it. The stop comes before the tag moves, so it redraws the old row.
void ReferMeViewController::playRecord(const std::optional<std::string>& resourceId, int row) {
    bool wasActive = false;
    if (playerTimer_ || downloading_) {
        tostop();
        wasActive = true;
    }
    if (!resourceId) return;
    if (row < 0 || row >= int(dataArray_->size())) return;
    // The mention list has no page code of its own: its end is timed here, not announced.
    if (!cardvoice::playDownloaded(*resourceId, cardvoice::trackOf(dataArray_->at(size_t(row))),
                                   VoicePlayer::shared()->nowPlayPage(), ""))
        return;
    vedioStr_ = *resourceId;
    const std::string wav = post::wavFile(*resourceId);
    auto player = AudioPlayer::open(wav);
    const double duration = player ? player->duration() : 0;
    auto weak = weakAs<ReferMeViewController>();
    // The timer ends the voice 0.1 s after its length, at 4.3 s for a 4.2 s voice, and its
    // presence is what marks the list as playing. A file that cannot be opened gives length 0, so
    // the row stops after 0.1 s.
    playerTimer_ = RunLoop::main().performAfter(duration + 0.1, [weak] {
        if (auto self = weak.lock()) self->tostop();
    });
    if (mytableview_) mytableview_->setTag(row);
    // tostop has redrawn the old row as stopped, so the playing row is drawn again here. On an
    // idle list the tap has already switched its button, and no redraw is needed.
    if (wasActive) reloadCell();
}

void ReferMeViewController::tostop() {
    if (playerTimer_ || downloading_) {
        // State goes first: reloadCell draws from playerTimer_ and downloading_, and would show a
        // running voice if they were still set.
        downloading_ = false;
        if (playerTimer_) playerTimer_->invalidate();
        playerTimer_.reset();
    }
    ProximitySensor::shared().setMonitoringEnabled(false);
    VoicePlayer::shared()->stopPlayAudio();
    reloadCell();
}

void ReferMeViewController::reloadCell() {
    const int row = markedRow();
    if (mytableview_ && row >= 0 && row < int(dataArray_->size()))
        mytableview_->reloadRowsAtIndexPaths({{0, row}}, TableViewRowAnimation::None);
}

void ReferMeViewController::playAgain() {
    // Restarts a running voice from its beginning: playRecord stops it and plays the same id
    // again. When nothing plays it does nothing.
    if (playerTimer_) playRecord(vedioStr_, markedRow());
}
