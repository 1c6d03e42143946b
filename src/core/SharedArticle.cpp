/*
 * Reads a shared article's row without converting anything: a title, description or image that is
 * not a string counts as absent, while a link of whatever type is kept, null included.
 */
#include "core/SharedArticle.h"

using platform::Json;

SharedArticle SharedArticle::fromJson(const Json& row) {
    SharedArticle article;
    article.raw = row;
    if (!row.is_object()) return article;
    auto text = [&row](const char* key) -> std::optional<std::string> {
        if (!row.contains(key) || !row[key].is_string()) return std::nullopt;
        return row[key].get<std::string>();
    };
    article.title = text("title");
    article.description = text("description");
    if (row.contains("link")) article.link = row["link"];
    article.image = text("image").value_or(std::string());
    return article;
}
