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

// Only formats whose every file begins with its signature: a format whose files may begin
// otherwise (an MPEG program stream, a Targa picture, a text) is taken as it comes.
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

}  // namespace download
