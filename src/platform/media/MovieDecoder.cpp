/*
 * Opens a movie through the FFmpeg module where there is one, and otherwise hands out a decoder
 * that is Failed for good. The caller then learns of the failure through `changed`, state() and
 * error(), as with a movie that would not open, not through a null pointer.
 */
#include "platform/media/MovieDecoder.h"

#include "platform/FfmpegModule.h"

namespace platform {

namespace {

// What the player gets when the FFmpeg module is missing: a movie that failed to open,
// saying why.
class MissingDecoder final : public MovieDecoder {
public:
    MissingDecoder(std::string url, std::function<void()> changed, std::string why)
        : url_(std::move(url)), why_(std::move(why)) {
        // Runs on the caller's thread before open() has returned, so the callback cannot count on
        // holding the decoder yet; the player's only dispatches a tick to the main loop.
        if (changed) changed();
    }
    // The player's tick() returns at this state, before it asks for pictures or sound, and
    // finishes with error() if it was playing.
    MovieDecoderState state() const override { return MovieDecoderState::Failed; }
    const std::string& url() const override { return url_; }
    double duration() const override { return 0; }
    bool hasAudio() const override { return false; }
    bool hasVideo() const override { return false; }
    int sourceWidth() const override { return 0; }
    int sourceHeight() const override { return 0; }
    int quarterTurns() const override { return 0; }
    std::string error() const override { return why_; }
    void setTargetSize(int, int) override {}
    bool takeFrameDueAt(double, MovieFrame&) override { return false; }
    bool hasQueuedFrame() const override { return false; }
    double nextFrameTime() const override { return 0; }
    std::size_t readSound(std::int16_t*, std::size_t) override { return 0; }
    double soundTime() const override { return 0; }
    double soundEnd() const override { return 0; }
    void dropSoundBefore(double) override {}
    void seek(double) override {}
    long framesDecoded() const override { return 0; }

private:
    std::string url_;
    std::string why_;
};

}  // namespace

std::shared_ptr<MovieDecoder> MovieDecoder::open(std::string url, int width, int height,
                                                 std::function<void()> changed) {
    // The arguments are moved only when this branch is taken, so the fallback still gets them
    // whole.
    if (auto* module = FfmpegModule::get()) return module->openMovie(std::move(url), width, height, std::move(changed));
    return std::make_shared<MissingDecoder>(std::move(url), std::move(changed), FfmpegModule::whyMissing());
}

}  // namespace platform
