/*
 * Keeps one JSON file per user and edits the array under its "friend" key. The named additions and
 * removals only supply a callback; changeFriends does the locking, reading, parsing and writing
 * around it. Reads, whole replacements and moving a file aside take the same process-wide mutex,
 * while an atomic counter lets a reader check for changes without waiting for that lock.
 */
#include "contacts/ContactsCacheStore.h"

#include "platform/JsonText.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Values.h"

#include "core/ListMerge.h"

#include <atomic>
#include <mutex>

using Json = nlohmann::json;

namespace {

// One lock for every read-modify-write of every user's contacts cache.
std::mutex& contactsCacheMutex() {
    // Not recursive: a thread that holds it must use the unlocked helpers below, since calling
    // readText or writeObject would lock it a second time.
    static std::mutex mutex;
    return mutex;
}

// The cache is at most a few thousand people; a file far larger than that is no cache.
constexpr std::size_t kContactsCacheMaxBytes = 32u * 1024 * 1024;

bool isNullCacheText(const std::string& text) { return text.empty() || text == "<null>" || text == "(null)"; }

// Takes no lock itself, so changeFriends can call it while already holding the mutex.
std::optional<std::string> readContactsText(const std::string& userId) {
    return platform::readFile(ContactsCacheStore::cachePath(userId), kContactsCacheMaxBytes);
}

std::atomic<std::uint64_t>& writes() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

// The caller holds the mutex.
bool writeContactsObject(const std::string& userId, const Json& object) {
    // With the replace handler, invalid UTF-8 in a name becomes a replacement character; the
    // default handler would make dump throw.
    auto text = object.dump(2, ' ', false, Json::error_handler_t::replace);
    // Counted before and after: a reader comparing never takes a half-done write for none.
    ++writes();
    const bool written = platform::writeFileAtomically(ContactsCacheStore::cachePath(userId), text);
    // Runs after a failed write too, so each attempt moves the count by two, say from 4 to 6.
    ++writes();
    if (written) return true;
    platform::logText("contacts cache: can't write the file of user " + userId);
    return false;
}

}  // namespace

std::filesystem::path ContactsCacheStore::cachePath(const std::string& userId) {
    return platform::Paths::documentsDirectory() / (userId + "_friendType_receivers");
}

std::optional<std::string> ContactsCacheStore::readText(const std::string& userId) {
    std::lock_guard lock(contactsCacheMutex());
    return readContactsText(userId);
}

// The lock covers only the file read; parsing works on this call's own copy of the text.
std::optional<Json> ContactsCacheStore::readObject(const std::string& userId) {
    auto text = readText(userId);
    if (!text || isNullCacheText(*text)) return std::nullopt;
    auto object = platform::parseJson(*text);
    if (!object.is_object()) return std::nullopt;
    return object;
}

bool ContactsCacheStore::writeObject(const std::string& userId, const Json& object) {
    if (!object.is_object()) return false;
    std::lock_guard lock(contactsCacheMutex());
    return writeContactsObject(userId, object);
}

Json ContactsCacheStore::friendEntry(const Json& name, const Json& role, const Json& userId) {
    // A value missing from a record is stored as null, never as a discarded value.
    auto stored = [](const Json& value) { return value.is_discarded() ? Json(nullptr) : value; };
    return Json{{"name", stored(name)}, {"role", stored(role)}, {"userId", stored(userId)}};
}

void ContactsCacheStore::setAside(const std::string& userId) {
    std::lock_guard lock(contactsCacheMutex());
    ++writes();
    listmerge::setAside(cachePath(userId));
}

std::uint64_t ContactsCacheStore::generation() { return writes().load(); }

ContactsCacheStore::FriendChange ContactsCacheStore::changeFriends(const std::string& userId, bool nonObjectAsEmpty,
                                                                   const std::function<bool(Json& friends)>& change,
                                                                   Json* written) {
    // Held until the return, so no other writer gets between the read and the write. `change` runs
    // under it and must not call back into a method that locks.
    std::lock_guard lock(contactsCacheMutex());
    auto text = readContactsText(userId);
    // A missing cache is never created here, even with nonObjectAsEmpty.
    if (!text || isNullCacheText(*text)) return FriendChange::NoCache;
    auto object = platform::parseJson(*text);
    if (!object.is_object()) {
        if (!nonObjectAsEmpty) return FriendChange::Unchanged;
        // For example, the text [] becomes {} here and, after an addition, {"friend": [entry]}.
        object = Json::object();
    }
    // The callback edits a copy, so answering false discards whatever it did. A "friend" value
    // that is no array counts as empty and is replaced once a change is accepted.
    Json friends = Json::array();
    if (auto found = object.find("friend"); found != object.end() && found->is_array()) friends = *found;
    if (!change(friends)) return FriendChange::Unchanged;
    object["friend"] = std::move(friends);
    if (!writeContactsObject(userId, object)) return FriendChange::WriteFailed;
    // Filled only after a successful write; on every other outcome the caller's object is left
    // untouched.
    if (written) *written = std::move(object);
    return FriendChange::Written;
}

ContactsCacheStore::FriendChange ContactsCacheStore::addFriendOnce(const std::string& userId, const Json& entry,
                                                                 Json* written) {
    // Equality covers the whole entry: userId 7 and userId "7" differ, so both would be kept.
    return changeFriends(userId, true, [&](Json& friends) {
        for (const auto& element : friends)
            if (element == entry) return false;
        friends.push_back(entry);
        return true;
    }, written);
}

ContactsCacheStore::FriendChange ContactsCacheStore::appendFriend(const std::string& userId, const Json& entry,
                                                                 Json* written) {
    return changeFriends(userId, true, [&](Json& friends) {
        friends.push_back(entry);
        return true;
    }, written);
}

ContactsCacheStore::FriendChange ContactsCacheStore::removeFriend(const std::string& userId, const Json& entry,
                                                                 Json* written) {
    return changeFriends(userId, false, [&](Json& friends) {
        Json kept = Json::array();
        for (const auto& element : friends)
            if (element != entry) kept.push_back(element);
        // Equal sizes mean nothing matched, which spares the file a rewrite.
        if (kept.size() == friends.size()) return false;
        friends = std::move(kept);
        return true;
    }, written);
}

ContactsCacheStore::FriendChange ContactsCacheStore::removePerson(const std::string& userId, const Json& personId,
                                                                 Json* written) {
    const auto gone = platform::idNumberOf(personId);
    // Without this exit, entries whose own userId yields no number would compare equal to `gone`
    // and be removed.
    if (!gone) return FriendChange::Unchanged;
    return changeFriends(userId, false, [&](Json& friends) {
        Json kept = Json::array();
        // Elements that are no object or have no "userId" can't be matched to a person and stay.
        for (const auto& element : friends)
            if (!element.is_object() || !element.contains("userId") || platform::idNumberOf(element["userId"]) != gone)
                kept.push_back(element);
        if (kept.size() == friends.size()) return false;
        friends = std::move(kept);
        return true;
    }, written);
}

// The error_code overloads report failure without throwing. A file whose time reads but whose size
// doesn't gets its time with size 0.
ContactsCacheStore::Stamp ContactsCacheStore::stampOf(const std::filesystem::path& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return {};
    const auto size = std::filesystem::file_size(path, error);
    return {time, error ? 0 : size};
}
