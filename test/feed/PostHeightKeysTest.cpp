// The keys under which the feed tables remember post row heights: a record that changed
// anywhere, however little, must not find the height of the record it was.

#include "parts/FeedListParts.h"

#include "core/Post.h"

#include <gtest/gtest.h>

using platform::Json;

namespace {

// Derives variants of one post record and compares the key of each with the key of the untouched
// record. One PostHeightKeys makes all the keys after startLoad, while the last two checks compare
// bare digests.
TEST(PostHeightKeysTest, RecordsThatDifferAnywhereHaveDifferentKeys) {
    const Json post = Json::parse(R"({"id": 7, "content": "收到[em:3:]", "commentCount": "1",
        "comments": [{"name": "李明家长", "content": "好"}], "attachments": [{"id": 55, "type": "image"}]})");
    struct Change {
        const char* what;
        Json record;
    };
    // Changes a copy, so each variant differs from the post in one place; a pointer to a missing
    // key, such as /love, adds it.
    auto with = [&](const char* pointer, Json value) {
        Json changed = post;
        changed[Json::json_pointer(pointer)] = std::move(value);
        return changed;
    };
    const std::vector<Change> changes = {
        {"a count as a number", with("/commentCount", 1)},
        {"a count one more", with("/commentCount", "2")},
        {"a nested comment's text", with("/comments/0/content", "好的")},
        {"an attachment's id", with("/attachments/0/id", 56)},
        {"a new key", with("/love", "1")},
        {"a null in place of a text", with("/content", nullptr)},
        {"a whole number in place of a fraction", Json::parse(R"({"id": 7.0})")},
        {"text moved between key and value", Json::parse(R"({"ab": "c"})")},
    };
    feedlist::PostHeightKeys keys;
    keys.startLoad();
    auto digestOf = [](const char* text) { return Post::fromJson(Json::parse(text)).digest(); };
    const std::string key = keys.keyFor(Post::fromJson(post));
    // Json(post) is a deep copy, so equal keys must come from equal contents, not from the same
    // object.
    EXPECT_EQ(keys.keyFor(Post::fromJson(Json(post))), key) << "an equal copy";
    for (const auto& change : changes) EXPECT_NE(keys.keyFor(Post::fromJson(change.record)), key) << change.what;
    // Key and value run together give abc in both; only the boundary between them differs.
    EXPECT_NE(digestOf(R"({"ab": "c"})"), digestOf(R"({"a": "bc"})"));
    // The same texts in the same order, told apart by nesting alone.
    EXPECT_NE(digestOf(R"(["a", ["b"]])"), digestOf(R"([["a"], "b"])"));
}

}  // namespace
