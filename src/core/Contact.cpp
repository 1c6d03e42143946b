#include "core/Contact.h"

using platform::Json;

std::string contactIdentity(const Json& userId) {
    std::string text = platform::textOf(userId);
    if (text.find("::") != std::string::npos) return "t:" + text;
    return "n:" + std::to_string(platform::integerValue(userId));
}

std::shared_ptr<const Contact> Contact::read(const Json& row) {
    if (!row.is_object()) return nullptr;
    auto contact = std::make_shared<Contact>();
    const Json& userId = platform::valueFor(row, "userId");
    contact->identity = contactIdentity(userId);
    contact->userId = platform::isNoValue(userId) ? std::string() : platform::textOf(userId);
    contact->name = platform::visibleTextOf(row, "name");
    contact->role = platform::isNoValue(platform::valueFor(row, "role")) ? std::string() : platform::textOf(row, "role");
    contact->json = row;
    return contact;
}

Json Contact::entry() const {
    Json entry = Json::object();
    for (const char* key : {"name", "role", "userId"})
        if (json.contains(key)) entry[key] = json[key];
    return entry;
}
