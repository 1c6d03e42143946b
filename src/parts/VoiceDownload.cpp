#include "parts/VoiceDownload.h"

#include "parts/PostRecord.h"
#include "parts/PostVoice.h"

#include "core/MVTPublicMethod.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "shell/CardVoice.h"
#include "shell/InternationalControl.h"
#include "shell/VoicePlayer.h"

#include <filesystem>

using namespace platform;

bool voiceDownloadBegins(const std::shared_ptr<View>& view, const std::string& resourceId) {
    MVTPublicMethod::showMessage(localized("下载中"), view);
    auto player = VoicePlayer::shared();
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    return post::isPlainName(resourceId);
}

void fetchVoice(const std::string& resourceId, ObserverToken& keep, std::function<void(const std::string& outcome)> done) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(post::voiceFile(resourceId)).parent_path(), ignored);
    keep = NotificationCenter::defaultCenter().addObserver(
        resourceId, [done = std::move(done)](const Notification& notification) { done(textOf(notification.object)); });
    VoicePlayer::downloadVoice(AttachmentDownloadOverlay::downloadUrl(resourceId), post::voiceFile(resourceId),
                                  resourceId);
}

bool fetchRowVoice(const std::shared_ptr<View>& view, const std::string& resourceId,
                   std::map<std::string, ObserverToken>& tokens, const std::function<void()>& fetching,
                   std::function<void(const std::string& outcome)> word) {
    if (!voiceDownloadBegins(view, resourceId)) return false;
    fetching();
    tokens.erase(resourceId);
    fetchVoice(resourceId, tokens[resourceId], std::move(word));
    return true;
}

std::optional<bool> rowVoiceLanded(const std::shared_ptr<View>& view, const std::string& resourceId,
                                   const std::string& outcome, std::map<std::string, ObserverToken>& tokens) {
    if (outcome != "downloadSuccess" && outcome != "downloadFailed") return std::nullopt;
    tokens.erase(resourceId);
    if (outcome == "downloadSuccess" && cardvoice::ensureWav(resourceId)) return true;
    MVTPublicMethod::deleteFileAtPath(post::voiceFile(resourceId));
    MVTPublicMethod::showMessage(localized("音频下载失败"), view);
    return false;
}
