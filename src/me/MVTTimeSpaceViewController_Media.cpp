// Voices, files, links, pictures and votes of the personal space's timeline. A voice is
// downloaded as "audio<id>", converted to "audio<id>.wav" beside it and played by the
// application's one player under the page code of the home feed; files open through the
// attachment overlay from the home's download cache; votes go to the service and their
// answer also to the cached home feed.

#include "me/MVTTimeSpaceViewController.h"
#include "details/PostVotes.h"

#include "me/SpaceShared.h"

#include "parts/PostRecord.h"
#include "parts/VoiceDownload.h"

#include "shell/AttachmentDownloadOverlay.h"
#include "parts/PostVoice.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/VoicePlayer.h"
#include "shell/MVTWebViewController.h"
#include "shell/ListRedraw.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

#include <filesystem>

using namespace platform;

namespace {

constexpr const char* kToStopDetailsAudio = "toStopDetailsAudio";

}  // namespace

// ---- Votes

void MVTTimeSpaceViewController::toSendVoteWith(const std::string& postId, const std::string& voteId,
                                                const std::string& answerIds, int) {
    sendVote(postId, voteId, answerIds, false);
}

void MVTTimeSpaceViewController::toRefreshVoteWith(const std::string& postId, const std::string& voteId, int) {
    sendVote(postId, voteId, {}, true);
}

// Answering and refreshing share this path. The refresh flag picks the failure title, the store
// call and whether a pending answer blocks the request.
void MVTTimeSpaceViewController::sendVote(const std::string& postId, const std::string& voteId,
                                          const std::string& answerIds, bool refresh) {
    const std::string failureTitle = refresh ? "刷新失败" : "投票失败";
    auto fail = [failureTitle] { AlertView::make(localized(failureTitle), "", {}, localized("知道了"))->show(); };
    // A second answer for a post is dropped while the first is still under way. A refresh is not
    // held back by it.
    if (!refresh && PostVotes::answering(postId)) return;
    // The reply may come after the screen has gone. The weak reference lets the screen be released
    // meanwhile, and the callback then ends without an alert.
    std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
    // The store keeps the cached post and every list's row; a malformed answer changes nothing.
    auto done = [weak, fail](const StoreOutcome& outcome) {
        auto screen = weak.lock();
        if (!screen) return;
        screen->showHUD(false);
        if (outcome.done()) return;
        // The order matters here: a refused vote goes straight to the alert and skips tellNotDone.
        // For other failures tellNotDone is asked first, and the alert shows only when it returns
        // false, so the user isn't told twice.
        if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome)) fail();
    };
    if (refresh) PostVotes::refresh(postId, voteId, done);
    else PostVotes::answer(postId, voteId, answerIds, done);
    showHUD(true);
}

// A change can arrive before the view has loaded, when there is no table to redraw. Otherwise the
// change is first narrowed to this screen's own list.
void MVTTimeSpaceViewController::storeChanged(const PostChange& change) {
    if (!tableView_) return;
    shell::redrawMoved(*tableView_, change.in(*dataArray_));
}

// ---- Links and pictures

void MVTTimeSpaceViewController::sendLinkWith(const std::string& url, const std::string& title) {
    auto page = std::make_shared<MVTWebViewController>();
    page->view()->setAccessibilityValue("push");
    if (auto* navigation = navigationController()) navigation->pushViewController(page, true);
    page->reloadUrlWith(url, title);
}

void MVTTimeSpaceViewController::showImage(const std::vector<Attachment>& pictures, int index) {
    // The qualified name reaches the base class's method. An unqualified call would resolve to
    // this override and recurse without end.
    ViewViewController::showImage(pictures, index);
}

// ---- Files

std::shared_ptr<AttachmentDownloadOverlay> MVTTimeSpaceViewController::downloadOverlay() {
    // The overlay is made on first use and kept, so these options are set once and hold for later
    // files too.
    if (!overlay_) {
        AttachmentDownloadOverlay::Options options;
        options.amrIsVoice = false;
        options.voiceAction = AttachmentDownloadOverlay::VoiceAction::AsFile;
        // The screen owns the overlay, so it passes itself weakly; a strong reference kept on the
        // other side would be a cycle that frees neither.
        overlay_ = AttachmentDownloadOverlay::make(weak_from_this(), options);
    }
    return overlay_;
}

