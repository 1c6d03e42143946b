// Voices, files, links, pictures and votes of the personal space's timeline. A voice is
// downloaded as "audio<id>", converted to "audio<id>.wav" beside it and played by the
// application's one player under the page code of the home feed; files open through the
// attachment overlay from the home's download cache; votes go to the service and their
// answer also to the cached home feed.

#include "me/MVTTimeSpaceViewController.h"

#include "me/SpaceShared.h"

#include "parts/PostRecord.h"
#include "parts/VoiceDownload.h"

#include "shell/AttachmentDownloadOverlay.h"
#include "parts/PostVoice.h"
#include "shell/InternationalControl.h"
#include "shell/VoicePlayer.h"
#include "shell/MVTWebViewController.h"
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
    sendVote("POST", routePath("user/%@/save/vote/%@/answer", {space::currentUserId(), voteId}),
             Json{{"answerIds", answerIds}}, postId, "投票失败");
}

void MVTTimeSpaceViewController::toRefreshVoteWith(const std::string& postId, const std::string& voteId, int) {
    sendVote("GET", routePath("user/%@/refresh/%@/vote", {space::currentUserId(), voteId}), nullptr, postId, "刷新失败");
}

void MVTTimeSpaceViewController::sendVote(const std::string& method, const std::optional<std::string>& path, const Json& parameters,
                                          const std::string& postId, const std::string& failureTitle) {
    std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
    auto fail = [failureTitle] { AlertView::make(localized(failureTitle), "", {}, localized("知道了"))->show(); };
    auto failed = [weak, fail] {
        auto screen = weak.lock();
        if (!screen) return;
        screen->showHUD(false);
        fail();
    };
    const bool sent = space::send(
        *this, method, path, parameters, space::requestOptions(),
        [weak, postId, fail](const ServiceReply& reply) {
            auto screen = weak.lock();
            if (!screen) return;
            screen->showHUD(false);
            const Json& vote = valueFor(reply.json(), "vote");
            if (!reply.succeeded() || !vote.is_object()) {
                fail();
                return;
            }
            MVTtirraDataBase::updateDynamicData(space::currentUserId(), postId, vote);
            // A post that left the list meanwhile is answered in the cached feed only.
            const int row = post::indexWithId(screen->dataArray_, postId);
            if (row < 0) return;
            screen->dataArray_[std::size_t(row)]["vote"] = vote;
            screen->tableView_->reloadRowsAtIndexPaths({{0, row}}, TableViewRowAnimation::None);
        },
        failed);
    if (sent) showHUD(true);
}

// ---- Links and pictures

void MVTTimeSpaceViewController::sendLinkWith(const std::string& url, const std::string& title) {
    auto page = std::make_shared<MVTWebViewController>();
    page->view()->setAccessibilityValue("push");
    if (auto* navigation = navigationController()) navigation->pushViewController(page, true);
    page->reloadUrlWith(url, title);
}

void MVTTimeSpaceViewController::showImage(const Json& pictures, int index) { ViewViewController::showImage(pictures, index); }

// ---- Files

std::shared_ptr<AttachmentDownloadOverlay> MVTTimeSpaceViewController::downloadOverlay() {
    if (!overlay_) {
        AttachmentDownloadOverlay::Options options;
        options.amrIsVoice = false;
        options.voiceAction = AttachmentDownloadOverlay::VoiceAction::AsFile;
        overlay_ = AttachmentDownloadOverlay::make(weak_from_this(), options);
    }
    return overlay_;
}

void MVTTimeSpaceViewController::toDownLoadAttachWith(const std::string& resourceId, const std::string& name,
                                                      const std::string& type) {
    // The id and the type name the cached file: anything but plain names is not fetched.
    if (isScanBackGround_ || !post::isPlainName(resourceId) || !post::isPlainName(type)) return;
    downloadOverlay()->toDownLoadAttachsWith(resourceId, type, name);
}

// ---- Voices

void MVTTimeSpaceViewController::reloadVoiceRow() {
    if (tableView_ && voiceRow_ >= 0 && voiceRow_ < int(dataArray_.size()))
        tableView_->reloadRowsAtIndexPaths({{0, voiceRow_}}, TableViewRowAnimation::None);
}

void MVTTimeSpaceViewController::playRecord(const std::optional<std::string>& resourceId, int row) {
    VoicePlayer::shared()->setNowPlayPage(VoicePlayer::VoicePageHome);
    const bool stopped = cardvoice::stopCurrent(downloading_);
    if (!resourceId) return;
    if (row < 0 || row >= int(dataArray_.size())) return;
    const Json& record = dataArray_[std::size_t(row)];
    if (!cardvoice::playDownloaded(*resourceId, cardvoice::trackOf(record), VoicePlayer::VoicePageHome,
                                   textOf(record, "id"))) {
        // Nothing to play: the row rests and offers the download again.
        voiceRow_ = row;
        return reloadVoiceRow();
    }
    vedioStr_ = *resourceId;
    if (stopped && !dataArray_.empty() && voiceRow_ != row) reloadVoiceRow();
    voiceRow_ = row;
}

void MVTTimeSpaceViewController::toDownLoadAudioWith(const std::string& resourceId, int row) {
    std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
    fetchRowVoice(
        view(), resourceId, audioTokens_,
        [this, row] {
            voiceRow_ = row;
            downloading_ = true;
            reloadVoiceRow();
        },
        [weak, resourceId](const VoiceWord& word) {
            if (auto screen = weak.lock()) screen->didDownloadAudio(resourceId, word);
        });
}

void MVTTimeSpaceViewController::didDownloadAudio(const std::string& resourceId, const VoiceWord& word) {
    const auto playable = rowVoiceLanded(view(), resourceId, word, audioTokens_);
    if (!playable) return;
    downloading_ = false;
    if (!*playable) return reloadVoiceRow();
    if (auto cell = std::dynamic_pointer_cast<MVTTimeSpaceCell>(tableView_->cellForRowAtIndexPath({0, voiceRow_})))
        if (cell->recordPlayView()) cell->recordPlayView()->startAnimating();
    playRecord(resourceId, voiceRow_);
}

void MVTTimeSpaceViewController::toStopHomeAudioPlay() {
    auto player = VoicePlayer::shared();
    if (player->nowPlayPage() == VoicePlayer::VoicePageHome && player->nowPage() == VoicePlayer::VoicePageDetails)
        NotificationCenter::defaultCenter().postNotification(kToStopDetailsAudio);
    downloading_ = false;
    ProximitySensor::shared().setMonitoringEnabled(false);
    reloadVoiceRow();
}

void MVTTimeSpaceViewController::playAgain() {
    // Only the voice this space started is played again.
    auto player = VoicePlayer::shared();
    if (player->nowPlayPath().empty() || vedioStr_.empty() || player->nowPlayPath() != post::wavFile(vedioStr_)) return;
    playRecord(vedioStr_, voiceRow_);
}
