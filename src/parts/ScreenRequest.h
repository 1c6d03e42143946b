#pragma once

#include "shell/ViewViewController.h"

#include "core/MVTAccount.h"

#include "platform/HttpJsonRequestOperation.h"

#include <cstddef>
#include <functional>
#include <memory>

// A JSON request whose reply or failure goes to a screen only while the screen lives: a
// screen closed meanwhile hears nothing. Replies above `maxBytes` fail.
template <class Screen>
std::shared_ptr<platform::HttpJsonRequestOperation> screenJsonRequest(platform::UrlRequest request,
                                                                      std::weak_ptr<Screen> weak,
                                                                      std::function<void(Screen&, const platform::Json&)> done,
                                                                      std::function<void(Screen&)> failed,
                                                                      std::size_t maxBytes) {
    // Nor once the person signed in has changed: the reply was someone else's.
    const SessionStamp session;
    auto operation = platform::HttpJsonRequestOperation::JSONRequestOperationWithRequest(
        std::move(request),
        [weak, done, session](platform::HttpJsonRequestOperation&, const platform::Json& reply) {
            if (auto self = weak.lock(); self && session.current()) done(*self, reply);
        },
        [weak, failed, session](platform::HttpRequestOperation&, const platform::HttpError&) {
            if (auto self = weak.lock(); self && session.current()) failed(*self);
        });
    operation->setMaxResponseBytes(maxBytes);
    return operation;
}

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
