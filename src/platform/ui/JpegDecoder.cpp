#include "platform/ui/JpegDecoder.h"

#include "platform/ui/PixelMemory.h"

#include <cairo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace platform {

namespace {

// A header may claim any size up to 65,535 squared; more than this many pixels is no photo
// the app shows (decoding it, even scaled down, would only take long).
constexpr uint64_t kJpegMaxPixels = 256ull * 1024 * 1024;
// The most libjpeg may allocate for one picture: a file of several scans keeps all its
// coefficients while it decodes (4096 x 4096 in four full-size components: 128 MB), which
// for a huge picture would exhaust memory; past this the decoding fails (there is no
// backing store) and the bytes are no picture.
constexpr long kJpegMaxMemory = 160L * 1024 * 1024;

// The eighths (1-8) to decode a width x height picture at, so that it fits kMaxDecodedPixels.
unsigned eighthsFor(uint64_t width, uint64_t height) {
    unsigned eighths = 8;
    while (eighths > 1 && ((width * eighths + 7) / 8) * ((height * eighths + 7) / 8) > uint64_t(kMaxDecodedPixels))
        --eighths;
    return eighths;
}

// The fewest eighths (1, 2, 4 or 8: the scalings with a fast inverse DCT) that keep the
// shorter side of a width x height picture at least `shorterSide` pixels.
unsigned eighthsKeeping(uint64_t width, uint64_t height, int shorterSide) {
    if (shorterSide <= 0) return 8;
    const uint64_t shorter = std::min(width, height);
    unsigned eighths = 1;
    while (eighths < 8 && (shorter * eighths + 7) / 8 < uint64_t(shorterSide)) eighths *= 2;
    return eighths;
}

// CMYK as libjpeg gives it, four bytes a pixel, to opaque cairo pixels. Adobe's files (and
// so nearly all CMYK JPEGs) store the inks inverted.
void cmykRowToPixels(const unsigned char* cmyk, uint32_t* pixels, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        const uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
        pixels[x] = 0xff000000u | (r << 16) | (g << 8) | b;
    }
}

struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
    bool cutOff = false;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorTrap*>(info->err)->escape, 1);
}

// Warnings are not printed; a source that ran dry (a cut-off download) is noted: cut in
// the header it is no picture, cut in the pixels it is shown as far as it goes, the rest
// as libjpeg pads it (grey), as picture viewers show it.
void jpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegErrorTrap*>(info->err)->cutOff = true;
}

uint32_t readExifWord(const unsigned char* p, bool little, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[little ? bytes - 1 - i : i];
    return v;
}

