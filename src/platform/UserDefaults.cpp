/*
 * Loads a JSON object from disk into memory and answers reads from that copy; setters change the
 * copy and write the whole object back while holding the same mutex. The typed reads go through
 * objectForKey, which returns a copy, so their conversions run after the lock is released. onDisk_
 * ties changes to writes: it stays false until a load or a write succeeds, and while it is false
 * even setting an unchanged value tries the write again.
 */
#include "platform/UserDefaults.h"

#include "platform/JsonText.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Values.h"

#include <memory>

namespace fs = std::filesystem;
using nlohmann::json;

namespace platform {

namespace {
std::mutex standardMutex;
// Callers hold standardMutex while they use the slot.
std::unique_ptr<UserDefaults>& standardSlot() {
    static std::unique_ptr<UserDefaults> slot;
    return slot;
}
fs::path standardFile() { return Paths::preferencesDirectory() / "defaults.json"; }
// How bytes are kept in the defaults file.
json dataValue(const std::string& bytes) { return json{{"$data", base64Encode(bytes)}}; }

}  // namespace

UserDefaults& UserDefaults::standard() {
    std::lock_guard lock(standardMutex);
    if (!standardSlot()) standardSlot() = std::make_unique<UserDefaults>(standardFile());
    return *standardSlot();
}

void UserDefaults::reloadStandard() {
    std::lock_guard lock(standardMutex);
    // The old store is destroyed here, so a reference taken from standard() earlier must not be
    // used afterwards.
    standardSlot() = std::make_unique<UserDefaults>(standardFile());
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) {
    auto text = readFile(file_);
    // A missing file is not logged; onDisk_ stays false, so the first set or synchronize() creates
    // it.
    if (!text) return;
    auto parsed = platform::parseJson(*text);
    if (parsed.is_object()) {
        values_ = std::move(parsed);
        onDisk_ = true;
    } else {
        log("defaults file %s is unreadable; starting empty", file_.c_str());
    }
}

json UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? json() : *it;
}

bool UserDefaults::hasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

// The caller holds mutex_. It is not recursive, so calling a public method from here would
// deadlock.
bool UserDefaults::assignLocked(const std::string& key, const json& value) {
    if (value.is_null() || value.is_discarded()) return values_.erase(key) > 0;
    auto it = values_.find(key);
    // JSON numbers compare by value across their types: storing 1.0 over 1 counts as unchanged and
    // keeps the integer.
    if (it != values_.end() && *it == value) return false;
    values_[key] = value;
    return true;
}

void UserDefaults::setObject(const std::string& key, const json& value) {
    std::lock_guard lock(mutex_);
    if (assignLocked(key, value) || !onDisk_) writeLocked();
}

void UserDefaults::setObjects(const json& values) {
    if (!values.is_object() || values.empty()) return;
    std::lock_guard lock(mutex_);
    bool changed = false;
    // assignLocked stands first in the "or"; the other way round, the first change would
    // short-circuit the rest and leave them unassigned.
    for (const auto& [key, value] : values.items()) changed = assignLocked(key, value) || changed;
    if (changed || !onDisk_) writeLocked();
}

void UserDefaults::removeObjectForKey(const std::string& key) { setObject(key, nullptr); }

bool UserDefaults::boolForKey(const std::string& key) const { return boolValue(objectForKey(key)); }
long long UserDefaults::integerForKey(const std::string& key) const { return integerValue(objectForKey(key)); }
double UserDefaults::doubleForKey(const std::string& key) const { return doubleValue(objectForKey(key)); }

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return textOf(v);
    return std::nullopt;
}

json UserDefaults::arrayForKey(const std::string& key) const {
    auto v = objectForKey(key);
    return v.is_array() ? v : json();
}

json UserDefaults::dictionaryForKey(const std::string& key) const {
    auto v = objectForKey(key);
    // Stored bytes are an object too, so the "$data" key tells them apart from a real dictionary.
    return v.is_object() && !v.contains("$data") ? v : json();
}

void UserDefaults::setData(const std::string& key, const std::string& bytes) { setObject(key, dataValue(bytes)); }

void UserDefaults::setDataForKeys(const std::map<std::string, std::string>& bytesByKey) {
    if (bytesByKey.empty()) return;
    std::lock_guard lock(mutex_);
    bool changed = false;
    for (const auto& [key, bytes] : bytesByKey) changed = assignLocked(key, dataValue(bytes)) || changed;
    if (changed || !onDisk_) writeLocked();
}

std::optional<std::string> UserDefaults::dataForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (v.is_object() && v.contains("$data") && v["$data"].is_string())
        return base64Decode(v["$data"].get<std::string>());
    return std::nullopt;
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return onDisk_ || writeLocked();
}

bool UserDefaults::writeLocked() {
    // With the replace handler, invalid UTF-8 in a value is written as U+FFFD instead of making
    // dump() throw. A failed write leaves the new values in memory only.
    onDisk_ = writeFileAtomically(file_, values_.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (!onDisk_) log("could not write defaults to %s", file_.c_str());
    return onDisk_;
}

}  // namespace platform
