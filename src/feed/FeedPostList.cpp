// The steps both post lists take alike. Replies find their post by its id, since the list
// may have changed while they were on their way.

#include "feed/FeedPostList.h"

#include "feed/MVTPersonCell.h"
#include "details/PostStore.h"
#include "details/PostDelete.h"
#include "details/PostPraise.h"
#include "details/PostVotes.h"
#include "parts/PostRecord.h"

#include "parts/PostVoice.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/ResourceToken.h"
#include "shell/VoicePlayer.h"
#include "shell/AppTabBar.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// The post action sheet of each kind: its tag, its buttons top to bottom (cancel aside)
// and the answer each of them gives.
struct PostSheet {
    int tag;
    std::vector<const char*> buttons;
    // Runs parallel to `buttons`: the index of the pressed button picks the answer, so both lists
    // must keep the same length and order.
    std::vector<long long> answers;
};

const PostSheet* postSheet(long kind) {
    // The position in this table is the sheet's kind and the tag is that position plus 10, which
    // actionSheetClickedButtonAtIndex subtracts to find the entry again. A new kind has to keep
    // both in step.
    static const std::vector<PostSheet> sheets = {
        {10, {"查 看", "举 报"}, {0, 4}},
        {11, {"查 看", "转 发", "举 报"}, {0, 1, 4}},
        {12, {"查 看", "删 除"}, {0, 1}},
        {13, {"查 看", "删 除", "转 发"}, {0, 1, 2}},
    };
    // An unknown kind gives null, which makes deleteDynamicWith show nothing and marks a clicked
    // sheet as not one of these.
    return kind >= 0 && kind < long(sheets.size()) ? &sheets[size_t(kind)] : nullptr;
}

}  // namespace

// The list object comes from the shared store, which also reports changes to it (storeChanged).
// `postSection` is the table section whose rows match the list's indexes, and `voicePage` is the
// page under which this list's voices are played.
FeedPostList::FeedPostList(int postSection, int voicePage, PostList::Kind kind)
    : postSection_(postSection), voicePage_(voicePage), posts_(PostStore::shared().makeList(kind)) {}
FeedPostList::~FeedPostList() = default;

std::string FeedPostList::userId() { return MVTAccount::sharedInstance().userId().value_or(""); }

void FeedPostList::banner(int kind) { shell::showNetworkMessage(kind); }

// ---- Rows

std::shared_ptr<MVTPersonCell> FeedPostList::cellAtRow(int row) const {
    if (!table_ || row < 0) return nullptr;
    // Null when the table gives no cell for the row or the cell is of another class, so callers
    // have to test the result.
    return std::dynamic_pointer_cast<MVTPersonCell>(table_->cellForRowAtIndexPath({postSection_, row}));
}

int FeedPostList::postIndexWithId(const std::string& postId) const { return posts_->rowOf(postId); }

int FeedPostList::detailRow() const { return posts_->rowOf(detailId_); }

void FeedPostList::reloadPostRow(int row, TableViewRowAnimation animation) {
    // Rows arrive here from late replies and from the table's tag, so one that no longer fits the
    // list is ignored instead of reaching the table.
    if (table_ && row >= 0 && row < int(posts_->size())) table_->reloadRowsAtIndexPaths({{postSection_, row}}, animation);
}

// Builds the cell of a post, or for a row past the last post the closing cell, drawn from
// `isLoading_` and `isFalse_`. The voice state is worked out anew on each build, so redrawing a
// row is enough to correct its button.
std::shared_ptr<MVTPersonCell> FeedPostList::postCell(int row, const Color& background) {
    auto self = std::static_pointer_cast<FeedPostList>(shared_from_this());
    std::shared_ptr<MVTPersonCell> cell;
    if (row < int(posts_->size()))
        cell = MVTPersonCell::initWithtData(posts_->recordAt(size_t(row)), kListTag, row, self);
    else
        cell = MVTPersonCell::initWithStyle(TableViewCellStyle::Default, "aCell", isLoading_, isFalse_, self);
    cell->contentView()->setBackgroundColor(background);
    cell->contentView()->setTag(row);
    if (row == voiceRow()) {
        auto player = VoicePlayer::shared();
        // The player's path is tested first, so the row shows as loading only while nothing plays.
        cell->changeState(!player->nowPlayPath().empty() ? PostKindRenderer::VoicePlaying
                          : downloading_             ? PostKindRenderer::VoiceLoading
                                                     : PostKindRenderer::VoiceStopped);
    } else {
        cell->changeState(PostKindRenderer::VoiceStopped);
    }
    return cell;
}

