#pragma once

// Photos written at test time as cameras and other programs write them, with libjpeg and
// libheif: JPEGs baseline or progressive, in colour, grey or Adobe's inverted CMYK, with an
// EXIF orientation, of any size (rows are made one at a time, so a 12000 x 9000 photo takes
// no more memory than a row), and HEIC pictures with their turn. Each picture is drawn by a
// function that gives the RGB colour of a pixel.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace testing_support {

using PixelColour = std::function<std::uint32_t(int x, int y)>;  // 0xRRGGBB

// The size and colours are the upright picture's; with an EXIF orientation the pixels are
// stored turned as a camera stores them, so that a reader applying it shows `colour` upright.
struct JpegSpec {
    enum class Colour { Rgb, Grey, Cmyk };
    int width = 64;
    int height = 32;
    Colour colour = Colour::Rgb;
    bool progressive = false;
    int exifOrientation = 0;  // 0: no EXIF segment; 1-8 as EXIF numbers them
    int quality = 90;
    // Baseline with a scan of its own for each component (not interleaved), as some
    // scanners and encoders write: a decoder holds the whole frame's coefficients, as for
    // a progressive one.
    bool scanPerComponent = false;
};

bool writeJpeg(const std::filesystem::path& path, const JpegSpec& spec, const PixelColour& colour);

// A HEIC picture (HEVC, as phones save) of width x height, stored turned so that a reader
// applying `orientation` (EXIF numbering, 1-8) shows `colour` upright.
bool writeHeic(const std::filesystem::path& path, int width, int height, const PixelColour& colour,
               int orientation = 1);

// A GIF as simple writers make it: one picture of width x height drawn by `colour` (at most
// 256 colours), its codes uncompressed. The header's logical screen may claim another size
// (0: the picture's); `trailer` false leaves off the last byte, as some writers do; a second
// frame, when sized, claims that size with a single pixel's codes after the first.
struct GifSpec {
    int width = 64;
    int height = 32;
    int screenWidth = 0;
    int screenHeight = 0;
    bool trailer = true;
    int secondFrameWidth = 0;
    int secondFrameHeight = 0;
};
std::string gifBytes(const GifSpec& spec, const PixelColour& colour);

// The 64 x 32 test picture: red top-left, green top-right, blue bottom-left, white
// bottom-right, in any size.
PixelColour quarters(int width, int height);

// Which colour of the quarters a non-premultiplied 0xAARRGGBB pixel is: 'r', 'g', 'b', 'w',
// 't' (transparent) or '?'.
char quarterColour(std::uint32_t argb);
// The colours at the middles of the four quarters of a width x height picture whose pixels
// `pixelAt` gives, read clockwise from the top-left: "rgwb" is the quarters picture upright.
std::string quartersIn(double width, double height, const std::function<std::uint32_t(int x, int y)>& pixelAt);

// The first ISO box of that type anywhere in `file`, whole; empty when there is none.
std::string boxIn(const std::string& file, const char* type);
// A HEIF picture of rows x columns tiles on a width x height canvas (a grid, as phones save
// their photos), every tile the one picture of `tile` (a HEIC file of a single picture, its
// data all in its mdat): a few hundred bytes for any size. The grid's own 'ispe' claims
// claimedWidth x claimedHeight.
std::string heifGrid(const std::string& tile, int rows, int columns, uint32_t width, uint32_t height,
                     uint32_t claimedWidth, uint32_t claimedHeight);

// The most memory the process held while `work` ran, above what it held before (bytes),
// read from the kernel's peak resident size after resetting it; -1 where that cannot be read.
long long peakMemoryDuring(const std::function<void()>& work);

}  // namespace testing_support
