#include "core/Lesson.h"

#include "core/FileRecord.h"
#include "core/Records.h"

using platform::Json;
using platform::valueFor;

namespace {

std::string lessonText(const Json& record, const char* key) { return records::textOrEmpty(valueFor(record, key)); }

}  // namespace

Lesson Lesson::fromJson(const Json& record) {
    Lesson lesson;
    if (!record.is_object()) return lesson;
    lesson.raw = record;
    lesson.id = lessonText(record, "id");
    lesson.resourceId = lessonText(record, "resourceId");
    const MVTFIleInfo file = MVTFIleInfo::fromJson(record);
    lesson.fileName = file.fileName;
    lesson.link = file.suffixText() == "link";
    lesson.author = platform::visibleTextOf(record, "name");
    lesson.school = platform::visibleTextOf(record, "schoolName");
    lesson.views = platform::visibleCountTextOf(record, "views");
    lesson.description = platform::visibleTextOf(record, "description");
    lesson.filepath = lessonText(record, "filepath");
    return lesson;
}

long long Lesson::resourceNumber() const { return platform::integerValue(valueFor(raw, "resourceId")); }

Lesson Lesson::withDescription(const std::string& text) const {
    Json record = raw;
    record["description"] = text;
    return fromJson(record);
}

std::optional<RelatedLessons> RelatedLessons::fromReply(const Json& reply) {
    if (!reply.is_object()) return std::nullopt;
    RelatedLessons related;
    if (reply.contains("description") && !reply["description"].is_null())
        related.description = platform::textOf(reply["description"]);
    if (const Json& about = valueFor(reply, "about"); about.is_array())
        for (const auto& lesson : about)
            if (lesson.is_object()) related.lessons.push_back(Lesson::fromJson(lesson));
    return related;
}

LessonCourse LessonCourse::fromJson(const Json& record) {
    LessonCourse course;
    if (!record.is_object()) return course;
    course.raw = record;
    course.id = lessonText(record, "id");
    course.name = platform::visibleTextOf(record, "courseName");
    if (const Json& lessons = valueFor(record, "resList"); lessons.is_array()) course.lessons = lessons;
    return course;
}
