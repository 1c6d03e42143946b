#pragma once

#include <filesystem>
#include <optional>
#include <string>

// MD5 digests for resource tokens and share keys, and of what an action sent.
class MyMD5 {
public:
    MyMD5() = delete;

    // 32 lowercase hexadecimal digits of the MD5 digest of the text's UTF-8 bytes, taken
    // up to the first zero byte.
    static std::string md5(const std::string& text);
    // The same of every byte of `data`, zeros included (a picture's bytes).
    static std::string md5OfBytes(const std::string& data);
    // The same of a file's bytes, read in pieces; nothing when it cannot be read.
    static std::optional<std::string> md5OfFile(const std::filesystem::path& path);
};
