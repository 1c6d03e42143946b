#pragma once

#include <string>

struct _cairo_surface;

namespace platform {

// JPEG bytes decoded by libjpeg-turbo straight into cairo's pixel layout (no copy through
// another buffer), which is what a camera photo of twelve million pixels needs to show
// quickly. Baseline and progressive, grey, colour and CMYK (a print shop's or Photoshop's).
// A picture of more than kMaxDecodedPixels is scaled down while it is decoded (by eighths,
// libjpeg-turbo's scaled decoding), so that memory stays bounded whatever the camera; one
// of several scans (progressive, or baseline with a scan per component) is refused, since
// its decoding holds the coefficients of its whole frame.
constexpr long kMaxDecodedPixels = 4096L * 4096L;

struct JpegDecoding {
    enum class Outcome {
        Decoded,     // `surface` holds the stored pixels (owned by the caller)
        NotPicture,  // broken, cut off in its header or absurdly large: nothing to show
        Unhandled,   // a JPEG this path does not read; another decoder may
    };
    Outcome outcome = Outcome::NotPicture;
    _cairo_surface* surface = nullptr;
    // The EXIF orientation the file carries (1-8); 1 when it has none or a bad one.
    int exifOrientation = 1;
    // The decoded pixels over those a decoding of the whole picture would have given (below
    // 1 when `shorterSideAtLeast` let it decode smaller): a picture's scale times this keeps
    // its size in points.
    double sizeFraction = 1;
};

// `shorterSideAtLeast` (pixels, 0: the whole picture) lets a picture shown small decode at
// a half, a quarter or an eighth of its size (libjpeg-turbo's fast scaled decodings), as
// long as its shorter side keeps at least that many pixels.
JpegDecoding decodeJpeg(const std::string& bytes, int shorterSideAtLeast = 0);

// The EXIF orientation (1-8) in an APP1 segment's bytes, 1 when there is none.
int exifOrientationIn(const unsigned char* data, size_t size);

}  // namespace platform
