#include "platform/ui/PhoneFormatDecoder.h"

#include "platform/ui/JpegDecoder.h"
#include "platform/ui/PixelMemory.h"
#include "platform/Modules.h"

#include <cairo.h>
#include <libheif/heif.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace platform {

namespace {

// More pixels than this is no photo; a HEIF picture is decoded whole before it is scaled.
constexpr long kMaxSourcePixels = 64L * 1024 * 1024;

// libheif, reached through a table of the calls made here: the app does not link it, so it
// and its codecs (x265, libde265, dav1d, aom) load with the first HEIF picture, not with
// the program.
#define TIRRA_HEIF_CALLS(X) \
    X(heif_context_alloc) \
    X(heif_context_free) \
    X(heif_context_read_from_memory_without_copy) \
    X(heif_context_get_primary_image_handle) \
    X(heif_image_handle_release) \
    X(heif_image_handle_get_width) \
    X(heif_image_handle_get_height) \
    X(heif_image_handle_is_premultiplied_alpha) \
    X(heif_decode_image) \
    X(heif_image_release) \
    X(heif_image_get_width) \
    X(heif_image_get_height) \
    X(heif_image_scale_image) \
    X(heif_image_get_plane_readonly)

struct HeifCalls {
#define TIRRA_HEIF_POINTER(name) decltype(&::name) name = nullptr;
    TIRRA_HEIF_CALLS(TIRRA_HEIF_POINTER)
#undef TIRRA_HEIF_POINTER
};

// Loaded on the first call (thread-safe); null when libheif cannot be loaded (logged).
const HeifCalls* heifCalls() {
    static const std::optional<HeifCalls> calls = []() -> std::optional<HeifCalls> {
        HeifCalls table;
#define TIRRA_HEIF_LOOK_UP(name)                                                                  \
    table.name = reinterpret_cast<decltype(table.name)>(librarySymbol("libheif.so.1", #name)); \
    if (!table.name) return std::nullopt;
        TIRRA_HEIF_CALLS(TIRRA_HEIF_LOOK_UP)
#undef TIRRA_HEIF_LOOK_UP
        return table;
    }();
    return calls ? &*calls : nullptr;
}

bool littleEndian() {
    const uint32_t probe = 1;
    return *reinterpret_cast<const unsigned char*>(&probe) == 1;
}

// The size within kMaxDecodedPixels, its shape kept.
void boundedSize(int& width, int& height) {
    const double pixels = double(width) * height;
    if (pixels <= double(kMaxDecodedPixels)) return;
    const double fit = std::sqrt(double(kMaxDecodedPixels) / pixels);
    width = std::max(1, int(width * fit));
    height = std::max(1, int(height * fit));
}

}  // namespace

bool looksLikeWebp(const std::string& b) {
    return b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WEBP") == 0;
}

bool looksLikeHeif(const std::string& b) {
    if (b.size() < 12 || b.compare(4, 4, "ftyp") != 0) return false;
    static const char* const brands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"};
    return std::any_of(std::begin(brands), std::end(brands), [&](const char* brand) { return b.compare(8, 4, brand) == 0; });
}

cairo_surface_t* decodeWebp(const std::string& bytes) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return nullptr;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (WebPGetFeatures(data, bytes.size(), &config.input) != VP8_STATUS_OK) return nullptr;
    int width = config.input.width, height = config.input.height;
    if (width <= 0 || height <= 0 || long(width) * height > kMaxSourcePixels * 4) return nullptr;
    // Only lossy pixels are scaled as they decode, a few rows at a time. Lossless ones are
    // decoded whole at their stored size first (four bytes a pixel), and an alpha plane
    // (a byte a pixel) too: such pictures are bounded by their stored size.
    const bool lossless = config.input.format != 1;
    if (lossless && long(width) * height > kMaxDecodedPixels) return nullptr;
    if (config.input.has_alpha && long(width) * height > kMaxSourcePixels) return nullptr;
    boundedSize(width, height);
    if (width != config.input.width || height != config.input.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    }
    cairo_surface_t* surface = makePixelSurface(width, height);
    if (!surface) return nullptr;
    cairo_surface_flush(surface);
    // Straight into cairo's premultiplied native words.
    config.output.colorspace = littleEndian() ? MODE_bgrA : MODE_Argb;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = cairo_image_surface_get_data(surface);
    config.output.u.RGBA.stride = cairo_image_surface_get_stride(surface);
    config.output.u.RGBA.size = size_t(config.output.u.RGBA.stride) * height;
    const VP8StatusCode status = WebPDecode(data, bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

cairo_surface_t* decodeHeif(const std::string& bytes) {
    const HeifCalls* heif = heifCalls();
    if (!heif) return nullptr;
    std::unique_ptr<heif_context, decltype(heif->heif_context_free)> context(heif->heif_context_alloc(), heif->heif_context_free);
    if (!context) return nullptr;
    if (heif->heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code !=
        heif_error_Ok)
        return nullptr;
    heif_image_handle* rawHandle = nullptr;
    if (heif->heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return nullptr;
    std::unique_ptr<heif_image_handle, decltype(heif->heif_image_handle_release)> handle(rawHandle,
                                                                                    heif->heif_image_handle_release);
    const int storedWidth = heif->heif_image_handle_get_width(handle.get());
    const int storedHeight = heif->heif_image_handle_get_height(handle.get());
    if (storedWidth <= 0 || storedHeight <= 0 || long(storedWidth) * storedHeight > kMaxSourcePixels) return nullptr;
    heif_image* rawImage = nullptr;
    // Decoded as interleaved 8-bit RGBA, turned and mirrored as the file says.
    if (heif->heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return nullptr;
    std::unique_ptr<heif_image, decltype(heif->heif_image_release)> image(rawImage, heif->heif_image_release);
    int width = heif->heif_image_get_width(image.get(), heif_channel_interleaved);
    int height = heif->heif_image_get_height(image.get(), heif_channel_interleaved);
    if (width <= 0 || height <= 0) return nullptr;
    int boundedWidth = width, boundedHeight = height;
    boundedSize(boundedWidth, boundedHeight);
    if (boundedWidth != width || boundedHeight != height) {
        heif_image* scaled = nullptr;
        if (heif->heif_image_scale_image(image.get(), &scaled, boundedWidth, boundedHeight, nullptr).code != heif_error_Ok)
            return nullptr;
        image.reset(scaled);
        width = boundedWidth;
        height = boundedHeight;
    }
    int sourceStride = 0;
    const uint8_t* source = heif->heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &sourceStride);
    if (!source) return nullptr;
    const bool premultiplied = heif->heif_image_handle_is_premultiplied_alpha(handle.get());
    cairo_surface_t* surface = makePixelSurface(width, height);
    if (!surface) return nullptr;
    cairo_surface_flush(surface);
    unsigned char* target = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = source + size_t(y) * sourceStride;
        auto* d = reinterpret_cast<uint32_t*>(target + size_t(y) * stride);
        for (int x = 0; x < width; ++x, s += 4) {
            const uint32_t a = s[3];
            uint32_t r = s[0], g = s[1], b = s[2];
            if (!premultiplied && a < 255) r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
            d[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace platform
