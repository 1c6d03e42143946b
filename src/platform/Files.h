#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

// Whole-file helpers. Reads are bounded: a file larger than `maxBytes` is refused
// (nullopt), never read into memory unchecked.
std::optional<std::string> readFile(const std::filesystem::path& path,
                                    std::size_t maxBytes = 256u * 1024 * 1024);
// Writes to a temporary file beside the target and renames it over the target, so a
// reader sees the old or the new content, never half of it. Creates missing folders.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes);
// The same, telling why it failed (the system's error of the step that failed: making the
// folder or the file, writing, renaming); an empty error when it succeeded.
std::error_code writeFileAtomicallyWithError(const std::filesystem::path& path, const std::string& bytes);
bool fileExists(const std::filesystem::path& path);

// Opens a file for writing as std::fopen does (the downloads, the recorder and the
// replaced files open theirs here). Under a folder given a fault by setStorageFault it
// fails as on such a disk: ENOSPC (a full disk) opens the kernel's full device, whose every
// write fails with ENOSPC; any other error (EROFS, EACCES) refuses the file itself.
std::FILE* openForWriting(const std::filesystem::path& path, const char* mode);
// Stands a full (ENOSPC) or read-only (EROFS) disk in for `folder` and what is below it,
// for tests that run where no such disk can be made (as root, without mounts); 0 clears it.
void setStorageFault(const std::filesystem::path& folder, int error);

// A fresh folder under the system's temp dir; removed by the caller.
std::filesystem::path makeTemporaryFolder(const std::string& prefix);

}  // namespace platform
