#include "contacts/ClassReceivers.h"

#include "core/Contact.h"

using platform::Json;

namespace {

// The value under `key`, or "" when the row has none.
Json valueOrEmpty(const Json& row, const char* key) {
    const Json& value = platform::valueFor(row, key);
    return value.is_discarded() ? Json("") : value;
}

}  // namespace

ClassReceivers ClassReceivers::read(const Json& reply) {
    ClassReceivers receivers;
    auto sections = std::make_shared<ContactSections>();
    if (reply.is_array()) {
        for (const auto& entry : reply) {
            if (!entry.is_object()) continue;
            ContactSection section;
            const Json& list = platform::valueFor(entry, "list");
            if (list.is_array())
                for (const auto& member : list) {
                    auto person = Contact::valueOf(
                        Json{{"name", valueOrEmpty(member, "name")}, {"userId", valueOrEmpty(member, "id")}});
                    section.ids.push_back(static_cast<std::uint32_t>(sections->records.size()));
                    sections->records.push_back(std::move(*person));
                }
            section.listed = section.ids;
            section.countText = std::to_string(section.ids.size());
            receivers.classes.push_back(
                SchoolClass::fromJson(Json{{"name", valueOrEmpty(entry, "name")}, {"id", valueOrEmpty(entry, "id")}}));
            section.title = receivers.classes.back().name;
            sections->list.push_back(std::move(section));
        }
    }
    receivers.sections = std::move(sections);
    return receivers;
}

std::vector<ChosenReceiver> ChosenReceiver::listOf(const Json& entries) {
    std::vector<ChosenReceiver> receivers;
    if (!entries.is_array()) return receivers;
    for (const auto& entry : entries) {
        ChosenReceiver receiver;
        if (entry.is_object() && entry.contains("id")) receiver.classId = platform::textOf(entry, "id");
        receiver.person = Person::fromJson(entry);
        receivers.push_back(std::move(receiver));
    }
    return receivers;
}

Json noticeReceiverList(const std::vector<const SchoolClass*>& classes, const std::vector<Person>& people) {
    Json list = Json::array();
    for (const auto* schoolClass : classes) list.push_back(schoolClass->raw);
    for (const auto& person : people) list.push_back(person.raw);
    return list;
}