void MVTTimeSpaceViewController::toDownLoadAttachWith(const std::string& resourceId, const std::string& name,
                                                      const std::string& type) {
    // The id and the type name the cached file: anything but plain names is not fetched.
    if (isScanBackGround_ || !post::isPlainName(resourceId) || !post::isPlainName(type)) return;
    // The overlay takes the type before the name, the reverse of this method's own order. All
    // three are strings, so the compiler wouldn't notice a swap.
    downloadOverlay()->toDownLoadAttachsWith(resourceId, type, name);
}

// ---- Voices

void MVTTimeSpaceViewController::reloadVoiceRow() {
    // voiceRow_ is a plain index that outlives changes to the list, so it is checked on each use:
    // with voiceRow_ at 7 and five posts left, nothing is reloaded.
    if (tableView_ && voiceRow_ >= 0 && voiceRow_ < int(dataArray_->size()))
        tableView_->reloadRowsAtIndexPaths({{0, voiceRow_}}, TableViewRowAnimation::None);
}

// Stops what is playing, then tries the voice of the given row. vedioStr_ changes only once
// playDownloaded succeeds, because playAgain relies on it to recognise this screen's voice.
void MVTTimeSpaceViewController::playRecord(const std::optional<std::string>& resourceId, int row) {
    VoicePlayer::shared()->setNowPlayPage(VoicePlayer::VoicePageHome);
    const bool stopped = cardvoice::stopCurrent(downloading_);
    // A call without an id only stops the current voice; the remembered voice and row stay as they
    // were.
    if (!resourceId) return;
    if (row < 0 || row >= int(dataArray_->size())) return;
    const Post& record = dataArray_->at(std::size_t(row));
    if (!cardvoice::playDownloaded(*resourceId, cardvoice::trackOf(record), VoicePlayer::VoicePageHome, record.id)) {
        // Nothing to play: the row rests and offers the download again.
        voiceRow_ = row;
        return reloadVoiceRow();
    }
    vedioStr_ = *resourceId;
    // The old row must be redrawn before voiceRow_ moves on, since reloadVoiceRow reads that
    // field. Going from row 2 to row 5 redraws row 2, then stores 5; replaying the same row skips
    // the redraw.
    if (stopped && !dataArray_->empty() && voiceRow_ != row) reloadVoiceRow();
    voiceRow_ = row;
}

void MVTTimeSpaceViewController::toDownLoadAudioWith(const std::string& resourceId, int row) {
    std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
    fetchRowVoice(
        view(), resourceId, audioTokens_,
        [this, row] {
            // Row and flag are set before the redraw, which reads voiceRow_ to find its row.
            // didDownloadAudio receives only the id, so it relies on this stored row as well.
            voiceRow_ = row;
            downloading_ = true;
            reloadVoiceRow();
        },
        [weak, resourceId](const VoiceWord& word) {
            if (auto screen = weak.lock()) screen->didDownloadAudio(resourceId, word);
        });
}

void MVTTimeSpaceViewController::didDownloadAudio(const std::string& resourceId, const VoiceWord& word) {
    // The result has three states: empty means there is nothing to do here, false redraws the row
    // as not playable, and true goes on to play it.
    const auto playable = rowVoiceLanded(view(), resourceId, word, audioTokens_);
    if (!playable) return;
    downloading_ = false;
    if (!*playable) return reloadVoiceRow();
    // If the table gives no timeline cell for the row, only the animation is skipped; the voice is
    // still played.
    if (auto cell = std::dynamic_pointer_cast<MVTTimeSpaceCell>(tableView_->cellForRowAtIndexPath({0, voiceRow_})))
        if (cell->recordPlayView()) cell->recordPlayView()->startAnimating();
    playRecord(resourceId, voiceRow_);
}

void MVTTimeSpaceViewController::toStopHomeAudioPlay() {
    auto player = VoicePlayer::shared();
    // The details page is told to stop only when both codes match, playback under the home code
    // and the current page being details. The reset of this screen's own row below happens either
    // way.
    if (player->nowPlayPage() == VoicePlayer::VoicePageHome && player->nowPage() == VoicePlayer::VoicePageDetails)
        NotificationCenter::defaultCenter().postNotification(kToStopDetailsAudio);
    downloading_ = false;
    ProximitySensor::shared().setMonitoringEnabled(false);
    reloadVoiceRow();
}

void MVTTimeSpaceViewController::playAgain() {
    // Only the voice this space started is played again.
    auto player = VoicePlayer::shared();
    // The player is shared, so its path is compared with the file made from the last id played
    // here. The empty checks come first, so nothing is replayed before this screen has played a
    // voice.
    if (player->nowPlayPath().empty() || vedioStr_.empty() || player->nowPlayPath() != post::wavFile(vedioStr_)) return;
    playRecord(vedioStr_, voiceRow_);
}
