// The FFmpeg module's one entry: what it offers, as platform::FfmpegModule.

#include "platform/FfmpegModule.h"
#include "platform/ffmpeg/FfmpegModuleParts.h"
#include "platform/ffmpeg/FfmpegMovieDecoder.h"

namespace platform::ffmpeg {

namespace {

// Null until tirra_ffmpeg_module has been called; log() drops its text while it is null.
void (*appLog)(const char*) = nullptr;

class Module final : public FfmpegModule {
public:
    bool supportsMediumQuality(const std::filesystem::path& input) override {
        return ffmpeg::supportsMediumQuality(input);
    }
    bool exportMediumQualityMP4(const std::filesystem::path& input, const std::filesystem::path& output,
                                std::string* error) override {
        return ffmpeg::exportMediumQualityMP4(input, output, error);
    }
    std::string videoEncoderName() override { return ffmpeg::videoEncoderName(); }
    bool firstVideoStill(const std::filesystem::path& path, int maxSide, VideoStill& still,
                         std::string* error) override {
        return ffmpeg::firstVideoStill(path, maxSide, still, error);
    }
    // The caller shares ownership of the decoder; the address and the callback are moved into it,
    // so nothing of them stays in the module.
    std::shared_ptr<MovieDecoder> openMovie(std::string url, int width, int height,
                                            std::function<void()> changed) override {
        return std::make_shared<FfmpegMovieDecoder>(std::move(url), width, height, std::move(changed));
    }
};

}  // namespace

// The text is handed on as a C string, so it ends at the first zero byte.
void log(const std::string& text) {
    if (appLog) appLog(text.c_str());
}

}  // namespace platform::ffmpeg

// C linkage keeps the symbol's name unmangled, and the default visibility exports it even from a
// build that hides its symbols. The module is a local static: built on the first call, the same
// object on each later one, and not the caller's to delete. Each call replaces the log function,
// null included.
extern "C" __attribute__((visibility("default"))) platform::FfmpegModule* tirra_ffmpeg_module(void (*log)(const char*)) {
    static platform::ffmpeg::Module module;
    platform::ffmpeg::appLog = log;
    return &module;
}
