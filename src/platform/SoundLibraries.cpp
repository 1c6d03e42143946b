// libsndfile, OpenAL and opencore-amrnb, loaded with the first sound read, played, recorded
// or turned to AMR (platform/Modules.h): together with what they pull in (FLAC, Vorbis,
// Opus, MP3, ALSA) they are a dozen libraries the start does without.
#include "platform/Modules.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
#include <sndfile.h>

namespace {
// The name carries the ABI number, as the runtime loader knows the library, and has to fit the
// sndfile.h included above. Of the calls listed for it, sf_read_short and sf_write_short count
// single samples, while the readf and writef forms count frames: 480 stereo frames need room for
// 960 values.
constexpr const char* kSndfile = "libsndfile.so.1";
// Serves both the alc calls, which take a device or context explicitly, and the al calls, which
// act on whichever context is current. A caller therefore needs a current context before it makes
// sources or buffers; opening a device and creating a context, as SoundContext does, is not enough
// by itself.
constexpr const char* kOpenAL = "libopenal.so.1";
// Holds decoder and encoder alike. Both hand out their state as a plain void*, so the compiler
// cannot tell them apart: a state has to go back to the exit call of its own kind. One frame is 20
// ms at 8000 Hz, so the speech buffers hold 160 samples.
constexpr const char* kAmr = "libopencore-amrnb.so.0";
}  // namespace

// Each entry names the library, the return type, the function, its parameters and the arguments to
// pass on. Types have to agree with the library's header. Arguments have to keep the parameters'
// order: many are plain integers that convert into one another, so a swapped pair would still
// compile. The parentheses keep a list with commas together as one macro argument, and a function
// without parameters is written (void) with (). A sound function the program newly calls through
// this scheme needs an entry here under the right library.
TIRRA_CALL_ON_FIRST_USE(kSndfile, SNDFILE*, sf_open, (const char* path, int mode, SF_INFO* info), (path, mode, info))
TIRRA_CALL_ON_FIRST_USE(kSndfile, int, sf_close, (SNDFILE* file), (file))
TIRRA_CALL_ON_FIRST_USE(kSndfile, int, sf_error, (SNDFILE* file), (file))
TIRRA_CALL_ON_FIRST_USE(kSndfile, const char*, sf_strerror, (SNDFILE* file), (file))
TIRRA_CALL_ON_FIRST_USE(kSndfile, sf_count_t, sf_read_short, (SNDFILE* file, short* items, sf_count_t count), (file, items, count))
TIRRA_CALL_ON_FIRST_USE(kSndfile, sf_count_t, sf_readf_short, (SNDFILE* file, short* frames, sf_count_t count), (file, frames, count))
TIRRA_CALL_ON_FIRST_USE(kSndfile, sf_count_t, sf_readf_float, (SNDFILE* file, float* frames, sf_count_t count), (file, frames, count))
TIRRA_CALL_ON_FIRST_USE(kSndfile, sf_count_t, sf_write_short, (SNDFILE* file, const short* items, sf_count_t count), (file, items, count))
TIRRA_CALL_ON_FIRST_USE(kSndfile, sf_count_t, sf_writef_short, (SNDFILE* file, const short* frames, sf_count_t count), (file, frames, count))

TIRRA_CALL_ON_FIRST_USE(kOpenAL, ALCdevice*, alcOpenDevice, (const ALCchar* name), (name))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, ALCboolean, alcCloseDevice, (ALCdevice* device), (device))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, ALCcontext*, alcCreateContext, (ALCdevice* device, const ALCint* attributes), (device, attributes))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alcDestroyContext, (ALCcontext* context), (context))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, ALCcontext*, alcGetCurrentContext, (void), ())
TIRRA_CALL_ON_FIRST_USE(kOpenAL, ALCboolean, alcMakeContextCurrent, (ALCcontext* context), (context))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void*, alcGetProcAddress, (ALCdevice* device, const ALCchar* name), (device, name))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, ALCboolean, alcIsExtensionPresent, (ALCdevice* device, const ALCchar* name), (device, name))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, ALenum, alGetError, (void), ())
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void*, alGetProcAddress, (const ALchar* name), (name))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, ALboolean, alIsExtensionPresent, (const ALchar* name), (name))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alGenBuffers, (ALsizei n, ALuint* buffers), (n, buffers))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alDeleteBuffers, (ALsizei n, const ALuint* buffers), (n, buffers))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alBufferData, (ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency),
                        (buffer, format, data, size, frequency))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alGenSources, (ALsizei n, ALuint* sources), (n, sources))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alDeleteSources, (ALsizei n, const ALuint* sources), (n, sources))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alSourcef, (ALuint source, ALenum param, ALfloat value), (source, param, value))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alSourcei, (ALuint source, ALenum param, ALint value), (source, param, value))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alGetSourcef, (ALuint source, ALenum param, ALfloat* value), (source, param, value))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alGetSourcei, (ALuint source, ALenum param, ALint* value), (source, param, value))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alSourcePlay, (ALuint source), (source))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alSourcePause, (ALuint source), (source))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alSourceStop, (ALuint source), (source))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alSourceQueueBuffers, (ALuint source, ALsizei n, const ALuint* buffers), (source, n, buffers))
TIRRA_CALL_ON_FIRST_USE(kOpenAL, void, alSourceUnqueueBuffers, (ALuint source, ALsizei n, ALuint* buffers), (source, n, buffers))

TIRRA_CALL_ON_FIRST_USE(kAmr, void*, Decoder_Interface_init, (void), ())
TIRRA_CALL_ON_FIRST_USE(kAmr, void, Decoder_Interface_exit, (void* state), (state))
TIRRA_CALL_ON_FIRST_USE(kAmr, void, Decoder_Interface_Decode, (void* state, const unsigned char* in, short* out, int bfi),
                        (state, in, out, bfi))
TIRRA_CALL_ON_FIRST_USE(kAmr, void*, Encoder_Interface_init, (int dtx), (dtx))
TIRRA_CALL_ON_FIRST_USE(kAmr, void, Encoder_Interface_exit, (void* state), (state))
TIRRA_CALL_ON_FIRST_USE(kAmr, int, Encoder_Interface_Encode, (void* state, enum Mode mode, const short* speech, unsigned char* out, int forceSpeech),
                        (state, mode, speech, out, forceSpeech))
