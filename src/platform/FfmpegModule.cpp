// The app's side of the FFmpeg module: it is opened on first use, and what reaches FFmpeg
// goes through it.

#include "platform/FfmpegModule.h"

#include "platform/Log.h"
#include "platform/Modules.h"
#include "platform/VideoExport.h"


namespace platform {

namespace {

// The outcome of the one attempt to open the module; a null `module` means that it can't be used.
struct Loaded {
    FfmpegModule* module = nullptr;
    std::string why;
};

const Loaded& loaded() {
    // The initializer of a static runs once, even when several threads arrive together. A failed
    // attempt is therefore kept too and not repeated while the process lives.
    static const Loaded result = [] {
        Loaded loaded;
        auto entry = reinterpret_cast<FfmpegModule::Entry>(
            moduleSymbol(FfmpegModule::kModule, FfmpegModule::kEntry, &loaded.why));
        // The lambda captures nothing, so it converts to the plain function pointer that the entry
        // takes.
        if (entry) loaded.module = entry([](const char* line) { logText(line); });
        return loaded;
    }();
    return result;
}

}  // namespace

FfmpegModule* FfmpegModule::get() { return loaded().module; }
std::string FfmpegModule::whyMissing() { return loaded().why; }

bool VideoExport::supportsMediumQuality(const std::filesystem::path& input) {
    auto* module = FfmpegModule::get();
    // Without the module the answer is a plain false, with no reason passed on.
    return module && module->supportsMediumQuality(input);
}

bool VideoExport::exportMediumQualityMP4(const std::filesystem::path& input, const std::filesystem::path& output,
                                         std::string* error) {
    if (auto* module = FfmpegModule::get()) return module->exportMediumQualityMP4(input, output, error);
    // `error` may be null when the caller doesn't want the reason.
    if (error) *error = FfmpegModule::whyMissing();
    return false;
}

std::string VideoExport::videoEncoderName() {
    auto* module = FfmpegModule::get();
    return module ? module->videoEncoderName() : "";
}

bool firstVideoStill(const std::filesystem::path& path, int maxSide, VideoStill& still, std::string* error) {
    if (auto* module = FfmpegModule::get()) return module->firstVideoStill(path, maxSide, still, error);
    if (error) *error = FfmpegModule::whyMissing();
    return false;
}

}  // namespace platform
