/*
 * Reads tests and course groups from their rows, passing over an examList that is no list.
 */
#include "core/Exam.h"

using namespace platform;

Exam Exam::fromJson(const Json& row) {
    Exam exam;
    if (!row.is_object()) return exam;
    exam.raw = row;
    exam.id = parameterTextOf(row, "id");
    exam.name = visibleTextOf(row, "examName");
    exam.published = visibleTimeOf(valueFor(row, "dateline"));
    exam.completed = countOf(row, "complete");
    exam.publishedTo = countOf(row, "stdCount");
    return exam;
}

Exam Exam::withOneMoreCompleted() const {
    Json row = raw;
    // The new count goes into a copy of the row, which is read again so that raw and completed
    // agree: 3 becomes "4", and no count becomes "1".
    row["complete"] = std::to_string(completed.value_or(0) + 1);
    return fromJson(row);
}

ExamGroup ExamGroup::fromJson(const Json& row) {
    ExamGroup group;
    if (!row.is_object()) return group;
    group.raw = row;
    group.name = visibleTextOf(row, "courseName");
    if (const Json& exams = valueFor(row, "examList"); exams.is_array())
        for (const auto& exam : exams) group.exams.push_back(Exam::fromJson(exam));
    group.lessons = Lesson::listOf(valueFor(row, "resList"));
    return group;
}