// Animates the heart, then brings the rest of the row up to date: with `strip` only the praisers
// line is refilled inside the existing cell, otherwise the whole row is reloaded.
void FeedPostList::showPraise(const std::shared_ptr<Button>& button, const std::shared_ptr<View>& heart,
                              const std::string& postId, int row, bool strip) {
    // A button that has left the window has nothing to animate, so the row is redrawn at once.
    if (!heart || !button->window()) return toReloadPraiseCell(row);
    auto weak = weakAs<FeedPostList>();
    feedlist::animateHeart(heart, {8, 8, 24, 24}, {12, 12, 16, 16}, [weak, postId, strip] {
        auto self = weak.lock();
        if (!self) return;
        // Looked up again after the animation, because posts may have come or gone while it ran.
        const int at = self->postIndexWithId(postId);
        if (at < 0) return;
        if (strip) {
            if (auto cell = self->cellAtRow(at)) cell->reloadpraiseUsersWith(self->posts_->at(size_t(at)));
            return;
        }
        // The praisers line comes or goes, and with it the row's height.
        RunLoop::main().performAfter(0.01, [weak, at] {
            if (auto alive = weak.lock()) alive->toReloadPraiseCell(at);
        });
    });
}

// The handler runs only while the list is alive, and `self` keeps it alive for the length of the
// call, so a handler may use the list's members without a check of its own.
void FeedPostList::observe(const char* name, std::function<void(const Notification&)> handler) {
    auto weak = weakAs<FeedPostList>();
    observers_.push_back(
        NotificationCenter::defaultCenter().addObserver(name, [weak, handler](const Notification& notification) {
            if (auto self = weak.lock()) handler(notification);
        }));
}

void FeedPostList::makeTable(View& host, double height, const std::string& name) {
    const double W = view()->bounds().width();
    table_ = myTableView::make({0, 0, W, height}, TableViewStyle::Plain);
    table_->setBackgroundColor(Color::clear());
    table_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    // A row's height is its built cell's: a page of posts that comes in builds cells only
    // for the rows shown, not for all of them within one frame.
    table_->setEstimatedRowHeight(kEstimatedPostHeight);
    table_->setBackgroundView(nullptr);
    table_->setDataSource(weakAs<TableViewDataSource>().lock());
    table_->setDelegate(weakAs<TableViewDelegate>().lock());
    table_->setAccessibilityValue(name);
    host.addSubview(table_);
    refreshHeader_ = std::make_shared<EGORefreshTableHeaderView>();
    // The header sits directly above the first row: with a height of 600 its top is at -600, out
    // of sight until the table is pulled down.
    refreshHeader_->initWithFrame({0, -height, W, height});
    refreshHeader_->setDelegate(weakAs<EGORefreshTableHeaderDelegate>());
    table_->addSubview(refreshHeader_);
    refreshHeader_->refreshLastUpdatedDate();
}

void FeedPostList::toReloadPraiseCell(int row) { reloadPostRow(row, TableViewRowAnimation::Automatic); }

void FeedPostList::removeDataFromArr(int row) {
    // Checked before the cast: a negative row would become a huge index as size_t.
    if (row < 0 || row >= int(posts_->size())) return;
    PostStore::shared().removeRow(*posts_, size_t(row));
    postRemoved();
}

void FeedPostList::showHUDWithBool(bool show) { feedlist::showHUD(HUD_, view(), show); }

void FeedPostList::showReloadNews(const std::string& text) { feedlist::showReloadNews(showCountLa_, *view(), text); }

// ---- Action sheet

