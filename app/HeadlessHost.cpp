/*
 * Launches the app, keeps a display cycle on its window, and either runs a script to its end or
 * turns the main run loop until a signal comes. Frame times are printed before the app is
 * terminated.
 */
#include "HeadlessHost.h"

#include "DisplayCycle.h"
#include "ScriptRunner.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/Window.h"

#include <csignal>
#include <iostream>

namespace {
// The handler does no more than set this flag, since little else is allowed in a signal handler;
// the loop reads it between turns.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}  // namespace

int runHeadless(const HostOptions& options) {
    auto& app = platform::Application::shared();
    app.launch();
    auto window = platform::Window::keyWindowRef();
    if (!window) {
        std::cerr << "tirra: the app made no window\n";
        return 2;
    }
    // The same display cycle as the window's, into a picture nobody sees.
    DisplayCycle cycle(window);
    cycle.recordFrameTimes(options.frameStats);
    int code = 0;
    if (!options.script.empty()) {
        platform::UiDriver driver(window);
        driver.pump();
        ScriptRunner runner(driver, std::cerr);
        // Lets the script's "frames" command print and clear the cycle's own times.
        runner.setFrameTimes(&cycle.frameTimes());
        code = runner.runFile(options.script);
    } else {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        while (!stopRequested) platform::RunLoop::main().runOnce(0.1);
    }
    if (options.frameStats) cycle.frameTimes().print(std::cerr);
    app.terminate();
    return code;
}
