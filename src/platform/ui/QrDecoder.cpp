/*
 * Turns a picture into one grey byte a pixel, hands the bytes to a reader found at run time, and
 * reports the text. decode does this in one go and returns nothing on failure; decodeImage runs it
 * and posts the outcome for the delegate.
 */
#include "platform/ui/QrDecoder.h"

#include "platform/Modules.h"
#include "platform/RunLoop.h"

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace platform {

std::optional<std::string> QrDecoder::decode(const Image& image) {
    cairo_surface_t* surface = image.surface();
    if (!surface) return std::nullopt;
    // Cairo may still hold back drawing, so the flush must come before the pixels are read
    // directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0) return std::nullopt;

    // Grey levels of the picture laid over white (premultiplied ARGB in, luminance out).
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = row[x];
            // Over white, a premultiplied channel gains 255 minus alpha: a fully clear pixel turns
            // 255, an opaque one keeps its value.
            const uint32_t clear = 255 - (pixel >> 24);
            const uint32_t r = ((pixel >> 16) & 0xFF) + clear;
            const uint32_t g = ((pixel >> 8) & 0xFF) + clear;
            const uint32_t b = (pixel & 0xFF) + clear;
            // The weights add up to 256, so the shift brings white back to exactly 255.
            grey[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8);
        }
    }

    // zxing-cpp reads it in a module of its own, loaded with the first picture looked through.
    auto entry = reinterpret_cast<Entry>(moduleSymbol(kModule, kEntry));
    std::string text;
    if (!entry || !entry(grey.data(), width, height, &text)) return std::nullopt;
    return text;
}

void QrDecoder::decodeImage(const ImageRef& image) {
    std::optional<std::string> text = image ? decode(*image) : std::nullopt;
    // The task holds the decoder alive until it has run, so a shared_ptr must already own it.
    auto self = shared_from_this();
    RunLoop::main().post([self, text] {
        auto delegate = self->delegate();
        if (!delegate) return;
        if (text)
            delegate->decoderDidDecode(*self, *text);
        else
            delegate->decoderFailedToDecode(*self, "no QR code in the picture");
    });
}

}  // namespace platform
