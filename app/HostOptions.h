#pragma once

#include <optional>
#include <string>

// Command line of the app:
//   tirra [--headless] [--script FILE] [--base-url URL] [--home DIR] [--size WxH]
//         [--dump FILE] [--frame-stats] [--scale S]
// --dump: the window host writes what it shows (the app's state, the window's scale and
// the visible view tree as JSON) to FILE each time it receives SIGUSR1.
// --script: drives the app by the lines of FILE, headless or in the window.
// --frame-stats (or TIRRA_FRAME_STATS=1 in the environment): the host times every frame
// (layout, draw, present) and prints their histogram to standard error when the app quits.
// --scale (or TIRRA_SCALE): the desktop's scale the window opens at, as GDK_SCALE gives it
// (1 on a 96-dpi desktop, 2 on a 192-dpi one); without either, the desktop's own.
struct HostOptions {
    bool headless = false;
    std::string script;
    std::string dumpFile;
    std::string baseUrl;
    std::string home;
    bool frameStats = false;
    double width = 320, height = 568;
    double scale = 0;  // the desktop's scale; 0: as the desktop says (see desktopScale)

    // nullopt and a message in `error` for a bad command line.
    static std::optional<HostOptions> parse(int argc, const char* const argv[], std::string& error);
    static const char* usage();
    // How many of the desktop's pixels stand for one of a 96-dpi desktop's, the window's
    // scale over the handset's own: `option` (--scale) when given, else TIRRA_SCALE, else
    // GDK_SCALE, else the X resources' Xft.dpi over 96, else 1. Values that are no number or
    // out of reason (0.5 to 4) are passed over.
    static double desktopScale(double option, const char* tirraScale, const char* gdkScale,
                               const std::string& resources);
    // Applies the home folder, base address and screen size before the app starts, and
    // lets the keyboard title its keys in the interface language.
    void apply() const;
    // The keyboard's key titles follow the interface language.
    static void followInterfaceLanguage();
};
