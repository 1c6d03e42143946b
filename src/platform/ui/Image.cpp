#include "platform/ui/Image.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/JpegDecoder.h"
#include "platform/ui/PhoneFormatDecoder.h"
#include "platform/ui/PictureHeader.h"
#include "platform/ui/PixelMemory.h"
#include "platform/ui/ScaledPaint.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

// gdk-pixbuf (non-premultiplied RGBA bytes) → cairo ARGB32 (premultiplied native words).
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf) {
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    int dstStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const guchar* s = src + y * srcStride;
        auto* d = reinterpret_cast<uint32_t*>(dst + y * dstStride);
        for (int x = 0; x < w; ++x, s += channels) {
            uint32_t a = alpha ? s[3] : 255;
            uint32_t r = (s[0] * a + 127) / 255, g = (s[1] * a + 127) / 255, b = (s[2] * a + 127) / 255;
            d[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

uint32_t unpremultiply(uint32_t px) {
    uint32_t a = px >> 24;
    if (a == 0) return 0;
    uint32_t r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
    if (a < 255) {
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
    }
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The picture formats the app meets (from the camera, the service and its resources),
// told by their first bytes. Anything else is refused before any decoder sees it, so
// bytes from the network never reach gdk-pixbuf's rarer loaders.
const char* sniff(const std::string& b) {
    auto starts = [&](const char* magic, size_t n) { return b.size() >= n && b.compare(0, n, magic, n) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return "png";
    if (starts("\xff\xd8\xff", 3)) return "jpeg";
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
    if (starts("BM", 2) && b.size() > 26) return "bmp";
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return "tiff";
    if (looksLikeWebp(b)) return "webp";
    if (looksLikeHeif(b)) return "heif";
    return nullptr;
}

bool isType(const char* type, const char* wanted) { return type && std::string_view(type) == wanted; }

// A picture gdk-pixbuf reads (GIF, BMP, TIFF): its size is read from its header first, and
// past kMaxDecodedPixels it is refused before gdk-pixbuf sees a byte, as its loaders
// allocate the whole picture (GIF's whole logical screen) as soon as they read the header.
// The signal is a second guard, for a loader that reports a size of its own.
struct LoaderGuard {
    bool tooLarge = false;
};

bool withinDecodedPixels(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width * height <= uint64_t(kMaxDecodedPixels);
}

void onSizePrepared(GdkPixbufLoader*, int width, int height, gpointer data) {
    if (!withinDecodedPixels(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0))))
        static_cast<LoaderGuard*>(data)->tooLarge = true;
}

GdkPixbuf* decode(const std::string& whole) {
    const char* type = sniff(whole);
    if (!type) return nullptr;
    const auto extent = pictureExtent(type, whole);
    if (!extent || !withinDecodedPixels(extent->width, extent->height)) return nullptr;
    // A GIF is read up to the end of its first picture, the one shown: the frames of an
    // animation after it would each be kept in memory. A trailer is put after it, which
    // many files lack.
    std::string firstFrame;
    if (isType(type, "gif")) {
        const auto frame = gifFirstFrame(whole);
        firstFrame.assign(whole, 0, frame->end);
        if (frame->whole) firstFrame += '\x3b';
    }
    const std::string& bytes = isType(type, "gif") ? firstFrame : whole;
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &error);
    if (!loader) {
        if (error) g_error_free(error);
        return nullptr;
    }
    LoaderGuard guard;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &guard);
    // Written in pieces, so that a picture found too large stops before it is decoded.
    constexpr size_t kPiece = 64 * 1024;
    bool ok = true;
    for (size_t at = 0; ok && at < bytes.size() && !guard.tooLarge; at += kPiece) {
        const size_t length = std::min(kPiece, bytes.size() - at);
        ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), length, &error);
        if (error) {
            g_error_free(error);
            error = nullptr;
        }
    }
    ok = ok && !guard.tooLarge;
    // Closing fails for a GIF cut short; what was read of it is shown, as far as it goes
    // (the rest transparent, as the loader composes onto a cleared screen), as picture
    // viewers show a download that stopped.
    const bool closed = gdk_pixbuf_loader_close(loader, &error);
    if (error) g_error_free(error);
    GdkPixbuf* pixbuf = nullptr;
    if (ok && (closed || isType(type, "gif"))) {
        if (GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader)) {
            // Camera pictures carry their orientation; show them upright.
            pixbuf = gdk_pixbuf_apply_embedded_orientation(p);
        }
    }
    g_object_unref(loader);
    return pixbuf;
}

