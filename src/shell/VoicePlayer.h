#pragma once

// The app's one voice player: one voice plays at a time in the whole app. Screens tell
// which of them is in front (nowPage) and which started the voice (nowPlayPage) by page
// codes; progress goes to the screen in front, the stop to the screens the codes name.

#include "core/CMOpenALSoundManager.h"
#include "core/SharedService.h"

#include <cstdint>
#include <memory>
#include <string>

class VoicePlayer : public soundManagerDelegate,
                    public SharedInstance<VoicePlayer>,
                    public std::enable_shared_from_this<VoicePlayer> {
public:
    enum VoicePage : int {
        VoicePageHome = 0,          // class circle of the home feed, personal space, announcements
        VoicePageDetails = 1,       // post detail screen
        VoicePageNotice = 3,        // notice screen
        VoicePageSquare = 111,      // school circle
        VoicePageTimeLine = 120,    // personal space time-line and announcement list in front
        VoicePageSave = 333,        // unsent-post list
        VoicePageRelevantMe = 4444, // relevant-to-me list
    };
    // Progress notifications by nowPage; the object is the progress written "%f".
    static constexpr const char* kToShowHomeProgress = "toShowHomeProgress";
    static constexpr const char* kToShowDetailsProgress = "toShowDetailsProgress";
    static constexpr const char* kToShowSquareProgress = "toShowSquareProgress";
    static constexpr const char* kToShowSaveProgress = "toShowSaveProgress";
    static constexpr const char* kToShowRelevantMeProgress = "toShowRelevantMeProgress";
    // The progress notification for a front page code; nothing for a page that shows none.
    static const char* progressNotificationFor(int nowPage);

    // toSetAudio:andGround: plays the WAV file, with the background track of the app
    // ("1.mp3" to "5.mp3") under it when `ground` is not empty. Makes the engine on first
    // use. A voice still playing is stopped first, which also empties nowPlayId.
    void toSetAudio(const std::string& path, const std::string& ground);
    // Stops the voice and posts the stop notifications for the page codes, even when no
    // voice was ever given to the engine; empties nowPlayPath and nowPlayId.
    void stopPlayAudio();
    // True while the engine's voice plays; false when there is no engine.
    bool isPlaying() const;
    // Pause or resume voice and track; nothing without an engine holding a voice.
    void pauseSound();
    void playsound();
    // toChangeSoundMgrWith: seeks the playing voice to that fraction (1 or more stops it).
    // A paused voice is not moved.
    void toChangeSoundMgrWith(float fraction);
    // The engine's report, reposted as the progress notification of the screen in front.
    void toSenderPlayProgress(float progress) override;
    // Downloads a voice (an AMR file) to `path` with MVTDownLoadView, which posts
    // `notificationName` with "downloadSuccess" or "downloadFailed". A body that is not an
    // AMR file (the service answers an unknown id with a short text and status 200) fails,
    // and nothing is kept under the voice's name, where it would pass for a cached voice. A
    // full or read-only disk is told by the downloader; its "downloadFailed" says so in its
    // user info (isToldStorageFault), and the screen adds no word of its own.
    static void downloadVoice(const std::string& url, const std::string& path, const std::string& notificationName);
    // The playback engine; nothing before the first voice.
    std::shared_ptr<CMOpenALSoundManager> soundMgr() const { return soundMgr_; }

    int nowPage() const override { return nowPage_; }
    int nowPlayPage() const override { return nowPlayPage_; }
    void setNowPlayPath(const std::string& path) override { nowPlayPath_ = path; }
    void setNowPlayId(const std::string& id) override { nowPlayId_ = id; }
    const std::string& nowPlayPath() const { return nowPlayPath_; }
    const std::string& nowPlayId() const { return nowPlayId_; }
    void setNowPlayPage(int page) { nowPlayPage_ = page; }
    void setNowPage(int page) { nowPage_ = page; }

private:
    std::shared_ptr<CMOpenALSoundManager> soundMgr_;
    std::string nowPlayPath_;
    std::string nowPlayId_;
    int nowPlayPage_ = 0;
    int nowPage_ = 0;
};
