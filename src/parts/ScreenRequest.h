#pragma once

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
    auto operation = platform::HttpJsonRequestOperation::JSONRequestOperationWithRequest(
        std::move(request),
        [weak, done](platform::HttpJsonRequestOperation&, const platform::Json& reply) {
            if (auto self = weak.lock()) done(*self, reply);
        },
        [weak, failed](platform::HttpRequestOperation&, const platform::HttpError&) {
            if (auto self = weak.lock()) failed(*self);
        });
    operation->setMaxResponseBytes(maxBytes);
    return operation;
}
