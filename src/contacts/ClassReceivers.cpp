/*
 * Builds every entry from its record's raw JSON, keeping duplicates; the class pointers are
 * dereferenced unchecked, so none may be null.
 */
#include "contacts/ClassReceivers.h"

ListChoice noticeReceiverList(const std::vector<const SchoolClass*>& classes, const std::vector<Person>& people) {
    ListChoice choice;
    for (const auto* schoolClass : classes) choice.entries.push_back(ChosenEntry::fromJson(schoolClass->raw));
    for (const auto& person : people) choice.entries.push_back(ChosenEntry::fromJson(person.raw));
    return choice;
}
