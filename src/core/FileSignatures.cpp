#include "core/FileSignatures.h"

#include "platform/ui/Image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace download {

namespace {

bool startsWith(std::string_view head, std::string_view magic) { return head.substr(0, magic.size()) == magic; }

// Bytes `at`.. of the head are `magic`.
bool holdsAt(std::string_view head, std::size_t at, std::string_view magic) {
    return head.size() >= at + magic.size() && head.substr(at, magic.size()) == magic;
}

using namespace std::string_view_literals;

bool zipBegins(std::string_view h) {
    // A local file header, an empty archive's end record, or a spanned archive's marker.
    return startsWith(h, "PK\x03\x04"sv) || startsWith(h, "PK\x05\x06"sv) || startsWith(h, "PK\x07\x08"sv);
}

bool pdfBegins(std::string_view h) {
    // Readers take the header anywhere in the first 1024 bytes; some writers put a line
    // before it.
    return h.substr(0, 1024).find("%PDF-") != std::string_view::npos;
}

bool rarBegins(std::string_view h) { return startsWith(h, "Rar!\x1a\x07\x00"sv) || startsWith(h, "Rar!\x1a\x07\x01\x00"sv); }

bool sevenZipBegins(std::string_view h) { return startsWith(h, "7z\xbc\xaf\x27\x1c"sv); }

bool pictureBegins(std::string_view h) { return platform::Image::pictureType(std::string(h)) != nullptr; }

bool iconBegins(std::string_view h) { return startsWith(h, "\0\0\1\0"sv); }

bool amrBegins(std::string_view h) { return startsWith(h, "#!AMR"); }

// An ISO media file (MP4, QuickTime, 3GP): a box whose type is one a movie begins with.
bool isoMediaBegins(std::string_view h) {
    for (std::string_view box : {"ftyp"sv, "moov"sv, "mdat"sv, "wide"sv, "free"sv, "skip"sv, "pnot"sv})
        if (holdsAt(h, 4, box)) return true;
    return false;
}

bool aviBegins(std::string_view h) { return startsWith(h, "RIFF") && holdsAt(h, 8, "AVI "); }

bool wavBegins(std::string_view h) {
    return (startsWith(h, "RIFF") || startsWith(h, "RF64") || startsWith(h, "BW64")) && holdsAt(h, 8, "WAVE");
}

bool aiffBegins(std::string_view h) { return startsWith(h, "FORM") && (holdsAt(h, 8, "AIFF") || holdsAt(h, 8, "AIFC")); }

// An MPEG audio frame header: eleven bits of sync, then a version, a layer, a bit rate and a
// sample rate that are not the reserved values.
bool mpegAudioFrameBegins(std::string_view h) {
    if (h.size() < 4) return false;
    const auto b1 = static_cast<unsigned char>(h[1]), b2 = static_cast<unsigned char>(h[2]);
    return static_cast<unsigned char>(h[0]) == 0xff && (b1 & 0xe0) == 0xe0 && ((b1 >> 3) & 3) != 1 &&
           ((b1 >> 1) & 3) != 0 && (b2 >> 4) != 0xf && ((b2 >> 2) & 3) != 3;
}

bool id3Begins(std::string_view h) { return startsWith(h, "ID3"); }

bool mp3Begins(std::string_view h) { return id3Begins(h) || mpegAudioFrameBegins(h); }

// ADTS frames (twelve bits of sync, layer 0) or the ADIF header, after a tag or not.
bool aacBegins(std::string_view h) {
    const bool adts = h.size() >= 2 && static_cast<unsigned char>(h[0]) == 0xff &&
                      (static_cast<unsigned char>(h[1]) & 0xf6) == 0xf0;
    return id3Begins(h) || adts || startsWith(h, "ADIF");
}

bool flacBegins(std::string_view h) { return startsWith(h, "fLaC") || id3Begins(h); }

bool oggBegins(std::string_view h) { return startsWith(h, "OggS"); }

bool asfBegins(std::string_view h) {
    return startsWith(h, "\x30\x26\xb2\x75\x8e\x66\xcf\x11\xa6\xd9\x00\xaa\x00\x62\xce\x6c"sv);
}

bool flvBegins(std::string_view h) { return startsWith(h, "FLV\x01"sv); }

bool matroskaBegins(std::string_view h) { return startsWith(h, "\x1a\x45\xdf\xa3"sv); }

bool realMediaBegins(std::string_view h) { return startsWith(h, ".RMF"); }

struct Format {
    std::vector<std::string_view> names;
    bool (*begins)(std::string_view head);
};

// Binary formats and the signature their usual files begin with. The signature tells a file
// of the format when it is there; when it is not, the body may still be one of the
// format's variants (an MP3 in a RIFF wrapper or after zero bytes, an Office file
// encrypted in an OLE2 compound file, an AVIF, JPEG XL or HEIC picture named .jpg, an
// MPEG transport stream named .mp4, a zip behind a self-extractor): such a body is
// refused only when it reads as text. A format whose files may be text (a text, a page,
// a CSV) is taken as it comes.
const std::array<Format, 19>& formats() {
    static const std::array<Format, 19> table = {{
        {{"zip", "docx", "docm", "dotx", "dotm", "xlsx", "xlsm", "xlsb", "xltx", "xltm", "pptx", "pptm", "ppsx",
          "ppsm", "potx", "potm", "odt", "ods", "odp"},
         zipBegins},
        {{"pdf"}, pdfBegins},
        {{"rar"}, rarBegins},
        {{"7z", "7-zip"}, sevenZipBegins},
        {{"png", "jpg", "jpeg", "jpe", "gif", "bmp", "tif", "tiff", "webp", "heic", "heif"}, pictureBegins},
        {{"ico"}, iconBegins},
        {{"amr"}, amrBegins},
        {{"mp4", "m4v", "m4a", "m4r", "m4b", "mov", "qt", "3gp", "3g2"}, isoMediaBegins},
        {{"avi"}, aviBegins},
        {{"wav", "wave"}, wavBegins},
        {{"aiff", "aif", "aifc"}, aiffBegins},
        {{"mp3"}, mp3Begins},
        {{"aac"}, aacBegins},
        {{"flac"}, flacBegins},
        {{"ogg", "oga", "ogv", "opus"}, oggBegins},
        {{"wma", "wmv", "asf"}, asfBegins},
        {{"flv"}, flvBegins},
        {{"mkv", "mka", "webm"}, matroskaBegins},
        {{"rm", "rmvb"}, realMediaBegins},
    }};
    return table;
}

const Format* formatNamed(std::string_view format) {
    std::string lower(format);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const Format& entry : formats())
        if (std::find(entry.names.begin(), entry.names.end(), lower) != entry.names.end()) return &entry;
    return nullptr;
}

