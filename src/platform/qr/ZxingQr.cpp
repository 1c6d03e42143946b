// The module's one entry (platform/ui/QrDecoder.h, QrDecoder::kEntry): the text of the QR
// code in a picture of grey levels, one byte a pixel.

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <string>

extern "C" __attribute__((visibility("default"))) bool tirra_qr_decode(const unsigned char* grey, int width,
                                                                        int height, std::string* text) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(ZXing::ImageView(grey, width, height, ZXing::ImageFormat::Lum), hints);
    if (!result.isValid() || result.format() != ZXing::BarcodeFormat::QRCode) return false;
    *text = result.text();
    return true;
}
