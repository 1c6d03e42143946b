#include "contacts/ClassReceivers.h"

using platform::Json;

namespace {

// The value under `key`, or "" when the row has none.
Json valueOrEmpty(const Json& row, const char* key) {
    const Json& value = platform::valueFor(row, key);
    return value.is_discarded() ? Json("") : value;
}

}  // namespace

ReceiverSections classReceiverSections(const Json& classes) {
    ReceiverSections sections;
    if (!classes.is_array()) return sections;
    for (const auto& entry : classes) {
        if (!entry.is_object()) continue;
        Json members = Json::array();
        const Json& list = platform::valueFor(entry, "list");
        if (list.is_array())
            for (const auto& member : list)
                members.push_back(Json{{"name", valueOrEmpty(member, "name")}, {"userId", valueOrEmpty(member, "id")}});
        const Json record = {{"name", valueOrEmpty(entry, "name")}, {"id", valueOrEmpty(entry, "id")}};
        sections.append(record, std::to_string(members.size()), members);
    }
    return sections;
}
