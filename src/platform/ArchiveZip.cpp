#include "platform/Archive.h"
#include "platform/ArchiveLibarchive.h"

#include "platform/Values.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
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

std::uint64_t zipWord(const std::string& bytes, std::size_t at, int length) {
    std::uint64_t v = 0;
    for (int i = length - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return v;
}

// Where a zip's central directory is, as its end record (and ZIP64's, when the record leaves
// the numbers to it) gives it: the offset it records, its size, where it really starts (just
// before the end records: a stub put before the archive moves everything by its length),
// and whether the archive is split over several disks.
struct ZipDirectory {
    std::uint64_t recordedOffset = 0;
    std::uint64_t size = 0;
    std::uint64_t at = 0;
    bool split = false;
};

std::optional<ZipDirectory> zipDirectory(std::ifstream& in) {
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    if (fileSize < 22) return std::nullopt;
    // The end record: 22 bytes and a comment of up to 65,535, so within the last 65,557,
    // and the ZIP64 locator's 20 before it.
    const std::streamoff tail = std::min<std::streamoff>(fileSize, 22 + 65535 + 20);
    std::string bytes(static_cast<std::size_t>(tail), '\0');
    in.seekg(fileSize - tail);
    in.read(bytes.data(), tail);
    if (in.gcount() != tail) return std::nullopt;
    // The last record whose comment reaches the end of the file (a comment may hold the
    // signature's bytes).
    std::size_t end = bytes.size();
    do {
        end = end == 0 ? std::string::npos : bytes.rfind(std::string("PK\x05\x06", 4), end - 1);
    } while (end != std::string::npos &&
             (bytes.size() - end < 22 || end + 22 + zipWord(bytes, end + 20, 2) != bytes.size()));
    if (end == std::string::npos) return std::nullopt;
    ZipDirectory directory;
    const std::uint64_t disk = zipWord(bytes, end + 4, 2), directoryDisk = zipWord(bytes, end + 6, 2);
    directory.size = zipWord(bytes, end + 12, 4);
    directory.recordedOffset = zipWord(bytes, end + 16, 4);
    std::uint64_t endAt = std::uint64_t(fileSize - tail) + end;
    const bool zip64 = disk == 0xffff || directoryDisk == 0xffff || directory.size == 0xffffffff ||
                       directory.recordedOffset == 0xffffffff;
    if (!zip64) {
        directory.split = disk != 0 || directoryDisk != 0;
    } else {
        // The locator stands just before the end record: the disks, and where the ZIP64
        // end record is (56 bytes at least: the directory's size and offset at 40 and 48).
        if (end < 20 || bytes.compare(end - 20, 4, std::string("PK\x06\x07", 4)) != 0) return std::nullopt;
        directory.split = zipWord(bytes, end - 20 + 4, 4) != 0 || zipWord(bytes, end - 20 + 16, 4) > 1;
        std::string record(56, '\0');
        in.seekg(static_cast<std::streamoff>(zipWord(bytes, end - 20 + 8, 8)));
        in.read(record.data(), 56);
        if (in.gcount() != 56 || record.compare(0, 4, std::string("PK\x06\x06", 4)) != 0) {
            // Moved by a stub: the record stands just before its locator.
            endAt -= 20 + 56;
            in.clear();
            in.seekg(static_cast<std::streamoff>(endAt));
            in.read(record.data(), 56);
            if (in.gcount() != 56 || record.compare(0, 4, std::string("PK\x06\x06", 4)) != 0) return std::nullopt;
        } else {
            endAt = zipWord(bytes, end - 20 + 8, 8);
        }
        directory.size = zipWord(record, 40, 8);
        directory.recordedOffset = zipWord(record, 48, 8);
    }
    if (directory.size > endAt) return std::nullopt;
    directory.at = endAt - directory.size;
    return directory;
}

// Whether the zip is one part of an archive split into several: the first part begins
// with the split marker ("PK\x07\x08", then its first entry), the last part (the one named
// .zip) ends with an end record that counts disks. Any one part alone would come out cut
// short or not at all.
bool zipIsSplitPart(const std::filesystem::path& archive) {
    std::ifstream in(archive, std::ios::binary);
    if (!in) return false;
    char head[8] = {};
    in.read(head, sizeof head);
    if (in.gcount() == 8 && std::string(head, 8) == std::string("PK\x07\x08PK\x03\x04", 8)) return true;
    const auto directory = zipDirectory(in);
    return directory && directory->split;
}

// The UTF-8 flags (bit 11 of an entry's flags, in its directory entry and its local header)
// of the entries whose names are not UTF-8 (GBK bytes, as some Windows tools flag them):
// libarchive gives such an entry no name at all, where it gives every unflagged name as its
// bytes, which are read as GB18030 here. Read with these flags cleared, the entry's name is
// read as the archive's other names are, as bsdtar reads an unflagged one. Nothing when the
// central directory cannot be read (then libarchive reads as it can).
std::vector<ByteCorrection> zipFlagsOfNamesNotUtf8(const std::filesystem::path& archive) {
    constexpr std::uint64_t kMostDirectoryBytes = 64u << 20;
    constexpr unsigned char kUtf8FlagBit = 0x08;  // bit 11: in the flags' second byte
    std::vector<ByteCorrection> corrections;
    std::ifstream in(archive, std::ios::binary);
    const auto directory = in ? zipDirectory(in) : std::nullopt;
    if (!directory || directory->split || directory->size > kMostDirectoryBytes) return corrections;
    std::string entries(static_cast<std::size_t>(directory->size), '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(directory->at));
    in.read(entries.data(), static_cast<std::streamsize>(entries.size()));
    if (in.gcount() != static_cast<std::streamsize>(entries.size())) return corrections;
    const std::int64_t moved = std::int64_t(directory->at) - std::int64_t(directory->recordedOffset);
    for (std::size_t at = 0; at + 46 <= entries.size() && entries.compare(at, 4, std::string("PK\x01\x02", 4)) == 0;) {
        const std::uint64_t flags = zipWord(entries, at + 8, 2);
        const std::size_t nameLength = zipWord(entries, at + 28, 2), extraLength = zipWord(entries, at + 30, 2),
                          commentLength = zipWord(entries, at + 32, 2);
        if (at + 46 + nameLength + extraLength + commentLength > entries.size()) break;
        const std::string name = entries.substr(at + 46, nameLength);
        if ((flags & 0x800) && !isValidUtf8(name)) {
            corrections.push_back({directory->at + at + 9, kUtf8FlagBit});
            // Its local header, where the directory says (a ZIP64 entry keeps the offset
            // in its extra field, after the sizes it leaves to it).
            std::uint64_t local = zipWord(entries, at + 42, 4);
            if (local == 0xffffffff) {
                const std::string extra = entries.substr(at + 46 + nameLength, extraLength);
                for (std::size_t e = 0; e + 4 <= extra.size();) {
                    const std::size_t size = zipWord(extra, e + 2, 2);
                    if (e + 4 + size > extra.size()) break;
                    if (zipWord(extra, e, 2) == 0x0001) {
                        std::size_t field = e + 4;
                        if (zipWord(entries, at + 24, 4) == 0xffffffff) field += 8;
                        if (zipWord(entries, at + 20, 4) == 0xffffffff) field += 8;
                        if (field + 8 <= e + 4 + size) local = zipWord(extra, field, 8);
                        break;
                    }
                    e += 4 + size;
                }
            }
            const std::int64_t header = std::int64_t(local) + moved;
            std::string head(30, '\0');
            in.clear();
            in.seekg(static_cast<std::streamoff>(header));
            in.read(head.data(), 30);
            if (header >= 0 && in.gcount() == 30 && head.compare(0, 4, std::string("PK\x03\x04", 4)) == 0 &&
                (zipWord(head, 6, 2) & 0x800))
                corrections.push_back({std::uint64_t(header) + 7, kUtf8FlagBit});
        }
        at += 46 + nameLength + extraLength + commentLength;
    }
    std::sort(corrections.begin(), corrections.end(),
              [](const ByteCorrection& a, const ByteCorrection& b) { return a.offset < b.offset; });
    return corrections;
}

}  // namespace

bool canOpenZipArchive(const std::filesystem::path& archive) {
    ZipHandle zip(archive);
    return zip.file != nullptr || canOpenWithLibarchive(archive, LibarchiveFormat::Zip);
}

ArchiveOutcome extractZipArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                 const ArchiveLimits& limits, const ArchiveContinue& keepGoing) {
    if (zipIsSplitPart(archive)) return {ArchiveStatus::SplitPart, "one part of a split zip: " + archive.string()};
    {
        ZipHandle zip(archive);
        if (zip.file && minizipReadsAll(zip.file)) {
            ArchiveOutcome outcome = unpackBeside(archive, destination, limits, keepGoing,
                                                  [&](ArchiveSink& sink) { return unzipInto(zip.file, sink); });
            if (outcome.status != ArchiveStatus::Failed || outcome.error != kLocalHeaderDiffers) return outcome;
        }
    }
    return extractWithLibarchive(archive, LibarchiveFormat::Zip, destination, limits, keepGoing,
                                 zipFlagsOfNamesNotUtf8(archive));
}

}  // namespace platform
