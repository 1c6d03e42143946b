/*
 * Turns the rows of a subjects reply into Subject values, reading fields through the shared value
 * helpers and sorting the finished list by id.
 */
#include "core/Subject.h"

#include <algorithm>

using namespace platform;

Subject Subject::fromJson(const Json& row) {
    Subject subject;
    subject.raw = row;
    if (!row.is_object()) return subject;
    subject.id = textOf(row, "id");
    subject.name = visibleTextOf(row, "name");
    subject.isNew = boolValue(textOf(row, "isNew"));
    return subject;
}

std::optional<std::vector<Subject>> Subject::listFromJson(const Json& reply) {
    if (!reply.is_array()) return std::nullopt;
    std::vector<Subject> subjects;
    for (const auto& row : reply)
        if (row.is_object()) subjects.push_back(fromJson(row));
    std::stable_sort(subjects.begin(), subjects.end(), [](const Subject& a, const Subject& b) {
        const Json& x = valueFor(a.raw, "id");
        // Number ids compare by value, so 9 comes before 10; as texts "10" would come first.
        const Json& y = valueFor(b.raw, "id");
        if (x.is_number() && y.is_number()) return x.get<double>() < y.get<double>();
        return a.id < b.id;
    });
    return subjects;
}
