#include "platform/Archive.h"

#include "platform/Log.h"
#include "platform/Values.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <limits>
#include <sstream>
#include <system_error>

namespace platform {

namespace {

std::optional<std::string> archiveNameFromGb18030(const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("GB18030", &status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out(bytes.size() * 3 + 4, '\0');
    // GB18030 to UTF-8 in one go through ICU's pivot.
    UErrorCode convert = U_ZERO_ERROR;
    UConverter* utf8 = ucnv_open("UTF-8", &convert);
    if (U_FAILURE(convert)) {
        ucnv_close(converter);
        return std::nullopt;
    }
    char* target = out.data();
    const char* source = bytes.data();
    ucnv_convertEx(utf8, converter, &target, out.data() + out.size(), &source, bytes.data() + bytes.size(), nullptr,
                   nullptr, nullptr, nullptr, true, true, &convert);
    ucnv_close(utf8);
    ucnv_close(converter);
    if (U_FAILURE(convert)) return std::nullopt;
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

std::filesystem::file_time_type archiveFileTime(std::time_t when) {
    using namespace std::chrono;
    const auto since = system_clock::from_time_t(when) - system_clock::now();
    return std::filesystem::file_time_type::clock::now() + duration_cast<std::filesystem::file_time_type::duration>(since);
}

}  // namespace

std::string decodeArchiveName(const std::string& raw) {
    if (isValidUtf8(raw)) return raw;
    if (auto decoded = archiveNameFromGb18030(raw)) return *decoded;
    return raw;
}

ArchiveSink::ArchiveSink(std::filesystem::path root, ArchiveLimits limits, ArchiveContinue keepGoing)
    : root_(std::move(root)), limits_(limits), keepGoing_(std::move(keepGoing)) {}

ArchiveSink::~ArchiveSink() {
    if (file_) std::fclose(file_);
}

bool ArchiveSink::fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    stopped_ = true;
    return false;
}

std::optional<std::filesystem::path> ArchiveSink::confinedPath(const std::string& name) const {
    std::string slashed = name;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    if (slashed.empty()) return std::nullopt;
    // An absolute name ("/x", a drive's "C:/x" or "C:x") is written inside the folder, its
    // root taken off, as bsdtar and unzip write it; any other colon is part of a name.
    std::size_t rootEnds = 0;
    if (slashed.size() >= 2 && std::isalpha(static_cast<unsigned char>(slashed[0])) && slashed[1] == ':') rootEnds = 2;
    while (rootEnds < slashed.size() && slashed[rootEnds] == '/') ++rootEnds;
    slashed.erase(0, rootEnds);
    std::filesystem::path relative;
    std::stringstream parts(slashed);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") relative /= part;
    }
    // "./" (bsdtar's first entry of "bsdtar -a -cf x.zip .") is the root itself.
    if (relative.empty()) return root_;
    return root_ / relative;
}

void ArchiveSink::noteSkipped(const std::string& name, SkippedEntry::Reason reason) {
    logText("archive entry skipped: " + name);
    ++skippedCount_;
    if (reason != SkippedEntry::Reason::Encrypted) skippedOnlyEncrypted_ = false;
    if (skipped_.size() < ArchiveOutcome::kNamedSkippedEntries) skipped_.push_back({name, reason});
}

bool ArchiveSink::skipsLeaving(const std::string& name) {
    if (confinedPath(name)) return false;
    skipEntry(name, SkippedEntry::Reason::LeavesFolder);
    return true;
}

bool ArchiveSink::countEntry() {
    if (stopped_) return false;
    if (entries_ >= limits_.maxEntries) {
        tooManyEntries_ = true;
        return fail("more entries than allowed");
    }
    ++entries_;
    if (keepGoing_ && !keepGoing_()) return fail("stopped");
    return true;
}

bool ArchiveSink::makeFoldersReplacingFiles(const std::filesystem::path& path) {
    std::filesystem::path at = root_;
    std::error_code ec;
    for (const auto& part : std::filesystem::relative(path, root_, ec)) {
        if (part == ".") continue;
        at /= part;
        const auto status = std::filesystem::symlink_status(at, ec);
        if (std::filesystem::is_directory(status)) continue;
        if (std::filesystem::exists(status)) {
            // An earlier entry's file where a later one needs a folder: the folder wins, as
            // bsdtar unpacks, and the file is named among those not kept.
            if (!std::filesystem::remove(at, ec)) return false;
            if (files_ > 0) --files_;
            noteSkipped(std::filesystem::relative(at, root_, ec).generic_string(),
                        SkippedEntry::Reason::ReplacedByFolder);
        }
        if (!std::filesystem::create_directory(at, ec) || ec) return false;
    }
    return !ec;
}

bool ArchiveSink::makeFolder(const std::string& name) {
    if (!countEntry()) return false;
    auto path = confinedPath(name);
    if (!path) return skipEntry(name, SkippedEntry::Reason::LeavesFolder);
    if (!makeFoldersReplacingFiles(*path)) {
        noteSkipped(name, SkippedEntry::Reason::CannotWrite);
        return true;
    }
    return true;
}

bool ArchiveSink::skipEntry(const std::string& name, SkippedEntry::Reason reason) {
    if (!countEntry()) return false;
    noteSkipped(name, reason);
    return true;
}

bool ArchiveSink::beginFile(const std::string& name, std::optional<std::time_t> modified) {
    if (file_ && !endFile()) return false;
    if (!countEntry()) return false;
    auto path = confinedPath(name);
    if (!path) {
        noteSkipped(name, SkippedEntry::Reason::LeavesFolder);
        return true;
    }
    if (*path == root_) {
        noteSkipped(name, SkippedEntry::Reason::CannotWrite);
        return true;
    }
    std::error_code ec;
    // An entry of the same name replaces the earlier one: a file, or an empty folder; a
    // folder with content stays, and the entry is skipped.
    if (!makeFoldersReplacingFiles(path->parent_path()) ||
        (std::filesystem::is_directory(std::filesystem::symlink_status(*path, ec)) &&
         !std::filesystem::remove(*path, ec))) {
        noteSkipped(name, SkippedEntry::Reason::CannotWrite);
        return true;
    }
    file_ = std::fopen(path->c_str(), "wb");
    if (!file_) {
        noteSkipped(name, SkippedEntry::Reason::CannotWrite);
        return true;
    }
    filePath_ = *path;
    fileName_ = name;
    fileBroken_ = false;
    fileTime_ = modified;
    ++files_;
    return true;
}

bool ArchiveSink::write(const char* data, std::size_t length) {
    if (!file_) return !stopped_;
    if (bytes_ + length > limits_.maxTotalBytes) return fail("more bytes than allowed");
    if (keepGoing_ && !keepGoing_()) return fail("stopped");
    if (length && std::fwrite(data, 1, length, file_) != length) {
        fileBroken_ = true;
        return true;
    }
    bytes_ += length;
    if (limits_.progress) limits_.progress(bytes_);
    return true;
}

bool ArchiveSink::dropFile(SkippedEntry::Reason reason) {
    if (!file_) return !stopped_;
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(filePath_, ec);
    --files_;
    noteSkipped(fileName_, reason);
    return !stopped_;
}

bool ArchiveSink::endFile() {
    if (!file_) return !stopped_;
    if (fileBroken_) return dropFile(SkippedEntry::Reason::CannotWrite);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) {
        std::error_code ec;
        std::filesystem::remove(filePath_, ec);
        --files_;
        noteSkipped(fileName_, SkippedEntry::Reason::CannotWrite);
        return !stopped_;
    }
    if (fileTime_) {
        std::error_code ec;
        std::filesystem::last_write_time(filePath_, archiveFileTime(*fileTime_), ec);
    }
    return !stopped_;
}

