#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct _cairo_surface;

namespace platform {

class Image;
using ImageRef = std::shared_ptr<Image>;

// How the stored pixels are to be turned to show the picture upright, as the handset
// names the eight camera orientations (EXIF 1, 3, 8, 6, 2, 4, 5, 7). Decoding already
// applies a file's own orientation, so decoded pictures are Up; a picture tagged
// otherwise is made upright by uprightImage().
enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

// A decoded picture: premultiplied ARGB pixels, a scale (pixels per point) and optional
// stretchable caps. Immutable; operations answer new images. JPEG decodes through
// libjpeg-turbo (JpegDecoder), WebP and HEIC through libwebp and libheif
// (PhoneFormatDecoder), PNG (8 or 16 bits, transparent or not), GIF (its first frame), BMP
// and TIFF through gdk-pixbuf, which also encodes. Decoded pictures are upright and at most
// kMaxDecodedPixels: a larger JPEG, WebP or HEIC is scaled down, a larger other is refused.
// Safe to make and read on any thread.
class Image {
public:
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A bundle resource by name: "name", "name.png", with the "@2x" variant preferred
    // (this is a scale-2 screen), as the handset's imageNamed: does. Cached by name.
    // A missing or undecodable resource gives a visible placeholder showing the name
    // (isPlaceholder()), so a forgotten picture shows on screen instead of vanishing;
    // nullptr only for an empty name.
    // Pictures of up to kKeptNamedPictureBytes decoded are kept for good; larger ones while
    // in use.
    static ImageRef imageNamed(const std::string& name);
    static constexpr std::size_t kKeptNamedPictureBytes = 32 * 1024;
    // Whether this is the stand-in for a missing resource, and the name it stands for.
    bool isPlaceholder() const { return !missingName_.empty(); }
    const std::string& missingName() const { return missingName_; }
    static ImageRef imageWithContentsOfFile(const std::filesystem::path& path);
    // The same picture for showing small: a JPEG may decode with fewer pixels (a half, a
    // quarter or an eighth) as long as its shorter side keeps `shorterSideAtLeast` pixels;
    // its size in points stays as the whole picture's (its scale grows to match).
    static ImageRef imageWithContentsOfFile(const std::filesystem::path& path, int shorterSideAtLeast);
    // The picture in a file, decoded once and kept while the file stays as it was: the same
    // file (device and inode), size and modification time answer the kept picture; a file
    // written again or replaced is decoded anew, so a changed file never shows its old
    // picture. nullptr when the file is missing, empty, over `byteLimit` bytes or no picture.
    // The last kKeptFilePictures files are kept.
    static ImageRef keptImageOfFile(const std::filesystem::path& path, std::size_t byteLimit);
    // The kept picture of the file as it is now, without reading or decoding anything:
    // nullptr when none is kept or the file changed since (the main thread asks this and
    // decodes the rest off it).
    static ImageRef keptImageOfFileIfAny(const std::filesystem::path& path);
    // Keeps `image` as the picture of the file as it is now (just written from the bytes the
    // picture was decoded from), so that nobody decodes it again.
    static void keepImageOfFile(const std::filesystem::path& path, const ImageRef& image);
    static constexpr std::size_t kKeptFilePictures = 150;
    // Decodes bytes; nullptr when they are not a picture. A file named "@2x" or a
    // scale given here sets the points-per-pixel ratio.
    static ImageRef imageWithData(const std::string& bytes, double scale = 1, int shorterSideAtLeast = 0);
    // Tests: `watcher` hears of every picture decoded from bytes (its pixels across and
    // down, and whether it was decoded on the main thread), on the thread that decoded it;
    // an empty one stops it.
    static void setDecodeWatcher(std::function<void(int pixelWidth, int pixelHeight, bool onMainThread)> watcher);
    // Decodes on the background queue and hands the picture (nullptr when there is none) to
    // `done` on the main thread: a large picture never holds the screen still while it
    // decodes. The file's bytes are read there too, up to `byteLimit` (more: no picture).
    static void decodeInBackground(std::string bytes, std::function<void(ImageRef)> done);
    static void decodeFileInBackground(std::filesystem::path path, std::size_t byteLimit,
                                       std::function<void(ImageRef)> done);
    // Whether the bytes decode as a picture.
    static bool isPicture(const std::string& bytes);
    // The format the first bytes announce ("png", "jpeg", "gif", "bmp", "tiff", "webp",
    // "heif"), nullptr when they begin no picture the app reads. Nothing is decoded.
    static const char* pictureType(const std::string& head);
    // A picture filled with one colour (1 x 1 points by default).
    static ImageRef imageWithColor(const Color& color, Size size = {1, 1});
    // Adopts a cairo ARGB32 surface (takes a reference).
    static ImageRef fromSurface(_cairo_surface* surface, double scale = 1);

