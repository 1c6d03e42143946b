#include "platform/ArchiveLibarchive.h"

#include "platform/Values.h"

#include <archive.h>
#include <archive_entry.h>

#include <clocale>
#include <fstream>
#include <locale.h>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kLibarchiveReadPiece = 256 * 1024;

// libarchive turns names into the text of the thread's locale: in the C locale (the app
// sets none) a Unicode name of RAR 4 comes out as no name at all. The reading thread runs
// in C.UTF-8 while a handle lives; names without any flag stay raw bytes there.
struct LibarchiveUtf8Locale {
    LibarchiveUtf8Locale() : utf8(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (utf8) previous = uselocale(utf8);
    }
    ~LibarchiveUtf8Locale() {
        if (!utf8) return;
        uselocale(previous);
        freelocale(utf8);
    }
    LibarchiveUtf8Locale(const LibarchiveUtf8Locale&) = delete;
    LibarchiveUtf8Locale& operator=(const LibarchiveUtf8Locale&) = delete;
    locale_t utf8;
    locale_t previous = LC_GLOBAL_LOCALE;
};

struct LibarchiveHandle {
    LibarchiveHandle(const std::filesystem::path& path, LibarchiveFormat format) : reader(archive_read_new()) {
        if (format == LibarchiveFormat::Rar) {
            archive_read_support_format_rar(reader);
            archive_read_support_format_rar5(reader);
        } else {
            // From the central directory when there is one (folders marked only by their
            // MS-DOS attribute, data sizes given after the data), else entry by entry.
            archive_read_support_format_zip_seekable(reader);
            archive_read_support_format_zip_streamable(reader);
        }
        opened = archive_read_open_filename(reader, path.c_str(), kLibarchiveReadPiece) == ARCHIVE_OK;
    }
    ~LibarchiveHandle() { archive_read_free(reader); }
    LibarchiveUtf8Locale locale;
    struct archive* reader;
    bool opened = false;
};

std::string libarchiveWideToUtf8(const wchar_t* wide) {
    std::string out;
    for (; *wide; ++wide) appendUtf8(out, static_cast<char32_t>(*wide));
    return out;
}

// The entry's name as UTF-8. In the C locale (the app sets none) libarchive cannot turn a
// non-ASCII name into the locale's text: the raw bytes come first when it keeps them,
// then its UTF-8 or wide forms (RAR 5 and RAR 4's Unicode names).
std::optional<std::string> libarchiveEntryName(struct archive_entry* entry) {
    if (const char* raw = archive_entry_pathname(entry)) return decodeArchiveName(raw);
    // Flagged UTF-8 but not (GBK bytes a Chinese writer flagged): decoded as the raw ones are.
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return decodeArchiveName(utf8);
    if (const wchar_t* wide = archive_entry_pathname_w(entry)) return libarchiveWideToUtf8(wide);
    return std::nullopt;
}

ArchiveOutcome libarchiveReadInto(struct archive* reader, ArchiveSink& sink) {
    std::vector<char> buffer(kLibarchiveReadPiece);
    bool first = true;
    using Reason = SkippedEntry::Reason;
    for (;;) {
        struct archive_entry* entry = nullptr;
        const int step = archive_read_next_header(reader, &entry);
        if (step == ARCHIVE_EOF) break;
        if (step == ARCHIVE_FATAL || !entry) {
            // Nothing further can be read: what came out stays, as bsdtar leaves it.
            const char* why = archive_error_string(reader);
            if (first) return {ArchiveStatus::CannotOpen, why ? why : "cannot read an entry"};
            return sink.finished(true);
        }
        first = false;
        const auto name = libarchiveEntryName(entry);
        const std::string shown = name.value_or("?");
        if (step == ARCHIVE_FAILED || !name) {
            if (!sink.skipEntry(shown, Reason::Damaged)) break;
            continue;
        }
        if (sink.skipsLeaving(*name)) {
            if (sink.stopped()) break;
            continue;
        }
        if (archive_entry_is_encrypted(entry)) {
            if (!sink.skipEntry(*name, Reason::Encrypted)) break;
            continue;
        }
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) {
            if (!sink.makeFolder(*name)) break;
            continue;
        }
        if (type != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry)) {
            if (!sink.skipEntry(*name, Reason::Link)) break;
            continue;
        }
        std::optional<std::time_t> modified;
        if (archive_entry_mtime_is_set(entry)) modified = archive_entry_mtime(entry);
        if (!sink.beginFile(*name, modified)) break;
        if (!sink.writing()) continue;  // skipped: libarchive passes over its data
        la_ssize_t got = 0;
        bool going = true;
        while (going && (got = archive_read_data(reader, buffer.data(), buffer.size())) > 0)
            going = sink.write(buffer.data(), static_cast<std::size_t>(got));
        if (!going) break;
        if (got < 0) {
            // A bad checksum or broken data spoils the entry only: a partial file must not
            // pass for it.
            if (!sink.dropFile(Reason::Damaged)) break;
            if (got == ARCHIVE_FATAL) return sink.finished(true);
            continue;
        }
        if (!sink.endFile()) break;
    }
    return sink.finished();
}

}  // namespace

