// The box of unsent posts: loading, the rows, deleting, sending again, the notice and the
// voice of a row.
#include "composer/MVTSaveDynamicViewController.h"
#include "composer/PostQueue.h"

#include "composer/ComposerScreen.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "shell/CardVoice.h"
#include "shell/DropNotice.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/VoicePlayer.h"
#include "shell/myTableView.h"

#include "platform/HttpClient.h"
#include "platform/HttpMultipartForm.h"
#include "platform/HttpRequestOperation.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/Values.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"

#include <cstdlib>

using namespace platform;

namespace {

// Shows the signed-in user's unsent posts from PostQueue and carries out what the rows report.
// dataArray_ and standings_ run in parallel and must change together, while the table's tag holds
// the row whose voice plays and subIndex_ the row being sent; removing a row has to shift both.
// Deletes and send outcomes find their post again by key, because indexes move while an alert or a
// send is open. One send runs at a time, and a reload asked for during it waits until submitEnded.
// The box closes itself once it is empty.
constexpr const char* kDraftsPageName = "草稿箱";

std::string userIdText() { return MVTAccount::sharedInstance().userId().value_or(""); }

}  // namespace

// A send of the box goes on when the box is left: the queue ends it and keeps its rows.
MVTSaveDynamicViewController::~MVTSaveDynamicViewController() = default;

// Sets up an empty table first and fills it a moment later from toGetData. The handlers hold the
// screen weakly, so neither the timer nor the observers keep it alive.
void MVTSaveDynamicViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kDraftsPageName);
    setTitle(localized("草稿箱"));
    auto weak = weakAs<MVTSaveDynamicViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    VoicePlayer::shared()->setNowPage(VoicePlayer::VoicePageSave);
    dataArray_.clear();
    initTable();

    HUD = std::make_shared<ProgressHUD>();
    HUD->initWithView(view());
    view()->addSubview(HUD);
    HUD->show(true);
    // The short wait gives the run loop a chance to draw the HUD before the posts are read on the
    // main thread.
    RunLoop::main().performAfter(0.06, [weak] {
        if (auto self = weak.lock()) self->toGetData();
    });

    auto& center = NotificationCenter::defaultCenter();
    // The value 1.1 is past the end, so the cell drops its bar and goes back to idle.
    observers_.push_back(center.addObserver(kToStopSaveAudioPlay, [weak](const Notification&) {
        auto self = weak.lock();
        if (!self || !self->myTable_) return;
        if (auto cell = self->cellAt(self->myTable_->tag())) cell->showAudioProgress(1.1);
    }));
    observers_.push_back(center.addObserver(PostQueue::kUnsentPostsChanged, [weak](const Notification&) {
        if (auto self = weak.lock()) self->reloadRows();
    }));
    // The fraction arrives as text. It goes to the row in the table's tag, so a wrong tag would
    // move the bar of another post.
    observers_.push_back(center.addObserver(VoicePlayer::kToShowSaveProgress, [weak](const Notification& note) {
        auto self = weak.lock();
        if (!self || !self->myTable_) return;
        const double fraction = std::strtod(textOf(note.object).c_str(), nullptr);
        if (auto cell = self->cellAt(self->myTable_->tag())) cell->showAudioProgress(fraction);
    }));
}

// Claims the voice page again on each appearance, as the player is shared and its page is a single
// value.
void MVTSaveDynamicViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    VoicePlayer::shared()->setNowPage(VoicePlayer::VoicePageSave);
}

// The first call builds the table and later ones only reload it, so it also serves as the refresh
// after a change to dataArray_.
void MVTSaveDynamicViewController::initTable() {
    if (myTable_) {
        myTable_->reloadData();
        return;
    }
    const double W = composer_screen::width(), H = composer_screen::height();
    myTable_ = myTableView::make({0, 0, W, H - 64}, TableViewStyle::Plain);
    myTable_->setBackgroundColor(Color::clear());
    myTable_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    // The tag is the playing row, not an identity. Its starting value 0 is also a real row, so
    // readers that must know whether something plays check nowPlayPath too.
    myTable_->setTag(0);
    myTable_->setDataSource(std::static_pointer_cast<TableViewDataSource>(weakAs<MVTSaveDynamicViewController>().lock()));
    myTable_->setDelegate(std::static_pointer_cast<TableViewDelegate>(weakAs<MVTSaveDynamicViewController>().lock()));
    view()->addSubview(myTable_);
}

