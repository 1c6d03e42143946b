#pragma once

// The archive readers' shared libarchive path: RAR always, and zips with what minizip
// does not read (bzip2, LZMA, PPMd data; no central directory).

#include "platform/Archive.h"

namespace platform {

enum class LibarchiveFormat { Zip, Rar };

// Whether libarchive opens the file as the format and finds a first entry.
bool canOpenWithLibarchive(const std::filesystem::path& archive, LibarchiveFormat format);

ArchiveOutcome extractWithLibarchive(const std::filesystem::path& archive, LibarchiveFormat format,
                                     const std::filesystem::path& destination, const ArchiveLimits& limits,
                                     const ArchiveContinue& keepGoing);

}  // namespace platform
