/*
 * Turns text into a square grid of dark and light modules, then draws such a grid as a picture.
 * encode copies the library's symbol into a QrMatrix and frees it, so render needs nothing from
 * the library.
 */
#include "platform/ui/QrEncoder.h"

#include "platform/ui/GraphicsContext.h"

#include "platform/Modules.h"

#include <qrencode.h>

#include <cmath>

// libqrencode loads with the first QR picture made: the app does not link it.
TIRRA_CALL_ON_FIRST_USE("libqrencode.so.4", QRcode*, QRcode_encodeData,
                        (int size, const unsigned char* data, int version, QRecLevel level), (size, data, version, level))
TIRRA_CALL_ON_FIRST_USE("libqrencode.so.4", void, QRcode_free, (QRcode * qrcode), (qrcode))

namespace platform {

std::optional<QrMatrix> QrEncoder::encode(const std::string& text, Level level, int version) {
    if (text.empty()) return std::nullopt;
    static const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    // A level out of range is moved to the nearest end, keeping the index inside the table.
    const QRecLevel ec = levels[level < L ? 0 : level > H ? 3 : level];
    // 8-bit data: the text's UTF-8 bytes as they are, whatever characters they hold.
    QRcode* code = QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char*>(text.data()),
                                     version < 0 ? 0 : version, ec);
    if (!code) return std::nullopt;
    QrMatrix matrix;
    matrix.width = code->width;
    matrix.modules.resize(std::size_t(code->width) * std::size_t(code->width));
    // Only the lowest bit of a library byte tells dark from light; the higher bits carry other
    // facts about the module.
    for (std::size_t i = 0; i < matrix.modules.size(); ++i) matrix.modules[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return matrix;
}

ImageRef QrEncoder::render(const QrMatrix& matrix, double size) {
    if (matrix.width <= 0 || size <= 0) return nullptr;
    constexpr double kScale = 2;
    constexpr int kMargin = 2;
    const int pixels = int(std::floor(size * kScale));
    const int span = matrix.width + 2 * kMargin;
    // The division rounds down and the rest goes to the margin. Width 21 at size 100 gives 200
    // pixels over a span of 25, so 8 a module; the symbol takes 168 and starts 16 pixels in. At
    // size 12 there are 24 pixels, less than one a module, and no picture is made.
    const int module = pixels / span;
    if (module < 1) return nullptr;
    // Whole pixels, so that no module edge is blended.
    const double offset = double((pixels - module * matrix.width) / 2) / kScale;
    const double step = double(module) / kScale;
    auto context = makeImageContext({size, size}, kScale, true);
    context->fillRect({0, 0, size, size}, Color::whiteColor());
    for (int y = 0; y < matrix.width; ++y)
        for (int x = 0; x < matrix.width; ++x)
            if (matrix.dark(x, y)) context->fillRect({offset + x * step, offset + y * step, step, step}, Color::black());
    return context->image();
}

}  // namespace platform
