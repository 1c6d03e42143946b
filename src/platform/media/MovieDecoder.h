#pragma once

// Reads a movie (a file or an http address) with libavformat and decodes it on a thread of
// its own with libavcodec (with as many threads as the process may use cores, up to four);
// two more threads (one on a single core) scale the pictures with libswscale, as cairo's
// native 32-bit pixels, to the size they show at in the view (their shape kept, turned
// upright as a phone's display matrix says), and sound is resampled by libswresample to
// 16-bit stereo at 44.1 kHz. A movie may be sound only. What is decoded waits in bounded
// queues for the player, which takes pictures by their time; the threads wait while the
// queues are full.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Memory that is written whole before it is read: its bytes are left as they come instead
// of zeroed first (zeroing each picture's pixels took about 4 % of a movie's decoding).
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};
using MoviePixels = std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>>;

// One decoded picture: `pts` seconds from the start of the movie, pixels in cairo's
// ARGB32 layout (premultiplied, opaque), `stride` bytes a row, upright and in the movie's
// shape (so at most the size asked for, and smaller in one direction).
struct MovieFrame {
    double pts = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    MoviePixels pixels;
};

enum class MovieDecoderState { Opening, Ready, Ended, Failed };

// The decoder lives in the FFmpeg module (platform/FfmpegModule.h), opened with the first
// movie; this is what the player sees of it.
class MovieDecoder {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    // Pictures made ahead of the player: as many as fit in kQueuedPictureBytes, at least 2
    // and at most kFrameQueue (a full-screen picture on a dense screen is near 3 MB).
    static constexpr std::size_t kFrameQueue = 6;
    static constexpr std::size_t kQueuedPictureBytes = 4u << 20;
    static constexpr std::size_t queuedPicturesOf(std::size_t pictureBytes) {
        const std::size_t fitting = pictureBytes ? kQueuedPictureBytes / pictureBytes : kFrameQueue;
        return fitting < 2 ? 2 : fitting > kFrameQueue ? kFrameQueue : fitting;
    }
    // Decoded pictures waiting for the scaling thread.
    static constexpr std::size_t kRawQueue = 6;
    // Sound beyond this many seconds ahead of the player is dropped oldest first, so that a
    // player that does not take sound never holds the pictures back. A movie of sound only
    // waits instead.
    static constexpr double kMaxQueuedSound = 4.0;

    // Starts reading `url` at once. `changed` is called on the decoder's thread whenever a
    // picture arrives or the state changes; keep it short (post to the main loop). Without
    // the FFmpeg module the decoder is Failed from the start and says why.
    static std::shared_ptr<MovieDecoder> open(std::string url, int width, int height, std::function<void()> changed);
    // Stops the thread (an open or read under way is interrupted) and waits for it.
    virtual ~MovieDecoder() = default;

    virtual MovieDecoderState state() const = 0;
    virtual const std::string& url() const = 0;
    // Known once Ready: the movie's length in seconds (0 when the stream does not say),
    // whether it has sound and pictures, the picture's size as shown (turned upright, its
    // pixels' aspect applied) and the quarter turns clockwise (0-3) that make it upright.
    virtual double duration() const = 0;
    virtual bool hasAudio() const = 0;
    virtual bool hasVideo() const = 0;
    virtual int sourceWidth() const = 0;
    virtual int sourceHeight() const = 0;
    virtual int quarterTurns() const = 0;
    virtual std::string error() const = 0;

    // Pictures of a later call are made to fit this size (pixels).
    virtual void setTargetSize(int width, int height) = 0;

    // The newest queued picture whose time is at most `seconds`; older ones are dropped.
    // False when none is due yet.
    virtual bool takeFrameDueAt(double seconds, MovieFrame& frame) = 0;
    // Whether a picture is queued, and the time of the first one.
    virtual bool hasQueuedFrame() const = 0;
    virtual double nextFrameTime() const = 0;
    // Takes up to `samples` queued stereo samples (interleaved) into `out`; the number taken.
    virtual std::size_t readSound(std::int16_t* out, std::size_t samples) = 0;
    // Movie time of the next sound sample readSound gives.
    virtual double soundTime() const = 0;
    // Movie time of the end of the sound decoded so far (0 before any).
    virtual double soundEnd() const = 0;
    // Drops the queued sound before `seconds` (a player that hears nothing keeps a movie of
    // sound only going this way).
    virtual void dropSoundBefore(double seconds) = 0;

    // Asks the thread to go on from `seconds`; the queues are emptied.
    virtual void seek(double seconds) = 0;
    // Pictures decoded in all (for measurements).
    virtual long framesDecoded() const = 0;

protected:
    MovieDecoder() = default;
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;
};

static_assert(MovieDecoder::queuedPicturesOf(480 * 270 * 4) == MovieDecoder::kFrameQueue &&
              MovieDecoder::queuedPicturesOf(1125 * 633 * 4) == 2);

}  // namespace platform
