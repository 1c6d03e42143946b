#pragma once

// A second start on a home another copy of the app runs on. In a desktop session the person
// sees what became of it: the first copy's window comes forward (shown again if it was
// hidden or minimised, raised and activated through the window manager), or, where no
// window of the first copy can be found (it runs headless, or on another display), a small
// window of this copy says that the app is already running. Nothing of the home is written
// either way.

#include "HostOptions.h"

#include <string>

// Shows the person the second start as above; returns once it is done (the small window
// closed). Without a display nothing is shown.
void showSecondStart(const HostOptions& options);

// The property the first copy's window carries so that a second start finds it: its name,
// and its value for the home this process runs on.
const char* homeWindowProperty();
std::string homeWindowPropertyValue();
