#include "platform/ui/PictureHeader.h"

#include <algorithm>
#include <map>

namespace platform {

namespace {

uint32_t readWord(const std::string& b, size_t at, int bytes, bool little) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | uint8_t(b[at + (little ? bytes - 1 - i : i)]);
    return v;
}

bool has(const std::string& b, size_t at, size_t length) { return at <= b.size() && b.size() - at >= length; }

std::optional<PictureExtent> bmpExtent(const std::string& b) {
    // A 14-byte file header (its last word: where the pixels start), then the bitmap
    // header, whose first word is its own length: 12 for OS/2's (16-bit sizes), one of the
    // lengths of Windows' versions for theirs (32-bit, a negative height top-down).
    // gdk-pixbuf reserves the header's length, and then up to where the pixels start, before
    // it reads a byte more: a length or a start that no file of these bytes has asks for up
    // to 4 GiB, so the header is no picture's.
    if (!has(b, 14, 4)) return std::nullopt;
    const uint32_t headerLength = readWord(b, 14, 4, true), pixelsAt = readWord(b, 10, 4, true);
    static constexpr uint32_t kHeaderLengths[] = {12, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(kHeaderLengths), std::end(kHeaderLengths), headerLength) == std::end(kHeaderLengths))
        return std::nullopt;
    if (pixelsAt > b.size()) return std::nullopt;
    if (headerLength == 12) {
        if (!has(b, 18, 4)) return std::nullopt;
        return PictureExtent{readWord(b, 18, 2, true), readWord(b, 20, 2, true)};
    }
    if (!has(b, 18, 8)) return std::nullopt;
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

// An ISO box at `at` within [at, end): its type and where its payload lies. A size of 0
// runs to `end`; 1 is followed by a 64-bit size.
struct Box {
    std::string type;
    size_t payload = 0;
    size_t end = 0;
};
std::optional<Box> boxAt(const std::string& b, size_t at, size_t end) {
    if (end > b.size() || end < at || end - at < 8) return std::nullopt;
    uint64_t size = readWord(b, at, 4, false);
    size_t header = 8;
    if (size == 1) {
        if (end - at < 16) return std::nullopt;
        size = uint64_t(readWord(b, at + 8, 4, false)) << 32 | readWord(b, at + 12, 4, false);
        header = 16;
    } else if (size == 0) {
        size = end - at;
    }
    if (size < header || size > end - at) return std::nullopt;
    return Box{b.substr(at + 4, 4), at + header, at + size_t(size)};
}

// A big-endian field of `bytes` (0, 1, 2, 3, 4 or 8; 0 reads as zero) at `at` before `end`,
// moving `at` past it.
std::optional<uint64_t> field(const std::string& b, size_t& at, size_t end, int bytes) {
    if (end > b.size() || end < at || end - at < size_t(bytes)) return std::nullopt;
    const uint64_t value = bytes == 0   ? 0
                           : bytes == 8 ? uint64_t(readWord(b, at, 4, false)) << 32 | readWord(b, at + 4, 4, false)
                                        : readWord(b, at, bytes, false);
    at += size_t(bytes);
    return value;
}

// The coded size an HEVC sequence parameter set (a NAL unit, its two-byte header first)
// gives: after its ids and its profile, tier and level, the chroma format and then the
// width and height in luma samples, as exp-Golomb numbers.
std::optional<PictureExtent> hevcCodedSize(const std::string& b, size_t at, size_t end) {
    std::string bytes;  // the payload without its emulation-prevention bytes (the 3 of 0, 0, 3)
    for (size_t i = at + 2, zeros = 0; i < end; ++i) {
        const uint8_t byte = uint8_t(b[i]);
        if (byte == 3 && zeros >= 2) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        bytes += char(byte);
    }
    size_t bit = 0;
    bool broken = false;
    auto read = [&](int count) {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i, ++bit) {
            if (bit / 8 >= bytes.size()) {
                broken = true;
                return uint64_t(0);
            }
            value = value << 1 | ((uint8_t(bytes[bit / 8]) >> (7 - bit % 8)) & 1);
        }
        return value;
    };
    auto golomb = [&] {
        int zeros = 0;
        while (!broken && read(1) == 0)
            if (++zeros > 32) broken = true;
        return broken ? 0 : (uint64_t(1) << zeros) - 1 + read(zeros);
    };
    read(4);
    const int subLayers = int(read(3));
    read(1);
    read(96);  // the general profile, tier and level
    bool profiles[8] = {}, levels[8] = {};
    for (int i = 0; i < subLayers; ++i) profiles[i] = read(1), levels[i] = read(1);
    if (subLayers > 0) read(2 * (8 - subLayers));
    for (int i = 0; i < subLayers; ++i) read((profiles[i] ? 88 : 0) + (levels[i] ? 8 : 0));
    golomb();
    if (golomb() == 3) read(1);
    const uint64_t width = golomb(), height = golomb();
    if (broken) return std::nullopt;
    return PictureExtent{width, height};
}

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

