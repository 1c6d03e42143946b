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
    lesson.filepath = lessonText(record, "filepath");
    return lesson;
}

bool Lesson::sameVideo(const Lesson& other) const {
    return platform::integerValue(valueFor(raw, "resourceId")) == platform::integerValue(valueFor(other.raw, "resourceId"));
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
