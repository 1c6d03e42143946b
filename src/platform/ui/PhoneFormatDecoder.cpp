#include "platform/ui/PhoneFormatDecoder.h"

#include "platform/ui/JpegDecoder.h"
#include "platform/ui/PictureHeader.h"
#include "platform/ui/PixelMemory.h"
#include "platform/Modules.h"

#include <cairo.h>
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace platform {

namespace {

// More pixels than this is no photo.
constexpr long kMaxSourcePixels = 64L * 1024 * 1024;

// libheif decodes a picture whole, at its stored size, before it can be scaled (three or
// four bytes a pixel, and the codec's own planes meanwhile). So a HEIF picture is bounded
// by its stored size, as large as the 24-megapixel photos phones save (5712 x 4284) and no
// larger; and so is every picture libheif would hold for it, whatever the stored size
// says (a grid's or an overlay's canvas, a coded picture), read from the file first.
// libheif itself refuses any side past the longest the file claims, or kMaxHeifSide.
constexpr long kMaxHeifPixels = 25L * 1000 * 1000;
constexpr int kMaxHeifSide = 16384;

// libheif, reached through a table of the calls made here: the app does not link it, so it
// and its codecs (x265, libde265, dav1d, aom) load with the first HEIF picture, not with
// the program.
#define TIRRA_HEIF_CALLS(X) \
    X(heif_context_alloc) \
    X(heif_context_free) \
    X(heif_context_set_maximum_image_size_limit) \
    X(heif_context_read_from_memory_without_copy) \
    X(heif_context_get_primary_image_handle) \
    X(heif_image_handle_release) \
    X(heif_image_handle_get_width) \
    X(heif_image_handle_get_height) \
    X(heif_image_handle_get_ispe_width) \
    X(heif_image_handle_get_ispe_height) \
    X(heif_image_handle_is_premultiplied_alpha) \
    X(heif_decode_image) \
    X(heif_image_release) \
    X(heif_image_get_width) \
    X(heif_image_get_height) \
    X(heif_image_get_plane_readonly) \
    X(heif_image_get_bits_per_pixel) \
    X(heif_image_has_channel) \
    X(heif_decoding_options_alloc) \
    X(heif_decoding_options_free)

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
    // An animation shows its first frame, as a GIF does: the frame's own bitstream decodes
    // as a still picture.
    if (config.input.has_animation) {
        const WebPData whole{data, bytes.size()};
        WebPDemuxer* demuxer = WebPDemux(&whole);
        if (!demuxer) return nullptr;
        WebPIterator frame;
        std::string first;
        if (WebPDemuxGetFrame(demuxer, 1, &frame)) {
            first.assign(reinterpret_cast<const char*>(frame.fragment.bytes), frame.fragment.size);
            WebPDemuxReleaseIterator(&frame);
        }
        WebPDemuxDelete(demuxer);
        WebPBitstreamFeatures features;
        if (first.empty() || WebPGetFeatures(reinterpret_cast<const uint8_t*>(first.data()), first.size(), &features) != VP8_STATUS_OK ||
            features.has_animation)
            return nullptr;
        return decodeWebp(first);
    }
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
    // The canvases of grids and overlays and the coded pictures, read from the file itself:
    // libheif and its decoder take their sizes from their data, whatever the picture's own
    // size says, and reserve them whole.
    const auto canvas = heifLargestCanvas(bytes);
    if (!canvas || double(canvas->width) * double(canvas->height) > double(kMaxHeifPixels)) return nullptr;
    const HeifCalls* heif = heifCalls();
    if (!heif) return nullptr;
    std::unique_ptr<heif_context, decltype(heif->heif_context_free)> context(heif->heif_context_alloc(), heif->heif_context_free);
    if (!context) return nullptr;
    // libheif refuses a side at or past the limit, on reading and on composing.
    heif->heif_context_set_maximum_image_size_limit(context.get(), kMaxHeifSide + 1);
    if (heif->heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code !=
        heif_error_Ok)
        return nullptr;
    heif_image_handle* rawHandle = nullptr;
    if (heif->heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return nullptr;
    std::unique_ptr<heif_image_handle, decltype(heif->heif_image_handle_release)> handle(rawHandle,
                                                                                    heif->heif_image_handle_release);
    // The stored size (before the file's cropping and turning) and the size shown.
    const int storedWidth = heif->heif_image_handle_get_ispe_width(handle.get());
    const int storedHeight = heif->heif_image_handle_get_ispe_height(handle.get());
    const int shownWidth = heif->heif_image_handle_get_width(handle.get());
    const int shownHeight = heif->heif_image_handle_get_height(handle.get());
    if (storedWidth <= 0 || storedHeight <= 0 || long(storedWidth) * storedHeight > kMaxHeifPixels) return nullptr;
    if (shownWidth <= 0 || shownHeight <= 0 || long(shownWidth) * shownHeight > kMaxHeifPixels) return nullptr;
    heif->heif_context_set_maximum_image_size_limit(context.get(), std::max(storedWidth, storedHeight) + 1);
    // Decoded as planes of 8-bit red, green and blue (and alpha), turned and mirrored as
    // the file says: the form libheif composes a grid in, so that it hands back the picture
    // it composed rather than a copy in another form beside it.
    std::unique_ptr<heif_decoding_options, decltype(heif->heif_decoding_options_free)> options(
        heif->heif_decoding_options_alloc(), heif->heif_decoding_options_free);
    if (!options) return nullptr;
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    if (heif->heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_444, options.get()).code !=
        heif_error_Ok)
        return nullptr;
    std::unique_ptr<heif_image, decltype(heif->heif_image_release)> image(rawImage, heif->heif_image_release);
    const int decodedWidth = heif->heif_image_get_width(image.get(), heif_channel_R);
    const int decodedHeight = heif->heif_image_get_height(image.get(), heif_channel_R);
    if (decodedWidth <= 0 || decodedHeight <= 0) return nullptr;
    const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B, heif_channel_Alpha};
    const bool alpha = heif->heif_image_has_channel(image.get(), heif_channel_Alpha);
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int c = 0; c < (alpha ? 4 : 3); ++c) {
        // Every plane the picture's size, a byte a sample.
        if (heif->heif_image_get_width(image.get(), channels[c]) != decodedWidth ||
            heif->heif_image_get_height(image.get(), channels[c]) != decodedHeight ||
            heif->heif_image_get_bits_per_pixel(image.get(), channels[c]) != 8)
            return nullptr;
        planes[c] = heif->heif_image_get_plane_readonly(image.get(), channels[c], &strides[c]);
        if (!planes[c]) return nullptr;
    }
    // Scaled down (nearest pixel) straight into the surface when over kMaxDecodedPixels.
    int width = decodedWidth, height = decodedHeight;
    boundedSize(width, height);
    const bool premultiplied = heif->heif_image_handle_is_premultiplied_alpha(handle.get());
    cairo_surface_t* surface = makePixelSurface(width, height);
    if (!surface) return nullptr;
    cairo_surface_flush(surface);
    unsigned char* target = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const size_t sourceY = size_t(long(y) * decodedHeight / height);
        const uint8_t* red = planes[0] + sourceY * strides[0];
        const uint8_t* green = planes[1] + sourceY * strides[1];
        const uint8_t* blue = planes[2] + sourceY * strides[2];
        const uint8_t* opacity = alpha ? planes[3] + sourceY * strides[3] : nullptr;
        auto* d = reinterpret_cast<uint32_t*>(target + size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const size_t sourceX = size_t(long(x) * decodedWidth / width);
            const uint32_t a = opacity ? opacity[sourceX] : 255;
            uint32_t r = red[sourceX], g = green[sourceX], b = blue[sourceX];
            if (!premultiplied && a < 255) r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
            d[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace platform