void FeedPostList::deleteDynamicWith(const std::string& postId, int row, int kind) {
    DynamicId_ = postId;
    deleteIndex_ = row;
    showATag_ = kind;
    // A row no longer listed names no author: the report never names an earlier sheet's.
    sheetPost_ = row >= 0 && row < int(posts_->size()) ? posts_->at(size_t(row)) : Post();
    const PostSheet* shown = postSheet(kind);
    // The flag stays set until a button of the sheet answers, so a second request meanwhile does
    // not stack another sheet on the first.
    if (showAS_ || !shown) return;
    showAS_ = true;
    std::vector<std::string> titles;
    for (const char* title : shown->buttons) titles.push_back(localized(title));
    auto sheet = ActionSheet::make("", weakAs<ActionSheetDelegate>(), localized("取 消"), "", titles);
    sheet->setTag(shown->tag);
    // Over whatever the window shows in front, the tab bar included.
    View* host = nullptr;
    if (auto window = Window::keyWindow(); window && !window->subviews().empty())
        host = window->subviews().back().get();
    // With no key window, or one without subviews, the sheet falls back to the list's own view.
    sheet->showInView(host ? host : view().get());
}

void FeedPostList::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    // Tags 10 to 13 belong to the post sheets; others go to the base class. For example, tag 11 is
    // kind 1, and its third button, index 2, gives answer 4, the report.
    const PostSheet* shown = postSheet(sheet.tag() - 10);
    if (!shown) return ViewViewController::actionSheetClickedButtonAtIndex(sheet, index);
    showAS_ = false;
    if (index == sheet.cancelButtonIndex() || index < 0 || index >= long(shown->answers.size())) return;
    sheetAnswered(shown->answers[size_t(index)]);
}

// The meaning of an answer depends on the kind of sheet: 0 opens the post in each of them, while 1
// forwards in kind 1 but asks to delete in kinds 2 and 3. `deleteOnAny` widens kind 2 alone, where
// any answer but 0 then leads to the delete question.
void FeedPostList::answerSheet(long long n, bool deleteOnAny) {
    if (n == 0) return toPresentViewWith(deleteIndex_);
    switch (showATag_) {
    case 0:
        if (n == 4) reportWithWeb();
        break;
    case 1:
        if (n == 1) toForwardViewController();
        else if (n == 4) reportWithWeb();
        break;
    case 2:
        if (deleteOnAny || n == 1 || n == 2 || n == 4) confirmDelete();
        break;
    case 3:
        if (n == 1) confirmDelete();
        else if (n == 2) toForwardViewController();
        break;
    default: break;
    }
}

// The id comes from `DynamicId_`, which is set even if the row was no longer listed; the report
// then still names the post while the rest of the record is blank.
Post FeedPostList::reportedPost() const {
    Post post = sheetPost_;
    post.id = DynamicId_;
    return post;
}

// Only asks. The deletion itself is left to the alert's delegate, for which the alert carries
// `kDeleteAlertTag`.
void FeedPostList::confirmDelete() {
    auto alert = AlertView::make(localized("确认删除？"), "", weakAs<AlertViewDelegate>(), "",
                                 {localized("取消"), localized("确定")});
    alert->setTag(kDeleteAlertTag);
    alert->show();
}

void FeedPostList::toDeleteDynamicWith(const std::string& postId, int row) {
    auto player = VoicePlayer::shared();
    // The row that plays is about to go, and with it the button that could stop its voice.
    if (row == voiceRow() && !player->nowPlayPath().empty()) player->stopPlayAudio();
    auto failed = [] { AlertView::make(localized("删除失败,请重新删除"), "", {}, localized("知道了"))->show(); };
    // A delete of this post is already under way, so neither a second request nor another overlay
    // is started.
    if (PostDelete::deleting(postId)) return;
    // The store takes the post out of the cache and out of every list; this list only
    // tells of a failure.
    auto weak = weakAs<FeedPostList>();
    PostDelete::remove(postId, [weak, failed](const StoreOutcome& outcome) {
        auto self = weak.lock();
        // Only the overlay needs the list. The messages below are shown even if the screen has
        // been closed before the outcome came.
        if (self) self->showHUDWithBool(false);
        if (outcome.done()) return;
        // An empty answer says nothing either way.
        if (PostDelete::refusedWithoutARecord(outcome)) return;
        // True when the user has already been told why nothing was done; the list's own alert
        // covers the remaining failures.
        if (store_action::tellNotDone(outcome)) return;
        failed();
    });
    // The outcome comes on a later turn of the run loop, after the overlay is up.
    showHUDWithBool(true);
}

