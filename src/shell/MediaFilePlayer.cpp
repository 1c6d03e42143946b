/*
 * Plays one sound or movie file inside a host view and reports a playback error at most once. The
 * factory builds the player, its controls and the finish observer, then starts playback; the
 * caller holds the returned object, whose destruction stops playback. The observer and the
 * teardown share the player pointer and the error callback, and both are cleared on stop.
 */
#include "shell/MediaFilePlayer.h"

#include "platform/media/MovieControlsView.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <array>
#include <cctype>

using namespace platform;

bool MediaFilePlayer::playsExtension(const std::string& extension) {
    // The sound and movie kinds the file screens take (FFmpeg decodes each of them).
    static const std::array<const char*, 16> kPlayed = {"wav", "wave", "mp3", "wma", "m4a", "amr", "aiff", "aac",
                                                        "m4r", "mp4", "mpg", "avi", "mov", "m4v", "mpv", "3gp"};
    // The extension comes without its dot: "MP3" becomes "mp3" and matches, while ".mp3" does not.
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::any_of(kPlayed.begin(), kPlayed.end(), [&](const char* played) { return lower == played; });
}

std::shared_ptr<MediaFilePlayer> MediaFilePlayer::play(View& host, const Rect& frame, const std::string& path,
                                                       std::function<void()> cannotPlay) {
    auto media = std::make_shared<MediaFilePlayer>();
    media->path_ = path;
    media->cannotPlay_ = std::move(cannotPlay);
    media->player_ = MoviePlayerController::make(frame);
    media->player_->setMovieSourceType(MovieSourceType::File);
    media->controls_ = MovieControlsView::make(media->player_, MovieControlsStyle::EmbeddedFullscreen);
    media->controls_->attach();
    host.addSubview(media->player_->view());
    // The object owns the observer token, so a strong capture here could keep it alive through its
    // own observer.
    std::weak_ptr<MediaFilePlayer> weak = media;
    media->finishToken_ = NotificationCenter::defaultCenter().addObserver(
        MoviePlayerController::kPlaybackDidFinishNotification, [weak](const Notification& note) {
            auto self = weak.lock();
            // Finish notifications arrive from every movie player, so those of other senders are
            // ignored.
            if (!self || !self->player_ || std::any_cast<MoviePlayerController*>(note.sender) != self->player_.get()) return;
            const auto reason = note.userInfo.value(MoviePlayerController::kFinishReasonKey, 0);
            if (reason != int(MovieFinishReason::PlaybackError)) return;
            // Told once: the player stays, stopped, for the screen to take away.
            if (auto tell = std::move(self->cannotPlay_)) {
                self->cannotPlay_ = nullptr;
                tell();
            }
        });
    // The observer is already registered here, so an early failure still reaches it.
    media->player_->setContentURL(path);
    media->player_->play();
    return media;
}

MediaFilePlayer::~MediaFilePlayer() { stop(); }

void MediaFilePlayer::stop() {
    // The observer goes first, so stopping the player cannot report back. A second call, as from
    // the destructor, returns at the null player.
    finishToken_.reset();
    cannotPlay_ = nullptr;
    if (!player_) return;
    if (player_->isFullscreen()) player_->setFullscreen(false);
    player_->stop();
    player_->view()->removeFromSuperview();
    player_.reset();
    controls_.reset();
}

void MediaFilePlayer::pause() {
    if (player_) player_->pause();
}
