// Pictures whose headers claim sizes no photo has (a 35-byte GIF whose screen is 65535
// squared, a BMP, TIFF, WebP or PNG as wide as 2^29 pixels, a JPEG of several scans claiming
// 8192 squared, a HEIF grid of one small tile composed on a canvas of 8192 squared) or
// whose headers are broken so as to make a decoder reserve gigabytes (a BMP's header
// length) are refused or decoded within bounded memory and
// work (processor time counted in decodes of a small picture, so a busy or slow machine
// moves both alike; the decoding times themselves are bench_albums'), whatever few bytes
// follow; pictures cut short, and a GIF without its trailer, are shown as far as they go.
#include "platform/ui/Image.h"
#include "platform/ui/JpegDecoder.h"
#include "platform/ui/PictureHeader.h"
#include "support/AppTest.h"
#include "support/PhotoWriters.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

using namespace platform;
using testing_support::boxIn;
using testing_support::heifGrid;

namespace {

class PictureBoundsTest : public testing_support::AppTest {
protected:
    // A HEIC picture of 512 x 512, the tile of the grids below.
    std::string heicTile() {
        const auto path = home_ / "tile.heic";
        EXPECT_TRUE(testing_support::writeHeic(path, 512, 512, testing_support::quarters(512, 512)));
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
};

// The processor time the whole process spent while `work` ran (every thread of it): what
// the work cost, whatever else the machine was doing meanwhile.
double processorSecondsDuring(const std::function<void()>& work) {
    timespec before{}, after{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    work();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    return double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
}

void putLittle(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xff);
}
void putBig(std::string& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xff);
}

// A 24-bit Windows BMP header claiming width x height, then a few pixels' bytes. The
// header's own length and where its pixels start may claim others (0: the true ones).
std::string bmpClaiming(uint32_t width, uint32_t height, uint32_t headerLength = 0, uint32_t pixelsAt = 0) {
    std::string b = "BM";
    putLittle(b, 14 + 40 + 12, 4), putLittle(b, 0, 4), putLittle(b, pixelsAt ? pixelsAt : 14 + 40, 4);
    putLittle(b, headerLength ? headerLength : 40, 4), putLittle(b, width, 4), putLittle(b, height, 4);
    putLittle(b, 1, 2), putLittle(b, 24, 2), putLittle(b, 0, 4), putLittle(b, 12, 4);
    putLittle(b, 2835, 4), putLittle(b, 2835, 4), putLittle(b, 0, 4), putLittle(b, 0, 4);
    return b + std::string(12, '\x7f');
}

// A little-endian RGB TIFF of 8-bit samples claiming width x height, with 12 bytes of
// pixels: in one strip, or in one tile of tileWidth x tileLength when those are given.
// `samples` a pixel (3 for RGB) may claim more.
std::string tiffClaiming(uint32_t width, uint32_t height, uint32_t tileWidth = 0, uint32_t tileLength = 0,
                         uint32_t samples = 3) {
    std::string t = "II*";
    t += '\0';
    putLittle(t, 8, 4);
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    std::vector<Entry> list = {{256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 1}, {262, 3, 2}, {277, 3, samples}};
    if (tileWidth)
        list.insert(list.end(), {{284, 3, 1}, {322, 4, tileWidth}, {323, 4, tileLength}, {324, 4, 0}, {325, 4, 12}});
    else
        list.insert(list.begin() + 5, {273, 4, 0}), list.insert(list.end(), {{278, 4, height}, {279, 4, 12}, {284, 3, 1}});
    const uint32_t pixelBytes = 12;
    const uint32_t pixelsAt = 8 + 2 + uint32_t(list.size()) * 12 + 4;
    for (Entry& e : list) {
        if (e.tag == 273 || e.tag == 324) e.value = pixelsAt;
        if (e.tag == 279 || e.tag == 325) e.value = pixelBytes;
    }
    putLittle(t, list.size(), 2);
    for (const Entry& e : list) {
        putLittle(t, e.tag, 2), putLittle(t, e.type, 2), putLittle(t, 1, 4);
        putLittle(t, e.value, e.type == 3 ? 2 : 4);
        if (e.type == 3) putLittle(t, 0, 2);
    }
    putLittle(t, 0, 4);
    return t + std::string(pixelBytes, '\x7f');
}

// A PNG (RGB, 8 bits) of width x height drawn by `colour`, its chunks' sums right, its rows
// deflated at `level`.
// `claimed` (when given) is the size its header says instead; a few rows then follow.
std::string pngOf(uint32_t width, uint32_t height, const testing_support::PixelColour& colour, int level,
                  std::pair<uint32_t, uint32_t> claimed = {0, 0}) {
    auto chunk = [](std::string& out, const char* name, const std::string& data) {
        putBig(out, data.size(), 4);
        const std::string named = name + data;
        out += named;
        putBig(out, crc32(0, reinterpret_cast<const Bytef*>(named.data()), uInt(named.size())), 4);
    };
    std::string p = "\x89PNG\r\n\x1a\n";
    std::string header;
    putBig(header, claimed.first ? claimed.first : width, 4), putBig(header, claimed.second ? claimed.second : height, 4);
    header += char(8), header += char(2), header += char(0), header += char(0), header += char(0);
    chunk(p, "IHDR", header);
    std::string rows;
    for (uint32_t y = 0; y < height; ++y) {
        rows += '\0';  // no filter
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t rgb = colour(int(x), int(y));
            rows += char(rgb >> 16), rows += char(rgb >> 8), rows += char(rgb);
        }
    }
    uLongf length = compressBound(uLong(rows.size()));
    std::string packed(length, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(rows.data()),
              uLong(rows.size()), level);
    packed.resize(length);
    chunk(p, "IDAT", packed);
    chunk(p, "IEND", "");
    return p;
}

