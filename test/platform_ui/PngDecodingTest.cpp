// PNG pictures of every colour type, depth and interlacing decode to the pixels gdk-pixbuf
// reads from them (premultiplied as cairo draws them): palettes and their transparency,
// greys, 16-bit samples cut to 8, a transparent colour key. Cut-off ones show as far as
// they go.
#include "platform/ui/Image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int kPngWidth = 13, kPngHeight = 11;  // odd, so that every interlace pass is partial

struct PngKind {
    const char* name;
    int colourType, depth;
    bool interlaced, colourKey;
};

// A PNG writer into a string: started with its header, ended with its rows.
struct PngWriting {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string out;

    PngWriting(int width, int height, int depth, int colourType, bool interlaced) {
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t length) {
                static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
            },
            nullptr);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType,
                     interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
    }
    ~PngWriting() { png_destroy_write_struct(&png, &info); }

    std::string finish(std::vector<std::vector<png_byte>>& rows) {
        std::vector<png_bytep> pointers;
        for (auto& row : rows) pointers.push_back(row.data());
        png_write_image(png, pointers.data());
        png_write_end(png, info);
        return out;
    }
};

// A picture of that kind with random samples (every bit pattern is a valid sample: a
// palette has all 2^depth entries), written by libpng.
std::string pngOf(const PngKind& kind, std::mt19937& random) {
    PngWriting writing(kPngWidth, kPngHeight, kind.depth, kind.colourType, kind.interlaced);
    png_structp png = writing.png;
    png_infop info = writing.info;
    std::vector<png_color> palette(1u << (kind.colourType == PNG_COLOR_TYPE_PALETTE ? kind.depth : 0));
    std::vector<png_byte> alphas(palette.size());
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (auto& c : palette) c = {png_byte(random()), png_byte(random()), png_byte(random())};
        for (auto& a : alphas) a = png_byte(random() % 3 * 127);  // clear, half, almost opaque
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    png_color_16 key{};
    if (kind.colourKey) {
        key.red = key.gray = 0;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::vector<png_byte>> rows(kPngHeight, std::vector<png_byte>(rowBytes));
    for (auto& row : rows)
        for (auto& byte : row) byte = kind.colourKey && random() % 2 ? 0 : png_byte(random());
    return writing.finish(rows);
}

// What gdk-pixbuf reads, as cairo's premultiplied words.
std::vector<uint32_t> pixbufWords(const std::string& bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    std::vector<uint32_t> words;
    if (pixbuf) {
        const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
        const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
        const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
        for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) {
                const guchar* s = pixels + y * stride + x * channels;
                const uint32_t a = alpha ? s[3] : 255;
                auto times = [a](uint32_t c) { return (c * a + 127) / 255; };
                words.push_back(a << 24 | times(s[0]) << 16 | times(s[1]) << 8 | times(s[2]));
            }
    }
    g_object_unref(loader);
    return words;
}

std::vector<uint32_t> surfaceWords(const Image& image) {
    cairo_surface_t* surface = image.surface();
    cairo_surface_flush(surface);
    std::vector<uint32_t> words;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            uint32_t word;
            std::memcpy(&word, data + y * stride + x * 4, 4);
            words.push_back(word);
        }
    return words;
}

TEST(PngDecodingTest, EveryKindDecodesToThePixelsGdkPixbufReads) {
    const PngKind kinds[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false},    {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false, false},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4, true, false},     {"grey 8 key", PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, true, false},   {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, false}, {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, true, false},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, false}, {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"rgb 8 key", PNG_COLOR_TYPE_RGB, 8, true, true},    {"rgb 16", PNG_COLOR_TYPE_RGB, 16, false, false},
        {"rgba 8", PNG_COLOR_TYPE_RGBA, 8, false, false},    {"rgba 8 interlaced", PNG_COLOR_TYPE_RGBA, 8, true, false},
        {"rgba 16", PNG_COLOR_TYPE_RGBA, 16, false, false},
    };
    std::mt19937 random(7);
    for (const PngKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string bytes = pngOf(kind, random);
        auto image = Image::imageWithData(bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), kPngWidth);
        EXPECT_EQ(image->pixelHeight(), kPngHeight);
        const auto expected = pixbufWords(bytes);
        ASSERT_EQ(expected.size(), size_t(kPngWidth * kPngHeight));
        EXPECT_EQ(surfaceWords(*image), expected);
        EXPECT_TRUE(Image::isPicture(bytes));
        // Cut in its last chunks: every row is in, and shown whole.
        const auto nearlyWhole = Image::imageWithData(bytes.substr(0, bytes.size() - 13));
        ASSERT_TRUE(nearlyWhole);
        EXPECT_EQ(surfaceWords(*nearlyWhole), expected);
        EXPECT_TRUE(Image::isPicture(bytes.substr(0, bytes.size() - 13)));
        // Cut in its pixels: shown as far as it goes, at its size, the rows before the cut
        // as the whole file's and the rest clear; nothing when cut before its first row.
        if (const auto cut = Image::imageWithData(bytes.substr(0, bytes.size() / 2))) {
            EXPECT_EQ(cut->pixelWidth(), kPngWidth);
            EXPECT_EQ(cut->pixelHeight(), kPngHeight);
            if (!kind.interlaced) {
                const auto words = surfaceWords(*cut);
                EXPECT_TRUE(std::equal(words.begin(), words.begin() + kPngWidth, expected.begin()));
                EXPECT_EQ(words.back(), 0u);
            }
        }
    }
}

// Opaque rows are taken a few pixels at a time: a row with one pixel that is not opaque, at
// any place (among the first, in the middle, the last one past the whole blocks), is
// premultiplied whole, a row opaque throughout keeps its colours, and clear pixels in an
// opaque row are clear whatever colour they carried.
TEST(PngDecodingTest, ARowOpaqueButForOnePixelAnywhereIsPremultiplied) {
    constexpr int width = 13, height = width + 2;
    PngWriting writing(width, height, 8, PNG_COLOR_TYPE_RGBA, false);
    png_write_info(writing.png, writing.info);
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(width * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            png_byte* p = &rows[size_t(y)][size_t(x) * 4];
            p[0] = png_byte(200 - x), p[1] = png_byte(40 + y), p[2] = png_byte(90 + x * 3);
            // Row y's pixel y is half clear; the row after them has none, the last one
            // four clear in its middle.
            p[3] = x == y ? 128 : y == height - 1 && x >= 4 && x < 8 ? 0 : 255;
        }
    const std::string bytes = writing.finish(rows);
    auto image = Image::imageWithData(bytes);
    ASSERT_TRUE(image);
    const auto words = surfaceWords(*image);
    EXPECT_EQ(words, pixbufWords(bytes));
    // Its last pixel, past the whole blocks, half clear (188, 52, 126 at 128), the first of
    // the row opaque throughout (200, 53, 90), and a clear one.
    EXPECT_EQ(words[size_t(width - 1) * width + width - 1], 0x805e1a3fu);
    EXPECT_EQ(words[size_t(width) * width], 0xffc8355au);
    EXPECT_EQ(words[size_t(height - 1) * width + 5], 0u);
}

}  // namespace