// The part that may longjmp: only plain values live here, so nothing is skipped on the way out.
void readJpegInto(jpeg_decompress_struct& info, JpegErrorTrap& trap, const std::string& bytes,
                  int shorterSideAtLeast, JpegDecoding& result) {
    cairo_surface_t* volatile surface = nullptr;
    if (setjmp(trap.escape)) {
        if (surface) cairo_surface_destroy(surface);
        result = {};
        return;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || trap.cutOff) return;
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1) result.exifOrientation = exifOrientationIn(m->data, m->data_length);
    if (uint64_t(info.image_width) * info.image_height > kJpegMaxPixels) return;
    // A picture of more than one scan (every progressive one, and a baseline one that keeps
    // a scan per component) is decoded from the coefficients of its whole frame, held until
    // its last scan, however small it is decoded: a few kilobytes that claim 8192 x 8192
    // would take hundreds of megabytes. Past kMaxDecodedPixels, or when its coefficients
    // alone would pass the memory allowed, it is refused here, before any decoder (this one
    // or gdk-pixbuf's, which takes the colours this one leaves) reserves them; a picture of
    // one scan is decoded a band at a time.
    if (jpeg_has_multiple_scans(&info)) {
        uint64_t coefficientBytes = 0;
        for (int c = 0; c < info.num_components; ++c)
            coefficientBytes += uint64_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks *
                                DCTSIZE2 * sizeof(JCOEF);
        if (uint64_t(info.image_width) * info.image_height > uint64_t(kMaxDecodedPixels) ||
            coefficientBytes > uint64_t(kJpegMaxMemory))
            return;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_GRAYSCALE &&
        info.jpeg_color_space != JCS_RGB && !cmyk) {
        result.outcome = JpegDecoding::Outcome::Unhandled;
        return;
    }
    info.mem->max_memory_to_use = kJpegMaxMemory;
    const unsigned whole = eighthsFor(info.image_width, info.image_height);
    info.scale_num = std::min(whole, eighthsKeeping(info.image_width, info.image_height, shorterSideAtLeast));
    result.sizeFraction = double(info.scale_num) / whole;
    info.scale_denom = 8;
    // Cairo's ARGB32 is one native word per pixel; libjpeg-turbo writes those bytes directly,
    // with an opaque alpha (already premultiplied, as JPEG has no transparency). CMYK comes
    // as its four inks and is turned into colours a row at a time.
    const uint32_t probe = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    info.out_color_space = cmyk ? JCS_CMYK : littleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    const bool inverted = info.saw_Adobe_marker;
    jpeg_start_decompress(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    surface = makePixelSurface(width, height);
    if (!surface) {
        jpeg_abort_decompress(&info);
        return;
    }
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // CMYK rows are read into a row of the surface itself (four bytes a pixel, like the
    // pixels they become) and turned into colours there.
    JSAMPROW rows[16];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        JDIMENSION wanted = std::min<JDIMENSION>(16, info.output_height - first);
        for (JDIMENSION i = 0; i < wanted; ++i) rows[i] = pixels + size_t(first + i) * size_t(stride);
        const JDIMENSION got = jpeg_read_scanlines(&info, rows, wanted);
        if (got == 0) break;
        if (cmyk)
            for (JDIMENSION i = 0; i < got; ++i)
                cmykRowToPixels(rows[i], reinterpret_cast<uint32_t*>(rows[i]), width, inverted);
    }
    if (info.output_scanline < info.output_height) {
        cairo_surface_destroy(surface);
        surface = nullptr;
        jpeg_abort_decompress(&info);
        return;
    }
    jpeg_finish_decompress(&info);
    cairo_surface_mark_dirty(surface);
    result.surface = surface;
    result.outcome = JpegDecoding::Outcome::Decoded;
}

}  // namespace

int exifOrientationIn(const unsigned char* data, size_t size) {
    // "Exif\0\0", then a TIFF header ("II" or "MM", 42, the first directory's offset), then
    // that directory: a count and 12-byte entries; tag 0x0112 holds the orientation.
    if (size < 6 + 8 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
    const unsigned char* tiff = data + 6;
    const size_t length = size - 6;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I') little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M') little = false;
    else return 1;
    if (readExifWord(tiff + 2, little, 2) != 42) return 1;
    const size_t directory = readExifWord(tiff + 4, little, 4);
    if (directory > length || length - directory < 2) return 1;
    const size_t count = readExifWord(tiff + directory, little, 2);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + 12 * i;
        if (entry > length || length - entry < 12) return 1;
        if (readExifWord(tiff + entry, little, 2) != 0x0112) continue;
        // Type 3 (SHORT), one value, kept in the first two bytes of the value field.
        if (readExifWord(tiff + entry + 2, little, 2) != 3) return 1;
        const uint32_t value = readExifWord(tiff + entry + 8, little, 2);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

JpegDecoding decodeJpeg(const std::string& bytes, int shorterSideAtLeast) {
    JpegDecoding result;
    jpeg_decompress_struct info;
    JpegErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = jpegErrorExit;
    trap.manager.emit_message = jpegMessage;
    jpeg_create_decompress(&info);
    readJpegInto(info, trap, bytes, shorterSideAtLeast, result);
    jpeg_destroy_decompress(&info);
    return result;
}

}  // namespace platform
