/*
 * Draws test photos from a function that gives each upright pixel's colour, and reads results back
 * for checking. The JPEG and HEIC writers walk the stored picture's pixels and ask uprightPlace
 * where each lies in the upright one, so both turn pictures by the same table; the GIF writer
 * needs no turn and builds its bytes in memory. heifGrid reuses the coded data of a finished HEIC
 * file and wraps it in hand-made boxes. On the reading side, quartersIn samples a decoded picture
 * into four letters that tell which way up a quarters picture came out. The functions keep no
 * state between calls.
 */
#include "support/PhotoWriters.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Modules.h"

#include <jpeglib.h>
#include <libheif/heif.h>

// libheif (and the HEVC encoder under it) loads with the first HEIC picture written, not
// with each start of a test program: every test is a process of its own, and few write one.
#define TIRRA_HEIF_CALL(ret, name, params, args) TIRRA_CALL_ON_FIRST_USE("libheif.so.1", ret, name, params, args)
// Each libheif function called below has its line here, repeating the signature and then the
// arguments to pass on. A function newly used below needs a line too, or the call would refer to
// the library directly.
TIRRA_HEIF_CALL(heif_context*, heif_context_alloc, (void), ())
TIRRA_HEIF_CALL(void, heif_context_free, (heif_context * context), (context))
TIRRA_HEIF_CALL(heif_error, heif_context_get_encoder_for_format,
                (heif_context * context, heif_compression_format format, heif_encoder** encoder),
                (context, format, encoder))
TIRRA_HEIF_CALL(void, heif_encoder_release, (heif_encoder * encoder), (encoder))
TIRRA_HEIF_CALL(heif_error, heif_encoder_set_lossy_quality, (heif_encoder * encoder, int quality), (encoder, quality))
TIRRA_HEIF_CALL(heif_error, heif_image_create,
                (int width, int height, heif_colorspace colorspace, heif_chroma chroma, heif_image** image),
                (width, height, colorspace, chroma, image))
TIRRA_HEIF_CALL(void, heif_image_release, (const heif_image* image), (image))
TIRRA_HEIF_CALL(heif_error, heif_image_add_plane,
                (heif_image * image, heif_channel channel, int width, int height, int depth),
                (image, channel, width, height, depth))
TIRRA_HEIF_CALL(uint8_t*, heif_image_get_plane, (heif_image * image, heif_channel channel, int* stride),
                (image, channel, stride))
TIRRA_HEIF_CALL(heif_encoding_options*, heif_encoding_options_alloc, (void), ())
TIRRA_HEIF_CALL(void, heif_encoding_options_free, (heif_encoding_options * options), (options))
TIRRA_HEIF_CALL(heif_error, heif_context_encode_image,
                (heif_context * context, const heif_image* image, heif_encoder* encoder,
                 const heif_encoding_options* options, heif_image_handle** handle),
                (context, image, encoder, options, handle))
TIRRA_HEIF_CALL(heif_error, heif_context_write_to_file, (heif_context * context, const char* file), (context, file))
#undef TIRRA_HEIF_CALL

namespace testing_support {

namespace {

// An APP1 segment's payload holding one EXIF orientation entry (Motorola byte order).
std::string exifPayload(int orientation) {
    // Tag 0x0112 is a SHORT (type 3) with one value. In Motorola order a SHORT sits in the first
    // two bytes of the four-byte value field, so orientation 6 is stored as 0, 6, 0, 0.
    const unsigned char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8,  // header, directory at 8
                                  0, 1,                          // one entry
                                  0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<unsigned char>(orientation), 0, 0,
                                  0, 0, 0, 0};  // no next directory
    // The length 6 is given because the two zero bytes belong to the signature; without it the
    // string would stop after "Exif".
    return std::string("Exif\0\0", 6) + std::string(reinterpret_cast<const char*>(tiff), sizeof tiff);
}

// Where the stored picture's pixel (x, y) comes from in the upright one, for a reader that
// applies `orientation`; the stored size is swapped for the quarter turns (5-8).
void uprightPlace(int orientation, int x, int y, int storedWidth, int storedHeight, int& ux, int& uy) {
    // These are the last column and row, not the size, so that mirroring maps 0 to the far edge
    // and stays in range.
    const int w = storedWidth - 1, h = storedHeight - 1;
    switch (orientation) {
        case 2: ux = w - x, uy = y; break;
        case 3: ux = w - x, uy = h - y; break;
        case 4: ux = x, uy = h - y; break;
        case 5: ux = y, uy = x; break;
        // For a 64 x 32 picture with orientation 6 the stored size is 32 x 64, so h is 63: stored
        // (0, 0) comes from upright (63, 0), the top-right corner, and stored (0, 63) from upright
        // (0, 0).
        case 6: ux = h - y, uy = x; break;
        case 7: ux = h - y, uy = w - x; break;
        case 8: ux = y, uy = w - x; break;
        default: ux = x, uy = y; break;
    }
}

// Appends the low `bytes` bytes of the value, highest first: 258 in two bytes gives 1, 2. Higher
// bits are dropped, so the value must fit its field.
void putBig(std::string& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xff);
}

