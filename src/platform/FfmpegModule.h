#pragma once

// The code that uses FFmpeg's libraries (the video export, the still of a movie, the movie
// decoder) is a module of our own, libtirra_ffmpeg.so, opened the first time one of them is
// used: FFmpeg brings some 140 shared libraries, and loading and relocating them before the
// app's first frame cost most of its start. This is what the module offers; the app reaches
// it through VideoExport, firstVideoStill and MovieDecoder::open, which say what they do
// when the module is missing.

#include "platform/VideoStill.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class MovieDecoder;

class FfmpegModule {
public:
    virtual bool supportsMediumQuality(const std::filesystem::path& input) = 0;
    virtual bool exportMediumQualityMP4(const std::filesystem::path& input, const std::filesystem::path& output,
                                        std::string* error) = 0;
    virtual std::string videoEncoderName() = 0;
    virtual bool firstVideoStill(const std::filesystem::path& path, int maxSide, VideoStill& still,
                                 std::string* error) = 0;
    virtual std::shared_ptr<MovieDecoder> openMovie(std::string url, int width, int height,
                                                    std::function<void()> changed) = 0;

    // The module, opened on the first call and kept; null when it can't be found or opened
    // (logged, with `whyMissing` saying so).
    static FfmpegModule* get();
    static std::string whyMissing();

    // The module's file and its one entry: `FfmpegModule* tirra_ffmpeg_module(void (*log)(const
    // char*))`, which hands over where the module's messages go.
    static constexpr const char* kModule = "tirra_ffmpeg";
    static constexpr const char* kEntry = "tirra_ffmpeg_module";
    using Entry = FfmpegModule* (*)(void (*log)(const char*));

protected:
    ~FfmpegModule() = default;
};

}  // namespace platform