void FeedPostList::readyToForwardWith(const std::string& row) {
    // toForwardViewController takes its row from `deleteIndex_`, the same field the action sheet
    // fills, so a direct forward has to store its row there first.
    deleteIndex_ = int(integerValue(row));
    toForwardViewController();
}

void FeedPostList::toForwardViewController() {
    if (!mayAct()) return;
    if (deleteIndex_ < 0 || deleteIndex_ >= int(posts_->size())) return;
    auto forward = std::make_shared<MVTForwardViewController>();
    // The forward screen keeps what it forwards as the post is now.
    forward->initWithDic(posts_->at(size_t(deleteIndex_)));
    forward->setModelName("feed");
    forward->setModelID(posts_->idAt(size_t(deleteIndex_)).id);
    forward->view()->setTag(1);
    forward->setDelegate(weakAs<MVTForwardDelegate>());
    showScreen(forward);
}

// ---- Praise, votes, copying, comments

void FeedPostList::sendPraiseWith(Button& praiseButton) {
    if (!mayAct()) return;
    // The button carries its post's id in the accessibility hint; a button without it could not be
    // matched to a post.
    const std::string postId = praiseButton.accessibilityHint();
    auto button = std::static_pointer_cast<Button>(praiseButton.shared_from_this());
    auto weak = weakAs<FeedPostList>();
    // The record as it was before the praise. praiseReplied compares it with the new one, and
    // while the entry exists storeChanged leaves this row alone, so a reload does not replace the
    // button in the middle of its animation. It is erased only after praiseReplied has read it.
    ownPraise_[postId] = PostStore::shared().post(postId);
    PostPraise::praise("feed", postId, [weak, button, postId](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (!self) return;
        self->showHUDWithBool(false);
        self->praiseReplied(button, postId, outcome);
        self->ownPraise_.erase(postId);
    });
    showHUDWithBool(true);
}

void FeedPostList::praiseReplied(const std::shared_ptr<Button>& button, const std::string& postId,
                                 const StoreOutcome& outcome) {
    // The row itself shows the store's record; here what the button shows meanwhile.
    const int row = postIndexWithId(postId);
    auto countLabel = std::dynamic_pointer_cast<Label>(button->viewWithTag(MVTPersonCell::kPraiseCountTag));
    auto heart = std::dynamic_pointer_cast<ImageView>(button->viewWithTag(MVTPersonCell::kPraiseIconTag));
    if (outcome.gone) return;  // the row is gone with the post
    const auto now = PostStore::shared().post(postId);
    // The post had been praised before: the heart is shown as liked and the button takes no more
    // taps, but the praisers line is left as it is.
    if (outcome.done() && outcome.already) {
        if (countLabel && now) countLabel->setText(now->visibleLikeCount());
        button->setUserInteractionEnabled(false);
        if (heart) {
            heart->setImage(Image::imageNamed("liked.png"));
            feedlist::animateHeart(heart, praisedHeartFrom(), praisedHeartTo());
        }
        return;
    }
    if (!outcome.done()) {
        if (!store_action::tellNotDone(outcome)) banner(shell::NetworkMessageFailed);
        return;
    }
    // Without a record in the store there is no count or state to show.
    if (!now) return;
    if (countLabel) countLabel->setText(now->visibleLikeCount());
    if (heart) heart->setImage(Image::imageNamed(now->loved ? "liked.png" : "like.png"));
    if (row < 0) return;
    const auto before = ownPraise_[postId];
    // The line can be refilled in place only if it was there before and still is. Going from 2
    // praisers to 3 keeps the row's height; going from none to 1 adds the line, so the whole row
    // is reloaded.
    const bool strip = before && !before->praisers.empty() && !now->praisers.empty();
    showPraise(button, heart, postId, row, strip);
}

void FeedPostList::observePostStore() {
    auto weak = weakAs<FeedPostList>();
    postChanges_ = PostStore::shared().observe([weak](const PostChange& change) {
        if (auto self = weak.lock()) self->storeChanged(change);
    });
}

