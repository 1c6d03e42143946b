#include "core/Exam.h"

#include "core/ListMerge.h"

using namespace platform;

Exam Exam::read(const Json& row) {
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
    row["complete"] = std::to_string(completed.value_or(0) + 1);
    return read(row);
}

ExamGroup ExamGroup::read(const Json& row) {
    ExamGroup group;
    if (!row.is_object()) return group;
    group.raw = row;
    group.name = visibleTextOf(row, "courseName");
    if (const Json& exams = valueFor(row, "examList"); exams.is_array())
        for (const auto& exam : exams) group.exams.push_back(Exam::read(exam));
    group.lessons = Lesson::listOf(valueFor(row, "resList"));
    return group;
}

std::optional<ExamPage> ExamPage::read(const Json& reply, const std::vector<ExamGroup>& listed, bool lessons,
                                       bool firstPage) {
    ExamPage page;
    if (reply.is_null()) {
        page.noBody = true;
        page.groups = listed;
        return page;
    }
    Json rows = Json::array();
    for (const auto& group : listed) rows.push_back(group.raw);
    auto taken = listmerge::take(rows, reply, ListShape::nested(lessons ? "resList" : "examList"), firstPage);
    if (!taken) return std::nullopt;
    for (const auto& row : taken->rows) page.groups.push_back(ExamGroup::read(row));
    page.received = taken->received;
    return page;
}
