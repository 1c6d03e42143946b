#pragma once

#include "shell/ViewViewController.h"

#include <cstddef>

// Options of a request whose screen shows its own progress and banners: no overlay and no
// banner from sendRequest; `timeout` 0 keeps the usual limit, replies above `maxBytes` fail.
inline RequestOptions ownFeedbackOptions(double timeout, std::size_t maxBytes) {
    RequestOptions options;
    options.overlay = false;
    options.offlineBanner = false;
    options.timeout = timeout;
    options.maxBytes = maxBytes;
    return options;
}
