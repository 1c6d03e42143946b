/*
 * Holds the sample users and the school record in memory, loaded once from JSON files, and lends
 * them to request handlers running on several threads. Every method after construction takes the
 * same lock; lookups return copies, so a caller can keep a result while others change the data.
 * Changes go through updateUser, addUser and updateSchool and last as long as the object, since
 * nothing is written back to the files.
 */
#include "sample_service/SampleData.h"

#include "sample_service/SampleService.h"

#include <algorithm>

namespace sample_service {

SampleData::SampleData(const std::filesystem::path& dataDirectory) {
    nlohmann::json users = readDataFile(dataDirectory, "users.json");
    // A file that is missing, unparsable or of the wrong kind leaves the member at its default, so
    // construction goes on without that data.
    if (users.is_array()) users_ = std::move(users);
    nlohmann::json school = readDataFile(dataDirectory, "school.json");
    if (school.is_object()) school_ = std::move(school);
}

nlohmann::json SampleData::users() const {
    std::lock_guard lock(mutex_);
    return users_;
}

namespace {
// Returns a copy of the first match. The caller must hold the lock, because the list is walked in
// place.
template <class Match>
std::optional<nlohmann::json> findUser(const nlohmann::json& users, Match match) {
    for (const auto& user : users)
        if (match(user)) return user;
    return std::nullopt;
}
}  // namespace

std::optional<nlohmann::json> SampleData::userWithCredentials(const std::string& userName,
                                                               const std::string& password) const {
    std::lock_guard lock(mutex_);
    return findUser(users_, [&](const nlohmann::json& user) {
        return user.value("userName", "") == userName && user.value("password", "") == password;
    });
}

std::optional<nlohmann::json> SampleData::userWithId(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    return findUser(users_, [&](const nlohmann::json& user) { return user.value("userId", "") == userId; });
}

std::optional<nlohmann::json> SampleData::userWithName(const std::string& userName) const {
    std::lock_guard lock(mutex_);
    return findUser(users_, [&](const nlohmann::json& user) { return user.value("userName", "") == userName; });
}

// Runs the change on the stored user itself with the lock held, so the callback must not call
// other methods of this object. Returns false, without running it, when the id is unknown.
bool SampleData::updateUser(const std::string& userId, const std::function<void(nlohmann::json&)>& change) {
    std::lock_guard lock(mutex_);
    for (auto& user : users_) {
        if (user.value("userId", "") != userId) continue;
        change(user);
        return true;
    }
    return false;
}

std::string SampleData::addUser(nlohmann::json user) {
    std::lock_guard lock(mutex_);
    long long highest = 0;
    for (const auto& existing : users_) {
        const std::string id = existing.value("userId", "");
        // Ids that are not plain digits are passed over, and fewer than 18 digits always fit a
        // long long, so stoll cannot throw. With the ids "7", "12" and "guest" the new user gets
        // "13"; with no numeric id it gets "1".
        if (!id.empty() && id.size() < 18 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
            highest = std::max(highest, std::stoll(id));
    }
    const std::string id = std::to_string(highest + 1);
    // Replaces any id the caller put in, which keeps the new id unique among the numeric ones.
    user["userId"] = id;
    users_.push_back(std::move(user));
    return id;
}

nlohmann::json SampleData::school() const {
    std::lock_guard lock(mutex_);
    return school_;
}

std::string SampleData::className(const std::string& classId) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : school_.value("classes", nlohmann::json::array())) {
        if (!entry.is_object()) continue;
        const nlohmann::json& id = entry.value("classId", nlohmann::json());
        // The class id may be stored as a string or as an integer: both "11" and 11 match a
        // classId of "11". Another type becomes an empty text.
        const std::string text = id.is_string() ? id.get<std::string>() : id.is_number_integer() ? id.dump() : "";
        if (text == classId) return entry.value("name", "");
    }
    return "";
}

// The callback edits the stored record under the lock, so readers see the school either before or
// after the whole change.
void SampleData::updateSchool(const std::function<void(nlohmann::json&)>& change) {
    std::lock_guard lock(mutex_);
    change(school_);
}

}  // namespace sample_service
