#pragma once

// The archive readers' shared libarchive path: RAR always, and zips with what minizip
// does not read (bzip2, LZMA, PPMd data; no central directory).

#include "platform/Archive.h"

#include <cstdint>
#include <vector>

namespace platform {

enum class LibarchiveFormat { Zip, Rar };

// Whether libarchive opens the file as the format and finds a first entry.
bool canOpenWithLibarchive(const std::filesystem::path& archive, LibarchiveFormat format);

// A byte of the file that libarchive is to read with the bits of `clear` cleared.
struct ByteCorrection {
    std::uint64_t offset = 0;
    unsigned char clear = 0;
};

// `corrections` (by offset) are applied to what libarchive reads of the file, which stays
// as it is.
ArchiveOutcome extractWithLibarchive(const std::filesystem::path& archive, LibarchiveFormat format,
                                     const std::filesystem::path& destination, const ArchiveLimits& limits,
                                     const ArchiveContinue& keepGoing,
                                     const std::vector<ByteCorrection>& corrections = {});

}  // namespace platform
