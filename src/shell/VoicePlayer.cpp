// The shared voice playback (one voice at a time, progress and stop notifications chosen
// by page codes).

#include "shell/VoicePlayer.h"

#include "core/MVTDownLoadView.h"

#include "platform/NotificationCenter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Drives one sound engine, made at the first voice, and turns its progress into notifications.
// Starting a voice stops the one still playing, and the other controls act once the engine holds a
// voice. The two page codes choose who hears of progress and of the stop, so screens should set
// them before playing.
constexpr float kVoiceVolume = 0.9f;
constexpr float kQuietTrackVolume = 0.02f;  // the two loud tracks
constexpr float kTrackVolume = 0.05f;

// The engine has a voice to act on.
bool hasVoice(const std::shared_ptr<CMOpenALSoundManager>& engine) {
    // The first name is tested too, since a list holding an empty name is no voice.
    return engine && !engine->soundFileNames().empty() && !engine->soundFileNames().front().empty();
}

}  // namespace

// The notice and time-line codes fall to the default, so progress is dropped there.
const char* VoicePlayer::progressNotificationFor(int nowPage) {
    switch (nowPage) {
        case VoicePageHome: return kToShowHomeProgress;
        case VoicePageDetails: return kToShowDetailsProgress;
        case VoicePageSquare: return kToShowSquareProgress;
        case VoicePageSave: return kToShowSaveProgress;
        case VoicePageRelevantMe: return kToShowRelevantMeProgress;
        default: return nullptr;
    }
}

void VoicePlayer::toSetAudio(const std::string& path, const std::string& ground) {
    if (!soundMgr_) {
        soundMgr_ = std::make_shared<CMOpenALSoundManager>();
        soundMgr_->init();
        // The engine reads the page codes from here when it stops, and reports progress.
        soundMgr_->setDelegate(weak_from_this().lock());
    } else if (soundMgr_->isPlayingSoundWithID(0)) {
        // Must come before the new path is stored below, because stopping clears nowPlayPath_ and
        // nowPlayId_.
        stopPlayAudio();
    }

    soundMgr_->setSoundFileNames({path});
    soundMgr_->setSoundEffectsVolume(kVoiceVolume);
    soundMgr_->playSoundWithID(0);
    nowPlayPath_ = path;

    if (!ground.empty()) {
        // Set before the track starts, so it begins at its own level: "2.mp3" at 0.02, "1.mp3" at
        // 0.05.
        soundMgr_->setBackgroundMusicVolume(ground == "2.mp3" || ground == "5.mp3" ? kQuietTrackVolume : kTrackVolume);
        soundMgr_->playBackgroundMusic(ground);
    }
}

void VoicePlayer::stopPlayAudio() {
    if (hasVoice(soundMgr_)) {
        soundMgr_->stopSoundWithID(0);
    } else {
        // No voice was ever given to an engine: the screens still hear the stop.
        CMOpenALSoundManager::postStopNotifications(nowPage_, nowPlayPage_);
    }
    // Cleared after the stop on both branches, so no path or id of an ended voice remains.
    nowPlayPath_.clear();
    nowPlayId_.clear();
}

void VoicePlayer::downloadVoice(const std::string& url, const std::string& path,
                                   const std::string& notificationName) {
    auto download = std::make_shared<MVTDownLoadView>();
    // Set before the download starts, so the body is checked as a voice.
    download->setExpect(download::Expect::voice());
    download->download(url, path, notificationName);
}

bool VoicePlayer::isPlaying() const { return soundMgr_ && soundMgr_->isPlayingSoundWithID(0); }

void VoicePlayer::pauseSound() {
    if (hasVoice(soundMgr_)) soundMgr_->pauseAllSound();
}

void VoicePlayer::playsound() {
    if (hasVoice(soundMgr_)) soundMgr_->playAllSound();
}

void VoicePlayer::toChangeSoundMgrWith(float fraction) {
    if (hasVoice(soundMgr_) && soundMgr_->isPlayingSoundWithID(0)) soundMgr_->changeProssWith(fraction);
}

void VoicePlayer::toSenderPlayProgress(float progress) {
    const char* name = progressNotificationFor(nowPage_);
    if (!name) return;
    char text[64];
    // A progress of 0.5 is sent as "0.500000". Even the largest float fits into the 64 characters.
    std::snprintf(text, sizeof text, "%f", double(progress));
    platform::NotificationCenter::defaultCenter().postNotification(name, std::string(text));
}
