#pragma once

// Plays a movie's sound through OpenAL Soft: a thread of its own keeps a few short buffers
// queued on one streaming source, filled from the decoder. The device and context are this
// object's own, current on its thread only, so the voice player's context is left alone.
// Where the machine has no sound card, ALSOFT_DRIVERS=null runs the mixer without output.

#include "platform/SoundContext.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class MovieDecoder;

class MovieSoundOutput {
public:
    // nullptr when OpenAL cannot open a device or keep a context per thread.
    static std::unique_ptr<MovieSoundOutput> start(std::shared_ptr<MovieDecoder> decoder);
    ~MovieSoundOutput();
    MovieSoundOutput(const MovieSoundOutput&) = delete;
    MovieSoundOutput& operator=(const MovieSoundOutput&) = delete;

    void setPaused(bool paused);
    // Movie time of the sample being heard now; negative before the first one.
    double clock() const { return clock_.load(); }
    // After a seek the decoder's sound starts afresh: drops what is queued.
    void flush();

private:
    explicit MovieSoundOutput(std::shared_ptr<MovieDecoder> decoder);
    void run();
    // Stops the thread and closes the context and the device; the object stays, silent.
    void close();
    // At exit: OpenAL tears itself down after the program's exit handlers, and a device
    // still open then (a player nobody destroyed, or one whose owner goes later) makes it
    // abort. Every output still open is closed here first.
    static void closeAllAtExit();

    std::shared_ptr<MovieDecoder> decoder_;
    std::atomic<bool> stop_{false}, paused_{false}, flush_{false};
    std::atomic<double> clock_{-1};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<SoundContext> sound_;
    std::thread thread_;
};

}  // namespace platform