// ISO boxes as HEIF files nest them: a size, a type, and (a full box) a version and flags.
std::string box(const char* type, const std::string& payload) {
    std::string b;
    // The size counts its own four bytes and the type's four: a payload of 4 bytes gives 12.
    putBig(b, 8 + payload.size(), 4);
    return b + type + payload;
}
std::string fullBox(const char* type, int version, uint32_t flags, const std::string& payload) {
    std::string p;
    putBig(p, version, 1), putBig(p, flags, 3);
    return box(type, p + payload);
}
}  // namespace

PixelColour quarters(int width, int height) {
    return [width, height](int x, int y) -> std::uint32_t {
        // With an odd size the middle column or row goes to the right or bottom: of 5 columns, 0
        // and 1 are left, 2 to 4 right.
        const bool right = x >= width / 2, bottom = y >= height / 2;
        if (!bottom) return right ? 0x00ff00 : 0xff0000;
        return right ? 0xffffff : 0x0000ff;
    };
}

bool writeJpeg(const std::filesystem::path& path, const JpegSpec& spec, const PixelColour& colour) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager is set before the create call, which already reports its own errors
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    // Orientation 0 means no EXIF segment, and its pixels are stored like those of 1.
    const int orientation = std::max(1, spec.exifOrientation);
    const int storedWidth = orientation >= 5 ? spec.height : spec.width;
    const int storedHeight = orientation >= 5 ? spec.width : spec.height;
    info.image_width = JDIMENSION(storedWidth);
    info.image_height = JDIMENSION(storedHeight);
    const int channels = spec.colour == JpegSpec::Colour::Grey ? 1 : spec.colour == JpegSpec::Colour::Cmyk ? 4 : 3;
    info.input_components = channels;
    info.in_color_space = spec.colour == JpegSpec::Colour::Grey   ? JCS_GRAYSCALE
                          : spec.colour == JpegSpec::Colour::Cmyk ? JCS_CMYK
                                                                  : JCS_RGB;
    // The defaults are chosen from in_color_space, so that is set first. They also reset quality,
    // markers and scan script, so the settings that follow must stay after this call.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, spec.quality, TRUE);
    if (spec.colour == JpegSpec::Colour::Cmyk) info.write_Adobe_marker = TRUE;
    if (spec.progressive) jpeg_simple_progression(&info);
    std::vector<jpeg_scan_info> scans;
    if (spec.scanPerComponent && !spec.progressive) {
        for (int c = 0; c < channels; ++c) {
            jpeg_scan_info scan{};
            scan.comps_in_scan = 1;
            scan.component_index[0] = c;
            // The scan carries all 64 coefficients of its component at full precision, which keeps
            // the file baseline rather than progressive.
            scan.Ss = 0, scan.Se = DCTSIZE2 - 1, scan.Ah = 0, scan.Al = 0;
            scans.push_back(scan);
        }
        // libjpeg keeps this pointer rather than a copy. It is taken after the last push_back,
        // which could move the storage, and the vector must live until the compression is
        // finished.
        info.scan_info = scans.data();
        info.num_scans = channels;
    }
    jpeg_start_compress(&info, TRUE);
    // Extra markers may be written just between the start call and the first row. The spec's own
    // value is tested here, so an explicit 1 gets a segment while 0 gets none.
    if (spec.exifOrientation > 0) {
        const std::string exif = exifPayload(spec.exifOrientation);
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()), unsigned(exif.size()));
    }
    // One row is reused for the whole picture: 12000 RGB pixels take 36000 bytes.
    std::vector<JSAMPLE> row(std::size_t(storedWidth) * channels);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < storedWidth; ++x) {
            int ux, uy;
            uprightPlace(orientation, x, y, storedWidth, storedHeight, ux, uy);
            const std::uint32_t rgb = colour(ux, uy);
            const JSAMPLE r = JSAMPLE(rgb >> 16), g = JSAMPLE(rgb >> 8), b = JSAMPLE(rgb);
            JSAMPLE* p = &row[std::size_t(x) * channels];
            if (channels == 1) {
                // The weights add up to 1000, so white stays 255; pure red becomes 255 * 299 /
                // 1000 = 76.
                p[0] = JSAMPLE((r * 299 + g * 587 + b * 114) / 1000);
            } else if (channels == 3) {
                p[0] = r, p[1] = g, p[2] = b;
            } else {
                // Adobe's inverted inks with no black: the stored values are the colours.
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        // This call advances next_scanline, which is what ends the loop.
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // libjpeg does not close the file it was given; the close comes after the finish call, which
    // writes the last bytes.
    return std::fclose(file) == 0;
}

bool writeHeic(const std::filesystem::path& path, int width, int height, const PixelColour& colour, int orientation) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok)
        return false;
    // Declared after the context, the encoder is released before it, on the early returns as well.
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> ownedEncoder(encoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder, 90);
    // The stored picture: turned the other way from how it is to be shown.
    const bool swapped = orientation >= 5;
    const int storedWidth = swapped ? height : width, storedHeight = swapped ? width : height;
    heif_image* raw = nullptr;
    if (heif_image_create(storedWidth, storedHeight, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw).code !=
        heif_error_Ok)
        return false;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(raw, heif_image_release);
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, storedWidth, storedHeight, 8).code !=
        heif_error_Ok)
        return false;
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < storedHeight; ++y)
        for (int x = 0; x < storedWidth; ++x) {
            int ux, uy;
            uprightPlace(orientation, x, y, storedWidth, storedHeight, ux, uy);
            const std::uint32_t rgb = colour(ux, uy);
            // Rows are stepped by the stride libheif reports, which may be more than three bytes
            // per pixel times the width.
            std::uint8_t* p = plane + std::size_t(y) * stride + std::size_t(x) * 3;
            p[0] = std::uint8_t(rgb >> 16), p[1] = std::uint8_t(rgb >> 8), p[2] = std::uint8_t(rgb);
        }
    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(heif_encoding_options_alloc(),
                                                                                          heif_encoding_options_free);
    // libheif numbers its orientations as EXIF does, so the value is cast straight over. It must
    // name the same turn that uprightPlace applied to the pixels above.
    options->image_orientation = heif_orientation(orientation);
    if (heif_context_encode_image(context.get(), image.get(), encoder, options.get(), nullptr).code != heif_error_Ok)
        return false;
    return heif_context_write_to_file(context.get(), path.c_str()).code == heif_error_Ok;
}