// libpng reads straight into a surface whose pages are mapped in at once (makePixelSurface),
// premultiplying each row as it is read, as cairo's own PNG reader does: no pixbuf to fill
// and convert, no buffer faulted in page by page. The pixels are those gdk-pixbuf gives.
// Null when the bytes are broken before any row, or the picture is larger than
// kMaxDecodedPixels (told by its header, before anything is allocated). The bytes are
// handed to libpng's progressive reader, which gives each row as soon as its data is in:
// a file cut short (or broken) after some rows is shown as far as it goes, the rest
// transparent, as picture viewers show a download that stopped.
struct PngReading {
    cairo_surface_t* surface = nullptr;
    unsigned char* pixels = nullptr;
    size_t stride = 0;
    png_uint_32 height = 0;
    size_t rowsRead = 0;  // rows decoded into the surface (each pass's, for an interlaced one)
};

void failPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignorePngWarning(png_structp, png_const_charp) {}

// Four pixels as four native words: what the opaque rows are looked at and reordered in,
// a block at a time (the row loops of a large picture cost more than inflating it).
using FourPixels = uint32_t __attribute__((vector_size(16)));

// Whether every pixel of the row of RGBA bytes is opaque.
bool rowOpaque(const png_byte* data, png_size_t pixels) {
    FourPixels all = {~0u, ~0u, ~0u, ~0u};
    png_size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        FourPixels block;
        std::memcpy(&block, data + i * 4, sizeof block);
        all &= block;
    }
    // R, G, B, A in memory: the alpha is each native word's high byte.
    uint32_t alpha = (all[0] & all[1] & all[2] & all[3]) >> 24;
    for (; i < pixels; ++i) alpha &= data[i * 4 + 3];
    return alpha == 0xff;
}

// R, G, B, A in memory (A << 24 | B << 16 | G << 8 | R) to an opaque pixel's native word
// (A << 24 | R << 16 | G << 8 | B): only the red and blue change places.
FourPixels opaqueReordered(FourPixels rgba) {
    return (rgba & 0xff00ff00u) | (rgba & 0xffu) << 16 | (rgba >> 16 & 0xffu);
}

// One pixel of RGBA bytes as cairo's premultiplied native word (a*c/255, rounded).
uint32_t premultiplied(const png_byte* p) {
    const uint32_t a = p[3];
    if (a == 0xff) return 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    if (a == 0) return 0;
    auto times = [a](uint32_t c) {
        const uint32_t t = a * c + 0x80;
        return ((t >> 8) + t) >> 8;
    };
    return a << 24 | times(p[0]) << 16 | times(p[1]) << 8 | times(p[2]);
}

// RGBA bytes to cairo's premultiplied native words, in place.
void premultiplyPngRow(png_structp, png_row_infop row, png_bytep data) {
    const png_size_t pixels = row->rowbytes / 4;
    png_size_t i = 0;
    // Most rows of the app's own pictures are opaque: such a row is only reordered, and in
    // the others a block of four opaque (or clear) pixels is taken at once.
    if (rowOpaque(data, pixels)) {
        for (; i + 4 <= pixels; i += 4) {
            FourPixels block;
            std::memcpy(&block, data + i * 4, sizeof block);
            block = opaqueReordered(block);
            std::memcpy(data + i * 4, &block, sizeof block);
        }
    } else {
        for (; i + 4 <= pixels; i += 4) {
            FourPixels block;
            std::memcpy(&block, data + i * 4, sizeof block);
            if ((block[0] & block[1] & block[2] & block[3]) >> 24 == 0xff) {
                block = opaqueReordered(block);
            } else if ((block[0] | block[1] | block[2] | block[3]) >> 24 == 0) {
                block = FourPixels{0, 0, 0, 0};
            } else {
                for (int k = 0; k < 4; ++k) block[k] = premultiplied(data + (i + png_size_t(k)) * 4);
            }
            std::memcpy(data + i * 4, &block, sizeof block);
        }
    }
    for (; i < pixels; ++i) {
        const uint32_t pixel = premultiplied(data + i * 4);
        std::memcpy(data + i * 4, &pixel, 4);
    }
}

void pngHeaderRead(png_structp png, png_infop info) {
    auto& reading = *static_cast<PngReading*>(png_get_progressive_ptr(png));
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || uint64_t(width) * height > uint64_t(kMaxDecodedPixels)) png_longjmp(png, 1);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (depth < 8) png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_read_user_transform_fn(png, premultiplyPngRow);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_longjmp(png, 1);
    reading.surface = makePixelSurface(int(width), int(height), PixelLife::Kept);
    if (!reading.surface) png_longjmp(png, 1);
    cairo_surface_flush(reading.surface);
    reading.pixels = cairo_image_surface_get_data(reading.surface);
    reading.stride = size_t(cairo_image_surface_get_stride(reading.surface));
    reading.height = height;
}

