#pragma once

#include <string>

struct _cairo_surface;

namespace platform {

// Pictures in the formats phones and the web save besides JPEG: WebP (libwebp) and HEIF /
// HEIC (libheif, which also turns the picture as the file says). Each answers a new cairo
// ARGB32 surface of the upright picture (owned by the caller), or null when the bytes are
// not such a picture, are broken, or are larger than a photo the app shows. A WebP picture
// over kMaxDecodedPixels is scaled down while it decodes; a HEIF one after, and one whose
// stored size passes a 24-megapixel photo is refused before it is decoded.
_cairo_surface* decodeWebp(const std::string& bytes);
_cairo_surface* decodeHeif(const std::string& bytes);

// Whether the bytes start as a WebP or a HEIF file (the brands a phone writes).
bool looksLikeWebp(const std::string& bytes);
bool looksLikeHeif(const std::string& bytes);

}  // namespace platform