std::string gifBytes(const GifSpec& spec, const PixelColour& colour) {
    std::vector<std::uint32_t> palette;
    std::vector<int> indices;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            const std::uint32_t rgb = colour(x, y) & 0xffffff;
            auto at = std::find(palette.begin(), palette.end(), rgb);
            // Colours get their index in the order they first appear. Once 256 are held, a new
            // colour is not added and its pixels take index 0.
            if (at == palette.end() && palette.size() < 256) at = palette.insert(palette.end(), rgb);
            indices.push_back(at == palette.end() ? 0 : int(at - palette.begin()));
        }
    std::string out = "GIF89a";
    // GIF numbers are two bytes, low byte first: 320 is written as 0x40, 0x01.
    auto word = [&](int v) {
        out += char(v & 0xff);
        out += char((v >> 8) & 0xff);
    };
    word(spec.screenWidth ? spec.screenWidth : spec.width);
    word(spec.screenHeight ? spec.screenHeight : spec.height);
    out += char(0xf7), out += char(0), out += char(0);  // a global table of 256 colours
    // The header promises 256 entries, so the table is filled up with black to its full 768 bytes.
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = i < int(palette.size()) ? palette[i] : 0;
        out += char(c >> 16), out += char(c >> 8), out += char(c);
    }
    // One picture: its descriptor, the code size (8: codes of 9 bits), the codes in blocks of
    // at most 255 bytes. A clear code every 250 codes keeps them at 9 bits.
    auto picture = [&](int width, int height, const std::vector<int>& pixels) {
        out += char(0x2c);
        word(0), word(0), word(width), word(height);
        out += char(0), out += char(8);
        std::string codes;
        std::uint32_t bits = 0;
        int held = 0;
        auto put = [&](int code) {
            // Codes are packed from the lowest bit up. The clear code 256 emits a byte 0 and
            // leaves one bit, 1; the code 5 after it makes 1 + (5 << 1) = 11, emitted as 0x0b with
            // two bits held.
            bits |= std::uint32_t(code) << held;
            for (held += 9; held >= 8; held -= 8, bits >>= 8) codes += char(bits & 0xff);
        };
        put(256);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // A decoder adds one table entry per code after the first, numbered from 258. After
            // 250 codes the last is 506, short of 512, where codes would widen to 10 bits.
            if (i > 0 && i % 250 == 0) put(256);
            put(pixels[i]);
        }
        put(257);
        // The last bits are padded with zeros to a whole byte.
        if (held > 0) codes += char(bits & 0xff);
        for (size_t at = 0; at < codes.size(); at += 255) {
            const size_t n = std::min<size_t>(255, codes.size() - at);
            out += char(n);
            out += codes.substr(at, n);
        }
        // An empty block ends the picture's data.
        out += char(0);
    };
    picture(spec.width, spec.height, indices);
    if (spec.secondFrameWidth > 0 && spec.secondFrameHeight > 0)
        picture(spec.secondFrameWidth, spec.secondFrameHeight, {0});
    if (spec.trailer) out += char(0x3b);
    return out;
}