void pngRowRead(png_structp png, png_bytep row, png_uint_32 number, int) {
    auto& reading = *static_cast<PngReading*>(png_get_progressive_ptr(png));
    if (!row || number >= reading.height) return;
    // An interlaced picture's later passes fill in between the pixels of the earlier ones.
    png_progressive_combine_row(png, reading.pixels + size_t(number) * reading.stride, row);
    ++reading.rowsRead;
}

cairo_surface_t* decodePng(const std::string& bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    PngReading reading;
    if (!setjmp(png_jmpbuf(png))) {
        if (!info) png_longjmp(png, 1);
        png_set_progressive_read_fn(png, &reading, pngHeaderRead, pngRowRead, nullptr);
#ifdef PNG_IGNORE_ADLER32
        // Every chunk's bytes are checked against their CRC already; zlib's own sum over the
        // inflated pixels would check them a second time, at a fifth of the decoding's cost.
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
        png_process_data(png, info, reinterpret_cast<png_bytep>(const_cast<char*>(bytes.data())), bytes.size());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (reading.surface && reading.rowsRead == 0) {
        cairo_surface_destroy(reading.surface);
        return nullptr;
    }
    if (reading.surface) cairo_surface_mark_dirty(reading.surface);
    return reading.surface;
}

// EXIF 1-8 as the handset names them.
ImageOrientation orientationForExif(int exif) {
    using O = ImageOrientation;
    static const O byExif[] = {O::Up, O::Up, O::UpMirrored, O::Down, O::DownMirrored,
                               O::LeftMirrored, O::Right, O::RightMirrored, O::Left};
    return exif >= 1 && exif <= 8 ? byExif[exif] : O::Up;
}

// Pictures by resource name. A small one is kept for good: screens make and drop cells (a
// list measuring its rows with cells made for the purpose), and each would decode its icons
// again; the resources' small pictures all together take under 3 MB. A large one is kept
// while something shows it.
struct NamedPicture {
    std::weak_ptr<Image> shown;
    ImageRef kept;
};
std::mutex namedMutex;
std::map<std::string, NamedPicture> namedCache;

void nameThePicture(const std::string& name, const ImageRef& image) {
    const bool small = std::size_t(image->pixelWidth()) * std::size_t(image->pixelHeight()) * 4 <=
                       Image::kKeptNamedPictureBytes;
    std::lock_guard guard(namedMutex);
    namedCache[name] = {image, small ? image : nullptr};
}

}  // namespace

Image::Image(cairo_surface_t* surface, double scale) : surface_(surface), scale_(scale > 0 ? scale : 1) {
    pixelWidth_ = cairo_image_surface_get_width(surface);
    pixelHeight_ = cairo_image_surface_get_height(surface);
    // Only small pictures are looked at: a swatch is a few pixels, and a photo never alike.
    if (pixelWidth_ * pixelHeight_ <= 64 && pixelWidth_ > 0 && pixelHeight_ > 0 &&
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const uint32_t first = *reinterpret_cast<const uint32_t*>(data);
        hasOneColour_ = true;
        for (int y = 0; y < pixelHeight_ && hasOneColour_; ++y)
            for (int x = 0; x < pixelWidth_ && hasOneColour_; ++x)
                hasOneColour_ = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x] == first;
        oneColour_ = first;
    }
}

namespace {

// Scaled copies of pictures, shared by all of them within a byte budget: the most recently
// drawn first, the least recently drawn dropped when a new one would go over. A picture's
// copies go with it.
class ScaledCopies {
public:
    static ScaledCopies& shared() {
        static auto* copies = new ScaledCopies;  // outlives pictures destroyed at exit
        return *copies;
    }

    // A new reference to the copy of `image` at that size, or nullptr.
    cairo_surface_t* find(const Image* image, int width, int height) {
        std::lock_guard guard(lock_);
        auto at = index_.find(Key{image, width, height});
        if (at == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, at->second);
        return cairo_surface_reference(at->second->surface);
    }
    void add(const Image* image, cairo_surface_t* surface) {
        const Key key{image, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
        const std::size_t bytes = std::size_t(cairo_image_surface_get_stride(surface)) * std::size_t(key.height);
        std::lock_guard guard(lock_);
        if (index_.count(key)) return;
        order_.push_front({key, cairo_surface_reference(surface), bytes});
        index_[key] = order_.begin();
        bytes_ += bytes;
        while (bytes_ > Image::kScaledCopiesBytes && order_.size() > 1) drop(std::prev(order_.end()));
    }
    void forget(const Image* image) {
        std::lock_guard guard(lock_);
        for (auto it = order_.begin(); it != order_.end();) {
            auto next = std::next(it);
            if (it->key.image == image) drop(it);
            it = next;
        }
    }
    std::size_t bytes() {
        std::lock_guard guard(lock_);
        return bytes_;
    }

private:
    struct Key {
        const Image* image;
        int width, height;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.image) ^ (std::size_t(k.width) << 20) ^ std::size_t(k.height);
        }
    };
    struct Entry {
        Key key;
        cairo_surface_t* surface;
        std::size_t bytes;
    };
    void drop(std::list<Entry>::iterator it) {
        bytes_ -= it->bytes;
        cairo_surface_destroy(it->surface);
        index_.erase(it->key);
        order_.erase(it);
    }