std::string pngClaiming(uint32_t width, uint32_t height) {
    return pngOf(4, 4, [](int, int) { return 0u; }, 9, {width, height});
}

// An extended WebP whose canvas claims width x height (24 bits each), then a lossless
// image header of the same size (14 bits each, when it fits) with a few bytes after it.
std::string webpClaiming(uint32_t width, uint32_t height, bool lossless) {
    std::string body = "WEBP";
    body += "VP8X";
    putLittle(body, 10, 4);
    putLittle(body, 0, 4);
    putLittle(body, width - 1, 3), putLittle(body, height - 1, 3);
    if (lossless) {
        body += "VP8L";
        putLittle(body, 5 + 8, 4);
        body += char(0x2f);
        const uint32_t bits = ((width - 1) & 0x3fff) | ((height - 1) & 0x3fff) << 14;
        putLittle(body, bits, 4);
        body += std::string(8, '\0');
    }
    std::string riff = "RIFF";
    putLittle(riff, body.size(), 4);
    return riff + body;
}

// A lossless WebP of its own kind alone (no extended header): 14-bit sizes, up to 16384.
std::string plainLosslessWebp(uint32_t width, uint32_t height) {
    std::string body = "WEBPVP8L";
    putLittle(body, 5 + 8, 4);
    body += char(0x2f);
    putLittle(body, ((width - 1) & 0x3fff) | ((height - 1) & 0x3fff) << 14, 4);
    body += std::string(8, '\0');
    std::string riff = "RIFF";
    putLittle(riff, body.size(), 4);
    return riff + body;
}