std::optional<PictureExtent> heifLargestCanvas(const std::string& b) {
    // The 'meta' box at the top level; in it 'iinf' names each item's type, 'iloc' where
    // its data lies (in the file, or in 'idat'), and the data of a 'grid' or an 'iovl'
    // gives its canvas after a version and flags (bit 0: 32-bit sizes): a grid's after its
    // rows and columns, an overlay's after its four 16-bit fill values.
    std::optional<Box> meta;
    for (size_t at = 0; at < b.size();) {
        auto box = boxAt(b, at, b.size());
        if (!box) return std::nullopt;
        if (box->type == "meta") meta = box;
        at = box->end;
    }
    if (!meta) return PictureExtent{};
    PictureExtent largest;
    std::map<uint64_t, std::string> types;
    struct Location {
        uint64_t method = 0;
        uint64_t offset = 0;
    };
    std::map<uint64_t, Location> locations;
    std::optional<Box> idat;
    for (size_t at = meta->payload + 4; at < meta->end;) {
        auto box = boxAt(b, at, meta->end);
        if (!box) return std::nullopt;
        at = box->end;
        size_t p = box->payload;
        const size_t end = box->end;
        if (box->type == "idat") {
            idat = box;
        } else if (box->type == "iprp") {
            // The coding of each HEVC picture, its parameter sets among it: the decoder
            // reserves the size they give, whatever the picture's 'ispe' says.
            for (size_t o = box->payload; o < end;) {
                auto properties = boxAt(b, o, end);
                if (!properties) return std::nullopt;
                o = properties->end;
                if (properties->type != "ipco") continue;
                for (size_t q = properties->payload; q < properties->end;) {
                    auto property = boxAt(b, q, properties->end);
                    if (!property) return std::nullopt;
                    q = property->end;
                    if (property->type != "hvcC") continue;
                    size_t r = property->payload + 22;
                    const auto arrays = field(b, r, property->end, 1);
                    if (!arrays) return std::nullopt;
                    for (uint64_t a = 0; a < *arrays; ++a) {
                        const auto kind = field(b, r, property->end, 1);
                        const auto units = field(b, r, property->end, 2);
                        if (!kind || !units) return std::nullopt;
                        for (uint64_t u = 0; u < *units; ++u) {
                            const auto length = field(b, r, property->end, 2);
                            if (!length || property->end - r < *length) return std::nullopt;
                            if ((*kind & 0x3f) == 33 && *length > 2) {
                                const auto coded = hevcCodedSize(b, r, r + size_t(*length));
                                if (!coded) return std::nullopt;
                                if (double(coded->width) * double(coded->height) >
                                    double(largest.width) * double(largest.height))
                                    largest = *coded;
                            }
                            r += size_t(*length);
                        }
                    }
                }
            }
        } else if (box->type == "iinf") {
            const auto version = field(b, p, end, 1);
            if (!version || !field(b, p, end, 3) || !field(b, p, end, *version == 0 ? 2 : 4)) return std::nullopt;
            while (p < end) {
                auto entry = boxAt(b, p, end);
                if (!entry) return std::nullopt;
                p = entry->end;
                size_t q = entry->payload;
                const auto entryVersion = field(b, q, entry->end, 1);
                // Versions 0 and 1 name no type (they describe files, not pictures).
                if (entry->type != "infe" || !entryVersion || *entryVersion < 2) continue;
                std::optional<uint64_t> id;
                if (field(b, q, entry->end, 3)) id = field(b, q, entry->end, *entryVersion == 2 ? 2 : 4);
                if (!id || !field(b, q, entry->end, 2) || entry->end - q < 4) return std::nullopt;
                types[*id] = b.substr(q, 4);
            }
        } else if (box->type == "iloc") {
            const auto version = field(b, p, end, 1);
            if (!version || *version > 2 || !field(b, p, end, 3)) return std::nullopt;
            const auto sizes = field(b, p, end, 2);
            if (!sizes) return std::nullopt;
            const int offsetSize = int(*sizes >> 12 & 15), lengthSize = int(*sizes >> 8 & 15);
            const int baseSize = int(*sizes >> 4 & 15), indexSize = *version > 0 ? int(*sizes & 15) : 0;
            for (int size : {offsetSize, lengthSize, baseSize, indexSize})
                if (size != 0 && size != 4 && size != 8) return std::nullopt;
            const auto count = field(b, p, end, *version < 2 ? 2 : 4);
            if (!count) return std::nullopt;
            for (uint64_t i = 0; i < *count; ++i) {
                const auto id = field(b, p, end, *version < 2 ? 2 : 4);
                const auto method = *version > 0 ? field(b, p, end, 2) : std::optional<uint64_t>(0);
                const auto reference = field(b, p, end, 2);
                const auto base = field(b, p, end, baseSize);
                const auto extents = field(b, p, end, 2);
                if (!id || !method || !reference || !base || !extents) return std::nullopt;
                std::optional<uint64_t> first;
                for (uint64_t e = 0; e < *extents; ++e) {
                    const bool indexed = bool(field(b, p, end, indexSize));
                    const auto offset = field(b, p, end, offsetSize);
                    if (!indexed || !offset || !field(b, p, end, lengthSize)) return std::nullopt;
                    if (!first) first = *offset;
                }
                locations[*id] = {*method & 15, *base + first.value_or(0)};
            }
        }
    }
    for (const auto& [id, type] : types) {
        if (type != "grid" && type != "iovl") continue;
        const auto found = locations.find(id);
        if (found == locations.end()) return std::nullopt;
        uint64_t at = found->second.offset;
        if (found->second.method == 1) {
            if (!idat) return std::nullopt;
            at += idat->payload;
        } else if (found->second.method != 0) {
            return std::nullopt;
        }
        if (at > b.size()) return std::nullopt;
        size_t p = size_t(at);
        const bool version = bool(field(b, p, b.size(), 1));
        const auto flags = field(b, p, b.size(), 1);
        if (!version || !flags || !field(b, p, b.size(), type == "grid" ? 2 : 8)) return std::nullopt;
        const int sizeBytes = (*flags & 1) ? 4 : 2;
        const auto width = field(b, p, b.size(), sizeBytes);
        const auto height = field(b, p, b.size(), sizeBytes);
        if (!width || !height) return std::nullopt;
        if (double(*width) * double(*height) > double(largest.width) * double(largest.height))
            largest = PictureExtent{*width, *height};
    }
    return largest;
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
