#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The size a picture file says it has, read from its header alone, so that a picture too
// large to decode is refused before any decoder allocates for it: a decoder trusts these
// numbers and reserves their pixels first, whatever few bytes follow.
struct PictureExtent {
    uint64_t width = 0;
    uint64_t height = 0;
};

// For the formats gdk-pixbuf decodes for the app: "gif", "bmp", "tiff" and "jpeg" (the
// JPEGs libjpeg-turbo's path leaves to it), as Image's sniffing names them; the decoders
// of PNG, WebP and HEIF read their headers themselves before they allocate. Nothing when
// the header is cut short or broken, or holds numbers that make gdk-pixbuf reserve more
// than the picture (a BMP header's own length, where its pixels start).
std::optional<PictureExtent> pictureExtent(std::string_view type, const std::string& bytes);

// The largest picture (by pixels) libheif would hold for a HEIF file whatever the
// pictures' own sizes ('ispe') say: the canvases its grids of tiles and its overlays are
// composed on, which stand in their data, and the coded size of each HEVC picture, which
// stands in its parameter sets. libheif and its decoder reserve these whole first. A zero
// extent when the file has none; nothing when its boxes are broken.
std::optional<PictureExtent> heifLargestCanvas(const std::string& bytes);

// A GIF up to the end of its first picture: the app shows that one, and a decoder would
// keep every further frame of an animation in memory. `extent` covers the logical screen
// and the first picture wherever it stands on it (a decoder composes it onto the screen).
struct GifFirstFrame {
    PictureExtent extent;
    size_t end = 0;      // bytes up to the first picture's last data block
    bool whole = false;  // false: the file stops inside the first picture (shown as far as it goes)
};
std::optional<GifFirstFrame> gifFirstFrame(const std::string& bytes);

}  // namespace platform
