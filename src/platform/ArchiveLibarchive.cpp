#include "platform/ArchiveLibarchive.h"

#include "platform/Values.h"

#include <archive.h>
#include <archive_entry.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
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

// The file as libarchive is to read it: its bytes with the corrections applied as they are
// read, through libarchive's callbacks (reads, seeks and skips).
struct CorrectedFile {
    std::FILE* file = nullptr;
    std::vector<ByteCorrection> corrections;
    std::vector<char> buffer = std::vector<char>(kLibarchiveReadPiece);

    ~CorrectedFile() {
        if (file) std::fclose(file);
    }

    static la_ssize_t read(struct archive*, void* data, const void** out) {
        auto& self = *static_cast<CorrectedFile*>(data);
        const off_t at = ftello(self.file);
        const std::size_t got = std::fread(self.buffer.data(), 1, self.buffer.size(), self.file);
        if (at < 0 || (got == 0 && std::ferror(self.file))) return ARCHIVE_FATAL;
        for (const auto& correction : self.corrections)
            if (correction.offset >= std::uint64_t(at) && correction.offset - std::uint64_t(at) < got)
                self.buffer[correction.offset - std::uint64_t(at)] &= static_cast<char>(~correction.clear);
        *out = self.buffer.data();
        return static_cast<la_ssize_t>(got);
    }
    static la_int64_t seek(struct archive*, void* data, la_int64_t offset, int whence) {
        auto& self = *static_cast<CorrectedFile*>(data);
        if (fseeko(self.file, static_cast<off_t>(offset), whence) != 0) return ARCHIVE_FATAL;
        return ftello(self.file);
    }
    static la_int64_t skip(struct archive*, void* data, la_int64_t request) {
        auto& self = *static_cast<CorrectedFile*>(data);
        return fseeko(self.file, static_cast<off_t>(request), SEEK_CUR) == 0 ? request : 0;
    }
};

struct LibarchiveHandle {
    LibarchiveHandle(const std::filesystem::path& path, LibarchiveFormat format,
                     const std::vector<ByteCorrection>& corrections = {})
        : reader(archive_read_new()) {
        if (format == LibarchiveFormat::Rar) {
            archive_read_support_format_rar(reader);
            archive_read_support_format_rar5(reader);
        } else {
            // From the central directory when there is one (folders marked only by their
            // MS-DOS attribute, data sizes given after the data), else entry by entry.
            archive_read_support_format_zip_seekable(reader);
            archive_read_support_format_zip_streamable(reader);
        }
        if (corrections.empty()) {
            opened = archive_read_open_filename(reader, path.c_str(), kLibarchiveReadPiece) == ARCHIVE_OK;
            return;
        }
        corrected.file = std::fopen(path.c_str(), "rb");
        corrected.corrections = corrections;
        if (!corrected.file) return;
        archive_read_set_callback_data(reader, &corrected);
        archive_read_set_read_callback(reader, &CorrectedFile::read);
        archive_read_set_seek_callback(reader, &CorrectedFile::seek);
        archive_read_set_skip_callback(reader, &CorrectedFile::skip);
        opened = archive_read_open1(reader) == ARCHIVE_OK;
    }
    ~LibarchiveHandle() { archive_read_free(reader); }
    LibarchiveUtf8Locale locale;
    CorrectedFile corrected;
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

// What a RAR's first header says of the whole archive: whether its headers are encrypted
// (RAR 4's main header says so by a flag, RAR 5 puts an archive encryption header first;
// without the password libarchive reads no entry of such an archive, and it is not
// damaged), and whether it is one volume of several (the volume flag of RAR 4's main header
// and of RAR 5's main archive flags, set in every part, the first included).
struct RarMainHeader {
    bool headersEncrypted = false;
    bool volume = false;
};

RarMainHeader rarMainHeader(const std::filesystem::path& archive) {
    std::ifstream in(archive, std::ios::binary);
    char head[48] = {};
    in.read(head, sizeof head);
    const std::string bytes(head, static_cast<std::size_t>(in.gcount()));
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    RarMainHeader main;
    if (bytes.size() >= 12 && bytes.compare(0, 7, std::string("Rar!\x1a\x07\x00", 7)) == 0) {
        // HEAD_CRC (2), HEAD_TYPE (1), HEAD_FLAGS (2)
        const unsigned flags = byte(10) | (byte(11) << 8);
        if (byte(9) == 0x73) {
            main.headersEncrypted = (flags & 0x0080) != 0;
            main.volume = (flags & 0x0001) != 0;
        }
        return main;
    }
    if (bytes.size() >= 14 && bytes.compare(0, 8, std::string("Rar!\x1a\x07\x01\x00", 8)) == 0) {
        // CRC32 (4), then variable-length numbers: the header's size, its type, its flags,
        // the extra area's size (flag 1) and the data's (flag 2), then a main header's
        // archive flags.
        std::size_t at = 12;
        auto number = [&]() -> std::optional<std::uint64_t> {
            std::uint64_t value = 0;
            for (int shift = 0; at < bytes.size() && shift < 64; shift += 7) {
                const unsigned char b = byte(at++);
                value |= std::uint64_t(b & 0x7f) << shift;
                if (!(b & 0x80)) return value;
            }
            return std::nullopt;
        };
        const auto size = number(), type = number(), flags = number();
        if (!size || !type || !flags) return main;
        main.headersEncrypted = *type == 4;
        if (*type != 1) return main;
        if ((*flags & 0x1) && !number()) return main;
        if ((*flags & 0x2) && !number()) return main;
        if (const auto archiveFlags = number()) main.volume = (*archiveFlags & 0x1) != 0;
    }
    return main;
}

}  // namespace

ArchiveOutcome extractWithLibarchive(const std::filesystem::path& archive, LibarchiveFormat format,
                                     const std::filesystem::path& destination, const ArchiveLimits& limits,
                                     const ArchiveContinue& keepGoing, const std::vector<ByteCorrection>& corrections) {
    const RarMainHeader rar = format == LibarchiveFormat::Rar ? rarMainHeader(archive) : RarMainHeader{};
    // Alone, a volume's files that go on into the next part would come out cut short, the
    // first part's last one empty: nothing is written as if unpacked.
    if (rar.volume) return {ArchiveStatus::SplitPart, "one volume of several: " + archive.string()};
    if (!canOpenWithLibarchive(archive, format)) {
        if (rar.headersEncrypted) return {ArchiveStatus::Encrypted, "the headers are encrypted: " + archive.string()};
        return {ArchiveStatus::CannotOpen, (format == LibarchiveFormat::Rar ? "not a rar archive: " : "not a zip archive: ") +
                                               archive.string()};
    }
    LibarchiveHandle handle(archive, format, corrections);
    if (!handle.opened) return {ArchiveStatus::CannotOpen, "cannot open " + archive.string()};
    auto outcome =
        unpackBeside(archive, destination, limits, keepGoing, [&](ArchiveSink& sink) { return libarchiveReadInto(handle.reader, sink); });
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
