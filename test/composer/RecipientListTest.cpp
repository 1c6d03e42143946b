// The sort keys of the people a post may mention, the list made from a service reply and
// its cache file.
#include "core/RecipientList.h"

#include "support/AppTest.h"

#include "platform/Files.h"
#include "platform/Values.h"

#include <gtest/gtest.h>

namespace {

using testing_support::AppTest;

// Each Chinese character becomes its pinyin initial and other letters go to lower case, so "张三"
// gives "zs" and "Tom" gives "tom". A key that would not start with an ASCII letter has that first
// character replaced by "#": "1班" gives "#b", and an empty name gives "#" alone.
TEST(RecipientFirstName, GivesTheInitialsOfEveryCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"张三", "zs"},    {"王五", "ww"},         {"Tom", "tom"},   {"Alice", "alice"}, {"1班", "#b"},
        {"1号", "#h"},     {"Émile", "#mile"},     {"", "#"},        {"ab😀c", "ab😀c"}, {"李Émile", "lémile"},
        {"😀李", "#l"},    {"Ωmega", "#mega"},
    };
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(recipientFirstName(name), key) << name;
        // The replaced first character has to go with all its bytes. É takes two bytes and 😀 four,
        // so dropping a single byte would leave a broken sequence.
        EXPECT_TRUE(platform::isValidUtf8(recipientFirstName(name))) << name;
    }
}

TEST(RecipientList, KeepsNamedDictionariesSortedByKeyAndSkipsTheRest) {
    const auto reply = nlohmann::json::parse(R"([
        {"name": "王五", "user": "5"}, {"name": "Alice", "user": "1"}, "not a person",
        {"name": "1号", "user": "7"}, {"name": "张三", "user": "3"}, {"name": "Émile", "user": "9"},
        {"user": "11"}, {"name": 42, "user": "12"}, {"name": null, "user": "13"}, 17,
        {"name": "", "user": "14"}, {"name": "  ", "user": "15"}, {"name": "<null>", "user": "16"},
        {"name": "#1", "user": "17"}])");
    // The name 42 is a number, yet it is read as the text "42" and gets the key "#2".
    const auto list = recipientListFromReply(reply);
    std::vector<std::string> order;
    for (const auto& entry : list) order.push_back(entry["user"].get<std::string>() + ":" + entry["firstName"].get<std::string>());
    // Equal keys keep the order of the reply; nameless entries (a blank row that would
    // write "@<null> " into the post) are left out.
    EXPECT_EQ(order, (std::vector<std::string>{"17:#1", "12:#2", "7:#h", "9:#mile", "1:alice", "5:ww", "3:zs"}));
    // An object, a string and null are not arrays, so each gives an empty list.
    for (const auto& bad : {nlohmann::json::object({{"name", "x"}}), nlohmann::json("text"), nlohmann::json()})
        EXPECT_TRUE(recipientListFromReply(bad).empty());
}

class RecipientCacheTest : public AppTest {};

TEST_F(RecipientCacheTest, RoundTripsAsValidUtf8AndIgnoresBrokenFiles) {
    const auto list = recipientListFromReply(nlohmann::json::parse(R"([{"name": "Émile"}, {"name": "张三"}])"));
    ASSERT_TRUE(writeRecipientCache("12", list));
    const auto bytes = platform::readFile(recipientCachePath("12"));
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(platform::isValidUtf8(*bytes));
    EXPECT_EQ(readRecipientCache("12"), list);

    // The four are a cut-off array, an object instead of an array, an array without dictionaries,
    // and bytes that are not UTF-8.
    for (const std::string broken : {"[{\"name\": \"x\"", "{\"name\": \"x\"}", "[1, 2]", "\xff\xfe"}) {
        ASSERT_TRUE(platform::writeFileAtomically(recipientCachePath("12"), broken));
        EXPECT_TRUE(readRecipientCache("12").empty()) << broken;
    }
    EXPECT_TRUE(readRecipientCache("nobody").empty());
}

}  // namespace