// Whether `head` reads as text: no control byte but those text uses, and whole characters
// of UTF-8 or GB18030 (the encodings the service's pages and texts come in); the last
// character may be cut where the head ends.
bool readsAsText(std::string_view head) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    auto control = [](unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1b) || c == 0x7f; };
    auto inRange = [&](std::size_t i, unsigned lo, unsigned hi) { return i >= head.size() || (byte(i) >= lo && byte(i) <= hi); };
    bool utf8 = true, gb = true;
    for (std::size_t i = 0; i < head.size() && utf8;) {
        const unsigned char c = byte(i);
        if (control(c)) return false;
        std::size_t length = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        if (length == 0) utf8 = false;
        for (std::size_t k = 1; k < length && utf8; ++k) utf8 = inRange(i + k, 0x80, 0xbf);
        i += std::max<std::size_t>(length, 1);
    }
    if (utf8) return true;
    for (std::size_t i = 0; i < head.size() && gb;) {
        const unsigned char c = byte(i);
        if (control(c)) return false;
        if (c < 0x80) {
            ++i;
        } else if (c >= 0x81 && c <= 0xfe && inRange(i + 1, 0x30, 0x39)) {
            gb = inRange(i + 2, 0x81, 0xfe) && inRange(i + 3, 0x30, 0x39);
            i += 4;
        } else {
            gb = c >= 0x81 && c <= 0xfe && inRange(i + 1, 0x40, 0xfe) && (i + 1 >= head.size() || byte(i + 1) != 0x7f);
            i += 2;
        }
    }
    return gb;
}

}  // namespace

std::string formatOfName(std::string_view fileName) {
    const auto slash = fileName.find_last_of('/');
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string format(fileName.substr(dot + 1));
    std::transform(format.begin(), format.end(), format.begin(), [](unsigned char c) { return std::tolower(c); });
    return format;
}

bool formatHasSignature(std::string_view format) { return formatNamed(format) != nullptr; }

bool beginsAsFormat(std::string_view format, std::string_view head) {
    const Format* entry = formatNamed(format);
    return !entry || entry->begins(head);
}

bool recognisablyNotOfFormat(std::string_view format, std::string_view head) {
    // A web page, a JSON answer, a proxy's message: text, where the format's files are not.
    return !beginsAsFormat(format, head) && readsAsText(head);
}

}  // namespace download
