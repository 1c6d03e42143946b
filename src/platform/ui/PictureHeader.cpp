#include "platform/ui/PictureHeader.h"

#include <algorithm>

namespace platform {

namespace {

uint32_t readWord(const std::string& b, size_t at, int bytes, bool little) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | uint8_t(b[at + (little ? bytes - 1 - i : i)]);
    return v;
}

bool has(const std::string& b, size_t at, size_t length) { return at <= b.size() && b.size() - at >= length; }

std::optional<PictureExtent> bmpExtent(const std::string& b) {
    // A 14-byte file header, then the bitmap header, whose first word is its own length:
    // 12 for OS/2's (16-bit sizes), more for Windows' (32-bit, a negative height top-down).
    if (!has(b, 14, 4)) return std::nullopt;
    const uint32_t headerLength = readWord(b, 14, 4, true);
    if (headerLength == 12) {
        if (!has(b, 18, 4)) return std::nullopt;
        return PictureExtent{readWord(b, 18, 2, true), readWord(b, 20, 2, true)};
    }
    if (headerLength < 16 || !has(b, 18, 8)) return std::nullopt;
    const int32_t width = int32_t(readWord(b, 18, 4, true)), height = int32_t(readWord(b, 22, 4, true));
    if (width < 0) return std::nullopt;
    return PictureExtent{uint64_t(width), height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height)};
}

std::optional<PictureExtent> tiffExtent(const std::string& b) {
    // The byte order, 42, the first directory's offset; the directory: a count, then 12-byte
    // entries (tag, type, count, value). Tags 256 and 257 are the width and the length, a
    // SHORT (3) or a LONG (4) kept in the value field. The first directory is the picture.
    if (!has(b, 0, 8)) return std::nullopt;
    const bool little = b[0] == 'I';
    const size_t directory = readWord(b, 4, 4, little);
    if (!has(b, directory, 2)) return std::nullopt;
    const size_t count = readWord(b, directory, 2, little);
    std::optional<uint64_t> width, height;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + 12 * i;
        if (!has(b, entry, 12)) break;
        const uint32_t tag = readWord(b, entry, 2, little), type = readWord(b, entry + 2, 2, little);
        if (tag != 256 && tag != 257) continue;
        const uint64_t value = type == 3 ? readWord(b, entry + 8, 2, little)
                               : type == 4 ? readWord(b, entry + 8, 4, little)
                                           : 0;
        (tag == 256 ? width : height) = value;
    }
    if (!width || !height) return std::nullopt;
    return PictureExtent{*width, *height};
}

std::optional<PictureExtent> jpegExtent(const std::string& b) {
    // Markers (0xff, a code) each with a 16-bit length after the start of image, up to the
    // start of frame (0xc0-0xcf but for the tables 0xc4, 0xc8 and 0xcc): its precision,
    // then the height and the width.
    size_t at = 2;
    while (has(b, at, 4)) {
        if (uint8_t(b[at]) != 0xff) return std::nullopt;
        const uint8_t code = uint8_t(b[at + 1]);
        if (code == 0xff) {
            ++at;  // fill
            continue;
        }
        const size_t length = readWord(b, at + 2, 2, false);
        if (code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc) {
            if (!has(b, at + 5, 4)) return std::nullopt;
            return PictureExtent{readWord(b, at + 7, 2, false), readWord(b, at + 5, 2, false)};
        }
        if (length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

// Skips the data sub-blocks starting at `at` (a length byte, then that many bytes, until a
// zero length); the offset past the terminator, or nothing when the file stops first.
std::optional<size_t> skipSubBlocks(const std::string& b, size_t at) {
    while (has(b, at, 1)) {
        const size_t length = uint8_t(b[at]);
        if (length == 0) return at + 1;
        at += 1 + length;
    }
    return std::nullopt;
}

size_t colourTableLength(uint8_t flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; }

}  // namespace

std::optional<GifFirstFrame> gifFirstFrame(const std::string& b) {
    // "GIF89a", the logical screen (width, height, flags, background, aspect), its colour
    // table, then blocks: extensions (0x21, a label, sub-blocks) until the first picture
    // (0x2c: left, top, width, height, flags, a colour table, the code size, sub-blocks).
    if (!has(b, 0, 13)) return std::nullopt;
    GifFirstFrame frame;
    frame.extent = {readWord(b, 6, 2, true), readWord(b, 8, 2, true)};
    size_t at = 13 + colourTableLength(uint8_t(b[10]));
    while (has(b, at, 1)) {
        const uint8_t block = uint8_t(b[at]);
        if (block == 0x21) {
            const auto next = has(b, at, 2) ? skipSubBlocks(b, at + 2) : std::nullopt;
            if (!next) return std::nullopt;
            at = *next;
        } else if (block == 0x2c) {
            if (!has(b, at, 10)) return std::nullopt;
            const uint64_t right = uint64_t(readWord(b, at + 1, 2, true)) + readWord(b, at + 5, 2, true);
            const uint64_t bottom = uint64_t(readWord(b, at + 3, 2, true)) + readWord(b, at + 7, 2, true);
            frame.extent.width = std::max(frame.extent.width, right);
            frame.extent.height = std::max(frame.extent.height, bottom);
            const size_t codes = at + 10 + colourTableLength(uint8_t(b[at + 9]));
            if (!has(b, codes, 2)) return std::nullopt;
            const auto next = skipSubBlocks(b, codes + 1);
            frame.whole = next.has_value();
            frame.end = next ? *next : b.size();
            return frame;
        } else {
            return std::nullopt;  // the trailer or anything else before a picture: none to show
        }
    }
    return std::nullopt;
}

std::optional<PictureExtent> pictureExtent(std::string_view type, const std::string& bytes) {
    if (type == "bmp") return bmpExtent(bytes);
    if (type == "tiff") return tiffExtent(bytes);
    if (type == "jpeg") return jpegExtent(bytes);
    if (type == "gif") {
        const auto frame = gifFirstFrame(bytes);
        return frame ? std::optional(frame->extent) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace platform
