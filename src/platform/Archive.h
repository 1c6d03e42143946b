#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Unpacking zip archives and rar archives, RAR 4 and RAR 5. Zips whose entries are all
// stored or deflated are read with minizip (the quickest here); any other zip (bzip2, LZMA,
// PPMd data, no central directory) and every RAR with libarchive (there is no unrar
// library here, and encrypted RAR is not read).
//
// Both go through one confined writer, entry by entry as bsdtar unpacks: an entry name is
// decoded (Info-ZIP's Unicode path when the entry carries one, else UTF-8 when it is valid
// UTF-8, else GB18030, whatever the archive's flag says), "\" separates folders, an entry
// whose name is absolute or carries a drive is written inside the destination with that
// root taken off (as bsdtar and unzip write it), and one that climbs with ".." is skipped,
// as other unpackers skip it, so nothing lands outside the destination while the rest
// comes out.
// Links and devices are never made. An entry that cannot be written (a name longer than
// the file system takes, a file where a folder with content stands, encrypted, broken
// data) is skipped and named in the outcome, and the rest comes out; a later entry of a
// name replaces an earlier one, a folder replacing a file as bsdtar does (the file named
// among those not kept). A colon is part of a name unless it makes a drive ("C:x"). The bytes
// written are bounded (past them the extraction fails), and so are the entries (past them
// it stops, what came out kept). The archive is unpacked into a hidden folder beside the
// destination, which takes the destination's name when the extraction ends: a failed or
// stopped one leaves nothing behind.

struct ArchiveLimits {
    std::uint64_t maxTotalBytes = 4ull * 1024 * 1024 * 1024;
    // The bytes are bounded by the archive's own size too: no more than `maxRatio` times it,
    // though never below `ratioFloor` (a small archive of text may hold much). Deflate packs
    // zeros a thousand to one: a few megabytes of them never write gigabytes.
    std::uint64_t maxRatio = 100;
    std::uint64_t ratioFloor = 256ull * 1024 * 1024;
    std::uint64_t maxEntries = 65536;
    // Told the bytes written so far after each piece (on the unpacking thread).
    std::function<void(std::uint64_t written)> progress;
};

enum class ArchiveStatus {
    Extracted,   // the destination holds every entry but those `skipped` (it may be empty)
    CannotOpen,  // not an archive of the kind, or unreadable
    Encrypted,   // nothing came out, the files being encrypted (no passwords are asked)
    Failed,      // over the bytes allowed, stopped, or the destination could not be made
    SplitPart,   // one part of an archive split into volumes: nothing is written (its files
                 // continue in the other parts, which are not here)
};

// An entry that was not written, and why (for the person who opened the archive).
struct SkippedEntry {
    // ReplacedByFolder: a file an earlier entry wrote, removed because a later entry needs
    // a folder of its name.
    enum class Reason { LeavesFolder, Link, Encrypted, CannotWrite, Damaged, ReplacedByFolder };
    std::string name;
    Reason reason = Reason::CannotWrite;
};

struct ArchiveOutcome {
    ArchiveStatus status = ArchiveStatus::CannotOpen;
    std::string error;        // why, for the log
    std::uint64_t files = 0;  // files written
    std::uint64_t bytes = 0;  // bytes written
    // The entries skipped, in archive order: the first kNamedSkippedEntries of them by name,
    // all of them counted.
    static constexpr std::size_t kNamedSkippedEntries = 200;
    std::vector<SkippedEntry> skipped{};
    std::uint64_t skippedCount = 0;
    // The extraction stopped at ArchiveLimits::maxEntries, or where the archive could not
    // be read further: what came out before is kept.
    bool tooManyEntries = false;
    bool restUnreadable = false;
};

// Called between pieces of data; answering false stops the extraction (which then fails).
using ArchiveContinue = std::function<bool()>;

// Unpacks the archive at `archive` into the folder `destination`, which must not exist yet.
ArchiveOutcome extractZipArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                 const ArchiveLimits& limits = {}, const ArchiveContinue& keepGoing = {});
ArchiveOutcome extractRarArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                 const ArchiveLimits& limits = {}, const ArchiveContinue& keepGoing = {});
// The bytes an extraction of an archive of `archiveSize` bytes may write under `limits`:
// maxTotalBytes, or less where the ratio to the archive's size bounds it.
std::uint64_t archiveByteBound(const ArchiveLimits& limits, std::uint64_t archiveSize);
// Whether the file opens as an archive of the kind (nothing is written).
bool canOpenZipArchive(const std::filesystem::path& archive);
bool canOpenRarArchive(const std::filesystem::path& archive);

