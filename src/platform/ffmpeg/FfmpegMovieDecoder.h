#pragma once

// The movie decoder of the FFmpeg module: libavformat reads, libavcodec decodes on a thread
// of its own, two more threads (one where the process has a single core) scale the pictures
// with libswscale, libswresample resamples the sound (see platform/media/MovieDecoder.h for
// what the player sees).

#include "platform/media/MovieDecoder.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct AVFormatContext;
struct AVFrame;
struct SwrContext;

namespace platform::ffmpeg {

class FfmpegMovieDecoder final : public MovieDecoder {
public:
    FfmpegMovieDecoder(std::string url, int width, int height, std::function<void()> changed);
    ~FfmpegMovieDecoder() override;

    MovieDecoderState state() const override { return state_.load(); }
    const std::string& url() const override { return url_; }
    double duration() const override { return duration_.load(); }
    bool hasAudio() const override { return hasAudio_.load(); }
    bool hasVideo() const override { return hasVideo_.load(); }
    int sourceWidth() const override { return sourceWidth_.load(); }
    int sourceHeight() const override { return sourceHeight_.load(); }
    int quarterTurns() const override { return quarterTurns_.load(); }
    std::string error() const override;
    void setTargetSize(int width, int height) override;
    bool takeFrameDueAt(double seconds, MovieFrame& frame) override;
    bool hasQueuedFrame() const override;
    double nextFrameTime() const override;
    std::size_t readSound(std::int16_t* out, std::size_t samples) override;
    double soundTime() const override;
    double soundEnd() const override;
    void dropSoundBefore(double seconds) override;
    void seek(double seconds) override;
    long framesDecoded() const override { return framesDecoded_.load(); }

private:
    struct Codec;
    void run();
    bool openInput(::AVFormatContext*& format, Codec& video, Codec& audio);
    bool pushPicture(Codec& video, ::AVFrame* decoded);
    void scalePictures();
    void dropRawPictures();  // with the mutex held
    void pushSound(Codec& audio, ::AVFrame* decoded, ::SwrContext*& resampler);
    void setState(MovieDecoderState state);
    static int interrupted(void* self);

    const std::string url_;
    std::function<void()> changed_;
    std::atomic<MovieDecoderState> state_{MovieDecoderState::Opening};
    std::atomic<bool> abort_{false};
    std::atomic<double> duration_{0};
    std::atomic<bool> hasAudio_{false}, hasVideo_{false};
    std::atomic<int> sourceWidth_{0}, sourceHeight_{0}, quarterTurns_{0};
    std::atomic<int> targetWidth_, targetHeight_;
    std::atomic<long> framesDecoded_{0};

    mutable std::mutex mutex_;
    std::condition_variable room_;
    struct RawPicture {
        ::AVFrame* frame;
        double pts;
        long generation;  // pictures of an earlier seek are dropped
    };
    std::deque<RawPicture> raw_;
    int scaling_ = 0;          // pictures the scaling threads hold
    long picturesTaken_ = 0;   // turns handed to the scaling threads
    long picturesQueued_ = 0;  // turns that have been queued or dropped
    long seekGeneration_ = 0;
    std::deque<MovieFrame> frames_;
    std::deque<std::int16_t> sound_;
    double soundTime_ = 0;
    bool seekRequested_ = false;
    double seekTarget_ = 0;
    std::string error_;
    std::thread scalerThreads_[2];  // as many started as the process has cores
    std::thread thread_;
};

}  // namespace platform::ffmpeg
