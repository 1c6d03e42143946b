#include "shell/CardVoice.h"

#include "shell/VoicePlayer.h"

#include "platform/AudioRoute.h"
#include "platform/AudioSession.h"
#include "platform/ProximitySensor.h"

using namespace platform;

namespace cardvoice {

std::string trackFor(const std::string& bg) {
    return bg == "1" || bg == "2" || bg == "3" || bg == "4" || bg == "5" ? bg + ".mp3" : std::string();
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
    auto player = VoicePlayer::shared();
    if (!player || (player->nowPlayPath().empty() && !fetching)) return false;
    player->stopPlayAudio();
    return true;
}

void play(const Voice& voice) {
    auto player = VoicePlayer::shared();
    if (!player) return;
    player->setNowPlayPage(voice.page);
    player->toSetAudio(voice.wav, voice.track);
    // After the player took the voice: stopping the one before it empties the id and
    // announces a stop, whose handlers switch the sensor off.
    player->setNowPlayId(voice.playId);
    if (!voice.nearEar) return;
    ProximitySensor::shared().setMonitoringEnabled(true);
    setAudioRoute();
}

}  // namespace cardvoice
