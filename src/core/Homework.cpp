/*
 * Reads homework rows, a homework's separately fetched content and course homework into plain
 * records that keep their input in raw. Homework::fromJson leaves details and handedIn at their
 * defaults, since a row does not tell them. Content::fromJson returns a record for any reply, with
 * answered false when nothing says otherwise, so isContent is what tells a real content from an
 * empty one.
 */
#include "core/Homework.h"

using namespace platform;

HomeworkFiles HomeworkFiles::fromJson(const Json& resources) {
    HomeworkFiles read;
    if (!resources.is_array()) return read;
    for (const auto& resource : resources) {
        if (!resource.is_object()) continue;
        // Only the exact text "audio" makes a voice; a resource with another type or none goes to
        // the files.
        if (textOf(resource, "fileType") == "audio")
            read.voice = MVTFIleInfo::fromJson(resource);
        else
            read.files.push_back(MVTFIleInfo::fromJson(resource));
    }
    return read;
}

bool Homework::Content::isContent(const Json& reply) {
    return records::holdsAnyOf(reply, {"content", "stdCount", "isAnswered", "resList"});
}

Homework Homework::fromJson(const Json& row) {
    Homework homework;
    homework.raw = row;
    if (!row.is_object()) return homework;
    homework.id = records::textOrEmpty(valueFor(row, "id"));
    // A content of no value (null, "<null>") is no content: its row shows no text, where a
    // content of blanks alone is a homework of attachments.
    if (!isNoValue(valueFor(row, "content"))) homework.content = visibleTextOf(row, "content");
    // Testing for the key rather than its value keeps a null dateline, as the text "<null>", apart
    // from a missing one.
    if (row.contains("dateline")) homework.dateline = textOf(row, "dateline");
    homework.stdCount = countOf(row, "stdCount");
    homework.submitCount = countOf(row, "submitCount");
    // A star of 1 or "1" gives true and 0 gives false. A null is present but reads as 0, so it
    // gives false, not an empty optional.
    if (row.contains("star")) homework.star = integerValue(textOf(row, "star")) != 0;
    if (row.contains("readed")) homework.read = boolValue(textOf(row, "readed"));
    homework.teacherId = records::textOrEmpty(valueFor(row, "teacherId"));
    return homework;
}

Homework::Content Homework::Content::fromJson(const Json& reply) {
    Content content;
    content.raw = reply;
    if (!reply.is_object()) return content;
    if (reply.contains("content") && !reply["content"].is_null()) content.description = visibleTextOf(reply, "content");
    if (reply.contains("stdCount")) content.stdCount = textOf(reply, "stdCount");
    content.answered = reply.contains("isAnswered") && integerValue(textOf(reply, "isAnswered")) != 0;
    if (reply.contains("resList")) content.resources = reply["resList"];
    // Without a "resList" resources is still null, which yields no voice and no files.
    content.files = HomeworkFiles::fromJson(content.resources);
    return content;
}

CourseHomework CourseHomework::fromJson(const Json& row) {
    CourseHomework homework;
    homework.raw = row;
    if (!row.is_object()) return homework;
    homework.id = records::textOrEmpty(valueFor(row, "id"));
    homework.courseId = records::textOrEmpty(valueFor(row, "courseId"));
    homework.title = visibleTextOf(row, "title");
    homework.content = visibleTextOf(row, "content");
    homework.author = visibleTextOf(row, "name");
    homework.dateline = textOf(row, "dateline");
    if (const Json& targets = valueFor(row, "shareTargets"); targets.is_array())
        for (const auto& target : targets) {
            if (target.is_object() && target.contains("id")) homework.classIds.push_back(records::textOrEmpty(target["id"]));
            homework.classNames.push_back(visibleTextOf(target, "name"));
        }
    // Audio keeps its place among the resources here, as a course homework has no separate voice.
    if (const Json& resources = valueFor(row, "resList"); resources.is_array())
        for (const auto& resource : resources)
            homework.resources.push_back(MVTFIleInfo::fromJson(resource));
    return homework;
}
