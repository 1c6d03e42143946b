/*
 * Checks the sound manager by playing short generated voices and bundled tracks against OpenAL's
 * null driver, so that no sound device is needed. Each test builds its manager through the
 * fixture, lets time pass with advance() and turns of the main run loop, and then reads three
 * things: the progress reports and now-playing state in the delegate double, the stop
 * notifications in the order they were posted, and the state of the shared audio session. The
 * session and the sound context belong to the process, so the fixture resets the session before a
 * test. Settings a manager reads at init, such as another program's audio, have to be made before
 * makeManager().
 */
#include "core/CMOpenALSoundManager.h"
#include "platform/AudioPlayer.h"
#include "platform/AudioSession.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/SoundContext.h"
#include "support/AppTest.h"
#include "support/FreshProcess.h"
#include "support/LoadedLibraries.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::AudioSession;
using platform::AudioSessionCategory;

namespace {

// The application delegate as the engine sees it: progress receiver and now-playing state.
class AppDelegateDouble : public soundManagerDelegate {
public:
    void toSenderPlayProgress(float progress) override { reports.push_back(progress); }
    // The two page codes are plain fields, so a test picks which stop notifications a stop will
    // post by setting them first.
    int nowPage() const override { return page; }
    int nowPlayPage() const override { return playPage; }
    void setNowPlayPath(const std::string& path) override { nowPlayPath = path; }
    void setNowPlayId(const std::string& id) override { nowPlayId = id; }

    // With both codes at 0 a stop posts kToStopHomeAudioPlay alone, which is what tests that leave
    // the codes untouched expect.
    int page = 0;
    int playPage = 0;
    // The path and id start non-empty, so that a stop clearing them can be told from a play that
    // failed and left them alone.
    std::string nowPlayPath = "voice.wav";
    std::string nowPlayId = "1024";
    // Fractions of the voice's length in the order they came, not seconds: half a second into a
    // two-second voice is 0.25.
    std::vector<float> reports;
};

// The stop notifications the fixture listens for. A name missing here would not reach stops_, and
// a test expecting it would fail even though it was posted.
const char* const kStopNames[] = {kToStopRelevantMeAudioPlay, kToStopSaveAudioPlay, kToStopNotiAudioPlay,
                                  kToStopDetailsRecord,       kToStopHomeAudioPlay, kToStopSquareAudioPlay};

// Fixture holding one manager with its delegate and a record of the stop notifications.
class OpenALSoundManagerTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        // Set before anything touches OpenAL, which picks its output driver when it starts. The
        // last argument 0 leaves a driver already chosen in the environment in place.
        setenv("ALSOFT_DRIVERS", "null", 0);
        AppTest::SetUp();
        // The session outlives a test: some tests say that another program plays, or interrupt it,
        // and the next must start from the defaults.
        AudioSession::shared().reset();
        for (const char* name : kStopNames) {
            // The observers append names as they arrive, so the tests compare the order of
            // notifications as well as their presence.
            tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, [this](const platform::Notification& n) { stops_.push_back(n.name); }));
        }
        delegate_ = std::make_shared<AppDelegateDouble>();
    }
    void TearDown() override {
        // Undone in the reverse order of the setup: first the manager, then the observers, which
        // write into this fixture, and last the base class's environment.
        manager_.reset();
        tokens_.clear();
        AppTest::TearDown();
    }

    // The delegate is set after init(), so init() runs without one. The fixture keeps the manager
    // in manager_ for play() and TearDown(), and a test's own pointer is a second owner.
    std::shared_ptr<CMOpenALSoundManager> makeManager() {
        manager_ = std::make_shared<CMOpenALSoundManager>();
        manager_->init();
        manager_->setDelegate(delegate_);
        return manager_;
    }

    // Writes a mono 16-bit WAV of the given length under the test's home and returns its path. At
    // 8000 samples a second, voice(2.0) writes 16000 samples. A second call with the same name
    // overwrites the first file.
    std::string voice(double seconds, const std::string& name = "voice.wav") {
        auto path = home_ / name;
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        // A constant level is enough, since the tests look at length and state and not at what is
        // heard.
        std::vector<short> samples(size_t(seconds * 8000), 1000);
        sf_write_short(f, samples.data(), sf_count_t(samples.size()));
        // Closing completes the WAV header with the final length, so it has to come before the
        // file is played.
        sf_close(f);
        return path.string();
    }

    // Gives the manager a list of one file and plays index 0 of it, which is why the tests ask
    // about sound 0 throughout.
    void play(const std::string& path) {
        manager_->setSoundFileNames({path});
        manager_->playSoundWithID(0);
        platform::RunLoop::main().pump();  // the first report comes on the next turn
    }

    // Declared state of the running test; stops_ collects names until a test clears it.
    std::shared_ptr<CMOpenALSoundManager> manager_;
    std::shared_ptr<AppDelegateDouble> delegate_;
    std::vector<platform::ObserverToken> tokens_;
    std::vector<std::string> stops_;
};

