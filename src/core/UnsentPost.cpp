/*
 * Reads one stored row into an UnsentPost with the whole row kept beside the fields; a row that is
 * no object gives empty fields and so is not usable().
 */
#include "core/UnsentPost.h"

using platform::Json;

UnsentPost UnsentPost::fromJson(const Json& row) {
    UnsentPost post;
    post.raw = row;
    if (!row.is_object()) return post;
    auto text = [&row](const char* key) {
        return row.contains(key) && !row.at(key).is_null() ? platform::textOf(row, key) : std::string();
    };
    post.dynamicId = text("dynamicId");
    post.content = text("content");
    post.permission = text("permission");
    post.voiceFile = text("vedioPath");
    post.voiceTrack = text("vedioBg");
    // A missing or non-array "imagePath" leaves the list empty.
    if (const Json& images = platform::valueFor(row, "imagePath"); images.is_array())
        for (const Json& path : images) post.pictures.push_back(platform::textOf(path));
    return post;
}