char quarterColour(std::uint32_t px) {
    // Alpha is judged first, since the colour of a nearly transparent pixel means nothing.
    if ((px >> 24) < 16) return 't';
    const int r = int((px >> 16) & 0xff), g = int((px >> 8) & 0xff), b = int(px & 0xff);
    // The tolerance allows for lossy coding: 216 still counts as 255, 215 does not.
    auto near = [](int v, int want) { return std::abs(v - want) < 40; };
    if (near(r, 255) && near(g, 0) && near(b, 0)) return 'r';
    if (near(r, 0) && near(g, 255) && near(b, 0)) return 'g';
    if (near(r, 0) && near(g, 0) && near(b, 255)) return 'b';
    if (near(r, 255) && near(g, 255) && near(b, 255)) return 'w';
    return '?';
}

std::string quartersIn(double width, double height, const std::function<std::uint32_t(int x, int y)>& pixelAt) {
    auto at = [&](double fx, double fy) { return quarterColour(pixelAt(int(width * fx), int(height * fy))); };
    // A 64 x 32 picture is read at (16, 8), (48, 8), (48, 24) and (16, 24). A quarters picture
    // shown a quarter turn clockwise reads "brgw".
    return {at(0.25, 0.25), at(0.75, 0.25), at(0.75, 0.75), at(0.25, 0.75)};
}

long long peakMemoryDuring(const std::function<void()>& work) {
    auto statusValue = [](const char* key) -> long long {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size())) * 1024;
        return -1;
    };
    const long long before = statusValue("VmRSS:");
    // "5" resets the peak resident size to the present one.
    const bool reset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush);
    work();
    const long long peak = statusValue("VmHWM:");
    if (!reset || before < 0 || peak < 0) return -1;
    return peak - before;
}

// The first box of that type anywhere in `file`, whole; empty when there is none.
std::string boxIn(const std::string& file, const char* type) {
    // A plain search for the type's letters, so nested boxes are found without walking their
    // parents. The size lies in the four bytes before the type.
    const size_t at = file.find(type);
    if (at == std::string::npos || at < 4) return {};
    uint32_t size = 0;
    for (size_t i = at - 4; i < at; ++i) size = size << 8 | uint8_t(file[i]);
    return file.substr(at - 4, size);
}

