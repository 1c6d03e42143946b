/*
 * Runs a voice through the platform's audio player and an optional background track through an
 * OpenAL sound kept in a map under its name. Starting a voice replaces the player and the progress
 * timer, and the timer then reads the player's position and passes it to the delegate. The end of
 * a voice and a seek to its end both go through stopSoundWithID, which posts the stop
 * notifications before it clears the now-playing state. The interruption listener takes the OpenAL
 * side down and brings it back up, and init uses the same bring-up step. Callbacks hold the
 * manager weakly, so it has to live in a shared_ptr before init or a play.
 */
#include "core/CMOpenALSoundManager.h"

#include "platform/AudioPlayer.h"
#include "platform/AudioSession.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <functional>

// A macro rather than a function, so that __FILE__ and __LINE__ name the place of the call.
#define DEBUG_LOG(...) DebugOutput::sharedDebug().output(__FILE__, __LINE__, __VA_ARGS__)

namespace {

// In seconds, which makes 25 reports per second.
constexpr double kProgressInterval = 0.04;

// The stop rule, reading the page codes afresh for each test: an observer of one
// notification may change them before the next test.
void postStopRule(const std::function<int()>& nowPage, const std::function<int()>& nowPlayPage) {
    auto& center = platform::NotificationCenter::defaultCenter();
    // The first three tests are independent of each other and of the chain below, so one stop can
    // post several notifications: page 4444 with play page 0 posts the relevant-me one and then
    // the home one.
    if (nowPage() == 4444) center.postNotification(kToStopRelevantMeAudioPlay);
    if (nowPage() == 333) center.postNotification(kToStopSaveAudioPlay);
    if (nowPlayPage() == 3) center.postNotification(kToStopNotiAudioPlay);
    // At most one branch of this chain posts. Both codes must be 1 for the details screen, while a
    // single 0 is enough for home and is tested before 111, so codes 0 and 111 together reach home
    // only.
    if (nowPage() == 1 && nowPlayPage() == 1) {
        center.postNotification(kToStopDetailsRecord);
    } else if (nowPage() == 0 || nowPlayPage() == 0) {
        center.postNotification(kToStopHomeAudioPlay);
    } else if (nowPage() == 111 || nowPlayPage() == 111) {
        center.postNotification(kToStopSquareAudioPlay);
    }
}

}  // namespace

// ---- DebugOutput -------------------------------------------------------------------------

DebugOutput& DebugOutput::sharedDebug() {
    // Made once, under a lock, and never destroyed.
    static std::mutex lock;
    static DebugOutput* shared = nullptr;
    std::lock_guard guard(lock);
    if (!shared) shared = new DebugOutput();
    return *shared;
}

void DebugOutput::output(const char* file, int lineNumber, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = platform::vformat(format, args);
    va_end(args);
    // Only the last part of the path is kept, so "src/core/A.cpp" is logged as "A.cpp"; a null
    // file gives an empty name.
    std::string name = std::filesystem::path(file ? file : "").filename().string();
    platform::logText(name + "[" + std::to_string(lineNumber) + "]: " + message);
}

// ---- CMOpenALSoundManager ----------------------------------------------------------------

CMOpenALSoundManager::CMOpenALSoundManager() = default;

// The order matters: the timer and the listener go first so that neither calls in during teardown,
// and the sounds go before OpenAL because deleting their sources and buffers needs the current
// context.
CMOpenALSoundManager::~CMOpenALSoundManager() {
    stopProgressTimer();
    interruptionListener_.reset();
    soundDictionary_.clear();
    currentAudio_.reset();
    shutdownOpenAL();
}

void CMOpenALSoundManager::init() {
    std::weak_ptr<CMOpenALSoundManager> weak = weak_from_this();
    interruptionListener_ = platform::AudioSession::shared().initialize([weak](platform::AudioInterruptionState state) {
        auto self = weak.lock();
        if (!self) return;
        // Begin sets the flag and any other state acts only while it is set, so an end without a
        // begin does nothing and a repeated end does not set up OpenAL twice.
        if (state == platform::AudioInterruptionState::Begin) {
            DEBUG_LOG("Start audio interruption");
            self->beginInterruption();
            self->interrupted_ = true;
        } else if (self->interrupted_) {
            DEBUG_LOG("Stop audio interruption");
            self->endInterruption();
            self->interrupted_ = false;
        }
    });
    if (!interruptionListener_) DEBUG_LOG("AudioSessionInitialize failed! %d", -1);
    soundDictionary_.clear();
    soundEffectsVolume_ = 1.0f;
    backgroundMusicVolume_ = 1.0f;
    nowbgAudio_.clear();
    // First-time setup is the same work as coming back from an interruption: choose the category,
    // start OpenAL, activate the session.
    endInterruption();
}