// The first load. Unlike reloadRows, which leaves at once, it answers an empty box with an alert,
// and closing that alert leaves the screen.
void MVTSaveDynamicViewController::toGetData() {
    if (HUD) HUD->hide(true);
    std::vector<UnsentPost> posts;
    // Posts of this run that the database could not take come first (asked first: one it
    // takes now is read back with the stored ones). Rows whose stored text was no post
    // (broken JSON, no key) stay in the table untouched: nothing could delete or send them.
    for (auto& post : PostQueue::shared().unsentPosts(userIdText()))
        if (post.usable()) posts.push_back(std::move(post));
    if (!posts.empty()) {
        dataArray_ = std::move(posts);
        standings_.clear();
        // One standing per post in the same order; standingAt depends on this match.
        for (const auto& post : dataArray_) standings_.push_back(PostQueue::standingOf(post));
        initTable();
        return;
    }
    auto alert = AlertView::make(localized("暂无数据"), "", weakAs<AlertViewDelegate>(), localized("知道了"));
    alert->setTag(kEmptyAlertTag);
    alert->show();
}

// ---- Table ----------------------------------------------------------------------------------

int MVTSaveDynamicViewController::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(dataArray_.size());
}

// Makes a fresh cell on each call. The row must be within dataArray_, since at() throws otherwise.
std::shared_ptr<MVTSaveDynamicCell> MVTSaveDynamicViewController::makeCell(int row, bool loadPictures) {
    auto cell = std::make_shared<MVTSaveDynamicCell>();
    cell->initWithStyle(TableViewCellStyle::Default, "saveDynamicCell");
    cell->setDelegate(std::static_pointer_cast<MVTSaveDynamicCellDelegate>(weakAs<MVTSaveDynamicViewController>().lock()));
    cell->contentView()->setTag(row);
    cell->reloadDataWith(dataArray_.at(row), loadPictures, standingAt(row));
    return cell;
}

std::shared_ptr<TableViewCell> MVTSaveDynamicViewController::cellForRowAtIndexPath(TableView&,
                                                                                   const IndexPath& indexPath) {
    const int row = indexPath.row;
    auto cell = makeCell(row);
    auto player = VoicePlayer::shared();
    // A path is still set while a clip is paused, so this is true for paused clips as well;
    // changeState then asks the player whether sound is really running.
    const bool playing = player && !player->nowPlayPath().empty();
    cell->changeState(row == myTable_->tag() && playing ? 2 : 0);
    cell->setBackgroundColor(Color::white(0.961));
    cell->contentView()->setBackgroundColor(Color::white(0.961));
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    // A reload during a send builds the row anew with its normal title, so the sending look has to
    // be put back.
    if (row == subIndex_ && sending_) cell->changeSubmitBtnState(true);
    return cell;
}

// Lays out a whole row to learn its height, without reading picture files. The standing goes in as
// well, because the note adds 22 points.
double MVTSaveDynamicViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(dataArray_.size())) return 0;
    return makeCell(indexPath.row, false)->frame().height();
}

// The post's key stays the same when rows above it are removed, which an index would not.
std::string MVTSaveDynamicViewController::heightKeyForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(dataArray_.size())) return {};
    return dataArray_.at(indexPath.row).dynamicId;
}

// May return null, so callers check before touching the cell.
std::shared_ptr<MVTSaveDynamicCell> MVTSaveDynamicViewController::cellAt(int row) const {
    if (!myTable_) return nullptr;
    return std::dynamic_pointer_cast<MVTSaveDynamicCell>(myTable_->cellForRowAtIndexPath({0, row}));
}

// ---- Deleting ------------------------------------------------------------------------------

void MVTSaveDynamicViewController::toDeleteSaveDynamicWith(const std::string& dynamicId, int row) {
    // The key is kept for the alert's answer, which comes later, when the row may have moved.
    deleteDynamicId_ = dynamicId;
    deleteIndex_ = row;
    // 不再发送: the person lets a post that may already have been sent go, as chosen.
    if (standingAt(row) == PostQueue::Standing::MaybeSent) {
        if (sending_ && row == subIndex_) return;
        // The post being sent lies below the removed one and moves up: removing row 1 while row 3
        // is sent makes subIndex_ 2.
        if (sending_ && subIndex_ > row) --subIndex_;
        return removePost(row);
    }
    auto alert =
        AlertView::make(localized("确认删除？"), "", weakAs<AlertViewDelegate>(), localized("取消"), {localized("确定")});
    alert->setTag(kDeleteAlertTag);
    alert->show();
}

// Any button of the empty-box alert leaves. For deletion, index 1 is the confirming button and 0
// the cancel button, which does nothing.
void MVTSaveDynamicViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kEmptyAlertTag) {
        goback();
    } else if (alert.tag() == kDeleteAlertTag && index == 1) {
        deleteSaveDynamic();
    }
}

