#pragma once

// Where a road looks for a phone photo on screen: the image views of a screen that show a
// picture, and the quarters picture (support/PhotoWriters.h) as the window shows it there,
// read from the rendered window's pixels.

#include "support/PhotoWriters.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The two album photos the post roads pick, 800 x 600 each, written into `folder`:
// photo1.jpg blue (70, 140, 210) and photo2.jpg orange (230, 160, 60).
inline std::vector<std::filesystem::path> writeAlbumPhotos(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const platform::Color colours[] = {platform::Color::rgb255(70, 140, 210), platform::Color::rgb255(230, 160, 60)};
    std::vector<std::filesystem::path> photos;
    for (int i = 0; i < 2; ++i) {
        photos.push_back(folder / ("photo" + std::to_string(i + 1) + ".jpg"));
        std::ofstream(photos.back(), std::ios::binary)
            << platform::Image::imageWithColor(colours[i], {800, 600})->jpegData(0.9);
    }
    return photos;
}

}  // namespace testing_support
