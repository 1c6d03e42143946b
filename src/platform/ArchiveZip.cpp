#include "platform/Archive.h"
#include "platform/ArchiveLibarchive.h"

#include "platform/Values.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cstdint>
#include <vector>

namespace platform {

namespace {

constexpr unsigned kZipReadPiece = 256 * 1024;
constexpr uLong kZipEncryptedFlag = 1u;
constexpr uLong kZipStored = 0;
constexpr uLong kZipDeflated = 8;
constexpr uLong kMsDosFolderAttribute = 0x10;
constexpr unsigned kMadeOnMsDos = 0, kMadeOnUnix = 3, kMadeOnNtfs = 11, kMadeOnVfat = 14;

struct ZipHandle {
    explicit ZipHandle(const std::filesystem::path& path) : file(unzOpen64(path.c_str())) {}
    ~ZipHandle() {
        if (file) unzClose(file);
    }
    unzFile file;
};

std::optional<std::time_t> zipEntryTime(const tm_unz& date) {
    std::tm when{};
    when.tm_year = static_cast<int>(date.tm_year) - 1900;
    when.tm_mon = static_cast<int>(date.tm_mon);
    when.tm_mday = static_cast<int>(date.tm_mday);
    when.tm_hour = static_cast<int>(date.tm_hour);
    when.tm_min = static_cast<int>(date.tm_min);
    when.tm_sec = static_cast<int>(date.tm_sec);
    when.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&when);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return seconds;
}

// What kind of entry the name and the external attributes say: the unix mode bits when
// made on unix (a link is never made), the MS-DOS attributes when made on MS-DOS or Windows (a folder there may
// have no trailing "/").
enum class ZipEntryKind { File, Folder, Other };

ZipEntryKind zipEntryKind(const unz_file_info64& info, const std::string& name) {
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) return ZipEntryKind::Folder;
    const unsigned madeOn = static_cast<unsigned>(info.version >> 8);
    if (madeOn == kMadeOnUnix) {
        const unsigned mode = static_cast<unsigned>(info.external_fa >> 16) & S_IFMT;
        if (mode == S_IFDIR) return ZipEntryKind::Folder;
        if (mode == S_IFLNK) return ZipEntryKind::Other;
        // Anything else with data is a file, as bsdtar writes it: `zip` stores what it
        // read from a pipe with the pipe's mode.
        if (mode != 0) return ZipEntryKind::File;
    }
    if ((madeOn == kMadeOnUnix || madeOn == kMadeOnMsDos || madeOn == kMadeOnNtfs || madeOn == kMadeOnVfat) &&
        (info.external_fa & kMsDosFolderAttribute))
        return ZipEntryKind::Folder;
    return ZipEntryKind::File;
}

// Whether minizip reads every entry: it inflates and copies, nothing else (other methods
// it would hand over as their compressed bytes). Encrypted entries are skipped whatever
// their method (WinZip's AES gives its own).
bool minizipReadsAll(unzFile zip) {
    int step = unzGoToFirstFile(zip);
    while (step == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        if (!(info.flag & kZipEncryptedFlag) && info.compression_method != kZipStored &&
            info.compression_method != kZipDeflated)
            return false;
        step = unzGoToNextFile(zip);
    }
    return step == UNZ_END_OF_LIST_OF_FILE;
}

// The name in Info-ZIP's Unicode path field (0x7075: a version, the CRC-32 of the stored
// name it stands for, the name in UTF-8), when the entry has one that still matches the
// stored name; whatever its version says, as bsdtar reads it.
std::optional<std::string> zipUnicodePath(const char* extra, std::size_t length, const std::string& raw) {
    auto word = [&](std::size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(extra[at + i]);
        return v;
    };
    for (std::size_t at = 0; at + 4 <= length;) {
        const uint32_t tag = word(at, 2), size = word(at + 2, 2);
        if (at + 4 + size > length) break;
        if (tag == 0x7075 && size > 5 &&
            word(at + 5, 4) == crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size()))) {
            std::string name(extra + at + 9, size - 5);
            if (isValidUtf8(name)) return name;
        }
        at += 4 + size;
    }
    return std::nullopt;
}

