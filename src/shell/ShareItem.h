#pragma once

// What a share shows, as the share sheet takes it (MVTShareViewController::shareTo).

#include "platform/Values.h"

#include <optional>
#include <string>

struct ShareItem {
    // Texts; HTML character entities in them stand for their characters. A missing value
    // is handed to the sharing kit as missing.
    std::optional<std::string> title;
    std::optional<std::string> content;
    std::optional<std::string> url;
    // Picture bytes (PNG or JPEG); none or empty bytes show no picture.
    std::optional<std::string> image;
    std::optional<std::string> thumbImage;

    // A share dictionary: "title", "content" and "url" (null or missing is none),
    // "image" and "thumbImage" (a JSON binary value or a text holding the bytes).
    static ShareItem fromDictionary(const platform::Json& dictionary);
};