// `tile` (a HEIC file of one HEVC picture) with its sequence parameter set saying the
// picture is coded width x height: the decoder reserves that size, while the file's
// 'ispe' still says the tile's. The parameter set is rewritten bit for bit but for the two
// sizes (exp-Golomb numbers after its ids, profile and chroma format); its length changes,
// so only the boxes heifGrid takes from it stay sound.
std::string codedAs(const std::string& tile, uint32_t width, uint32_t height) {
    std::string hvcC = boxIn(tile, "hvcC");
    auto word = [&](size_t at) { return size_t(uint8_t(hvcC[at])) << 8 | uint8_t(hvcC[at + 1]); };
    size_t at = 8 + 22;
    const int arrays = uint8_t(hvcC[at++]);
    for (int a = 0; a < arrays; ++a) {
        const int kind = uint8_t(hvcC[at]) & 0x3f;
        const size_t units = word(at + 1);
        at += 3;
        for (size_t u = 0; u < units; ++u) {
            const size_t length = word(at);
            at += 2;
            if (kind == 33) {
                std::vector<bool> bits;  // after the unit's header, emulation-prevention bytes left out
                for (size_t i = at + 2, zeros = 0; i < at + length; ++i) {
                    const uint8_t byte = uint8_t(hvcC[i]);
                    if (byte == 3 && zeros >= 2) {
                        zeros = 0;
                        continue;
                    }
                    zeros = byte == 0 ? zeros + 1 : 0;
                    for (int b = 7; b >= 0; --b) bits.push_back((byte >> b) & 1);
                }
                size_t bit = 4 + 3 + 1 + 96;  // one layer: its ids, then its profile, tier and level
                EXPECT_EQ(bits[4] || bits[5] || bits[6], false) << "sub-layers";
                auto golomb = [&] {
                    int zeros = 0;
                    while (!bits[bit++]) ++zeros;
                    uint64_t value = 1;
                    for (int i = 0; i < zeros; ++i) value = value << 1 | bits[bit++];
                    return value - 1;
                };
                golomb();
                if (golomb() == 3) ++bit;
                const size_t sizesAt = bit;
                golomb(), golomb();
                std::vector<bool> rewritten(bits.begin(), bits.begin() + long(sizesAt));
                for (uint64_t value : {uint64_t(width), uint64_t(height)}) {
                    const uint64_t coded = value + 1;
                    int length = 0;
                    while (coded >> (length + 1)) ++length;
                    for (int i = 0; i < length; ++i) rewritten.push_back(false);
                    for (int i = length; i >= 0; --i) rewritten.push_back((coded >> i) & 1);
                }
                rewritten.insert(rewritten.end(), bits.begin() + long(bit), bits.end());
                while (rewritten.size() % 8) rewritten.push_back(false);
                std::string unit = hvcC.substr(at, 2);
                for (size_t i = 0, zeros = 0; i < rewritten.size(); i += 8) {
                    uint8_t byte = 0;
                    for (size_t b = 0; b < 8; ++b) byte = uint8_t(byte << 1 | rewritten[i + b]);
                    if (zeros >= 2 && byte <= 3) unit += char(3), zeros = 0;
                    unit += char(byte);
                    zeros = byte == 0 ? zeros + 1 : 0;
                }
                hvcC.replace(at, length, unit);
                hvcC[at - 2] = char(unit.size() >> 8), hvcC[at - 1] = char(unit.size());
                at += unit.size();
            } else {
                at += length;
            }
        }
    }
    std::string size;
    putBig(size, hvcC.size(), 4);
    hvcC.replace(0, 4, size);
    std::string file = tile;
    const std::string old = boxIn(tile, "hvcC");
    return file.replace(file.find(old), old.size(), hvcC);
}

// How a JPEG's pixels are laid out in scans: one scan of every component interleaved
// (decoded a band at a time), or several scans, progressive or one per component (decoded
// from the coefficients of the whole frame).
enum class JpegScans { Interleaved, Progressive, PerComponent };

