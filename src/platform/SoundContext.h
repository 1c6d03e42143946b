#pragma once

// The process's one OpenAL device and context, shared by everything that plays sound (the
// voice player, a movie's sound): OpenAL Soft makes the voices of 256 sources with each
// context, 8.5 MB, whether one of them plays or none. Held while in use; the last holder
// closes it. It is not made current here: each user makes it current where it plays (the
// process's current context, or one thread's).

#include <memory>

namespace platform {

class SoundContext {
public:
    // The open context, opened now when none is; nullptr when no device opens. Without a
    // driver chosen by the environment, the null driver runs the mixer without output
    // (there is no sound card on the build and test machines).
    static std::shared_ptr<SoundContext> acquire();
    ~SoundContext();
    SoundContext(const SoundContext&) = delete;
    SoundContext& operator=(const SoundContext&) = delete;

    void* device() const { return device_; }    // ALCdevice
    void* context() const { return context_; }  // ALCcontext

private:
    SoundContext(void* device, void* context) : device_(device), context_(context) {}

    void* device_;
    void* context_;
};

}  // namespace platform
