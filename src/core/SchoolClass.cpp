/*
 * Turns rows of classes into SchoolClass records and back again; rowsOf returns the kept raw rows,
 * so a change to a parsed field does not show there.
 */
#include "core/SchoolClass.h"

using namespace platform;

SchoolClass SchoolClass::fromJson(const Json& row) {
    SchoolClass schoolClass;
    // Stored before the check, so even a value that is no object keeps its row.
    schoolClass.raw = row;
    if (!row.is_object()) return schoolClass;
    schoolClass.id = records::textOrEmpty(valueFor(row, "id"));
    schoolClass.name = visibleTextOf(row, "name");
    schoolClass.level = visibleTextOf(row, "level");
    return schoolClass;
}

std::vector<SchoolClass> SchoolClass::listFromJson(const Json& reply) {
    std::vector<SchoolClass> classes;
    if (!reply.is_array()) return classes;
    for (const auto& row : reply)
        if (row.is_object()) classes.push_back(fromJson(row));
    return classes;
}

Json SchoolClass::rowsOf(const std::vector<SchoolClass>& records) {
    Json rows = Json::array();
    for (const auto& record : records) rows.push_back(record.raw);
    return rows;
}