// A small JPEG whose frame header (SOF0 or SOF2) is set to claim width x height: its few
// bytes of data stand for a whole frame of that size.
std::string jpegClaiming(const std::filesystem::path& path, JpegScans scans, uint16_t width, uint16_t height) {
    testing_support::JpegSpec spec;
    spec.width = spec.height = 16;
    spec.progressive = scans == JpegScans::Progressive;
    spec.scanPerComponent = scans == JpegScans::PerComponent;
    if (!testing_support::writeJpeg(path, spec, testing_support::quarters(16, 16))) return {};
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto frame = bytes.find(std::string("\xff") + (spec.progressive ? "\xc2" : "\xc0"));
    if (frame == std::string::npos || frame + 9 > bytes.size()) return {};
    bytes[frame + 5] = char(height >> 8), bytes[frame + 6] = char(height & 0xff);
    bytes[frame + 7] = char(width >> 8), bytes[frame + 8] = char(width & 0xff);
    return bytes;
}

std::string gif(const testing_support::GifSpec& spec) {
    return testing_support::gifBytes(spec, [](int, int) { return 0xff0000u; });
}

TEST_F(PictureBoundsTest, HeadersClaimingHugeSizesAreDecodedOrRefusedWithinBoundedMemoryAndWork) {
    const uint32_t wide = 1u << 29;  // four rows of it are 2^31 pixels, 2^33 bytes
    const std::string tile = heicTile();
    ASSERT_FALSE(boxIn(tile, "mdat").empty());
    struct Case {
        const char* what;
        std::string bytes;
        bool shown;  // a picture comes out (within the bound), or nothing does
    };
    const Case cases[] = {
        {"GIF, 1 x 1 on a 65535 x 65535 screen", gif({.width = 1, .height = 1, .screenWidth = 65535, .screenHeight = 65535}),
         false},
        {"GIF, 65535 x 65535 picture on a 1 x 1 screen",
         [] {
             std::string b = gif({.width = 1, .height = 1});
             b[13 + 768 + 5] = b[13 + 768 + 6] = b[13 + 768 + 7] = b[13 + 768 + 8] = char(0xff);
             return b;
         }(),
         false},
        {"GIF, 30000 x 4 screen", gif({.width = 1, .height = 1, .screenWidth = 30000, .screenHeight = 4}), true},
        {"GIF, second frame 65535 x 65535", gif({.width = 4, .height = 4, .secondFrameWidth = 65535, .secondFrameHeight = 65535}),
         true},
        // A decoding of several scans keeps the coefficients of the whole frame it claims;
        // one of a single scan decodes a band at a time, scaled down.
        {"progressive JPEG, 1 KB claiming 8192 x 8192", jpegClaiming(home_ / "p.jpg", JpegScans::Progressive, 8192, 8192),
         false},
        {"progressive JPEG, 1 KB claiming 4097 x 4096", jpegClaiming(home_ / "q.jpg", JpegScans::Progressive, 4097, 4096),
         false},
        {"baseline JPEG, a scan per component, 1 KB claiming 8192 x 8192",
         jpegClaiming(home_ / "s.jpg", JpegScans::PerComponent, 8192, 8192), false},
        {"baseline JPEG, a scan per component, 1 KB claiming 4097 x 4096",
         jpegClaiming(home_ / "t.jpg", JpegScans::PerComponent, 4097, 4096), false},
        {"baseline JPEG, a scan per component, 1 KB claiming 2048 x 2048",
         jpegClaiming(home_ / "u.jpg", JpegScans::PerComponent, 2048, 2048), true},
        {"baseline JPEG, one scan, 1 KB claiming 8192 x 8192", jpegClaiming(home_ / "v.jpg", JpegScans::Interleaved, 8192, 8192),
         true},
        {"BMP 65535 x 65535", bmpClaiming(65535, 65535), false},
        {"BMP 2^29 x 4", bmpClaiming(wide, 4), false},
        {"BMP 4 x -2^31", bmpClaiming(4, 0x80000000u), false},
        // gdk-pixbuf reserves the header's length, then up to where the pixels start.
        {"BMP 2 x 2, header length 4 GiB", bmpClaiming(2, 2, 0xfffffff0u), false},
        {"BMP 2 x 2, pixels 4 GiB on", bmpClaiming(2, 2, 0, 0xfffffff0u), false},
        {"BMP 2 x 2", bmpClaiming(2, 2), true},
        {"TIFF 65535 x 65535", tiffClaiming(65535, 65535), false},
        {"TIFF 2^29 x 4", tiffClaiming(wide, 4), false},
        // Sizes libtiff would reserve beside the picture's: a whole tile, rows of every sample.
        {"TIFF 2 x 2 in a 65520 x 65520 tile", tiffClaiming(2, 2, 65520, 65520), false},
        {"TIFF 4096 x 1, 65535 samples a pixel", tiffClaiming(4096, 1, 0, 0, 65535), false},
        {"TIFF 2 x 2", tiffClaiming(2, 2), true},
        {"PNG 65535 x 65535", pngClaiming(65535, 65535), false},
        {"PNG 2^29 x 4", pngClaiming(wide, 4), false},
        {"WebP canvas 65535 x 65535", webpClaiming(65535, 65535, false), false},
        {"WebP canvas 65535 x 65535, lossless", webpClaiming(65535, 65535, true), false},
        {"WebP canvas 2^24 x 4", webpClaiming(1u << 24, 4, true), false},
        {"WebP lossless 16384 x 16384", plainLosslessWebp(16384, 16384), false},
        {"HEIF grid 1024 x 1024", heifGrid(tile, 2, 2, 1024, 1024, 1024, 1024), true},
#if !defined(__SANITIZE_ADDRESS__)
        // (A sanitised build keeps what a decode frees resident and runs it several times
        // slower: the bounds are the decoder's in an optimised build.)
        {"HEIF grid 4608 x 4096 (18.9 Mpixel), scaled", heifGrid(tile, 8, 9, 4608, 4096, 4608, 4096), true},
#endif
        {"HEIF grid 8192 x 8192", heifGrid(tile, 16, 16, 8192, 8192, 8192, 8192), false},
        {"HEIF grid 8192 x 8192 claiming 512 x 512", heifGrid(tile, 16, 16, 8192, 8192, 512, 512), false},
        {"HEIF grid 8192 x 8192 claiming 8192 x 64", heifGrid(tile, 16, 16, 8192, 8192, 8192, 64), false},
        {"HEIF grid of one tile coded 512 x 512", heifGrid(codedAs(tile, 512, 512), 1, 1, 512, 512, 512, 512), true},
        {"HEIF grid of one tile coded 8192 x 8192", heifGrid(codedAs(tile, 8192, 8192), 1, 1, 512, 512, 512, 512),
         false},
        {"HEIF grid 65535 x 65535 of one tile", heifGrid(tile, 1, 1, 65535, 65535, 65535, 65535), false},
        {"HEIF grid 20000 x 20000 of one tile claiming 512 x 512", heifGrid(tile, 1, 1, 20000, 20000, 512, 512),
         false},
    };
    // The unit of work: the processor time of decoding a grid of four tiles (a megapixel),
    // the least of a few runs. However busy the machine, a picture costs about as many
    // units; one whose decoding ran on over a claimed size would cost thousands.
    const std::string unitPicture = heifGrid(tile, 2, 2, 1024, 1024, 1024, 1024);
    double unit = 1e9;
    for (int i = 0; i < 3; ++i) unit = std::min(unit, processorSecondsDuring([&] { ASSERT_TRUE(Image::imageWithData(unitPicture)); }));
    ASSERT_GT(unit, 0);
    // The largest picture shown here has 18 units of pixels (72 tiles), decoded twice (the
    // picture, and the question whether it is one), with its scaling: about 60 units, and
    // room for processors shared with other work. A refusal decodes nothing: a decoder that
    // composed a refused canvas first (64 units of pixels at 8192 squared) would cost more.
    constexpr double kMostUnitsShown = 160, kMostUnitsRefused = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageRef image;
        bool picture = false, shown = false;
        long long decodingPeak = -1, askingPeak = -1;
        const auto start = std::chrono::steady_clock::now();
        const double work = processorSecondsDuring([&] {
            // Each call's own peak: the picture decoded first is let go before the second call.
            decodingPeak = testing_support::peakMemoryDuring([&] { image = Image::imageWithData(c.bytes); });
            shown = bool(image);
            if (image) {
                EXPECT_LE(long(image->pixelWidth()) * image->pixelHeight(), kMaxDecodedPixels);
            }
            image.reset();
            askingPeak = testing_support::peakMemoryDuring([&] { picture = Image::isPicture(c.bytes); });
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long long peak = decodingPeak < 0 || askingPeak < 0 ? -1 : std::max(decodingPeak, askingPeak);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(picture, c.shown);
        if (peak >= 0) {
            EXPECT_LT(peak, 200LL * 1024 * 1024);
        }
        EXPECT_LT(work, (c.shown ? kMostUnitsShown : kMostUnitsRefused) * unit) << work << " s of processor time, a unit being " << unit << " s";
        std::printf("%-40s %s, peak %.1f MB, %.1f units (%.3f s of processor, %.3f s)\n", c.what,
                    shown ? "shown" : "refused", double(peak) / (1 << 20), work / unit, work, seconds);
    }
}

// The sizes read from the headers alone, before a decoder sees the bytes.
TEST_F(PictureBoundsTest, HeadersGiveTheSizeTheyClaim) {
    const auto path = home_ / "photo.jpg";
    ASSERT_TRUE(testing_support::writeJpeg(path, {.width = 40, .height = 30}, testing_support::quarters(40, 30)));
    std::ifstream file(path, std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    struct Case {
        const char* what;
        const char* type;
        std::string bytes;
        std::optional<std::pair<uint64_t, uint64_t>> size;
    };
    std::string frameOff = gif({.width = 2, .height = 3});
    frameOff[13 + 768 + 1] = char(100);  // the picture stands 100 pixels right on its screen
    const Case cases[] = {
        {"GIF", "gif", gif({.width = 2, .height = 3, .screenWidth = 5, .screenHeight = 7}), {{5, 7}}},
        {"GIF, picture past its screen", "gif", frameOff, {{102, 3}}},
        {"GIF, no picture", "gif", gif({.width = 2, .height = 3}).substr(0, 13 + 768), std::nullopt},
        {"BMP", "bmp", bmpClaiming(65535, 65535), {{65535, 65535}}},
        {"BMP, top-down", "bmp", bmpClaiming(7, uint32_t(-9)), {{7, 9}}},
        {"BMP, OS/2's header", "bmp",
         [] {
             std::string b = "BM";
             putLittle(b, 14 + 12 + 8, 4), putLittle(b, 0, 4), putLittle(b, 14 + 12, 4);
             putLittle(b, 12, 4), putLittle(b, 5, 2), putLittle(b, 6, 2), putLittle(b, 1, 2), putLittle(b, 24, 2);
             return b + std::string(8, '\x7f');
         }(),
         {{5, 6}}},
        {"BMP, header length 4 GiB", "bmp", bmpClaiming(7, 9, 0xfffffff0u), std::nullopt},
        {"BMP, header length 41", "bmp", bmpClaiming(7, 9, 41), std::nullopt},
        {"BMP, pixels past its end", "bmp", bmpClaiming(7, 9, 0, 14 + 40 + 13), std::nullopt},
        {"TIFF", "tiff", tiffClaiming(1u << 29, 4), {{1u << 29, 4}}},
        {"JPEG", "jpeg", jpeg, {{40, 30}}},
        {"JPEG, cut in its tables", "jpeg", jpeg.substr(0, 30), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto extent = pictureExtent(c.type, c.bytes);
        ASSERT_EQ(extent.has_value(), c.size.has_value());
        if (extent) {
            EXPECT_EQ(extent->width, c.size->first);
            EXPECT_EQ(extent->height, c.size->second);
        }
    }
}

// The largest picture libheif would hold for a HEIF file, read before it decodes: a grid's
// canvas, which stands in the grid's data, and a picture's coded size, which stands in its
// parameter sets.
TEST_F(PictureBoundsTest, HeifCanvasesAndCodedSizesAreReadFromTheirData) {
    const std::string tile = heicTile();
    const std::string grid = heifGrid(tile, 16, 16, 8192, 8192, 512, 512);
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::pair<uint64_t, uint64_t>> canvas;
    };
    const Case cases[] = {
        {"one picture, coded 512 x 512", tile, {{512, 512}}},
        {"grid of one tile coded 8192 x 6144", heifGrid(codedAs(tile, 8192, 6144), 1, 1, 512, 512, 512, 512),
         {{8192, 6144}}},
        {"grid 8192 x 8192 claiming 512 x 512", grid, {{8192, 8192}}},
        {"grid 65535 x 70000", heifGrid(tile, 1, 1, 65535, 70000, 512, 512), {{65535, 70000}}},
        {"grid cut inside its boxes", grid.substr(0, grid.size() / 2), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto canvas = heifLargestCanvas(c.bytes);
        ASSERT_EQ(canvas.has_value(), c.canvas.has_value());
        if (canvas) {
            EXPECT_EQ(canvas->width, c.canvas->first);
            EXPECT_EQ(canvas->height, c.canvas->second);
        }
    }
}

TEST_F(PictureBoundsTest, PicturesCutShortAreShownAsFarAsTheyGo) {
    const auto quarters = testing_support::quarters(64, 32);
    const std::string gifWhole = testing_support::gifBytes({}, quarters);
    const auto jpegPath = home_ / "quarters.jpg";
    ASSERT_TRUE(testing_support::writeJpeg(jpegPath, {.width = 64, .height = 32}, quarters));
    std::ifstream jpegFile(jpegPath, std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(jpegFile)), std::istreambuf_iterator<char>());
    const std::string png = pngOf(64, 32, quarters, Z_DEFAULT_COMPRESSION);
    const size_t scan = jpeg.find("\xff\xda");  // the pixels follow the start of scan
    ASSERT_NE(scan, std::string::npos);
    struct Case {
        const char* what;
        std::string bytes;
        const char* quarters;  // read clockwise from the top-left; '?' where the cut falls
    };
    const Case cases[] = {
        {"GIF without its trailer", gifWhole.substr(0, gifWhole.size() - 1), "rgwb"},
        {"GIF cut in its last third", gifWhole.substr(0, gifWhole.size() * 2 / 3), "rg??"},
        {"PNG cut in its last third", png.substr(0, png.size() * 2 / 3), "rg??"},
        {"JPEG cut in the last third of its pixels", jpeg.substr(0, scan + (jpeg.size() - scan) * 2 / 3), "rg??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shown = Image::imageWithData(c.bytes);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(Image::isPicture(c.bytes));
        EXPECT_EQ(shown->pixelWidth(), 64);
        EXPECT_EQ(shown->pixelHeight(), 32);
        const std::string seen =
            testing_support::quartersIn(64, 32, [&](int x, int y) { return shown->pixelAt(x, y); });
        for (size_t i = 0; i < 4; ++i) {
            if (c.quarters[i] != '?') {
                EXPECT_EQ(seen[i], c.quarters[i]) << seen;
            }
        }
        // Past the cut the picture is not what the whole file shows: a GIF's and a PNG's
        // rest is clear, a JPEG's grey.
        if (std::string(c.quarters) != "rgwb") {
            const uint32_t last = shown->pixelAt(40, 31);
            EXPECT_NE(testing_support::quarterColour(last), 'w') << std::hex << last;
        }
    }
    // Cut inside their headers, before any pixel: no picture.
    for (const std::string& cut : {gifWhole.substr(0, 12), png.substr(0, 30), jpeg.substr(0, 40)}) {
        EXPECT_EQ(Image::imageWithData(cut), nullptr);
        EXPECT_FALSE(Image::isPicture(cut));
    }
}

}  // namespace
