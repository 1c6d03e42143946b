#pragma once

// Where a road looks for a phone photo on screen: the image views of a screen that show a
// picture, and the quarters picture (support/PhotoWriters.h) as the window shows it there,
// read from the rendered window's pixels.

#include "support/PhotoWriters.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace testing_support {

// The first image view under `root` (itself included) whose picture `wanted` accepts.
inline std::shared_ptr<platform::ImageView> imageViewShowing(
    const std::shared_ptr<platform::View>& root, const std::function<bool(const platform::Image&)>& wanted) {
    if (!root || root->isHidden()) return nullptr;
    if (auto view = std::dynamic_pointer_cast<platform::ImageView>(root); view && view->image() && wanted(*view->image()))
        return view;
    for (const auto& child : root->subviews())
        if (auto found = imageViewShowing(child, wanted)) return found;
    return nullptr;
}

// The roads' portrait phone photo as it is seen, 3 wide to 4 high, at any size a screen
// keeps it at (not an icon).
inline bool portraitPhoto(const platform::Image& image) {
    return image.pixelWidth() >= 60 && std::abs(image.pixelWidth() * 4 - image.pixelHeight() * 3) <= 4;
}

// The quarters of the picture as stored and as `view` shows it on its window.
inline std::string quartersOf(const platform::Image& image) {
    return quartersIn(image.pixelWidth(), image.pixelHeight(), [&](int x, int y) { return image.pixelAt(x, y); });
}
inline std::string quartersOnScreen(platform::View& window, const platform::ImageView& view) {
    const auto screen = platform::Renderer::renderScreen(window);
    platform::Rect shown = view.convertRectTo(view.bounds(), nullptr);
    if (view.image() && view.contentMode() == platform::ContentMode::ScaleAspectFit) {
        const platform::Size size = view.image()->size();
        const double fit = std::min(shown.width() / size.width, shown.height() / size.height);
        shown = {shown.x() + (shown.width() - size.width * fit) / 2, shown.y() + (shown.height() - size.height * fit) / 2,
                 size.width * fit, size.height * fit};
    }
    const double scale = screen->scale();
    return quartersIn(shown.width() * scale, shown.height() * scale, [&](int x, int y) {
        return screen->pixelAt(int(shown.x() * scale) + x, int(shown.y() * scale) + y);
    });
}

}  // namespace testing_support
