#include "core/ListChoice.h"

using platform::Json;

ChosenEntry ChosenEntry::fromJson(const Json& entry) {
    ChosenEntry chosen;
    chosen.raw = entry;
    chosen.id = platform::visibleTextOf(entry, "id");
    chosen.uid = platform::visibleTextOf(entry, "uid");
    chosen.name = platform::visibleTextOf(entry, "name");
    if (entry.is_object() && entry.contains("id")) chosen.groupId = platform::textOf(entry, "id");
    return chosen;
}

ListChoice ListChoice::of(const Json& entries) {
    ListChoice choice;
    if (entries.is_array())
        for (const Json& entry : entries) choice.entries.push_back(ChosenEntry::fromJson(entry));
    return choice;
}

Json ListChoice::entriesAsTheyCame() const {
    Json list = Json::array();
    for (const ChosenEntry& entry : entries) list.push_back(entry.raw);
    return list;
}
