#pragma once

// An article as a web page shares it: the row of the list it was opened from, read once.

#include "platform/Values.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct SharedArticle {
    // "title" and "description" when they are texts.
    std::optional<std::string> title;
    std::optional<std::string> description;
    // "link" as it came, when the row gives one.
    std::optional<platform::Json> link;
    // "image", the share picture's address, when it is a text; empty otherwise.
    std::string image;
    // The row as it came.
    platform::Json raw = platform::Json::object();

    static SharedArticle fromJson(const platform::Json& row);
};
