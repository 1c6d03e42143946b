/*
 * Reads one roster or search row into a Pupil, keeping the row itself even when it is not an
 * object.
 */
#include "core/Pupil.h"

using namespace platform;

Pupil Pupil::fromJson(const Json& row) {
    Pupil pupil;
    pupil.raw = row;
    if (!row.is_object()) return pupil;
    pupil.uid = records::textOrEmpty(valueFor(row, "uid"));
    pupil.name = visibleTextOf(row, "name");
    pupil.classId = records::textOrEmpty(valueFor(row, "classId"));
    pupil.className = visibleTextOf(row, "className");
    return pupil;
}