TEST_F(OpenALSoundManagerTest, StartsWithOpenALRunningAndTheAudioConfigurationActive) {
    auto m = makeManager();
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    // The process's one sound context, which a movie's sound shares.
    EXPECT_EQ(alcGetCurrentContext(), platform::SoundContext::acquire()->context());
    EXPECT_TRUE(AudioSession::shared().isActive());
    EXPECT_EQ(AudioSession::shared().category(), AudioSessionCategory::SoloAmbient);
    EXPECT_FALSE(m->isiPodAudioPlaying());
    EXPECT_FLOAT_EQ(m->soundEffectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(m->backgroundMusicVolume(), 1.0f);
    EXPECT_EQ(m->nowbgAudio(), "");
    EXPECT_TRUE(m->soundDictionary().empty());
}

TEST_F(OpenALSoundManagerTest, OpenALLoadsWithTheFirstSoundNotWithTheProgram) {
    // Libraries stay mapped once loaded, so an earlier test in this process would spoil the first
    // two checks. The body therefore runs in a process of its own, and the parent returns here.
    if (testing_support::ranInAFreshProcess()) return;
    using testing_support::libraryMapped;
    ASSERT_FALSE(libraryMapped("libopenal"));
    ASSERT_FALSE(libraryMapped("libsndfile"));
    // Writing the voice is the first use of libsndfile, which maps that library while OpenAL stays
    // unloaded.
    const auto path = voice(1.0);
    EXPECT_TRUE(libraryMapped("libsndfile"));
    EXPECT_FALSE(libraryMapped("libopenal"));

    makeManager();
    play(path);
    EXPECT_TRUE(libraryMapped("libopenal"));
    EXPECT_TRUE(manager_->isPlayingSoundWithID(0));
}

TEST_F(OpenALSoundManagerTest, AnotherProgramsAudioKeepsPlayingUnderOurs) {
    // Has to precede makeManager(): init() chooses the category by whether another program is
    // playing.
    AudioSession::shared().setOtherAudioIsPlaying(true);
    auto m = makeManager();
    EXPECT_TRUE(m->isiPodAudioPlaying());
    EXPECT_EQ(AudioSession::shared().category(), AudioSessionCategory::Ambient);
    // Passing true takes the sound over from the other program, so the category turns from the
    // mixing one to the solo one.
    m->setupAudioCategorySilenceIpod(true);
    EXPECT_FALSE(m->isiPodAudioPlaying());
    EXPECT_EQ(AudioSession::shared().category(), AudioSessionCategory::SoloAmbient);
}

TEST_F(OpenALSoundManagerTest, ProgressEveryFortyMillisecondsUntilTheVoiceEnds) {
    auto m = makeManager();
    play(voice(1.0));
    EXPECT_TRUE(m->isPlayingSoundWithID(0));
    ASSERT_EQ(delegate_->reports.size(), 1u);
    EXPECT_FLOAT_EQ(delegate_->reports[0], 0.0f);

    // One tick of 0.04 s in a voice of 1 s is a progress of 0.04. The next 0.4 s bring ten more
    // ticks, and with the report at the start and the first tick that makes 12.
    advance(0.04);
    ASSERT_EQ(delegate_->reports.size(), 2u);
    EXPECT_NEAR(delegate_->reports[1], 0.04f, 1e-4);
    advance(0.4);
    ASSERT_EQ(delegate_->reports.size(), 12u);
    for (size_t i = 1; i < delegate_->reports.size(); ++i)
        EXPECT_NEAR(delegate_->reports[i] - delegate_->reports[i - 1], 0.04f, 1e-4) << i;
    EXPECT_TRUE(stops_.empty());

    // The clock now stands at 1.04 s, one tick past the voice's end.
    advance(0.6);
    // The end of the voice stops everything and tells the page that plays.
    EXPECT_FALSE(m->isPlayingSoundWithID(0));
    EXPECT_EQ(stops_, std::vector<std::string>{kToStopHomeAudioPlay});
    EXPECT_EQ(delegate_->nowPlayPath, "");
    EXPECT_EQ(delegate_->nowPlayId, "");
    EXPECT_FALSE(m->soundPlayTime());
    for (float p : delegate_->reports) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
    // A lower bound, because the tick that finds the end may stop the voice instead of reporting.
    EXPECT_GE(delegate_->reports.size(), 25u);
    size_t count = delegate_->reports.size();
    // A timer left running after the stop would add reports or a second notification during this
    // second.
    advance(1.0);
    EXPECT_EQ(delegate_->reports.size(), count) << "no reports after the stop";
    EXPECT_EQ(stops_.size(), 1u);
}

TEST_F(OpenALSoundManagerTest, StopNotificationsFollowThePageCodes) {
    // The page shown, the page that plays, and the notifications a stop posts for them. Both codes
    // count: 1 with 1 stops the details recording, but 1 with 0 stops the home page. Two can be
    // posted, as 333 with 0 gives the save page's and then the home page's, while 120 with 120
    // gives none.
    struct Case {
        int page, playPage;
        std::vector<std::string> expected;
    } cases[] = {
        {1, 1, {kToStopDetailsRecord}},
        {1, 0, {kToStopHomeAudioPlay}},
        {0, 0, {kToStopHomeAudioPlay}},
        {120, 120, {}},
        {333, 0, {kToStopSaveAudioPlay, kToStopHomeAudioPlay}},
        {333, 333, {kToStopSaveAudioPlay}},
        {4444, 4444, {kToStopRelevantMeAudioPlay}},
        {120, 3, {kToStopNotiAudioPlay}},
        {0, 3, {kToStopNotiAudioPlay, kToStopHomeAudioPlay}},
        {111, 111, {kToStopSquareAudioPlay}},
        {120, 111, {kToStopSquareAudioPlay}},
        {1, 111, {kToStopSquareAudioPlay}},
    };
    auto m = makeManager();
    std::string path = voice(2.0);
    const std::string playId = "7";
    for (auto& c : cases) {
        // A stop empties the path and id, so every round plays again and fills them anew.
        play(path);
        delegate_->page = c.page;
        delegate_->playPage = c.playPage;
        delegate_->nowPlayPath = path;
        delegate_->nowPlayId = playId;
        // Cleared right before the stop, so that the comparison sees what this stop posts and
        // nothing from starting the voice.
        stops_.clear();
        m->stopSoundWithID(0);
        EXPECT_EQ(stops_, c.expected) << c.page << "/" << c.playPage;
        EXPECT_EQ(delegate_->nowPlayPath, "");
        EXPECT_EQ(delegate_->nowPlayId, "");
        EXPECT_FALSE(m->isPlayingSoundWithID(0));
    }
    // The same rule without an engine's voice, as the application delegate uses it.
    stops_.clear();
    CMOpenALSoundManager::postStopNotifications(333, 0);
    EXPECT_EQ(stops_, (std::vector<std::string>{kToStopSaveAudioPlay, kToStopHomeAudioPlay}));
}

TEST_F(OpenALSoundManagerTest, SeekingContinuesFromThatPointAndSeekingToTheEndStops) {
    auto m = makeManager();
    play(voice(10.0));
    advance(1.0);
    // The argument is a fraction of the length: 0.5 of 10 s is 5 s. One second later the voice is
    // at 6 s and reports 0.6.
    m->changeProssWith(0.5f);
    EXPECT_DOUBLE_EQ(m->currentAudio()->currentTime(), 5.0);
    EXPECT_TRUE(m->isPlayingSoundWithID(0));
    advance(1.0);
    EXPECT_NEAR(m->currentAudio()->currentTime(), 6.0, 1e-6);
    EXPECT_NEAR(delegate_->reports.back(), 0.6f, 1e-4);
    EXPECT_TRUE(stops_.empty());

    // Seeking to the end stops at once, without waiting for a tick, and clears the path as a
    // natural end does.
    m->changeProssWith(1.0f);
    EXPECT_FALSE(m->isPlayingSoundWithID(0));
    EXPECT_EQ(stops_, std::vector<std::string>{kToStopHomeAudioPlay});
    EXPECT_EQ(delegate_->nowPlayPath, "");
}

TEST_F(OpenALSoundManagerTest, PausedVoiceHoldsItsPlaceUntilResumed) {
    auto m = makeManager();
    play(voice(2.0));
    advance(0.5);
    m->pauseAllSound();
    EXPECT_FALSE(m->isPlayingSoundWithID(0));
    // Longer than the whole voice: if the pause did not hold its place, the voice would end here
    // and post a stop. The last report stays 0.5 s of 2 s, or 0.25.
    advance(5.0);
    EXPECT_NEAR(delegate_->reports.back(), 0.25f, 1e-4);
    EXPECT_TRUE(stops_.empty());
    m->playAllSound();
    advance(1.0);
    EXPECT_NEAR(m->currentAudio()->currentTime(), 1.5, 1e-6);
    // From 1.5 s this passes the end at 2 s.
    advance(0.6);
    EXPECT_EQ(stops_, std::vector<std::string>{kToStopHomeAudioPlay});
}

TEST_F(OpenALSoundManagerTest, AVoiceThatCannotBeOpenedPlaysNothing) {
    auto m = makeManager();
    auto garbage = home_ / "garbage.wav";
    std::FILE* f = std::fopen(garbage.c_str(), "wb");
    // Begins like a WAV file but has no valid header after it, so the file opens and its decoding
    // fails.
    std::fputs("RIFF not really a sound", f);
    std::fclose(f);
    // A file that is missing, one that cannot be decoded and an empty path must all end the same
    // way: no voice, no progress timer, no reports and no stop.
    for (std::string path : {(home_ / "missing.wav").string(), garbage.string(), std::string()}) {
        play(path);
        EXPECT_FALSE(m->isPlayingSoundWithID(0));
        EXPECT_FALSE(m->soundPlayTime());
    }
    advance(1.0);
    EXPECT_TRUE(delegate_->reports.empty());
    EXPECT_TRUE(stops_.empty());
    EXPECT_EQ(delegate_->nowPlayPath, "voice.wav") << "the caller's state stays until the next stop";
}

TEST_F(OpenALSoundManagerTest, VolumesGoToTheVoiceAndTheTrack) {
    auto m = makeManager();
    // Set before there is a voice, so the manager has to keep the value and apply it when the
    // voice starts. The track's first volume below is tested the same way.
    m->setSoundEffectsVolume(0.9f);
    play(voice(2.0));
    EXPECT_FLOAT_EQ(m->currentAudio()->volume(), 0.9f);
    m->setBackgroundMusicVolume(0.02f);
    m->playBackgroundMusic("2.mp3");
    auto track = m->soundDictionary().at("2.mp3");
    EXPECT_FLOAT_EQ(track->volume(), 0.02f);
    ALfloat gain = 0;
    // The gain is read from the OpenAL source itself, to show that the volume reached the sound
    // and not just the object's field.
    alGetSourcef(track->sourceID(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.02f);
    // This change comes while the track plays and must reach its source at once.
    m->setBackgroundMusicVolume(0.05f);
    alGetSourcef(track->sourceID(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.05f);
}

TEST_F(OpenALSoundManagerTest, BackgroundTrackPlaysUnderTheVoiceAndStopsWithIt) {
    auto m = makeManager();
    play(voice(1.0));
    m->playBackgroundMusic("1.mp3");
    ASSERT_EQ(m->soundDictionary().count("1.mp3"), 1u);
    auto first = m->soundDictionary().at("1.mp3");
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(first->sourceFileName(), "1.mp3");
    EXPECT_NEAR(first->duration(), 3.0, 0.1);
    EXPECT_EQ(m->nowbgAudio(), "1.mp3");

    // A second track replaces the first, which is destroyed before the new one starts.
    std::weak_ptr<CMOpenALSound> weakFirst = first;
    // The test's own reference has to go first, or the track would stay alive and the check for
    // its destruction would fail.
    first.reset();
    m->playBackgroundMusic("5.mp3");
    EXPECT_TRUE(weakFirst.expired());
    ASSERT_EQ(m->soundDictionary().size(), 1u);
    auto second = m->soundDictionary().at("5.mp3");
    EXPECT_TRUE(second->isPlaying());

    // Pausing and resuming act on the track as well as on the voice.
    m->pauseAllSound();
    EXPECT_FALSE(second->isPlaying());
    m->playAllSound();
    EXPECT_TRUE(second->isPlaying());

    // The voice has not advanced before this, so one second is its full length. Holding second
    // lets the test still ask the track after the manager has let it go.
    advance(1.0);  // the voice ends
    EXPECT_FALSE(second->isPlaying());
    EXPECT_EQ(m->nowbgAudio(), "");
}

TEST_F(OpenALSoundManagerTest, AMissingTrackIsSkippedAndTheVoiceStillPlays) {
    auto m = makeManager();
    play(voice(1.0));
    // A track that cannot be loaded leaves no entry behind and does not disturb the voice, which
    // later ends with its one stop.
    m->playBackgroundMusic("9.mp3");
    EXPECT_TRUE(m->soundDictionary().empty());
    EXPECT_TRUE(m->isPlayingSoundWithID(0));
    advance(1.0);
    EXPECT_EQ(stops_.size(), 1u);
}

TEST_F(OpenALSoundManagerTest, SoundVolumeIsClampedAndOverlappingPlaysUseExtraSources) {
    // A CMOpenALSound used by itself needs a current OpenAL context, and making the manager
    // provides it.
    auto m = makeManager();
    CMOpenALSound sound;
    ASSERT_TRUE(sound.initWithSoundFile("3.mp3", false));
    struct Case {
        float in, out;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (auto c : cases) {
        sound.setVolume(c.in);
        EXPECT_FLOAT_EQ(sound.volume(), c.out) << c.in;
        // Starts at a value no case expects, so that a failed query is not taken for the gain 0.
        ALfloat gain = -1;
        alGetSourcef(sound.sourceID(), AL_GAIN, &gain);
        EXPECT_FLOAT_EQ(gain, c.out) << c.in;
    }
    sound.play();
    EXPECT_EQ(sound.error(), AL_NO_ERROR);
    EXPECT_TRUE(sound.isPlaying());
    // A second play while the first still sounds takes an additional source instead of restarting
    // the first one.
    sound.play();
    ASSERT_EQ(sound.temporarySounds().size(), 1u);
    // A pitch change must reach the additional sources too, or overlapping plays of one sound
    // would drift apart.
    sound.setPitch(1.5f);
    ALfloat pitch = 0;
    alGetSourcef(sound.temporarySounds()[0], AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(pitch, 1.5f);
    sound.pause();
    EXPECT_FALSE(sound.isPlaying());

    CMOpenALSound missing;
    EXPECT_FALSE(missing.initWithSoundFile("nothing.mp3", false));
    // A sound whose file failed to load must accept play() and stay silent.
    missing.play();
    EXPECT_FALSE(missing.isPlaying());
}

TEST_F(OpenALSoundManagerTest, InterruptionDropsTheTrackAndItsEndRestoresAudioWithoutIt) {
    auto m = makeManager();
    play(voice(5.0));
    m->playBackgroundMusic("4.mp3");
    auto track = m->soundDictionary().at("4.mp3");
    std::weak_ptr<CMOpenALSound> weakTrack = track;
    // Leaves the manager as the track's owner, so that weakTrack shows whether the interruption
    // released it.
    track.reset();

    AudioSession::shared().beginInterruption();
    // The manager learns of the interruption on the next turn of the run loop, not inside the call
    // above.
    platform::RunLoop::main().pump();
    EXPECT_TRUE(m->interrupted());
    EXPECT_TRUE(weakTrack.expired());
    EXPECT_TRUE(m->soundDictionary().empty());
    EXPECT_EQ(m->nowbgAudio(), "");
    // No context is current during an interruption, so OpenAL calls made before its end would have
    // nothing to act on.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(AudioSession::shared().category(), AudioSessionCategory::MediaPlayback);
    EXPECT_FALSE(AudioSession::shared().isActive());
    EXPECT_TRUE(m->currentAudio()) << "a voice still playing is kept";

    AudioSession::shared().endInterruption();
    platform::RunLoop::main().pump();
    EXPECT_FALSE(m->interrupted());
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    EXPECT_TRUE(AudioSession::shared().isActive());
    EXPECT_EQ(AudioSession::shared().category(), AudioSessionCategory::SoloAmbient);
    EXPECT_TRUE(m->soundDictionary().empty()) << "the track is not restarted";

    // A track can be played again afterwards.
    m->playBackgroundMusic("4.mp3");
    EXPECT_TRUE(m->soundDictionary().at("4.mp3")->isPlaying());
}

TEST_F(OpenALSoundManagerTest, InterruptionDropsAPausedVoiceAndOtherAudioGetsEffectsCategory) {
    AudioSession::shared().setOtherAudioIsPlaying(true);
    auto m = makeManager();
    play(voice(5.0));
    // The pause makes the difference from the test before: an interruption keeps a playing voice
    // and drops a paused one. With another program playing, the category chosen is also a
    // different one.
    m->pauseAllSound();
    AudioSession::shared().beginInterruption();
    platform::RunLoop::main().pump();
    EXPECT_FALSE(m->currentAudio());
    EXPECT_EQ(AudioSession::shared().category(), AudioSessionCategory::UserInterfaceSoundEffects);
    advance(1.0);  // the progress timer finds no voice and ends
    EXPECT_FALSE(m->soundPlayTime());

    // An end without a beginning is ignored.
    AudioSession::shared().endInterruption();
    AudioSession::shared().endInterruption();
    platform::RunLoop::main().pump();
    EXPECT_FALSE(m->interrupted());
    auto history = AudioSession::shared().activationHistory();
    // init: active; begin: active, inactive; one end: active.
    EXPECT_EQ(history, (std::vector<bool>{true, true, false, true}));
}

TEST_F(OpenALSoundManagerTest, LoaderReadsTracksAndRefusesWhatItCannotPlay) {
    auto data = MyGetOpenALAudioData(platform::Paths::resourcePath("sounds/1.mp3").string());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->format, AL_FORMAT_MONO16);
    EXPECT_EQ(data->sampleRate, 16000);
    EXPECT_NEAR(data->duration, 3.0, 0.1);
    // Two seconds of 16-bit mono at 16000 samples a second are 64000 bytes; a track of about 3 s
    // must decode to more than that.
    EXPECT_GT(data->size, 16000 * 2 * 2);

    EXPECT_FALSE(MyGetOpenALAudioData((home_ / "missing.wav").string()));
    auto surround = home_ / "surround.wav";
    SF_INFO info{};
    info.samplerate = 8000;
    // Core OpenAL has buffer formats for mono and stereo only, so the loader has to refuse a file
    // of three channels.
    info.channels = 3;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(surround.c_str(), SFM_WRITE, &info);
    std::vector<short> samples(300, 5);
    // The count is in samples over all channels and must be a multiple of them: 300 make 100
    // frames of three.
    sf_write_short(f, samples.data(), 300);
    sf_close(f);
    EXPECT_FALSE(MyGetOpenALAudioData(surround.string()));
}

TEST_F(OpenALSoundManagerTest, DebugLinesNameTheSourceFileAndLine) {
    std::vector<std::string> lines;
    platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
    DebugOutput::sharedDebug().output("/some/where/Engine.mm", 42, "value %d", 7);
    // Removed before the first ASSERT can return, because the sink refers to the local vector
    // lines.
    platform::setLogSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // The folder is cut from the path, leaving the file name, the line in brackets and the
    // formatted text.
    EXPECT_EQ(lines[0], "Engine.mm[42]: value 7");
    EXPECT_EQ(&DebugOutput::sharedDebug(), &DebugOutput::sharedDebug());
}

}  // namespace
