#include "platform/SoundContext.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
// Never destroyed: a holder may let go from an exit handler, after other statics have gone.
std::mutex& openMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::weak_ptr<SoundContext>& openContext() {
    static auto* open = new std::weak_ptr<SoundContext>;
    return *open;
}
}  // namespace

std::shared_ptr<SoundContext> SoundContext::acquire() {
    std::lock_guard lock(openMutex());
    if (auto held = openContext().lock()) return held;
    setenv("ALSOFT_DRIVERS", "null", 0);  // a driver chosen by the environment is kept
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    // Nothing here sends sound through effects: without effect sends each of the context's
    // voices is smaller (0.75 MB less in all).
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    std::shared_ptr<SoundContext> opened(new SoundContext(device, context));
    openContext() = opened;
    return opened;
}

SoundContext::~SoundContext() {
    auto* context = static_cast<ALCcontext*>(context_);
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

}  // namespace platform
