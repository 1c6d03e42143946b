// The app's entry point: reads the command line, hands control to the application
// delegate through the window or headless host, and returns the host's exit code.
#include "HeadlessHost.h"
#include "HostOptions.h"
#include "SecondStart.h"
#include "WindowHost.h"
#include "microlessons/MVTLessionMovieDetailViewController.h"
#include "microlessons/MVTMicroLessonList.h"
#include "top/MVTAppDelegate.h"

#include "platform/HttpEngine.h"
#include "platform/Paths.h"
#include "platform/ui/TextMeasure.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    std::string error;
    auto options = HostOptions::parse(argc, argv, error);
    if (!options) {
        std::cerr << "tirra: " << error << "\n" << HostOptions::usage() << "\n";
        return 2;
    }
    options->apply();
    if (options->headless) setenv("ALSOFT_DRIVERS", "null", 0);
    // One copy of the app per home: a second start (a double click on the launcher) leaves
    // the one running untouched. In a desktop session the person sees it: the first copy's
    // window comes forward, or a small window says the app is already running.
    if (!platform::Paths::lockHome()) {
        std::cerr << "tirra: already running on " << platform::Paths::home().string()
                  << "; this copy does not start\n";
        if (!options->headless) showSecondStart(*options);
        return 75;
    }

    // The fonts' configuration is read on a thread of Pango's while the start opens the
    // database and the display, instead of at the first screen's first text.
    platform::TextMeasure::prepareFonts();
    // The application delegate registers itself with the application object.
    MVTAppDelegate::sharedAppDelegate();
    // A lesson tapped in the lesson lists opens on its detail screen.
    MVTMicroLessonViewController::setDetailOpener(MVTLessionMovieDetailViewController::openFromList);
    const int code = options->headless ? runHeadless(*options) : runInWindow(*options);
    // The network thread stops before the statics go: an answer it handed on after main
    // returned would be handled by code whose tables are already destroyed.
    platform::HttpEngine::shutdownShared();
    return code;
}