    std::mutex lock_;
    std::list<Entry> order_;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
    std::size_t bytes_ = 0;
};

}  // namespace

Image::~Image() {
    if (hasScaledCopies_) ScaledCopies::shared().forget(this);
    if (surface_) cairo_surface_destroy(surface_);
}

std::size_t Image::scaledCopiesBytes() { return ScaledCopies::shared().bytes(); }

cairo_surface_t* Image::scaledSurface(int width, int height) const {
    if (!surface_ || width < 1 || height < 1 || (width == pixelWidth_ && height == pixelHeight_) ||
        std::size_t(width) * std::size_t(height) * 4 > kLargestScaledCopyBytes)
        return nullptr;
    auto& copies = ScaledCopies::shared();
    if (hasScaledCopies_)
        if (cairo_surface_t* kept = copies.find(this, width, height)) return kept;
    const uint64_t size = uint64_t(width) << 32 | uint32_t(height);
    if (lastScaledSize_.exchange(size) != size) return nullptr;
    cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scaled);
        return nullptr;
    }
    // As a drawing scales it.
    cairo_t* cr = cairo_create(scaled);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    paintScaled(cr, surface_, double(width) / pixelWidth_, double(height) / pixelHeight_);
    cairo_destroy(cr);
    cairo_surface_flush(scaled);
    hasScaledCopies_ = true;
    copies.add(this, scaled);
    return scaled;
}

ImageRef Image::fromSurface(cairo_surface_t* surface, double scale) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    cairo_surface_flush(surface);
    return ImageRef(new Image(cairo_surface_reference(surface), scale));
}

namespace {
std::mutex& decodeWatcherMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(int, int, bool)>& decodeWatcher() {
    static std::function<void(int, int, bool)> watcher;
    return watcher;
}
}  // namespace

void Image::setDecodeWatcher(std::function<void(int pixelWidth, int pixelHeight, bool onMainThread)> watcher) {
    std::lock_guard lock(decodeWatcherMutex());
    decodeWatcher() = std::move(watcher);
}

ImageRef Image::imageWithData(const std::string& bytes, double scale, int shorterSideAtLeast) {
    ImageRef image = decodeData(bytes, scale, shorterSideAtLeast);
    if (image) {
        std::function<void(int, int, bool)> watcher;
        {
            std::lock_guard lock(decodeWatcherMutex());
            watcher = decodeWatcher();
        }
        if (watcher) watcher(image->pixelWidth(), image->pixelHeight(), isMainThread());
    }
    return image;
}

ImageRef Image::decodeData(const std::string& bytes, double scale, int shorterSideAtLeast) {
    const char* type = sniff(bytes);
    if (isType(type, "webp") || isType(type, "heif")) {
        cairo_surface_t* surface = isType(type, "webp") ? decodeWebp(bytes) : decodeHeif(bytes);
        return surface ? ImageRef(new Image(surface, scale)) : nullptr;
    }
    if (isType(type, "jpeg")) {
        JpegDecoding jpeg = decodeJpeg(bytes, shorterSideAtLeast);
        if (jpeg.outcome == JpegDecoding::Outcome::NotPicture) return nullptr;
        if (jpeg.outcome == JpegDecoding::Outcome::Decoded) {
            scale *= jpeg.sizeFraction;
            ImageRef image;
            if (jpeg.exifOrientation == 1) {
                image = ImageRef(new Image(jpeg.surface, scale));
            } else {
                // A camera's turned photo is shown upright, pixel for pixel, at the scale asked for.
                auto turned = ImageRef(new Image(jpeg.surface, 1));
                turned->orientation_ = orientationForExif(jpeg.exifOrientation);
                auto upright = uprightImage(turned);
                image = upright ? fromSurface(upright->surface(), scale) : nullptr;
            }
            if (image) image->opaque_ = true;
            return image;
        }
    }
    if (isType(type, "png")) {
        cairo_surface_t* surface = decodePng(bytes);
        return surface ? ImageRef(new Image(surface, scale)) : nullptr;
    }
    GdkPixbuf* pixbuf = decode(bytes);
    if (!pixbuf) return nullptr;
    cairo_surface_t* surface = surfaceFromPixbuf(pixbuf);
    g_object_unref(pixbuf);
    if (!surface) return nullptr;
    return ImageRef(new Image(surface, scale));
}

