/*
 * Turns service JSON into plain records for schools, class choices and join answers. Each parser
 * stores the untouched JSON in raw and reads its fields through lenient helpers, so callers get
 * text instead of checking JSON types.
 */
#include "core/AccountRecords.h"

using namespace platform;

School School::fromJson(const Json& row) {
    School school;
    // Set before the object check, so a row of another type is still kept in raw while id and name
    // stay empty.
    school.raw = row;
    if (!row.is_object()) return school;
    school.id = records::textOrEmpty(valueFor(row, "id"));
    school.name = visibleTextOf(row, "name");
    return school;
}

ClassChoice ClassChoice::fromJson(Kind kind, const Json& row) {
    ClassChoice choice;
    choice.raw = row;
    const Json& id = valueFor(row, "id");
    // Only a stage's id goes through a whole number, so it is never empty text.
    choice.id = kind == Kind::Level ? std::to_string(integerValue(id)) : records::textOrEmpty(id);
    const char* nameKey = kind == Kind::Level ? "levelName" : kind == Kind::Grade ? "gradeName" : "className";
    choice.name = visibleTextOf(row, nameKey);
    return choice;
}

std::vector<ClassChoice> ClassChoice::listFromJson(Kind kind, const Json& reply) {
    std::vector<ClassChoice> rows;
    if (!reply.is_array()) return rows;
    for (const auto& row : reply)
        if (row.is_object()) rows.push_back(fromJson(kind, row));
    return rows;
}

JoinAnswer JoinAnswer::fromJson(const Json& reply) {
    JoinAnswer answer;
    answer.raw = reply;
    answer.awaitsApproval = serviceTrue(valueFor(reply, "approve"));
    answer.classId = records::textOrEmpty(valueFor(reply, "classId"));
    answer.schoolId = records::textOrEmpty(valueFor(reply, "schoolId"));
    answer.msg = records::textOrEmpty(valueFor(reply, "msg"));
    answer.message = records::textOrEmpty(valueFor(reply, "message"));
    return answer;
}
