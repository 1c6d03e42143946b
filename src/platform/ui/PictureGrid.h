#pragma once

#include "platform/ui/Geometry.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class ScrollView;

// The grid of square thumbnails the photo pickers show: four a row, in a scroll view that
// scrolls when the rows are more than it holds. Tile `i` is a button tagged i + 1 with the
// file's name as its accessibility label; a tap on it calls `tapped(i)`.
std::shared_ptr<ScrollView> makePictureGrid(const Rect& frame, const std::vector<std::filesystem::path>& files,
                                            std::function<void(size_t)> tapped);

}  // namespace platform