ArchiveOutcome ArchiveSink::finished(bool restUnreadable) {
    ArchiveOutcome outcome;
    if (file_) endFile();
    if (stopped_ && !tooManyEntries_) {
        outcome.status = ArchiveStatus::Failed;
        outcome.error = error_;
        return outcome;
    }
    // Folders may come out of an encrypted archive (their entries are not encrypted).
    const bool encrypted = files_ == 0 && skippedCount_ > 0 && skippedOnlyEncrypted_;
    outcome.status = encrypted ? ArchiveStatus::Encrypted : ArchiveStatus::Extracted;
    outcome.tooManyEntries = tooManyEntries_;
    outcome.restUnreadable = restUnreadable;
    return outcome;
}

std::uint64_t archiveByteBound(const ArchiveLimits& limits, std::uint64_t archiveSize) {
    if (limits.maxRatio == 0) return limits.maxTotalBytes;
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t byRatio = archiveSize > most / limits.maxRatio ? most : archiveSize * limits.maxRatio;
    return std::min(limits.maxTotalBytes, std::max(limits.ratioFloor, byRatio));
}

ArchiveOutcome unpackBeside(const std::filesystem::path& archive, const std::filesystem::path& destination,
                            const ArchiveLimits& limits, const ArchiveContinue& keepGoing,
                            const std::function<ArchiveOutcome(ArchiveSink& sink)>& unpack) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(archive, ec);
    ArchiveLimits bounded = limits;
    bounded.maxTotalBytes = archiveByteBound(limits, ec ? 0 : size);
    return unpackBeside(destination, bounded, keepGoing, unpack);
}

ArchiveOutcome unpackBeside(const std::filesystem::path& destination, const ArchiveLimits& limits,
                            const ArchiveContinue& keepGoing,
                            const std::function<ArchiveOutcome(ArchiveSink& sink)>& unpack) {
    static std::atomic<unsigned> serial{0};
    std::error_code ec;
    const auto parent = destination.parent_path();
    const auto hidden =
        parent / ("." + destination.filename().string() + ".unpacking-" + std::to_string(++serial));
    std::filesystem::remove_all(hidden, ec);
    std::filesystem::create_directories(hidden, ec);
    if (ec) return {ArchiveStatus::Failed, "cannot make " + hidden.string()};
    ArchiveOutcome outcome;
    {
        ArchiveSink sink(hidden, limits, keepGoing);
        outcome = unpack(sink);
        if (outcome.status == ArchiveStatus::Extracted && !sink.endFile() && !outcome.tooManyEntries)
            outcome.status = ArchiveStatus::Failed;
        if (outcome.status != ArchiveStatus::Extracted && outcome.error.empty()) outcome.error = sink.error();
        outcome.files = sink.files();
        outcome.bytes = sink.bytes();
        outcome.skipped = sink.skipped();
        outcome.skippedCount = sink.skippedCount();
    }
    if (outcome.status == ArchiveStatus::Extracted) {
        std::filesystem::rename(hidden, destination, ec);
        if (!ec) return outcome;
        outcome = {ArchiveStatus::Failed, "cannot rename to " + destination.string(), outcome.files, outcome.bytes};
    }
    std::filesystem::remove_all(hidden, ec);
    logText("archive not unpacked: " + outcome.error);
    return outcome;
}

}  // namespace platform
