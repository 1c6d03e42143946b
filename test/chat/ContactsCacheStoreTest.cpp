// The contacts cache store: the three friend-list changes, what counts as no cache, and
// that concurrent read-modify-writes keep each other's changes.

#include "contacts/ContactsCacheStore.h"
#include "platform/Files.h"
#include "support/AppTest.h"

#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

using Json = nlohmann::json;
using Store = ContactsCacheStore;

namespace {

// Fixture on the account id "7". writeRaw and raw go round the store to the cache file's own text,
// so a test can plant content the store would not write and compare the file afterwards; friends()
// reads back through the store.
class ContactsCacheStoreTest : public testing_support::AppTest {
protected:
    void writeRaw(const std::string& text) { ASSERT_TRUE(platform::writeFileAtomically(Store::cachePath("7"), text)); }
    // The fallback text keeps an absent file apart from an empty one, which would read as "".
    std::string raw() { return platform::readFile(Store::cachePath("7")).value_or("<missing>"); }
    // Gives null when there is no readable object or no "friend" key, so a comparison with an
    // array fails instead of throwing.
    Json friends() { return Store::readObject("7").value_or(Json::object()).value("friend", Json()); }
};

const Json kAnna = Store::friendEntry("安娜", "student", "12");
const Json kBo = Store::friendEntry("博", "parent", "123");

TEST_F(ContactsCacheStoreTest, NoUsableCacheWritesNothing) {
    for (const char* text : {"", "<null>", "(null)"}) {
        writeRaw(text);
        EXPECT_EQ(Store::addFriendOnce("7", kAnna), Store::FriendChange::NoCache) << text;
        EXPECT_EQ(Store::appendFriend("7", kAnna), Store::FriendChange::NoCache) << text;
        EXPECT_EQ(Store::removeFriend("7", kAnna), Store::FriendChange::NoCache) << text;
        // Three changes have been tried by now, and the text must still be the planted one,
        // character for character.
        EXPECT_EQ(raw(), text);
    }
    // With no file at all the answer is the same, and the attempt must not create one.
    std::filesystem::remove(Store::cachePath("7"));
    EXPECT_EQ(Store::addFriendOnce("7", kAnna), Store::FriendChange::NoCache);
    EXPECT_FALSE(platform::fileExists(Store::cachePath("7")));
}

TEST_F(ContactsCacheStoreTest, AddOnceAppendsOnlyAMissingEntryAndKeepsOtherKeys) {
    // The "class" key stands for whatever else the cache holds; a friend change has to carry it
    // over.
    ASSERT_TRUE(Store::writeObject("7", {{"friend", Json::array({kBo})}, {"class", {{"n", 1}}}}));
    EXPECT_EQ(Store::addFriendOnce("7", kAnna), Store::FriendChange::Written);
    EXPECT_EQ(Store::addFriendOnce("7", kAnna), Store::FriendChange::Unchanged);
    EXPECT_EQ(friends(), Json::array({kBo, kAnna}));
    // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(Store::readObject("7")->at("class"), (Json{{"n", 1}}));
    // Pretty-printed: one key per line.
    EXPECT_NE(raw().find("\n"), std::string::npos);
}

TEST_F(ContactsCacheStoreTest, AppendAddsEvenARepeatAndRemoveDropsEveryEqualEntry) {
    // There is no "friend" key yet, so the first append has to create the list as well.
    ASSERT_TRUE(Store::writeObject("7", {{"teacher", Json::array()}}));
    EXPECT_EQ(Store::appendFriend("7", kAnna), Store::FriendChange::Written);
    EXPECT_EQ(Store::appendFriend("7", kAnna), Store::FriendChange::Written);
    EXPECT_EQ(Store::appendFriend("7", kBo), Store::FriendChange::Written);
    EXPECT_EQ(friends(), Json::array({kAnna, kAnna, kBo}));
    // One call takes both copies of kAnna, leaving one entry out of three.
    EXPECT_EQ(Store::removeFriend("7", kAnna), Store::FriendChange::Written);
    EXPECT_EQ(friends(), Json::array({kBo}));
    // Same person with a different value is not equal: nothing is removed.
    EXPECT_EQ(Store::removeFriend("7", Store::friendEntry("博", "parent", 123)), Store::FriendChange::Unchanged);
    EXPECT_TRUE(Store::readObject("7")->contains("teacher"));
}

TEST_F(ContactsCacheStoreTest, RemovingAPersonTakesEveryEntryOfThatIdAsNumberOrText) {
    const Json text = Store::friendEntry("博", "parent", "123"), number = Store::friendEntry("博", "parent", 123);
    const Json other = Store::friendEntry("博", "parent", "1234");
    ASSERT_TRUE(Store::writeObject("7", {{"friend", Json::array({text, kAnna, number, other})}, {"class", Json::array()}}));
    for (const Json& notAnId : {Json(nullptr), Json("12a"), Json(""), Json::array()})
        EXPECT_EQ(Store::removePerson("7", notAnId), Store::FriendChange::Unchanged) << notAnId.dump();
    // The text "123" matches the entry with "123" and the one with the number 123. "1234" stays,
    // because whole ids are compared and not prefixes.
    EXPECT_EQ(Store::removePerson("7", "123"), Store::FriendChange::Written);
    EXPECT_EQ(friends(), Json::array({kAnna, other}));
    EXPECT_EQ(Store::removePerson("7", 123), Store::FriendChange::Unchanged);
    EXPECT_TRUE(Store::readObject("7")->contains("class"));
}

TEST_F(ContactsCacheStoreTest, TextThatIsNoObject) {
    writeRaw("[1,2]");
    // An array is not "no cache": a removal finds nothing to drop and leaves the text alone, while
    // the add below replaces it with a fresh object.
    EXPECT_EQ(Store::removeFriend("7", kAnna), Store::FriendChange::Unchanged);
    EXPECT_EQ(raw(), "[1,2]");
    EXPECT_FALSE(Store::readObject("7"));
    EXPECT_EQ(Store::addFriendOnce("7", kAnna), Store::FriendChange::Written);
    EXPECT_EQ(*Store::readObject("7"), (Json{{"friend", Json::array({kAnna})}}));
    EXPECT_FALSE(Store::writeObject("7", Json::array()));
}

TEST_F(ContactsCacheStoreTest, ConcurrentWritersLoseNoChange) {
    ASSERT_TRUE(Store::writeObject("7", {{"friend", Json::array()}}));
    std::vector<std::thread> writers;
    // Thread t writes the ids t * 100 to t * 100 + 24, so thread 3 writes 300 to 324 and no two
    // entries are equal.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                Store::appendFriend("7", Store::friendEntry("n", "student", std::to_string(t * 100 + i)));
        });
    for (auto& writer : writers) writer.join();
    // Four threads times 25 appends. A writer saving over another's change from a stale read would
    // leave fewer.
    EXPECT_EQ(friends().size(), 100u);
}

}  // namespace
