#include "core/SchoolClass.h"

using namespace platform;

SchoolClass SchoolClass::fromJson(const Json& row) {
    SchoolClass schoolClass;
    schoolClass.raw = row;
    if (!row.is_object()) return schoolClass;
    schoolClass.id = records::textOrEmpty(valueFor(row, "id"));
    schoolClass.name = visibleTextOf(row, "name");
    return schoolClass;
}