// Takes the post out of the queue and out of both lists, then reloads. Callers correct subIndex_
// beforehand, as this method does not touch it.
void MVTSaveDynamicViewController::removePost(int row) {
    if (row < 0 || row >= static_cast<int>(dataArray_.size())) return;
    // A copy, because erasing would leave a reference pointing at another post.
    const UnsentPost post = dataArray_.at(row);
    PostQueue::shared().discardUnsentPost(userIdText(), post);
    dataArray_.erase(dataArray_.begin() + row);
    if (row < static_cast<int>(standings_.size())) standings_.erase(standings_.begin() + row);
    // The playing row moves with the rows under the removed one.
    if (myTable_ && myTable_->tag() > row) myTable_->setTag(myTable_->tag() - 1);
    initTable();
}

void MVTSaveDynamicViewController::deleteSaveDynamic() {
    // The row is found again by its key: a send that ended meanwhile may have moved it.
    int row = -1;
    for (int i = 0; i < static_cast<int>(dataArray_.size()); ++i)
        if (dataArray_.at(i).dynamicId == deleteDynamicId_) row = i;
    // Nothing happens when the post has gone meanwhile or is on its way just now.
    if (row < 0 || (sending_ && row == subIndex_)) return;
    if (sending_ && subIndex_ > row) --subIndex_;
    removePost(row);
    showReloadNews(localized("图说删除成功"));
}

// ---- Sending again --------------------------------------------------------------------------

void MVTSaveDynamicViewController::showHud2(bool show) {
    if (show) {
        // The previous HUD is taken off the view first, or each send would leave one more behind.
        if (HUD2) HUD2->removeFromSuperview();
        HUD2 = std::make_shared<ProgressHUD>();
        HUD2->initWithView(view());
        HUD2->setLabelText(localized("正在发送"));
        view()->addSubview(HUD2);
        HUD2->show(true);
    } else if (HUD2) {
        HUD2->hide(true);
    }
}

void MVTSaveDynamicViewController::toSubmitWhichDynamicWith(int row) {
    // The cell has already switched itself to "正在发送" before this call, so a refused tap must
    // switch it back.
    if (sending_ || row < 0 || row >= static_cast<int>(dataArray_.size())) {
        if (auto cell = cellAt(row)) cell->changeSubmitBtnState(false);
        return;
    }
    subIndex_ = row;
    const UnsentPost post = dataArray_.at(row);
    showHud2(true);
    // Set before the send starts, so that an outcome delivered straight away is not followed by a
    // flag that stays true.
    sending_ = true;
    auto weak = weakAs<MVTSaveDynamicViewController>();
    const std::string key = post.dynamicId;
    auto ended = [weak, key](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (!self) return;
        self->sending_ = false;
        // Rows may have been removed during the send, so the index is looked up by key. If the
        // post is gone, -1 goes on to submitEnded, whose range checks then leave the lists alone.
        int at = -1;
        for (int i = 0; i < static_cast<int>(self->dataArray_.size()); ++i)
            if (self->dataArray_.at(i).dynamicId == key) at = i;
        self->submitEnded(at, outcome);
    };
    // 重新发送: the person chose to send again a post that may already have been sent.
    if (standingAt(row) == PostQueue::Standing::MaybeSent) {
        // Applies only while the action store still has an entry for this key; otherwise the post
        // takes the ordinary way below.
        if (auto entry = store_action::entryOf(composer_actions::publish, key)) return store_action::sendAgain(*entry, ended);
    }
    // The post goes again as the same post: when an earlier send of it may have reached the
    // service, the service is asked first and it goes only when the service does not have it.
    PostQueue::shared().sendAgain(post, ended);
}

void MVTSaveDynamicViewController::submitEnded(int row, const StoreOutcome& outcome) {
    // Done first, while row still matches the table; the branches below may erase it.
    if (auto cell = cellAt(row)) cell->changeSubmitBtnState(false);
    if (outcome.done()) {
        showReloadNews(localized("图说发送成功"));
        // Sent: the queue has taken its files and its stored row away.
        if (row >= 0 && row < static_cast<int>(dataArray_.size())) dataArray_.erase(dataArray_.begin() + row);
        if (row >= 0 && row < static_cast<int>(standings_.size())) standings_.erase(standings_.begin() + row);
        if (myTable_ && myTable_->tag() > row) myTable_->setTag(myTable_->tag() - 1);
        initTable();
    } else if (outcome.unknown()) {
        // It may be on the service: it stays, shown so, and is looked up again before it goes.
        showReloadNews(localized("暂时无法确认是否已送达,稍后将自动确认"));
        // Only the standing changes here, and the reload then shows the note and the two other
        // button titles.
        if (row >= 0 && row < static_cast<int>(standings_.size()))
            standings_[row] = PostQueue::standingOf(dataArray_.at(row));
        initTable();
    } else {
        if (outcome.notSent() && outcome.why == StoreOutcome::Why::NoNetwork) shell::showNetworkMessage(0);
        showReloadNews(localized("图说发送失败"));
        initTable();
    }
    subIndex_ = -1;
    showHud2(false);
    // Runs last, after the outcome has been shown and sending_ is false, or reloadRows would put
    // itself off again. The flag is cleared first so that one request gives one reload.
    if (reloadWhenSent_) {
        reloadWhenSent_ = false;
        reloadRows();
    }
}