void Image::decodeInBackground(std::string bytes, std::function<void(ImageRef)> done) {
    dispatchBackground([bytes = std::move(bytes), done = std::move(done)]() mutable {
        ImageRef image = bytes.empty() ? nullptr : imageWithData(bytes);
        bytes = {};
        dispatchMain([image = std::move(image), done = std::move(done)] { done(image); });
    });
}

void Image::decodeFileInBackground(std::filesystem::path path, std::size_t byteLimit,
                                   std::function<void(ImageRef)> done) {
    dispatchBackground([path = std::move(path), byteLimit, done = std::move(done)]() mutable {
        const auto bytes = readFile(path, byteLimit);
        ImageRef image = bytes && !bytes->empty() ? imageWithData(*bytes) : nullptr;
        dispatchMain([image = std::move(image), done = std::move(done)] { done(image); });
    });
}

const char* Image::pictureType(const std::string& head) { return sniff(head); }

bool Image::isPicture(const std::string& bytes) {
    const char* type = sniff(bytes);
    if (isType(type, "webp") || isType(type, "heif") || isType(type, "png")) return imageWithData(bytes) != nullptr;
    if (isType(type, "jpeg")) {
        JpegDecoding jpeg = decodeJpeg(bytes);
        if (jpeg.surface) cairo_surface_destroy(jpeg.surface);
        if (jpeg.outcome != JpegDecoding::Outcome::Unhandled) return jpeg.outcome == JpegDecoding::Outcome::Decoded;
    }
    GdkPixbuf* pixbuf = decode(bytes);
    if (!pixbuf) return false;
    g_object_unref(pixbuf);
    return true;
}

ImageRef Image::imageWithContentsOfFile(const std::filesystem::path& path) { return imageWithContentsOfFile(path, 0); }

ImageRef Image::imageWithContentsOfFile(const std::filesystem::path& path, int shorterSideAtLeast) {
    auto bytes = readFile(path);
    if (!bytes) return nullptr;
    std::string stem = path.stem().string();
    double scale = stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0   ? 2
                   : stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0 ? 3
                                                                                    : 1;
    return imageWithData(*bytes, scale, shorterSideAtLeast);
}

namespace {
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size,
                     (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}
struct KeptFilePicture {
    FileStamp stamp;
    ImageRef image;
    unsigned long long used = 0;
};
std::mutex keptFilesMutex;
std::unordered_map<std::string, KeptFilePicture> keptFiles;
unsigned long long keptFilesUse = 0;
}  // namespace

namespace {
ImageRef keptPictureStamped(const std::filesystem::path& path, const FileStamp& stamp) {
    std::lock_guard guard(keptFilesMutex);
    auto it = keptFiles.find(path.string());
    if (it == keptFiles.end() || !(it->second.stamp == stamp)) return nullptr;
    it->second.used = ++keptFilesUse;
    return it->second.image;
}

// When the store is full the picture used longest ago goes, so the pictures on screen stay.
void keepPictureStamped(const std::filesystem::path& path, const FileStamp& stamp, const ImageRef& image) {
    std::lock_guard guard(keptFilesMutex);
    if (keptFiles.size() >= Image::kKeptFilePictures && !keptFiles.count(path.string())) {
        auto oldest = std::min_element(keptFiles.begin(), keptFiles.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        keptFiles.erase(oldest);
    }
    keptFiles[path.string()] = {stamp, image, ++keptFilesUse};
}
}  // namespace

ImageRef Image::keptImageOfFile(const std::filesystem::path& path, std::size_t byteLimit) {
    // The stamp is taken before the bytes are read: a file changed in between is kept under
    // its older stamp and so decoded again next time, never shown stale.
    const auto stamp = stampOf(path);
    if (!stamp || stamp->size <= 0 || std::size_t(stamp->size) > byteLimit) return nullptr;
    if (auto kept = keptPictureStamped(path, *stamp)) return kept;
    auto bytes = readFile(path, byteLimit);
    if (!bytes || bytes->empty()) return nullptr;
    auto image = imageWithData(*bytes);
    if (!image) return nullptr;
    keepPictureStamped(path, *stamp, image);
    return image;
}

ImageRef Image::keptImageOfFileIfAny(const std::filesystem::path& path) {
    const auto stamp = stampOf(path);
    return stamp ? keptPictureStamped(path, *stamp) : nullptr;
}

void Image::keepImageOfFile(const std::filesystem::path& path, const ImageRef& image) {
    if (!image) return;
    if (const auto stamp = stampOf(path)) keepPictureStamped(path, *stamp, image);
}

ImageRef Image::imageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    {
        std::lock_guard guard(namedMutex);
        if (auto it = namedCache.find(name); it != namedCache.end())
            if (auto image = it->second.shown.lock()) return image;
    }
    std::filesystem::path p(name);
    std::string ext = p.extension().string();
    std::string base = ext.empty() ? name : name.substr(0, name.size() - ext.size());
    std::vector<std::string> candidates;
    if (ext.empty()) {
        candidates = {base + "@2x.png", base + ".png", base + "@2x.jpg", base + ".jpg", base};
    } else {
        candidates = {base + "@2x" + ext, name};
    }
    for (auto& c : candidates) {
        auto path = Paths::resourcePath(c);
        if (path.empty()) continue;
        if (auto image = imageWithContentsOfFile(path)) {
            nameThePicture(name, image);
            return image;
        }
    }
    log("missing picture resource \"%s\"", name.c_str());
    auto placeholder = placeholderFor(name);
    nameThePicture(name, placeholder);
    return placeholder;
}

