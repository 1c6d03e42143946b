/*
 * Turns the command line into settings and later puts them in force through the environment and
 * the platform's shared objects. Parsing stops at the first bad argument, with a message and no
 * options. The desktop scale is settled apart from that, by the first source that gives a usable
 * value. When the settings are applied, the home folder must be set before the photo folder is
 * looked up, because the default photo folder lies under it.
 */
#include "HostOptions.h"

#include "core/InternationalControl.h"

#include "platform/Application.h"
#include "platform/Paths.h"
#include "platform/PhotoLibrary.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"

#include <cstdio>
#include <cstdlib>

const char* HostOptions::usage() {
    return "usage: tirra [--headless] [--script FILE] [--base-url URL] [--home DIR] [--size WxH] [--dump FILE] [--frame-stats] [--scale S]";
}

namespace {

// A scale as written (a number from 0.5 to 4); 0 for anything else.
double scaleValue(const char* text) {
    // A null or empty text counts as no scale, so the next source gets its turn.
    if (!text || !*text) return 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // The range is written as a negated test so that NaN, which strtod reads from "nan", fails it
    // too. "2 " passes, "2x" does not.
    if (!end || *end != '\0' || !(value >= 0.5 && value <= 4)) return 0;
    return value;
}

}  // namespace

double HostOptions::desktopScale(double option, const char* tirraScale, const char* gdkScale,
                                 const std::string& resources) {
    // The field's default of 0 fails this range and so falls through to the environment.
    if (option >= 0.5 && option <= 4) return option;
    if (const double chosen = scaleValue(tirraScale)) return chosen;
    if (const double gdk = scaleValue(gdkScale)) return gdk;
    // The X resources the desktop set (xrdb): "Xft.dpi:\t192", one a line.
    for (size_t start = 0; start < resources.size();) {
        size_t end = resources.find('\n', start);
        if (end == std::string::npos) end = resources.size();
        const std::string line = resources.substr(start, end - start);
        start = end + 1;
        if (line.rfind("Xft.dpi:", 0) != 0) continue;
        // The length of "Xft.dpi:", which the prefix test above has just matched.
        size_t at = 8;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        char* rest = nullptr;
        const double dpi = std::strtod(line.c_str() + at, &rest);
        // 192 gives 2, and the bounds of 48 and 384 amount to the same 0.5 to 4 that the other
        // sources keep to. A value that fails does not end the search; later lines are still read.
        if (rest != line.c_str() + at && dpi >= 48 && dpi <= 384) return dpi / 96;
    }
    return 1;
}

std::optional<HostOptions> HostOptions::parse(int argc, const char* const argv[], std::string& error) {
    HostOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so that the loop does
        // not read it as an option of its own.
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--script") {
            auto v = value("--script");
            if (!v) return std::nullopt;
            o.script = *v;
        } else if (arg == "--base-url") {
            auto v = value("--base-url");
            if (!v) return std::nullopt;
            if (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0) {
                error = "--base-url must start with http:// or https://";
                return std::nullopt;
            }
            o.baseUrl = *v;
            // back() is valid here because the prefix test has ruled out an empty string. An
            // address that already ends in a slash is left as it is.
            if (o.baseUrl.back() != '/') o.baseUrl += '/';
        } else if (arg == "--dump") {
            auto v = value("--dump");
            if (!v) return std::nullopt;
            o.dumpFile = *v;
        } else if (arg == "--home") {
            auto v = value("--home");
            if (!v) return std::nullopt;
            o.home = *v;
        } else if (arg == "--size") {
            auto v = value("--size");
            if (!v) return std::nullopt;
            double w = 0, h = 0;
            char x = 0;
            // All three conversions must succeed: "320x568" gives 3, while "320" gives 1 and is
            // refused.
            if (std::sscanf(v->c_str(), "%lf%c%lf", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 100 ||
                h < 100 || w > 4000 || h > 4000) {
                error = "--size wants WIDTHxHEIGHT in points, e.g. 320x568";
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
        } else if (arg == "--scale") {
            auto v = value("--scale");
            if (!v) return std::nullopt;
            o.scale = scaleValue(v->c_str());
            // scaleValue answers 0 for what it rejects, and 0 in this field means that the desktop
            // decides, so a bad value has to stop here or it would pass as no option given.
            if (o.scale == 0) {
                error = "--scale wants the desktop's scale, from 0.5 to 4 (2 on a 192-dpi display)";
                return std::nullopt;
            }
        } else if (arg == "--frame-stats") {
            o.frameStats = true;
        } else if (arg == "--help" || arg == "-h") {
            // Help leaves by the same way as an error, with the usage text as the message.
            error = usage();
            return std::nullopt;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    // Tested after the loop, so the clash is found in whichever order the two options come.
    if (!o.dumpFile.empty() && o.headless) {
        error = "--dump is for the window; a headless script has its own dump command";
        return std::nullopt;
    }
    // The environment can only switch the statistics on: unset, empty or "0" leaves what the
    // command line said.
    if (const char* stats = std::getenv("TIRRA_FRAME_STATS"); stats && *stats && std::string(stats) != "0")
        o.frameStats = true;
    return o;
}

void HostOptions::apply() const {
    if (!home.empty()) {
        setenv("TIRRA_HOME", home.c_str(), 1);
        platform::Paths::setHome(home);
    }
    // Left alone when no address was given, so a value already in the environment stays in force.
    if (!baseUrl.empty()) setenv("TIRRA_BASE_URL", baseUrl.c_str(), 1);
    platform::Screen::mainScreen().setSize({width, height});
    // The photo library shows the pictures and videos of a folder, as the camera shows its
    // frames: <home>/Media/PhotoLibrary unless another folder is named.
    const char* folder = std::getenv(platform::PhotoLibrary::kFolderVariable);
    platform::ImagePickerController::setSourceFiles(
        platform::ImagePickerSourceType::PhotoLibrary,
        platform::PhotoLibrary::assetsInFolder(folder ? std::filesystem::path(folder)
                                                      : platform::Paths::home() / platform::PhotoLibrary::kHomeFolder));
    followInterfaceLanguage();
    // The memory a handset would allow the app: past it, the screens are warned.
    platform::Application::shared().watchMemory(platform::Application::kMemoryBound);
}

void HostOptions::followInterfaceLanguage() {
    // The language is looked up each time the keyboard calls this, instead of being captured once
    // here.
    platform::Keyboard::shared().setLanguageSource([] { return InternationalControl::bundle()->code(); });
}
