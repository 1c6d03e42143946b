/*
 * Builds the list of people a post may mention, converts it to and from records, and caches it per
 * user. The sort key is worked out once, when a service reply is read, and stored in each entry as
 * "firstName"; the records and the cache carry it along from there. Reading the cache neither adds
 * keys nor sorts, so the list written should be one that recipientListFromReply made.
 */
#include "core/RecipientList.h"

#include "core/PinyinInitial.h"

#include "platform/JsonText.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Values.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>

namespace {

// The Chinese characters the reading table covers.
bool hasReading(UChar32 c) { return c >= 0x4E00 && c <= 0x9FA5; }

bool trimmedEmpty(const std::string& text) { return platform::trimmed(text).empty(); }

// A cache larger than this is not a list the service sent.
constexpr std::size_t kMaxCacheBytes = 32u * 1024 * 1024;

}  // namespace

namespace {

// The pinyin key of a name, in its own case or in lower case.
std::string pinyinKey(const std::string& name, bool lowerCase) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    // The root locale keeps the key independent of the device's language; under Turkish rules a
    // capital "I" would become a dotless one.
    if (lowerCase) text.toLower(icu::Locale::getRoot());
    std::string key;
    bool first = true;
    // Steps by code point, not by UTF-16 unit, so a character outside the basic plane is not split
    // into two halves.
    for (int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
        const UChar32 c = text.char32At(at);
        std::string piece;
        if (c < 0x80) {
            piece.push_back(static_cast<char>(c));
        } else if (hasReading(c)) {
            // The cast loses nothing: hasReading admits only characters that fit in 16 bits.
            piece.push_back(static_cast<char>(pinyinInitialOfCharacter(static_cast<char16_t>(c))));
        } else {
            icu::UnicodeString(c).toUTF8String(piece);
        }
        // The cast to unsigned char is needed because isalpha is undefined for negative values.
        // Only the first character is ever replaced by "#": "3A班" gives "#" for the 3, then "a"
        // and "b", so "#ab" in lower case, while "A1" keeps its digit as "a1".
        const bool isLetter = piece.size() == 1 && std::isalpha(static_cast<unsigned char>(piece[0]));
        if (first && !isLetter)
            key.push_back('#');
        else
            key.append(piece);
        first = false;
    }
    return key.empty() ? "#" : key;
}

}  // namespace

std::string recipientFirstName(const std::string& name) { return pinyinKey(name, true); }

std::string contactFirstName(const std::string& name) { return pinyinKey(name, false); }

nlohmann::json recipientListFromReply(const nlohmann::json& reply) {
    nlohmann::json list = nlohmann::json::array();
    if (!reply.is_array()) return list;
    for (const auto& entry : reply) {
        if (!entry.is_object()) continue;
        // Nobody can be mentioned without a name: such an entry would be a blank row that
        // writes "@<null> " into the post.
        const std::string name = platform::visibleTextOf(entry, "name");
        if (trimmedEmpty(name)) continue;
        // A copy of the whole entry, so its other fields survive into the cache; a "firstName" the
        // service sent itself is overwritten.
        nlohmann::json item = entry;
        item["firstName"] = recipientFirstName(name);
        list.push_back(std::move(item));
    }
    // get_ref throws on anything but a string, which cannot happen here since each item was given
    // its key above.
    std::stable_sort(list.begin(), list.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        return a["firstName"].get_ref<const std::string&>() < b["firstName"].get_ref<const std::string&>();
    });
    return list;
}

Recipient Recipient::fromJson(const nlohmann::json& entry) {
    Recipient recipient;
    recipient.name = platform::visibleTextOf(entry, "name");
    recipient.user = platform::textOf(entry, "user");
    // Taken as stored and not worked out again from the name.
    const nlohmann::json& key = platform::valueFor(entry, "firstName");
    if (key.is_string()) recipient.firstName = key.get<std::string>();
    recipient.raw = entry;
    return recipient;
}

// Nothing is filtered, so a record has the same index as its entry in the list.
std::vector<Recipient> recipientsOf(const nlohmann::json& list) {
    std::vector<Recipient> recipients;
    if (!list.is_array()) return recipients;
    recipients.reserve(list.size());
    for (const auto& entry : list) recipients.push_back(Recipient::fromJson(entry));
    return recipients;
}

// Writes the kept entries, so a change made to a record's name or key alone does not reach the
// result.
nlohmann::json recipientEntries(const std::vector<Recipient>& recipients) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& recipient : recipients) list.push_back(recipient.raw);
    return list;
}

std::filesystem::path recipientCachePath(const std::string& userId) {
    return platform::Paths::documentsDirectory() / (userId + "_postList.txt");
}

nlohmann::json readRecipientCache(const std::string& userId) {
    const auto text = platform::readFile(recipientCachePath(userId), kMaxCacheBytes);
    if (!text) return nlohmann::json::array();
    auto list = platform::parseJson(*text);
    if (!list.is_array()) return nlohmann::json::array();
    // One entry that is no dictionary discards the whole cache, unlike a service reply, where just
    // that entry is skipped.
    for (const auto& entry : list)
        if (!entry.is_object()) return nlohmann::json::array();
    return list;
}

bool writeRecipientCache(const std::string& userId, const nlohmann::json& list) {
    // Compact output with Chinese text left as UTF-8 instead of escapes. The replace handler turns
    // invalid UTF-8 into the replacement character, where the default would throw.
    return platform::writeFileAtomically(recipientCachePath(userId),
                                         list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
