#pragma once

// A store-only RAR writer for test fixtures, from the published notes on the RAR 4 and
// RAR 5 formats: entries are stored uncompressed (nothing here writes compressed RAR), so
// libarchive reads them back. Names are written as given: RAR 5 names are UTF-8; RAR 4
// names are raw bytes (GBK for an old Chinese archive) or, with `unicode`, ASCII followed
// by the format's Unicode name encoding.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct RarEntry {
    std::string name;  // bytes as stored (RAR 5 and unicode RAR 4: UTF-8)
    std::string data;
    bool folder = false;
    bool unicode = false;  // RAR 4 only: set the Unicode name flag
    std::time_t modified = 1700000000;
};

// The first part of an archive split into volumes (as "x.part1.rar" of a set): the volume
// flags set, and the last entry's data going on into the next part, of which only the
// first half is here.
struct RarFirstVolume {
    bool first = false;
};

std::string rar4Archive(const std::vector<RarEntry>& entries, RarFirstVolume volume = {});
std::string rar5Archive(const std::vector<RarEntry>& entries, RarFirstVolume volume = {});
// An archive made with its headers encrypted (RAR 4's main header flag, RAR 5's archive
// encryption header): what follows stands for the cipher text, which no reader without
// the password gets through.
std::string rar4ArchiveWithEncryptedHeaders();
std::string rar5ArchiveWithEncryptedHeaders();

}  // namespace testing_support
