#pragma once

// The work of the FFmpeg module, which ModuleEntry.cpp offers to the app as its
// platform::FfmpegModule.

#include "platform/VideoStill.h"

#include <filesystem>
#include <string>

namespace platform::ffmpeg {

// See platform/VideoExport.h.
bool supportsMediumQuality(const std::filesystem::path& input);
bool exportMediumQualityMP4(const std::filesystem::path& input, const std::filesystem::path& output,
                            std::string* error);
std::string videoEncoderName();

// See platform/VideoStill.h.
bool firstVideoStill(const std::filesystem::path& path, int maxSide, VideoStill& still, std::string* error);

// Where the module's messages go: the app's log, handed over when the module is opened.
void log(const std::string& text);

}  // namespace platform::ffmpeg
