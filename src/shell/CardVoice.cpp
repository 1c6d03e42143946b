/*
 * Turns a downloaded voice into a playable file and hands it to the player behind the application
 * delegate. playDownloaded first secures the WAV through ensureWav and only then calls play, which
 * sets the page, starts the audio and records the id in that order. Nothing is remembered here:
 * what plays now is read from and written to the shared delegate, and the output route follows the
 * proximity sensor's reading at the moment of the call.
 */
#include "shell/CardVoice.h"

#include "shell/MVTAppDelegate.h"

#include "feed/PostRecord.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/MVTVoiceJoiner.h"

#include "platform/AudioRoute.h"
#include "platform/AudioSession.h"
#include "platform/ProximitySensor.h"

using namespace platform;

namespace cardvoice {

std::string trackFor(const std::string& bg) {
    return bg == "1" || bg == "2" || bg == "3" || bg == "4" || bg == "5" ? bg + ".mp3" : std::string();
}

std::string trackOf(const Json& record) {
    std::string track;
    // The last voice attachment decides: a track of "2" followed by a voice with track "7" gives
    // an empty result, not "2.mp3".
    for (const auto& entry : post::listOf(record, "attachments"))
        if (const Attachment attachment = Attachment::fromJson(entry); attachment.isVoice())
            track = trackFor(attachment.track);
    return track;
}

bool ensureWav(const std::string& resourceId) {
    // The id becomes part of file names, so one that is no plain name is refused before a path is
    // built from it.
    if (!post::isPlainName(resourceId)) return false;
    const std::string wav = post::wavFile(resourceId);
    if (MVTPublicMethod::fileExistsAtPath(wav)) return true;
    if (MVTVoiceJoiner::amrToWav(post::voiceFile(resourceId), wav) > 0 && MVTPublicMethod::fileExistsAtPath(wav))
        return true;
    // A failed conversion removes both files: a partial WAV would pass the existence check above
    // on the next call, and the AMR that could not be decoded has to be stored anew.
    MVTPublicMethod::deleteFileAtPath(post::voiceFile(resourceId));
    MVTPublicMethod::deleteFileAtPath(wav);
    return false;
}

void setAudioRoute() {
    if (ProximitySensor::shared().proximityState()) {
        AudioSession::shared().setCategory(AudioSessionCategory::PlayAndRecord);
        AudioRoute::shared().overrideOutputAudioPort(AudioRouteOverride::None);
    } else {
        AudioSession::shared().setCategory(AudioSessionCategory::MediaPlayback);
        AudioRoute::shared().overrideOutputAudioPort(AudioRouteOverride::Speaker);
    }
}

bool stopCurrent(bool fetching) {
    auto app = MVTAppDelegate::sharedAppDelegate();
    // With `fetching` set, an empty path does not end the call, since a voice still being fetched
    // has no path playing yet.
    if (!app || (app->nowPlayPath().empty() && !fetching)) return false;
    app->stopPlayAudio();
    return true;
}

void play(const Voice& voice) {
    auto app = MVTAppDelegate::sharedAppDelegate();
    if (!app) return;
    app->setNowPlayPage(voice.page);
    app->toSetAudio(voice.wav, voice.track);
    // After the player took the voice: stopping the one before it empties the id and
    // announces a stop, whose handlers switch the sensor off.
    app->setNowPlayId(voice.playId);
    if (!voice.nearEar) return;
    ProximitySensor::shared().setMonitoringEnabled(true);
    setAudioRoute();
}

bool playDownloaded(const std::string& resourceId, const std::string& track, int page, const std::string& playId,
                    bool nearEar) {
    if (!ensureWav(resourceId)) return false;
    play({post::wavFile(resourceId), track, page, playId, nearEar});
    return true;
}

}  // namespace cardvoice