void CMOpenALSoundManager::setupAudioCategorySilenceIpod(bool silenceOthers) {
    auto& session = platform::AudioSession::shared();
    int error = 0;
    bool other = session.otherAudioIsPlaying(&error);
    if (error) DEBUG_LOG("AudioSessionGetProperty error:%i", error);
    DEBUG_LOG("kAudioSessionProperty_OtherAudioIsPlaying = %s", other ? "YES" : "NO");
    // The flag set here is remembered, because beginInterruption later picks its category from it.
    if (!other || silenceOthers) {
        isiPodAudioPlaying_ = false;
        session.setCategory(platform::AudioSessionCategory::SoloAmbient);
    } else {
        // Let the other program's audio go on under ours.
        isiPodAudioPlaying_ = true;
        session.setCategory(platform::AudioSessionCategory::Ambient);
    }
}

bool CMOpenALSoundManager::startupOpenAL() {
    // Repeated calls are harmless: a context already held counts as success and is not acquired
    // again.
    if (sound_) return true;
    sound_ = platform::SoundContext::acquire();
    if (!sound_) return false;
    alcMakeContextCurrent(static_cast<ALCcontext*>(sound_->context()));
    DEBUG_LOG("oal inited ok");
    return true;
}

void CMOpenALSoundManager::shutdownOpenAL() {
    if (!sound_) return;
    // A movie playing keeps the context (current on its own thread); this one no longer
    // plays in it.
    if (alcGetCurrentContext() == sound_->context()) alcMakeContextCurrent(nullptr);
    sound_.reset();
}

void CMOpenALSoundManager::purgeSounds() {
    soundDictionary_.clear();
    // A voice that is still playing keeps its player; the background sounds are dropped whatever
    // their state.
    if (currentAudio_ && !currentAudio_->isPlaying()) currentAudio_.reset();
}

void CMOpenALSoundManager::beginInterruption() {
    DEBUG_LOG("begin interruption");
    // Stopping and purging come before the shutdown, since the sounds release their OpenAL objects
    // while the context is still current.
    stopBackgroundMusic();
    purgeSounds();
    shutdownOpenAL();
    auto& session = platform::AudioSession::shared();
    session.setCategory(isiPodAudioPlaying_ ? platform::AudioSessionCategory::UserInterfaceSoundEffects
                                            : platform::AudioSessionCategory::MediaPlayback);
    session.setActive(true);
    session.setActive(false);
}

void CMOpenALSoundManager::endInterruption() {
    DEBUG_LOG("end interruption");
    // Other programs' audio is checked again here, as it may have started or ended since the last
    // setup; false lets it go on.
    setupAudioCategorySilenceIpod(false);
    startupOpenAL();
    platform::AudioSession::shared().setActive(true);
}

void CMOpenALSoundManager::stopProgressTimer() {
    if (soundPlayTime_) soundPlayTime_->invalidate();
    soundPlayTime_.reset();
}

void CMOpenALSoundManager::playSoundWithID(unsigned) {
    std::string path = soundFileNames_.empty() ? std::string() : soundFileNames_.front();
    auto player = platform::AudioPlayer::open(path);
    // A failed open returns before anything is replaced, so an earlier voice and its timer carry
    // on.
    if (!player) {
        DEBUG_LOG("***** ERROR creando backgroundMusicPlayer file:%s", path.c_str());
        return;
    }
    player->setVolume(soundEffectsVolume_);
    player->play();
    std::weak_ptr<CMOpenALSoundManager> weak = weak_from_this();
    // A voice that ends by itself takes the same path as a stop by the user, so the notifications
    // and the delegate's state are handled alike.
    player->setOnFinish([weak](bool) {
        if (auto self = weak.lock()) self->stopSoundWithID(0);
    });
    if (currentAudio_) currentAudio_->stop();
    currentAudio_ = player;

    // One progress timer at a time: the timer of an earlier voice must not report on.
    stopProgressTimer();
    // The timer does not keep the manager alive, and it cancels itself once the manager is gone.
    auto timer = platform::RunLoop::main().scheduleTimer(kProgressInterval, true, [weak](platform::Timer& t) {
        if (auto self = weak.lock()) self->getPross();
        else t.invalidate();
    });
    soundPlayTime_ = timer;
    // The first report comes at once, on the next turn of the run loop.
    platform::RunLoop::main().performAfter(0, [weak, timer] {
        // By that turn the voice may have been stopped or replaced. Comparing with the current
        // timer keeps a stale first report from going out for the wrong voice.
        auto self = weak.lock();
        if (self && timer->isValid() && self->soundPlayTime_ == timer) self->getPross();
    });
}