// Why minizip stopped: an entry's local header that minizip will not open (one whose name
// differs from its directory entry's, as writers that put a Unicode name in one and the
// local code page's in the other make them). bsdtar reads such an archive by its
// directory; libarchive, which it is made of, then reads it whole.
constexpr const char* kLocalHeaderDiffers = "a local header that minizip does not open";

// The current entry's data into the open file: false when the extraction ends. Broken
// data or a wrong checksum spoils this entry only: a partial file must not pass for it.
bool unzipCurrent(unzFile zip, ArchiveSink& sink, std::vector<char>& buffer) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        sink.dropFile(SkippedEntry::Reason::Damaged);
        return sink.fail(kLocalHeaderDiffers);
    }
    int got = 0;
    while ((got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        if (!sink.write(buffer.data(), static_cast<std::size_t>(got))) {
            unzCloseCurrentFile(zip);
            return false;
        }
    }
    const int closed = unzCloseCurrentFile(zip);
    if (got < 0 || closed == UNZ_CRCERROR) return sink.dropFile(SkippedEntry::Reason::Damaged);
    return sink.endFile();
}

// One entry, the current one: false when the extraction ends.
bool unzipEntry(unzFile zip, ArchiveSink& sink, const unz_file_info64& info, const std::string& name,
                std::vector<char>& buffer) {
    using Reason = SkippedEntry::Reason;
    if (sink.skipsLeaving(name)) return !sink.stopped();
    switch (zipEntryKind(info, name)) {
    case ZipEntryKind::Folder:
        return sink.makeFolder(name);
    case ZipEntryKind::Other:
        return sink.skipEntry(name, Reason::Link);
    case ZipEntryKind::File:
        if (info.flag & kZipEncryptedFlag) return sink.skipEntry(name, Reason::Encrypted);
        if (!sink.beginFile(name, zipEntryTime(info.tmu_date))) return false;
        return !sink.writing() || unzipCurrent(zip, sink, buffer);
    }
    return true;
}

ArchiveOutcome unzipInto(unzFile zip, ArchiveSink& sink) {
    std::vector<char> buffer(kZipReadPiece);
    std::vector<char> nameBuffer(65536), extraBuffer(65536);
    int step = unzGoToFirstFile(zip);
    while (step == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nameBuffer.data(), static_cast<uLong>(nameBuffer.size() - 1),
                                    extraBuffer.data(), static_cast<uLong>(extraBuffer.size()), nullptr, 0) != UNZ_OK)
            return sink.finished(true);
        const std::string raw(nameBuffer.data(), std::min<std::size_t>(info.size_filename, nameBuffer.size() - 1));
        const std::string name =
            zipUnicodePath(extraBuffer.data(), std::min<std::size_t>(info.size_file_extra, extraBuffer.size()), raw)
                .value_or(decodeArchiveName(raw));
        if (!unzipEntry(zip, sink, info, name, buffer)) return sink.finished();
        step = unzGoToNextFile(zip);
    }
    return sink.finished(step != UNZ_END_OF_LIST_OF_FILE);
}

}  // namespace

bool canOpenZipArchive(const std::filesystem::path& archive) {
    ZipHandle zip(archive);
    return zip.file != nullptr || canOpenWithLibarchive(archive, LibarchiveFormat::Zip);
}

ArchiveOutcome extractZipArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                 const ArchiveLimits& limits, const ArchiveContinue& keepGoing) {
    {
        ZipHandle zip(archive);
        if (zip.file && minizipReadsAll(zip.file)) {
            ArchiveOutcome outcome = unpackBeside(destination, limits, keepGoing,
                                                  [&](ArchiveSink& sink) { return unzipInto(zip.file, sink); });
            if (outcome.status != ArchiveStatus::Failed || outcome.error != kLocalHeaderDiffers) return outcome;
        }
    }
    return extractWithLibarchive(archive, LibarchiveFormat::Zip, destination, limits, keepGoing);
}

}  // namespace platform