// Narrows a store change to what it means for this list. When rows came or went, old row numbers
// no longer fit, so the list is handled as a whole by postDeleted or postRemoved; otherwise just
// the named rows are redrawn.
void FeedPostList::storeChanged(const PostChange& change) {
    const ListChange shown = change.in(*posts_);
    if (!shown.any()) return;
    if (shown.whole()) return change.kind == PostChange::Kind::Deleted ? postDeleted() : postRemoved();
    for (int row : shown.rows) {
        // The praise this list sent: its button shows the change as it comes (praiseReplied).
        if (change.kind == PostChange::Kind::Praised && ownPraise_.count(posts_->idAt(size_t(row)).id)) continue;
        reloadPostRow(row, TableViewRowAnimation::None);
    }
}

void FeedPostList::toSendVoteWith(const std::string& postId, const std::string& voteId, const std::string& answerIds,
                                  int) {
    sendVote(postId, voteId, answerIds, false);
}

void FeedPostList::toRefreshVoteWith(const std::string& postId, const std::string& voteId, int) {
    sendVote(postId, voteId, {}, true);
}

namespace {

// The title is a key that is localized here, so callers pass it untranslated.
void voteAlert(const std::string& title) { AlertView::make(localized(title), "", {}, localized("知道了"))->show(); }

}  // namespace

// Serves both voting and refreshing a vote, which differ in the request sent and in the failure
// text. The list's voteFailure() supplies the text for a failed vote and decides whether the
// service's own reason is shown.
void FeedPostList::sendVote(const std::string& postId, const std::string& voteId, const std::string& answerIds,
                            bool refresh) {
    const std::string failed = refresh ? "刷新失败" : voteFailure().sendFailed;
    // A second answer to the same post is dropped while the first is under way; a refresh is not
    // held back by this.
    if (!refresh && PostVotes::answering(postId)) return;
    auto weak = weakAs<FeedPostList>();
    auto done = [weak, failed, refresh](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (!self) return;
        self->showHUDWithBool(false);
        if (outcome.done()) return;  // the row has taken the vote
        // Failures other than a refusal end here with the general text, so the lines below deal
        // only with a refusal by the service.
        if (outcome.kind != StoreOutcome::Kind::Refused) {
            if (!store_action::tellNotDone(outcome)) voteAlert(failed);
            return;
        }
        if (refresh) return voteAlert("刷新失败");
        if (!self->voteFailure().serviceReason) return voteAlert("投票失败");
        if (PostVotes::answeredNothing(outcome)) return;
        // The service's reason is its own text; the list's own text is looked up.
        if (outcome.message.empty()) return voteAlert("投票失败");
        AlertView::make(outcome.message, "", {}, localized("知道了"))->show();
    };
    if (refresh) PostVotes::refresh(postId, voteId, done);
    else PostVotes::answer(postId, voteId, answerIds, done);
    showHUDWithBool(true);
}

void FeedPostList::readyToCopyContentWith(const Rect& rect, int row, const std::string& text) {
    // Kept in a member because the menu item runs later, when the user taps it, and
    // copyContentString takes no argument.
    copyContentStr_ = text;
    auto weak = weakAs<FeedPostList>();
    auto& menu = MenuController::shared();
    menu.setMenuItems({{localized("复制"), [weak] {
                            if (auto self = weak.lock()) self->copyContentString();
                        }}});
    auto cell = cellAtRow(row);
    // Without a cell for the row the menu is anchored to the table, so it still has a view to
    // point into.
    menu.setTargetRect(rect, cell ? cell->contentView() : std::shared_ptr<View>(table_));
    menu.setMenuVisible(true, true);
}

void FeedPostList::copyContentString() { Pasteboard::generalPasteboard().setString(copyContentStr_); }

void FeedPostList::toCommentDynamicWith(const std::string& postId) {
    // Opens nothing itself: whoever observes the notification receives the post's id and takes
    // over.
    NotificationCenter::defaultCenter().postNotification(kToCommentDynamicNotification, postId);
}

// ---- The detail screen