void CMOpenALSoundManager::getPross() {
    if (!currentAudio_) {
        stopProgressTimer();
        return;
    }
    double duration = currentAudio_->duration();
    // Position over length: 3 s into a 12 s voice gives 0.25. A length of zero counts as finished,
    // which avoids the division and lets the timer end.
    float p = duration > 0 ? float(currentAudio_->currentTime() / duration) : 1.0f;
    if (p >= 1.0f) {
        if (delegate_) delegate_->toSenderPlayProgress(1.0f);
        stopProgressTimer();
    }
    if (delegate_) delegate_->toSenderPlayProgress(p);
}

void CMOpenALSoundManager::postStopNotifications(int nowPage, int nowPlayPage) {
    // The codes are fixed for the whole rule here, unlike in stopSoundWithID, where the delegate
    // is asked again before each test.
    postStopRule([nowPage] { return nowPage; }, [nowPlayPage] { return nowPlayPage; });
}

void CMOpenALSoundManager::stopSoundWithID(unsigned) {
    // The local copy keeps the delegate alive while observers run, even if one of them sets
    // another. Without a delegate both codes read as 0, so only the home notification is posted.
    auto delegate = delegate_;
    postStopRule([delegate] { return delegate ? delegate->nowPage() : 0; },
                 [delegate] { return delegate ? delegate->nowPlayPage() : 0; });
    if (delegate) {
        // Emptied only after the notifications, so observers run while the delegate's path and id
        // are still in place.
        delegate->setNowPlayPath("");
        delegate->setNowPlayId("");
    }
    stopProgressTimer();
    // The player is stopped but kept in currentAudio_; the next voice or a purge lets go of it.
    if (currentAudio_) currentAudio_->stop();
    stopBackgroundMusic();
}

void CMOpenALSoundManager::pauseSoundWithID(unsigned) {
    if (currentAudio_) currentAudio_->pause();
}

bool CMOpenALSoundManager::isPlayingSoundWithID(unsigned) const {
    return currentAudio_ && currentAudio_->isPlaying();
}

void CMOpenALSoundManager::pauseAllSound() {
    if (currentAudio_) currentAudio_->pause();
    pauseBackgroundMusic();
}

void CMOpenALSoundManager::playAllSound() {
    if (currentAudio_) currentAudio_->play();
    resumeBackgroundMusic();
}

void CMOpenALSoundManager::changeProssWith(float fraction) {
    if (fraction < 1.0f) {
        pauseAllSound();
        // A fraction of 0.25 in a 12 s voice seeks to 3 s. The playAllSound that follows starts
        // playback even if the voice was paused before the seek.
        if (currentAudio_) currentAudio_->setCurrentTime(double(fraction) * currentAudio_->duration());
        playAllSound();
    } else {
        stopSoundWithID(0);
    }
}

void CMOpenALSoundManager::setSoundEffectsVolume(float volume) {
    soundEffectsVolume_ = volume;
    if (currentAudio_) currentAudio_->setVolume(volume);
}

void CMOpenALSoundManager::setBackgroundMusicVolume(float volume) {
    backgroundMusicVolume_ = volume;
    // The stored value also applies to the next track, which playBackgroundMusic sets to it.
    for (auto& [name, sound] : soundDictionary_) sound->setVolume(volume);
}

void CMOpenALSoundManager::playBackgroundMusic(const std::string& name) {
    nowbgAudio_ = name;
    // Clearing first leaves at most one track in the map. If loading then fails, the map stays
    // empty and pause, resume and stop find nothing to act on.
    soundDictionary_.clear();
    auto sound = std::make_shared<CMOpenALSound>();
    if (!sound->initWithSoundFile(name, false)) return;
    soundDictionary_[name] = sound;
    sound->play();
    // Has to follow the load, because initWithSoundFile puts the sound's volume back to 1.
    sound->setVolume(backgroundMusicVolume_);
}

void CMOpenALSoundManager::stopBackgroundMusic() {
    auto it = soundDictionary_.find(nowbgAudio_);
    if (it != soundDictionary_.end()) it->second->stop();
    // With the name forgotten, a later resume does not restart the stopped track; its sound stays
    // in the map until the next track or a purge.
    nowbgAudio_.clear();
}

void CMOpenALSoundManager::pauseBackgroundMusic() {
    auto it = soundDictionary_.find(nowbgAudio_);
    if (it != soundDictionary_.end()) it->second->pause();
}

void CMOpenALSoundManager::resumeBackgroundMusic() {
    auto it = soundDictionary_.find(nowbgAudio_);
    if (it != soundDictionary_.end()) it->second->play();
}
