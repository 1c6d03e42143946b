/*
 * Reads whole files within a size limit, replaces files by way of a temporary one and makes
 * temporary folders. Each replacement opens its temporary file through openForWriting, which first
 * looks in a table of faults set per folder, so a disk error plays out along the real write path.
 * That table is shared by the whole process and guarded by its own mutex.
 */
#include "platform/Files.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

std::optional<std::string> readFile(const fs::path& path, std::size_t maxBytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    auto size = fs::file_size(path, ec);
    if (ec || size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // The file may have shrunk since its size was taken; only the bytes that were read are kept.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

bool writeFileAtomically(const fs::path& path, const std::string& bytes) {
    return !writeFileAtomicallyWithError(path, bytes);
}

namespace {

struct StorageFaults {
    std::mutex mutex;
    std::vector<std::pair<fs::path, int>> folders;
};
StorageFaults& storageFaults() {
    static StorageFaults faults;
    return faults;
}

// The fault set for the folder `path` is in, or 0.
int storageFaultFor(const fs::path& path) {
    auto& faults = storageFaults();
    std::lock_guard lock(faults.mutex);
    if (faults.folders.empty()) return 0;
    const fs::path file = path.lexically_normal();
    for (const auto& [folder, error] : faults.folders) {
        // Compares whole path components, not characters: a fault on /a/b covers /a/b/c but not
        // /a/bc. Folders are tried in the order they were set, and the first match wins.
        const auto [end, inside] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
        if (end == folder.end()) return error;
    }
    return 0;
}

}  // namespace

void setStorageFault(const fs::path& folder, int error) {
    auto& faults = storageFaults();
    std::lock_guard lock(faults.mutex);
    const fs::path normal = folder.lexically_normal();
    // Dropping the old entry first leaves at most one fault per folder, and makes error 0 a plain
    // removal.
    std::erase_if(faults.folders, [&normal](const auto& entry) { return entry.first == normal; });
    if (error) faults.folders.emplace_back(normal, error);
}

std::FILE* openForWriting(const fs::path& path, const char* mode) {
    if (const int error = storageFaultFor(path)) {
        // A full disk takes the file and refuses its bytes: the kernel's full device
        // answers every write with ENOSPC. Any other fault refuses the file itself.
        if (error == ENOSPC) return std::fopen("/dev/full", mode);
        // Callers read errno after a null result, just as they do when std::fopen fails.
        errno = error;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}

std::error_code writeFileAtomicallyWithError(const fs::path& path, const std::string& bytes) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    fs::path temp = path;
    // The process id and the counter keep writers of the same target apart, in this process and in
    // others. The name stays in the target's folder, since a rename can't cross file systems.
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::FILE* out = openForWriting(temp, "wbe");
    if (!out) return {errno, std::generic_category()};
    std::error_code failure;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        failure = {errno ? errno : EIO, std::generic_category()};
    // Buffered bytes may reach the disk only now, so a full disk can first show at the flush or
    // the close. The first failure is the one kept, and the file is closed in either case.
    if (std::fflush(out) != 0 && !failure) failure = {errno, std::generic_category()};
    if (std::fclose(out) != 0 && !failure) failure = {errno, std::generic_category()};
    if (!failure) fs::rename(temp, path, failure);
    // The removal reports into `ec`, so it can't overwrite the failure being returned.
    if (failure) fs::remove(temp, ec);
    return failure;
}

bool fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

fs::path makeTemporaryFolder(const std::string& prefix) {
    std::random_device rd;
    std::error_code ec;
    for (;;) {
        auto candidate = fs::temp_directory_path() /
                         (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        if (fs::create_directories(candidate, ec)) return candidate;
    }
}

}  // namespace platform