void FeedPostList::toPresentViewWith(int row) {
    if (row < 0 || row >= int(posts_->size())) return;
    // The row and the id serve different needs: the detail screen's voice calls go to the cell at
    // this row, while detailRow() searches by `detailId_` and so follows the post when rows move.
    indexPathsArr_ = {row};
    detailId_ = posts_->idAt(size_t(row)).id;
    // voiceStopped reads this page to decide whether the detail screen must also hear that the
    // voice has ended.
    VoicePlayer::shared()->setNowPage(VoicePlayer::VoicePageDetails);
    // The detail screen shows the store's record of the post, as this row does.
    auto details = std::make_shared<MVTDetailsViewController>();
    details->setDelegate(weakAs<MVTDetailsViewControllerDelegate>().lock());
    details->setModelName("feed");
    details->setModelID(detailId_);
    details->setSelfIndexStr(std::to_string(row));
    details->view()->setTag(MVTDetailsViewController::kModalTag);
    details->view()->setAccessibilityHint("feed");
    showScreen(details);
}

// Noted for resumeDetailsVoice, which marks a row as playing only when this flag is set and clears
// it each time it runs.
void FeedPostList::toStartHomeAudio() { isNewPlay_ = true; }

void FeedPostList::toStopHomeAudio() {
    auto player = VoicePlayer::shared();
    // A running download counts too, otherwise its voice would start after the stop.
    if (!player->nowPlayPath().empty() || downloading_) player->stopPlayAudio();
}

void FeedPostList::toPlayOrStopAudio(bool playing) {
    if (indexPathsArr_.empty()) return;
    if (auto cell = cellAtRow(indexPathsArr_.front())) cell->showPlayOrPause(playing);
}

void FeedPostList::detalsStopAudio() {
    if (indexPathsArr_.empty()) return;
    if (auto cell = cellAtRow(indexPathsArr_.front())) cell->changeState(PostKindRenderer::VoiceEnded);
}

// ---- Voice: a voice is downloaded as "audio<id>", converted to "audio<id>.wav" beside it
// and played by the application's one player; the row that plays is kept in the table's
// tag, so its button shows the right state however often the rows are rebuilt.

void FeedPostList::setVoiceRow(int row) {
    if (table_) table_->setTag(row);
}

// The 0 given without a table is also the number of the first row, so 0 alone does not say that a
// voice plays.
int FeedPostList::voiceRow() const { return table_ ? table_->tag() : 0; }

void FeedPostList::resumeVoiceObserver() {
    auto weak = weakAs<FeedPostList>();
    // Each proximity change runs playAgain until pauseVoice drops the token, so the two methods
    // belong together as the screen comes and goes.
    proximityToken_ = NotificationCenter::defaultCenter().addObserver(kProximityStateDidChangeNotification,
                                                                       [weak](const Notification&) {
                                                                           if (auto self = weak.lock()) self->playAgain();
                                                                       });
}

void FeedPostList::resumeDetailsVoice() {
    auto player = VoicePlayer::shared();
    // The row is marked only if a voice is in the player, it was started on the detail page, the
    // opened row is known and toStartHomeAudio was called.
    if (!player->nowPlayPath().empty() && player->nowPlayPage() == VoicePlayer::VoicePageDetails &&
        !indexPathsArr_.empty() && isNewPlay_) {
        setVoiceRow(indexPathsArr_.front());
        startCellAudioPlay();
    }
    isNewPlay_ = false;
}

void FeedPostList::pauseVoice() {
    // Only a voice still being fetched is stopped; one that already plays goes on.
    if (downloading_) VoicePlayer::shared()->stopPlayAudio();
    proximityToken_.reset();
}

void FeedPostList::toDownLoadAudioWith(const std::string& resourceId, int row) {
    // The id names the voice's files, so only a plain name is fetched.
    if (!post::isPlainName(resourceId)) return reloadCell();
    auto player = VoicePlayer::shared();
    // The earlier voice is stopped before the flag and the row are set: voiceStopped clears
    // `downloading_` and resets the cell at voiceRow(), which must still be the old row.
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    downloading_ = true;
    setVoiceRow(row);
    audioFeedId_ = posts_->idAt(size_t(std::max(row, 0))).id;
    if (row < 0) audioFeedId_.clear();
    const std::string url = ServiceAddress::resourceDownloadUrl(resourceId, shell::getTokenWith(resourceId));
    auto weak = weakAs<FeedPostList>();
    // Drops the observer of an earlier download of the same voice before adding the new one, so
    // one outcome is not handled twice.
    audioTokens_.erase(resourceId);
    audioTokens_[resourceId] =
        NotificationCenter::defaultCenter().addObserver(resourceId, [weak, resourceId](const Notification& notification) {
            if (auto self = weak.lock()) self->didDownloadAudio(resourceId, textOf(notification.object));
        });
    // Started only after the observer is in place, so the outcome cannot be missed.
    VoicePlayer::downloadVoice(url, post::voiceFile(resourceId), resourceId);
}

