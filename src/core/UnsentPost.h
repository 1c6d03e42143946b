#pragma once

// A post kept on this device that has not gone yet: a row of the box of unsent posts, read
// once where the box reads it. The row stays as it was stored: it is what is sent again and
// what names the files to discard.

#include "platform/Values.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct UnsentPost {
    // "dynamicId", the row's key (the second it was written); empty when the row has none.
    std::string dynamicId;
    // "content", "permission", "vedioPath" (the voice take) and "vedioBg" (its tune);
    // empty when missing or null.
    std::string content;
    std::string permission;
    std::string voiceFile;
    std::string voiceTrack;
    // "imagePath": the picture files, in order.
    std::vector<std::string> pictures;
    // The row as stored.
    platform::Json raw;

    static UnsentPost fromJson(const platform::Json& row);
    // A row without a key is no post: nothing could send or delete it.
    bool usable() const { return !dynamicId.empty(); }
};