ImageRef Image::placeholderFor(const std::string& name) {
    // A grey tile with a frame, a cross and the name, at screen scale.
    Size size{60, 30};
    auto context = makeImageContext(size, 2);
    Rect box{0, 0, size.width, size.height};
    context->fillRect(box, Color::white(0.85));
    context->setStrokeColor(Color::white(0.55));
    context->strokeRect(box);
    context->drawLine({0, 0}, {size.width, size.height});
    context->drawLine({size.width, 0}, {0, size.height});
    context->drawText(name, box.insetBy(2, 2), Font::systemFontOfSize(8), Color::rgb255(200, 0, 0),
                      TextAlignment::Center, LineBreakMode::CharWrap, 3);
    auto image = context->image();
    image->missingName_ = name;
    return image;
}

ImageRef Image::imageWithColor(const Color& color, Size size) {
    int w = std::max(1, int(std::lround(size.width))), h = std::max(1, int(std::lround(size.height)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return ImageRef(new Image(surface, 1));
}

std::string Image::encode(const char* type, int quality) const {
    bool jpeg = std::string(type) == "jpeg";
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, !jpeg, 8, pixelWidth_, pixelHeight_);
    if (!pixbuf) return {};
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* dst = gdk_pixbuf_get_pixels(pixbuf);
    cairo_surface_flush(surface_);
    const unsigned char* src = cairo_image_surface_get_data(surface_);
    int srcStride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < pixelHeight_; ++y) {
        auto* s = reinterpret_cast<const uint32_t*>(src + y * srcStride);
        guchar* d = dst + y * stride;
        for (int x = 0; x < pixelWidth_; ++x, d += channels) {
            // JPEG: premultiplied values are the picture over black.
            uint32_t px = jpeg ? s[x] : unpremultiply(s[x]);
            d[0] = guchar((px >> 16) & 0xff);
            d[1] = guchar((px >> 8) & 0xff);
            d[2] = guchar(px & 0xff);
            if (!jpeg) d[3] = guchar(px >> 24);
        }
    }
    gchar* buffer = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    bool ok;
    if (jpeg) {
        std::string q = std::to_string(std::clamp(quality, 0, 100));
        ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "jpeg", &error, "quality", q.c_str(), nullptr);
    } else {
        ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", &error, nullptr);
    }
    g_object_unref(pixbuf);
    if (error) g_error_free(error);
    std::string out;
    if (ok && buffer) out.assign(buffer, length);
    g_free(buffer);
    return out;
}

std::string Image::pngData() const { return encode("png", 0); }

std::string Image::jpegData(double quality) const {
    return encode("jpeg", int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}

ImageRef Image::redrawnToSize(Size size, double scale) const {
    if (scale <= 0) scale = 1;
    int w = std::max(1, int(std::lround(size.width * scale))), h = std::max(1, int(std::lround(size.height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, double(w) / pixelWidth_, double(h) / pixelHeight_);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto redrawn = ImageRef(new Image(surface, scale));
    // Stretched to the edges (the edge pixels extend): an opaque picture stays opaque.
    redrawn->opaque_ = opaque_;
    return redrawn;
}

ImageRef Image::tintedWithColor(const Color& color) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_paint(cr);
    // Keep the colour only where the picture has coverage.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto image = ImageRef(new Image(surface, scale_));
    image->caps_ = caps_;
    image->leftCap_ = leftCap_;
    image->topCap_ = topCap_;
    return image;
}

ImageRef Image::copyWithCaps(const EdgeInsets& caps, int left, int top) const {
    auto image = ImageRef(new Image(cairo_surface_reference(surface_), scale_));
    image->caps_ = caps;
    image->leftCap_ = left;
    image->topCap_ = top;
    return image;
}

ImageRef Image::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
    Size s = size();
    EdgeInsets caps;
    if (leftCapWidth > 0) {
        caps.left = leftCapWidth;
        caps.right = std::max(0.0, s.width - leftCapWidth - 1);
    }
    if (topCapHeight > 0) {
        caps.top = topCapHeight;
        caps.bottom = std::max(0.0, s.height - topCapHeight - 1);
    }
    return copyWithCaps(caps, leftCapWidth, topCapHeight);
}

ImageRef Image::resizableImageWithCapInsets(const EdgeInsets& insets) const {
    return copyWithCaps(insets, int(insets.left), int(insets.top));
}

uint32_t Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) return 0;
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    return unpremultiply(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
}

