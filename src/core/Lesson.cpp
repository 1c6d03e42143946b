/*
 * Turns the service's JSON for lessons, courses and lesson comments into structs, and a comment
 * back into the row its cell takes. Each fromJson answers an empty struct for a value that is no
 * object, and otherwise keeps the whole record in raw beside the fields read from it. The later
 * readers (resourceNumber, isOwnBy, cellRow) go back to raw, so changing a text field alone does
 * not reach them.
 */
#include "core/Lesson.h"

#include "core/FileRecord.h"
#include "core/Records.h"

using platform::Json;
using platform::valueFor;

namespace {

std::string lessonText(const Json& record, const char* key) { return records::textOrEmpty(valueFor(record, key)); }

}  // namespace

bool Lesson::isLesson(const Json& record) {
    // Its ids alone name a lesson without showing one.
    return records::holdsAnyOf(record, {"resourceName", "suffix", "filepath", "name", "description"});
}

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
    // Works on a copy and parses it anew, so the JSON and the description field agree and this
    // lesson stays as it was. An empty lesson's raw is still an object, so the key can be set
    // there too.
    Json record = raw;
    record["description"] = text;
    return fromJson(record);
}

std::vector<Lesson> Lesson::listOf(const Json& list) {
    std::vector<Lesson> lessons;
    if (!list.is_array()) return lessons;
    for (const auto& item : list) lessons.push_back(fromJson(item));
    return lessons;
}

std::optional<RelatedLessons> RelatedLessons::fromReply(const Json& reply) {
    if (!reply.is_object()) return std::nullopt;
    RelatedLessons related;
    // The key is checked first because operator[] on a const Json must not be given a missing key.
    // A missing or null description leaves the optional unset.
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
    course.lessons = Lesson::listOf(valueFor(record, "resList"));
    return course;
}

LessonComment LessonComment::fromJson(const Json& record) {
    LessonComment comment;
    if (!record.is_object()) return comment;
    comment.raw = record;
    comment.id = lessonText(record, "id");
    comment.name = platform::visibleTextOf(record, "name");
    return comment;
}

std::vector<LessonComment> LessonComment::listOf(const Json& reply) {
    std::vector<LessonComment> comments;
    if (reply.is_array())
        for (const auto& comment : reply)
            if (comment.is_object()) comments.push_back(fromJson(comment));
    return comments;
}

bool LessonComment::isOwnBy(const std::string& userId) const {
    // The writer's id comes from raw through Person; the id field is the comment's own.
    return Person::fromJson(raw).uidNumber() == platform::integerValue(userId);
}

Json LessonComment::cellRow() const {
    Json row = {{"attachmentList", valueFor(raw, "attachmentList")},
                {"content", valueFor(raw, "message")},
                {"id", valueFor(raw, "id")},
                {"module", valueFor(raw, "moduleType")},
                {"moduleId", valueFor(raw, "moduleTypeId")},
                {"showTime", valueFor(raw, "showTime")},
                {"uid", valueFor(raw, "uid")},
                {"name", valueFor(raw, "name")},
                {"role", valueFor(raw, "role")}};
    // Drops the entries whose value is discarded, while a null value stays in the row. erase
    // answers the next position, so the loop steps on by itself only past an entry it keeps.
    for (auto it = row.begin(); it != row.end();)
        it = it.value().is_discarded() ? row.erase(it) : std::next(it);
    // Stricter than the loop above: a null author adds no "replyName" at all, whereas a null
    // "message" still leaves "content" in the row.
    const Json& author = valueFor(raw, "author");
    if (!author.is_null() && !author.is_discarded()) row["replyName"] = author;
    return row;
}
