/*
 * Feeds a movie's decoded sound to one OpenAL streaming source and keeps a clock of what is being
 * heard. start() opens the sound context, then launches a thread in run(), which refills a small
 * ring of buffers, handles flush and pause requests, and publishes the movie time in clock_. Other
 * threads reach it only through atomics and a condition variable; the OpenAL calls on the source
 * stay on the one thread. Open outputs are also listed in a locked set, so that the destructor and
 * the exit handler don't both close the same one.
 */
#include "platform/media/MovieSoundOutput.h"

#include "platform/media/MovieDecoder.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <set>
#include <vector>

namespace platform {

namespace {

// Four buffers of 50 ms put at most about 200 ms of sound ahead of the listener.
constexpr int kBuffers = 4;
constexpr std::size_t kBufferSamples = MovieDecoder::kSampleRate / 20;  // 50 ms

PFNALCSETTHREADCONTEXTPROC threadContextSetter() {
    if (!alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) return nullptr;
    return reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
}

// The outputs whose device is open. Never destroyed: the exit handler may run after the
// program's other statics have gone.
std::mutex& openOutputsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::set<MovieSoundOutput*>& openOutputs() {
    static auto* outputs = new std::set<MovieSoundOutput*>;
    return *outputs;
}

}  // namespace

// The lock is held throughout, so a destructor running meanwhile waits, then finds its entry gone
// and doesn't close again.
void MovieSoundOutput::closeAllAtExit() {
    std::lock_guard lock(openOutputsMutex());
    for (auto* output : openOutputs()) output->close();
    openOutputs().clear();
}

std::unique_ptr<MovieSoundOutput> MovieSoundOutput::start(std::shared_ptr<MovieDecoder> decoder) {
    // Checked before anything is opened, because run() calls the setter without testing it.
    if (!threadContextSetter()) return nullptr;
    auto sound = SoundContext::acquire();
    if (!sound) return nullptr;
    std::unique_ptr<MovieSoundOutput> output(new MovieSoundOutput(std::move(decoder)));
    output->sound_ = std::move(sound);
    // The thread uses sound_ at once, so it is set first. The bare pointer stays good because
    // close() joins the thread before the object goes.
    output->thread_ = std::thread([raw = output.get()] { raw->run(); });
    // Registered after OpenAL has started, so it runs before OpenAL's own cleanup.
    static const bool closesAtExit = std::atexit(&MovieSoundOutput::closeAllAtExit) == 0;
    (void)closesAtExit;
    std::lock_guard lock(openOutputsMutex());
    openOutputs().insert(output.get());
    return output;
}

MovieSoundOutput::MovieSoundOutput(std::shared_ptr<MovieDecoder> decoder) : decoder_(std::move(decoder)) {}

MovieSoundOutput::~MovieSoundOutput() {
    std::lock_guard lock(openOutputsMutex());
    if (openOutputs().erase(this)) close();
}

void MovieSoundOutput::close() {
    stop_ = true;
    wake_.notify_all();
    // The thread must have let go of the context before sound_ is released below.
    if (thread_.joinable()) thread_.join();
    sound_.reset();
}

void MovieSoundOutput::setPaused(bool paused) {
    paused_ = paused;
    wake_.notify_all();
}

void MovieSoundOutput::flush() {
    flush_ = true;
    wake_.notify_all();
}

void MovieSoundOutput::run() {
    auto setContext = threadContextSetter();
    setContext(static_cast<ALCcontext*>(sound_->context()));
    ALuint source = 0;
    ALuint buffers[kBuffers] = {};
    alGenSources(1, &source);
    alGenBuffers(kBuffers, buffers);
    std::deque<ALuint> idle(buffers, buffers + kBuffers);
    // Movie time and length of each queued buffer, oldest first.
    std::deque<std::pair<double, std::size_t>> queued;
    std::vector<std::int16_t> chunk(kBufferSamples * MovieDecoder::kChannels);
    bool playing = false;

    while (!stop_) {
        if (flush_.exchange(false)) {
            // Stopping and detaching frees the whole queue, played or not, so all the buffers can
            // go back to idle. The clock stays negative until new sound is queued.
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            idle.assign(buffers, buffers + kBuffers);
            queued.clear();
            playing = false;
            clock_ = -1;
        }
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        // Each buffer OpenAL gives back drops its entry in queued, so the front entry keeps
        // describing the oldest buffer still on the source.
        while (processed-- > 0 && !queued.empty()) {
            ALuint done = 0;
            alSourceUnqueueBuffers(source, 1, &done);
            idle.push_back(done);
            queued.pop_front();
        }
        if (paused_) {
            if (playing) alSourcePause(source);
            playing = false;
        } else {
            while (!idle.empty()) {
                // Asked before the read, since the clock needs the time of the chunk's first
                // sample.
                const double at = decoder_->soundTime();
                const std::size_t got = decoder_->readSound(chunk.data(), kBufferSamples);
                // Nothing is decoded yet: the buffer stays idle and the next pass tries again.
                if (got == 0) break;
                const ALuint buffer = idle.front();
                idle.pop_front();
                alBufferData(buffer, AL_FORMAT_STEREO16, chunk.data(),
                             ALsizei(got * MovieDecoder::kChannels * sizeof(std::int16_t)), MovieDecoder::kSampleRate);
                alSourceQueueBuffers(source, 1, &buffer);
                queued.emplace_back(at, got);
            }
            ALint state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            // Covers the first start, the return from a pause, and a source that stopped because
            // its queue ran dry.
            if (!queued.empty() && state != AL_PLAYING) alSourcePlay(source);
            playing = !queued.empty();
        }
        if (!queued.empty()) {
            ALint offset = 0;
            alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
            // The offset counts from the start of the oldest queued buffer: with that one at 12.00
            // s and kBufferSamples already played, the clock reads 12.05.
            clock_ = queued.front().first + double(offset) / MovieDecoder::kSampleRate;
        }
        std::unique_lock lock(mutex_);
        // A stop or flush ends the wait early; a change of pause is picked up by the next pass,
        // about 10 ms later at most.
        wake_.wait_for(lock, std::chrono::milliseconds(10), [&] { return stop_.load() || flush_.load(); });
    }
    // OpenAL refuses to delete buffers still attached to a source, so they are detached first.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(kBuffers, buffers);
    setContext(nullptr);
}

}  // namespace platform