void FeedPostList::didDownloadAudio(const std::string& resourceId, const std::string& outcome) {
    if (outcome == "downloadSuccess") {
        // Cleared before playRecord, which would otherwise take the row for one whose voice is
        // already in hand, call playsound() and return without starting the new file.
        downloading_ = false;
        // A download that is no voice is never played, nor kept: the row goes back to idle.
        if (!cardvoice::ensureWav(resourceId)) return reloadCell();
        playRecord(resourceId, voiceRow());
        startCellAudioPlay();
    } else if (outcome == "downloadFailed") {
        // Nothing half-fetched stays under the voice's name.
        MVTPublicMethod::deleteFileAtPath(post::voiceFile(resourceId));
        downloading_ = false;
        reloadCell();
    }
}

void FeedPostList::reloadCell() { reloadPostRow(voiceRow(), TableViewRowAnimation::None); }

// A given `resourceId` means play and an empty one means pause. On the row that holds the current
// voice this resumes or pauses it; on another row the current voice is stopped first and the new
// one started from its downloaded file.
void FeedPostList::playRecord(const std::optional<std::string>& resourceId, int row) {
    auto player = VoicePlayer::shared();
    player->setNowPlayPage(voicePage_);
    const bool listed = row >= 0 && row < int(posts_->size());
    audioFeedId_ = listed ? posts_->idAt(size_t(row)).id : "";
    if (!player->nowPlayPath().empty() || downloading_) {
        if (row == voiceRow()) {
            if (resourceId) player->playsound();
            else player->pauseSound();
            return;
        }
        player->stopPlayAudio();
    }
    // A pause with nothing to pause, or a row that is no longer listed, ends here.
    if (!resourceId || !listed) return;
    if (!cardvoice::playDownloaded(*resourceId, cardvoice::trackOf(posts_->at(size_t(row))), voicePage_, audioFeedId_)) {
        // The row is marked even though nothing plays, because reloadCell redraws the marked row
        // and it is the tapped one that must return to idle.
        setVoiceRow(row);
        return reloadCell();
    }
    // Remembered for playAgain, which has no id of its own to pass.
    vedioStr_ = *resourceId;
    setVoiceRow(row);
}

void FeedPostList::playAgain() {
    // The row passed is the marked one, so playRecord takes its resume branch and does not start
    // the file anew.
    if (!VoicePlayer::shared()->nowPlayPath().empty()) playRecord(vedioStr_, voiceRow());
}

void FeedPostList::voiceStopped() {
    auto player = VoicePlayer::shared();
    // The voice belongs to this list but the detail screen is in front, so that screen has to be
    // told as well.
    if (player->nowPlayPage() == voicePage_ && player->nowPage() == VoicePlayer::VoicePageDetails)
        NotificationCenter::defaultCenter().postNotification(MVTDetailsViewController::kToStopDetailsAudio);
    downloading_ = false;
    ProximitySensor::shared().setMonitoringEnabled(false);
    stopCellAudioPlay();
}

void FeedPostList::showVoiceProgress(const Notification& notification) {
    // The progress arrives as text in the notification's object and goes to the marked row's cell,
    // if the table has one.
    if (auto cell = cellAtRow(voiceRow())) cell->showAudioProgress(float(doubleValue(textOf(notification.object))));
}

void FeedPostList::startCellAudioPlay() {
    if (auto cell = cellAtRow(voiceRow())) cell->changeState(PostKindRenderer::VoicePlaying);
}

void FeedPostList::stopCellAudioPlay() {
    // Ends through the same method as the running progress, with the value 1.1, and not through
    // changeState as the start does.
    if (auto cell = cellAtRow(voiceRow())) cell->showAudioProgress(1.1f);
}