Color Image::colorAt(int x, int y) const {
    uint32_t px = pixelAt(x, y);
    return Color::rgba(((px >> 16) & 0xff) / 255.0, ((px >> 8) & 0xff) / 255.0, (px & 0xff) / 255.0,
                       (px >> 24) / 255.0);
}

}  // namespace platform

namespace platform {

namespace {

bool quarterTurned(ImageOrientation o) {
    return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored ||
           o == ImageOrientation::RightMirrored;
}

// Whole pixels for a computed length: a hair over a whole number (rounding noise of a
// turn) does not add a pixel.
int wholePixels(double length) { return std::max(1, int(std::ceil(length - 1e-6))); }

cairo_surface_t* newCanvas(int w, int h) { return makePixelSurface(w, h); }

cairo_matrix_t cairoMatrix(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

}  // namespace

Size Image::size() const {
    double w = double(pixelWidth_) / scale_, h = double(pixelHeight_) / scale_;
    return quarterTurned(orientation_) ? Size{h, w} : Size{w, h};
}

ImageRef Image::withOrientation(ImageOrientation orientation) const {
    auto image = copyWithCaps(caps_, leftCap_, topCap_);
    image->orientation_ = orientation;
    return image;
}

namespace {

// The canvas a turn by `radians` needs: the turned picture's bounding box in whole pixels.
struct TurnCanvas {
    int width, height;
};
TurnCanvas turnCanvasFor(int pixelWidth, int pixelHeight, double radians) {
    const double cs = std::fabs(std::cos(radians)), sn = std::fabs(std::sin(radians));
    return {wholePixels(pixelWidth * cs + pixelHeight * sn), wholePixels(pixelWidth * sn + pixelHeight * cs)};
}

// A rectangle in whole pixels (edges toward zero, as an integer cut takes them) limited to
// width x height; empty when it does not meet them.
struct PixelBox {
    long x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};
PixelBox wholePixelBox(const Rect& rect, long width, long height) {
    long x0 = long(std::trunc(rect.x())), y0 = long(std::trunc(rect.y()));
    long x1 = x0 + long(std::trunc(rect.width())), y1 = y0 + long(std::trunc(rect.height()));
    return {std::max(0L, x0), std::max(0L, y0), std::min(width, x1), std::min(height, y1)};
}

// Draws `source` turned by `radians` about the centre of a `canvas`-sized box into
// `target`, whose pixel (0, 0) is the box's pixel `origin`. Large targets are drawn in
// horizontal bands on several threads: each band is its own cairo surface over the same
// pixels, so the threads share only the source, which they read.
void drawTurned(cairo_surface_t* source, double radians, TurnCanvas canvas, cairo_surface_t* target, long originX,
                long originY) {
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    unsigned char* pixels = cairo_image_surface_get_data(target);
    const double sourceWidth = cairo_image_surface_get_width(source), sourceHeight = cairo_image_surface_get_height(source);
    auto drawBand = [=](int top, int bottom) {
        cairo_surface_t* band = cairo_image_surface_create_for_data(pixels + size_t(top) * size_t(stride),
                                                                    CAIRO_FORMAT_ARGB32, width, bottom - top, stride);
        cairo_t* cr = cairo_create(band);
        cairo_translate(cr, -double(originX), -double(originY + top));
        cairo_translate(cr, canvas.width / 2.0, canvas.height / 2.0);
        cairo_rotate(cr, radians);
        cairo_set_source_surface(cr, source, -sourceWidth / 2.0, -sourceHeight / 2.0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_finish(band);
        cairo_surface_destroy(band);
    };
    cairo_surface_flush(target);
    const long area = long(width) * height;
    const int bands = area < 1'000'000 ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> helpers;
    const int bandHeight = (height + bands - 1) / bands;
    for (int b = 1; b < bands; ++b) {
        const int top = b * bandHeight, bottom = std::min(height, top + bandHeight);
        if (top < bottom) helpers.emplace_back(drawBand, top, bottom);
    }
    drawBand(0, std::min(height, bandHeight));
    for (auto& helper : helpers) helper.join();
    cairo_surface_mark_dirty(target);
}

}  // namespace

ImageRef Image::rotatedByRadians(double radians) const {
    const TurnCanvas canvas = turnCanvasFor(pixelWidth_, pixelHeight_, radians);
    cairo_surface_t* surface = newCanvas(canvas.width, canvas.height);
    if (!surface) return nullptr;
    drawTurned(surface_, radians, canvas, surface, 0, 0);
    auto image = ImageRef(new Image(surface, scale_));
    image->orientation_ = orientation_;
    return image;
}

ImageRef Image::rotatedByRadiansCroppedToRect(double radians, const Rect& pixelRect) const {
    const TurnCanvas canvas = turnCanvasFor(pixelWidth_, pixelHeight_, radians);
    const PixelBox box = wholePixelBox(pixelRect, canvas.width, canvas.height);
    if (box.empty()) return nullptr;
    cairo_surface_t* surface = newCanvas(int(box.x1 - box.x0), int(box.y1 - box.y0));
    if (!surface) return nullptr;
    drawTurned(surface_, radians, canvas, surface, box.x0, box.y0);
    auto image = ImageRef(new Image(surface, scale_));
    image->orientation_ = orientation_;
    return image;
}

ImageRef Image::croppedToRect(const Rect& pixelRect) const {
    const PixelBox box = wholePixelBox(pixelRect, pixelWidth_, pixelHeight_);
    if (box.empty()) return nullptr;
    const long x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
    cairo_surface_t* surface = newCanvas(int(x1 - x0), int(y1 - y0));
    if (!surface) return nullptr;
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface_, -double(x0), -double(y0));
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto image = ImageRef(new Image(surface, scale_));
    image->orientation_ = orientation_;
    return image;
}

ImageRef Image::drawnUnderTransform(Size canvas, double scale, const AffineTransform& transform,
                                    const Rect& drawRect) const {
    if (scale <= 0) scale = 1;
    cairo_surface_t* surface = newCanvas(wholePixels(canvas.width * scale), wholePixels(canvas.height * scale));
    if (!surface) return nullptr;
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_matrix_t m = cairoMatrix(transform);
    cairo_transform(cr, &m);
    cairo_rectangle(cr, drawRect.x(), drawRect.y(), drawRect.width(), drawRect.height());
    cairo_clip(cr);
    cairo_translate(cr, drawRect.x(), drawRect.y());
    cairo_scale(cr, drawRect.width() / pixelWidth_, drawRect.height() / pixelHeight_);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return ImageRef(new Image(surface, scale));
}

ImageRef Image::flippedVertically() const {
    double w = double(pixelWidth_) / scale_, h = double(pixelHeight_) / scale_;
    return drawnUnderTransform({w, h}, scale_, {1, 0, 0, -1, 0, h}, {0, 0, w, h});
}

ImageRef Image::flippedHorizontally() const {
    double w = double(pixelWidth_) / scale_, h = double(pixelHeight_) / scale_;
    return drawnUnderTransform({w, h}, scale_, {-1, 0, 0, 1, w, 0}, {0, 0, w, h});
}

ImageRef Image::uprightImage(const ImageRef& image) {
    if (!image || image->orientation_ == ImageOrientation::Up) return image;
    const Size shown = image->size();
    const double width = shown.width, height = shown.height;
    using O = ImageOrientation;
    const O o = image->orientation_;
    // The turn is worked out in a y-up space, where a picture is drawn with its first row
    // at the top of its rectangle: first flip the canvas to y-up.
    AffineTransform t = AffineTransform::translation(0, height);
    auto then = [&t](const AffineTransform& step) { t = step.concat(t); };
    then(AffineTransform::scale(1, -1));
    if (o == O::Down || o == O::DownMirrored) {
        then(AffineTransform::translation(width, height));
        then(AffineTransform::rotation(M_PI));
    } else if (o == O::Left || o == O::LeftMirrored) {
        then(AffineTransform::translation(width, 0));
        then(AffineTransform::rotation(M_PI / 2));
    } else if (o == O::Right || o == O::RightMirrored) {
        then(AffineTransform::translation(0, height));
        then(AffineTransform::rotation(-M_PI / 2));
    }
    if (o == O::UpMirrored || o == O::DownMirrored) {
        then(AffineTransform::translation(width, 0));
        then(AffineTransform::scale(-1, 1));
    } else if (o == O::LeftMirrored || o == O::RightMirrored) {
        then(AffineTransform::translation(height, 0));
        then(AffineTransform::scale(-1, 1));
    }
    const Rect drawn = quarterTurned(o) ? Rect{0, 0, height, width} : Rect{0, 0, width, height};
    // Drawn first row up in the y-up space.
    then(AffineTransform::translation(0, drawn.height()));
    then(AffineTransform::scale(1, -1));
    return image->drawnUnderTransform(shown, 1, t, drawn);
}

}  // namespace platform