bool canOpenWithLibarchive(const std::filesystem::path& archive, LibarchiveFormat format) {
    LibarchiveHandle handle(archive, format);
    if (!handle.opened) return false;
    struct archive_entry* entry = nullptr;
    // An archive without entries ends at once; anything else libarchive does not know
    // fails as fatal.
    const int step = archive_read_next_header(handle.reader, &entry);
    return step == ARCHIVE_OK || step == ARCHIVE_WARN || step == ARCHIVE_FAILED || step == ARCHIVE_EOF;
}

namespace {

// Whether the RAR's headers are encrypted: RAR 4's main header says so by a flag, RAR 5
// puts an archive encryption header first. Without the password libarchive reads no entry
// of such an archive, and it is not damaged.
bool rarHeadersEncrypted(const std::filesystem::path& archive) {
    std::ifstream in(archive, std::ios::binary);
    char head[24] = {};
    in.read(head, sizeof head);
    const std::string bytes(head, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() >= 12 && bytes.compare(0, 7, std::string("Rar!\x1a\x07\x00", 7)) == 0) {
        // HEAD_CRC (2), HEAD_TYPE (1), HEAD_FLAGS (2)
        const auto flags = static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
        return static_cast<unsigned char>(bytes[9]) == 0x73 && (flags & 0x0080) != 0;
    }
    if (bytes.size() >= 14 && bytes.compare(0, 8, std::string("Rar!\x1a\x07\x01\x00", 8)) == 0) {
        // CRC32 (4), the header's size (a variable-length number), then its type.
        std::size_t at = 12;
        while (at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0x80)) ++at;
        return at + 1 < bytes.size() && bytes[at + 1] == 4;
    }
    return false;
}

}  // namespace

ArchiveOutcome extractWithLibarchive(const std::filesystem::path& archive, LibarchiveFormat format,
                                     const std::filesystem::path& destination, const ArchiveLimits& limits,
                                     const ArchiveContinue& keepGoing) {
    if (!canOpenWithLibarchive(archive, format)) {
        if (format == LibarchiveFormat::Rar && rarHeadersEncrypted(archive))
            return {ArchiveStatus::Encrypted, "the headers are encrypted: " + archive.string()};
        return {ArchiveStatus::CannotOpen, (format == LibarchiveFormat::Rar ? "not a rar archive: " : "not a zip archive: ") +
                                               archive.string()};
    }
    LibarchiveHandle handle(archive, format);
    if (!handle.opened) return {ArchiveStatus::CannotOpen, "cannot open " + archive.string()};
    auto outcome =
        unpackBeside(destination, limits, keepGoing, [&](ArchiveSink& sink) { return libarchiveReadInto(handle.reader, sink); });
    if (outcome.status == ArchiveStatus::CannotOpen) outcome.status = ArchiveStatus::Failed;
    return outcome;
}

bool canOpenRarArchive(const std::filesystem::path& archive) {
    return canOpenWithLibarchive(archive, LibarchiveFormat::Rar);
}

ArchiveOutcome extractRarArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                 const ArchiveLimits& limits, const ArchiveContinue& keepGoing) {
    return extractWithLibarchive(archive, LibarchiveFormat::Rar, destination, limits, keepGoing);
}

}  // namespace platform