// Replaces both lists with what the queue holds now. After leaving it does nothing.
void MVTSaveDynamicViewController::reloadRows() {
    if (left_) return;
    // A post on its way from here is told by its own outcome first.
    if (sending_) {
        reloadWhenSent_ = true;
        return;
    }
    std::vector<UnsentPost> posts;
    for (auto& post : PostQueue::shared().unsentPosts(userIdText()))
        if (post.usable()) posts.push_back(std::move(post));
    dataArray_ = std::move(posts);
    standings_.clear();
    for (const auto& post : dataArray_) standings_.push_back(PostQueue::standingOf(post));
    initTable();
    if (dataArray_.empty()) goback();
}

// Out-of-range rows count as Unsent, so callers need no check of their own.
PostQueue::Standing MVTSaveDynamicViewController::standingAt(int row) const {
    return row >= 0 && row < static_cast<int>(standings_.size()) ? standings_[row] : PostQueue::Standing::Unsent;
}

// ---- Notice and leaving ----------------------------------------------------------------------

void MVTSaveDynamicViewController::showReloadNews(const std::string& text) {
    const double W = composer_screen::width();
    // The bar is made once and used again; each notice only resets its text, place and
    // transparency.
    if (!showCountLa_) {
        showCountLa_ = shell::messageBar(Rect(5, 5, W - 10, 26));
        view()->addSubview(showCountLa_);
    }
    showCountLa_->setText(text);
    showCountLa_->setFrame({5, -30, W - 10, 26});
    showCountLa_->setAlpha(0);
    auto label = showCountLa_;
    auto weak = weakAs<MVTSaveDynamicViewController>();
    animate(0.4, [label, W] {
        label->setFrame({5, 5, W - 10, 26});
        label->setAlpha(1);
    });
    // endShow: out again 1.0 s after the slide in began.
    RunLoop::main().performAfter(1.0, [weak, label, W] {
        animate(
            0.4,
            [label, W] {
                label->setFrame({5, -30, W - 10, 26});
                label->setAlpha(0);
            },
            [weak](bool) {
                auto self = weak.lock();
                // This closes the box after the last post is deleted or sent, and only once the
                // notice has gone, so the message can still be read.
                if (self && self->dataArray_.empty()) self->goback();
            },
            0.5, AnimationCurve::EaseIn);
    });
}

// Can be reached from the back button, an alert, a reload and the end of a notice; left_ lets only
// the first one through, so the screen is dismissed and the page log ended once.
void MVTSaveDynamicViewController::goback() {
    if (left_) return;
    left_ = true;
    auto player = VoicePlayer::shared();
    // Stopped while the observers are still registered, so a stop notice sent during the call can
    // still reach the row.
    if (player && !player->nowPlayPath().empty()) player->stopPlayAudio();
    observers_.clear();
    if (player) {
        player->setNowPage(0);
        player->setNowPlayPage(0);
    }
    StatisticsKit::shared().endLogPageView(kDraftsPageName);
    dismissViewController(true);
}

// ---- Voice -------------------------------------------------------------------------------------

void MVTSaveDynamicViewController::playRecord(const std::string& name, int row) {
    // The file comes from the row's post, and name serves only as the switch: not empty to play,
    // empty to pause.
    auto player = VoicePlayer::shared();
    if (!player || row < 0 || row >= static_cast<int>(dataArray_.size())) return;
    player->setNowPlayPage(VoicePlayer::VoicePageSave);
    const UnsentPost& post = dataArray_.at(row);
    const std::string& take = post.voiceFile;
    if (take.empty()) return;
    // An unsent post plays its own take, kept as WAV, with the tune it was recorded over.
    const cardvoice::Voice voice{.wav = MVTPublicMethod::getPathByFileName(take, "wav"),
                                 .track = cardvoice::trackFor(post.voiceTrack),
                                 .page = VoicePlayer::VoicePageSave,
                                 .playId = {},
                                 .nearEar = false};
    // Starts from the beginning when nothing is loaded or another row is tapped. A tap on the row
    // already loaded falls through to resume or pause.
    if (player->nowPlayPath().empty() || row != myTable_->tag()) {
        // The old clip is stopped before the tag moves, so a stop notice sent meanwhile resets the
        // row that was playing and not the new one.
        cardvoice::stopCurrent(false);
        myTable_->setTag(row);
        cardvoice::play(voice);
    } else if (!name.empty()) {
        player->playsound();
    } else {
        player->pauseSound();
    }
}