// A HEIF picture of rows x columns tiles on a width x height canvas (a grid, as phones
// save their photos), every tile the one picture of `tile` (a HEIC file of a single
// picture, its data all in its mdat): a few hundred bytes for any size. The grid's own
// 'ispe' claims claimedWidth x claimedHeight.
std::string heifGrid(const std::string& tile, int rows, int columns, uint32_t width, uint32_t height,
                     uint32_t claimedWidth, uint32_t claimedHeight) {
    // Drops the mdat's own header of 8 bytes. A tile without an mdat makes substr throw
    // std::out_of_range.
    const std::string tileData = boxIn(tile, "mdat").substr(8);
    std::string grid;
    // Version 0, then flags 1 for 32-bit canvas sizes. Rows and columns are stored less one in a
    // byte each, so both must be 1 to 256.
    putBig(grid, 0, 1), putBig(grid, 1, 1), putBig(grid, rows - 1, 1), putBig(grid, columns - 1, 1);
    putBig(grid, width, 4), putBig(grid, height, 4);
    const std::string ftyp = box("ftyp", std::string("heic") + std::string(4, '\0') + "mif1heic");
    auto meta = [&](uint32_t dataAt) {
        const std::string hdlr = fullBox("hdlr", 0, 0, std::string(4, '\0') + "pict" + std::string(13, '\0'));
        std::string pitm;
        // Item 1, the grid, is the primary picture; item 2 is the tile.
        putBig(pitm, 1, 2);
        auto infe = [](int id, const char* type, uint32_t flags) {
            std::string p;
            putBig(p, id, 2), putBig(p, 0, 2);
            return fullBox("infe", 2, flags, p + type + '\0');
        };
        std::string iinf;
        putBig(iinf, 2, 2);
        iinf += infe(1, "grid", 0) + infe(2, "hvc1", 1);  // the tile is hidden
        std::string dimg;
        // The grid refers to item 2 once per cell, so 2 x 3 tiles give a count of 6 and six times
        // the number 2. The count has two bytes, so rows * columns may not pass 65535.
        putBig(dimg, 1, 2), putBig(dimg, rows * columns, 2);
        for (int i = 0; i < rows * columns; ++i) putBig(dimg, 2, 2);
        std::string claimed;
        putBig(claimed, claimedWidth, 4), putBig(claimed, claimedHeight, 4);
        // Properties 1 and 2 are the tile's coding and size, 3 the grid's size.
        const std::string ipco = box("ipco", boxIn(tile, "hvcC") + boxIn(tile, "ispe") + fullBox("ispe", 0, 0, claimed));
        std::string ipma;
        // Two entries: item 1 has the one property 3; item 2 has properties 1 and 2. The high bit
        // in 0x81 marks the tile's coding as essential.
        putBig(ipma, 2, 4);
        putBig(ipma, 1, 2), putBig(ipma, 1, 1), putBig(ipma, 3, 1);
        putBig(ipma, 2, 2), putBig(ipma, 2, 1), putBig(ipma, 0x81, 1), putBig(ipma, 2, 1);
        std::string iloc;
        // 0x44 makes offsets and lengths four bytes each; there is no base offset, so the offsets
        // count from the start of the file. The tile's data follows the grid's 12 bytes.
        putBig(iloc, 0x44, 1), putBig(iloc, 0, 1), putBig(iloc, 2, 2);
        putBig(iloc, 1, 2), putBig(iloc, 0, 2), putBig(iloc, 1, 2), putBig(iloc, dataAt, 4), putBig(iloc, grid.size(), 4);
        putBig(iloc, 2, 2), putBig(iloc, 0, 2), putBig(iloc, 1, 2), putBig(iloc, dataAt + grid.size(), 4);
        putBig(iloc, tileData.size(), 4);
        return fullBox("meta", 0, 0,
                       hdlr + fullBox("pitm", 0, 0, pitm) + fullBox("iinf", 0, 0, iinf) +
                           fullBox("iref", 0, 0, box("dimg", dimg)) + box("iprp", ipco + fullBox("ipma", 0, 0, ipma)) +
                           fullBox("iloc", 0, 0, iloc));
    };
    // The offset always takes four bytes, so meta(0) is as long as the final one and can be
    // measured first. With the 24 bytes of ftyp, a meta of 400 and the mdat header's 8, the data
    // starts at 432.
    const uint32_t dataAt = uint32_t(ftyp.size() + meta(0).size() + 8);
    return ftyp + meta(dataAt) + box("mdat", grid + tileData);
}

}  // namespace testing_support
