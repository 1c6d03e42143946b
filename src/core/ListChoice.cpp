/*
 * Reads a picker's selection into ChosenEntry values and gives it back as JSON. Entries that
 * arrive as JSON pass through ChosenEntry::fromJson, which keeps each one whole in raw.
 * entriesAsTheyCame builds its list from raw alone, so a change to a text field does not show
 * there.
 */
#include "core/ListChoice.h"

using platform::Json;

ChosenEntry ChosenEntry::fromJson(const Json& entry) {
    ChosenEntry chosen;
    chosen.raw = entry;
    chosen.id = platform::visibleTextOf(entry, "id");
    chosen.uid = platform::visibleTextOf(entry, "uid");
    chosen.name = platform::visibleTextOf(entry, "name");
    chosen.count = platform::visibleTextOf(entry, "count");
    chosen.classId = platform::visibleTextOf(entry, "classId");
    // Set by the key being present, whatever its value: {"id": null} sets groupId though id stays
    // empty, while a pupil's {"uid", "classId"} leaves it unset.
    if (entry.is_object() && entry.contains("id")) chosen.groupId = platform::textOf(entry, "id");
    return chosen;
}

ChosenEntry ChosenEntry::wholeClass(const std::string& id, const std::string& count) {
    return fromJson(Json{{"id", id}, {"count", count}});
}

ChosenEntry ChosenEntry::pupil(const std::string& uid, const std::string& classId) {
    return fromJson(Json{{"uid", uid}, {"classId", classId}});
}

ListChoice ListChoice::of(const Json& entries) {
    ListChoice choice;
    if (entries.is_array())
        for (const Json& entry : entries) choice.entries.push_back(ChosenEntry::fromJson(entry));
    return choice;
}

ListChoice ListChoice::of(std::vector<ChosenEntry> entries) {
    ListChoice choice;
    choice.entries = std::move(entries);
    return choice;
}

Json ListChoice::entriesAsTheyCame() const {
    Json list = Json::array();
    for (const ChosenEntry& entry : entries) list.push_back(entry.raw);
    return list;
}
