#pragma once

#include <optional>
#include <string>

// Command line of the app:
//   tirra [--headless] [--script FILE] [--base-url URL] [--home DIR] [--size WxH]
//         [--dump FILE] [--frame-stats]
// --dump: the window host writes what it shows (the app's state, the window's scale and
// the visible view tree as JSON) to FILE each time it receives SIGUSR1.
// --script: drives the app by the lines of FILE, headless or in the window.
// --frame-stats (or TIRRA_FRAME_STATS=1 in the environment): the host times every frame
// (layout, draw, present) and prints their histogram to standard error when the app quits.
struct HostOptions {
    bool headless = false;
    std::string script;
    std::string dumpFile;
    std::string baseUrl;
    std::string home;
    bool frameStats = false;
    double width = 320, height = 568;

    // nullopt and a message in `error` for a bad command line.
    static std::optional<HostOptions> parse(int argc, const char* const argv[], std::string& error);
    static const char* usage();
    // Applies the home folder, base address and screen size before the app starts, and
    // lets the keyboard title its keys in the interface language.
    void apply() const;
    // The keyboard's key titles follow the interface language.
    static void followInterfaceLanguage();
};