// An entry name as UTF-8: kept when it is valid UTF-8, otherwise decoded from GB18030 (a
// name flagged UTF-8 that is not is taken as the unflagged ones are).
std::string decodeArchiveName(const std::string& raw);

// The writer both readers share: everything goes below one root folder.
class ArchiveSink {
public:
    ArchiveSink(std::filesystem::path root, ArchiveLimits limits, ArchiveContinue keepGoing);
    ~ArchiveSink();
    ArchiveSink(const ArchiveSink&) = delete;
    ArchiveSink& operator=(const ArchiveSink&) = delete;

    // The path below the root for a decoded entry name ("\" already or still in it), the
    // root itself for a name of "." parts only ("./"), or nothing when the name would leave
    // the root ("..") or is empty; an absolute name, or one with a drive, lies inside.
    std::optional<std::filesystem::path> confinedPath(const std::string& name) const;
    // True when the entry is to be skipped because its name would leave the root: it is
    // counted and named among the skipped, and the reader goes on with the next entry.
    bool skipsLeaving(const std::string& name);

    // Each of these answers false when the extraction is to end (stopped(): over the
    // bytes allowed, told to stop, or at the most entries); an entry that cannot be written
    // is named among the skipped and they answer true.
    bool makeFolder(const std::string& name);
    // Opens a new file for the entry; `writing()` tells whether it was (its data is read
    // and written only then).
    bool beginFile(const std::string& name, std::optional<std::time_t> modified);
    bool writing() const { return file_ != nullptr; }
    // False when the extraction ends; a write that fails leaves the file to be dropped by
    // endFile().
    bool write(const char* data, std::size_t length);
    // Closes the open file and sets its modification time; a file whose data could not
    // be written is removed and named among the skipped.
    bool endFile();
    // The open file's data is broken (a bad checksum, data cut short): it is removed and
    // the entry named among the skipped.
    bool dropFile(SkippedEntry::Reason reason);
    // An entry not written for `reason` (a link, a device, encrypted): counted and named.
    bool skipEntry(const std::string& name, SkippedEntry::Reason reason);

    const std::string& error() const { return error_; }
    bool stopped() const { return stopped_; }
    bool fail(std::string why);
    std::uint64_t files() const { return files_; }
    std::uint64_t bytes() const { return bytes_; }
    const std::vector<SkippedEntry>& skipped() const { return skipped_; }
    std::uint64_t skippedCount() const { return skippedCount_; }
    // The outcome when the reader ends: Failed when stopped (but at the most entries),
    // Encrypted when nothing came out but encrypted files, else Extracted.
    ArchiveOutcome finished(bool restUnreadable = false);

private:
    bool countEntry();
    // The folders of `path` below the root made, a file standing where one is to be is
    // removed first (and named). False when one cannot be made.
    bool makeFoldersReplacingFiles(const std::filesystem::path& path);
    void noteSkipped(const std::string& name, SkippedEntry::Reason reason);

    std::filesystem::path root_;
    ArchiveLimits limits_;
    ArchiveContinue keepGoing_;
    std::FILE* file_ = nullptr;
    std::filesystem::path filePath_;
    std::string fileName_;
    bool fileBroken_ = false;
    std::optional<std::time_t> fileTime_;
    bool stopped_ = false;
    bool tooManyEntries_ = false;
    std::vector<SkippedEntry> skipped_;
    std::uint64_t skippedCount_ = 0;
    bool skippedOnlyEncrypted_ = true;
    std::uint64_t entries_ = 0;
    std::uint64_t files_ = 0;
    std::uint64_t bytes_ = 0;
    std::string error_;
};

// Runs `unpack` into a hidden folder beside `destination` and renames it to `destination`
// when it is Extracted; removes it otherwise. Used by both readers.
ArchiveOutcome unpackBeside(const std::filesystem::path& destination, const ArchiveLimits& limits,
                            const ArchiveContinue& keepGoing,
                            const std::function<ArchiveOutcome(ArchiveSink& sink)>& unpack);
// The same with the bytes bounded by the size of `archive` as well (archiveByteBound).
ArchiveOutcome unpackBeside(const std::filesystem::path& archive, const std::filesystem::path& destination,
                            const ArchiveLimits& limits, const ArchiveContinue& keepGoing,
                            const std::function<ArchiveOutcome(ArchiveSink& sink)>& unpack);

}  // namespace platform