    // Size in points (pixels / scale), as shown: a picture turned a quarter (Left, Right
    // and their mirrors) has its stored width and height swapped.
    Size size() const;
    ImageOrientation orientation() const { return orientation_; }
    // The same pixels tagged with another orientation.
    ImageRef withOrientation(ImageOrientation orientation) const;
    double scale() const { return scale_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

    // Encoded bytes. JPEG quality 0..1 (the handset's compression quality), mapped to
    // libjpeg's 0..100. JPEG has no transparency: clear pixels come out black.
    std::string pngData() const;
    std::string jpegData(double quality) const;

    // The picture redrawn into `size` points at `scale` (stretched to fill).
    ImageRef redrawnToSize(Size size, double scale = 1) const;
    // ---- Picture operations; pixels, never points, unless said. Each answers a new picture
    // and leaves this one as it is.
    // A copy turned by `radians` (clockwise on screen) about its centre, on a canvas the
    // size of the turned picture's bounding box (clear around it). Same scale.
    ImageRef rotatedByRadians(double radians) const;
    // The pixels inside `rect` (whole pixels, limited to the picture); nullptr when the
    // rectangle does not meet the picture. Same scale and orientation.
    ImageRef croppedToRect(const Rect& pixelRect) const;
    // rotatedByRadians(radians)->croppedToRect(pixelRect), the same pixels, worked out only
    // inside the rectangle (a camera photo's turned canvas is never made whole).
    ImageRef rotatedByRadiansCroppedToRect(double radians, const Rect& pixelRect) const;
    // A new transparent bitmap of `canvas` points at `scale` with the stored pixels drawn
    // into `drawRect` under `transform` (applied to the canvas first, as a drawing
    // context's current transform), in a y-down space.
    ImageRef drawnUnderTransform(Size canvas, double scale, const AffineTransform& transform,
                                 const Rect& drawRect) const;
    // The stored pixels mirrored top to bottom (vertical) or left to right.
    ImageRef flippedVertically() const;
    ImageRef flippedHorizontally() const;
    // The upright picture: an Up picture itself, any other drawn turned as its orientation
    // says into a new Up picture of scale 1.
    static ImageRef uprightImage(const ImageRef& image);

    // The picture's shape filled with `color` (its alpha kept, its colours replaced).
    ImageRef tintedWithColor(const Color& color) const;

    // Stretchable copies: the caps keep their size when drawn larger; the part between
    // them stretches. With leftCapWidth/topCapHeight the stretched part is one point wide
    // (high) and the right (bottom) cap is what remains.
    ImageRef stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;
    ImageRef resizableImageWithCapInsets(const EdgeInsets& insets) const;
    int leftCapWidth() const { return leftCap_; }
    int topCapHeight() const { return topCap_; }
    const EdgeInsets& capInsets() const { return caps_; }
    bool isStretchable() const { return caps_.top > 0 || caps_.left > 0 || caps_.bottom > 0 || caps_.right > 0; }

    // Pixel access (tests): non-premultiplied 0xAARRGGBB.
    uint32_t pixelAt(int x, int y) const;
    Color colorAt(int x, int y) const;

    // The pixels as a cairo image surface (borrowed; lives as long as the image).
    _cairo_surface* surface() const { return surface_; }
    // The pixels scaled to `width` x `height` (a new reference, the caller's), made once for
    // a size: a picture shown at another size than its own, in a list that scrolls, is drawn
    // in every frame, and scaling it each time costs more than the rest of its row. The
    // copies of all pictures share kScaledCopiesBytes; the least recently drawn go first.
    // A copy is made when the same size is asked for twice in a row: a picture growing
    // through sizes (a zoom) would only churn them. nullptr when there is none: at its own
    // size, a size asked for once, or a copy larger than kLargestScaledCopyBytes.
    _cairo_surface* scaledSurface(int width, int height) const;
    static constexpr std::size_t kScaledCopiesBytes = 6u << 20;
    // What the kept scaled copies of all pictures hold now.
    static std::size_t scaledCopiesBytes();
    static constexpr std::size_t kLargestScaledCopyBytes = 2u << 20;
    // The one colour of a small picture whose pixels are all alike (a colour swatch, a
    // line): drawn at any size it shows only that colour, so it is filled rather than
    // scaled. Premultiplied 0xAARRGGBB; false for any other picture.
    bool isOneColour(uint32_t& premultiplied) const {
        premultiplied = oneColour_;
        return hasOneColour_;
    }
    // Whether every pixel hides what lies under it, as every pixel of a decoded JPEG does.
    bool isOpaque() const { return opaque_; }

private:
    Image(_cairo_surface* surface, double scale);
    static ImageRef placeholderFor(const std::string& name);
    static ImageRef decodeData(const std::string& bytes, double scale, int shorterSideAtLeast);
    ImageRef copyWithCaps(const EdgeInsets& caps, int left, int top) const;
    std::string encode(const char* type, int quality) const;

    _cairo_surface* surface_ = nullptr;
    mutable std::atomic<bool> hasScaledCopies_{false};
    mutable std::atomic<uint64_t> lastScaledSize_{0};
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    bool hasOneColour_ = false;
    bool opaque_ = false;
    uint32_t oneColour_ = 0;
    double scale_ = 1;
    EdgeInsets caps_;
    std::string missingName_;
    int leftCap_ = 0;
    int topCap_ = 0;
    ImageOrientation orientation_ = ImageOrientation::Up;
};

}  // namespace platform
