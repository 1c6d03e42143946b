/*
 * Carries a voice from the request to a playable file. fetchRowVoice starts the download with an
 * observation kept in the list's token map, and rowVoiceLanded later judges the word that arrives
 * and drops that token.
 */
#include "parts/VoiceDownload.h"

#include "parts/PostRecord.h"
#include "parts/PostVoice.h"

#include "core/MVTDownLoadView.h"
#include "core/MVTPublicMethod.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "shell/CardVoice.h"
#include "core/InternationalControl.h"
#include "shell/VoicePlayer.h"


using namespace platform;

bool voiceDownloadBegins(const std::shared_ptr<View>& view, const std::string& resourceId) {
    MVTPublicMethod::showMessage(localized("下载中"), view);
    auto player = VoicePlayer::shared();
    // Both the message and this stop come before the name check, so they happen even when the
    // answer is false.
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    return post::isPlainName(resourceId);
}

void fetchVoice(const std::string& resourceId, ObserverToken& keep, std::function<void(const VoiceWord& word)> done) {
    // The notification's name is the voice's id itself; its object carries the outcome and its
    // userInfo the storage fault.
    keep = NotificationCenter::defaultCenter().addObserver(
        resourceId, [done = std::move(done)](const Notification& notification) {
            done({textOf(notification.object), isToldStorageFault(notification.userInfo)});
        });
    VoicePlayer::downloadVoice(AttachmentDownloadOverlay::downloadUrl(resourceId), post::voiceFile(resourceId),
                                  resourceId);
}

bool fetchRowVoice(const std::shared_ptr<View>& view, const std::string& resourceId,
                   std::map<std::string, ObserverToken>& tokens, const std::function<void()>& fetching,
                   std::function<void(const VoiceWord& word)> word) {
    if (!voiceDownloadBegins(view, resourceId)) return false;
    fetching();
    // An earlier observation for the same id goes first, so that a repeated fetch does not leave
    // two listeners.
    tokens.erase(resourceId);
    fetchVoice(resourceId, tokens[resourceId], std::move(word));
    return true;
}

std::optional<bool> rowVoiceLanded(const std::shared_ptr<View>& view, const std::string& resourceId,
                                   const VoiceWord& word, std::map<std::string, ObserverToken>& tokens) {
    if (word.outcome != "downloadSuccess" && word.outcome != "downloadFailed") return std::nullopt;
    tokens.erase(resourceId);
    // A download that succeeded but gives no WAV falls through and is handled like a failed one.
    if (word.outcome == "downloadSuccess" && cardvoice::ensureWav(resourceId)) return true;
    MVTPublicMethod::deleteFileAtPath(post::voiceFile(resourceId));
    if (!word.storageFaultTold) MVTPublicMethod::showMessage(localized("音频下载失败"), view);
    return false;
}
