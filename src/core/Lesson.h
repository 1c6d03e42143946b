#pragma once

// A lesson as the lesson lists, the related strip and the lesson lookup send it, and a
// course of the school's list with its lessons, each read once where it arrives. Lenient
// as the service: a number may come as text, and null, "<null>", "(null)" or a missing key
// mean "no value". The JSON stays as it came, for the strip cell and the screens that take
// a lesson on as it was listed.

#include "platform/Values.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct Lesson {
    // "id" as text; empty when missing or null.
    std::string id;
    // "resourceId", its video and thumbnail, as text.
    std::string resourceId;
    // The file's own name ("resourceName", else "resName"); empty when neither holds one.
    std::string fileName;
    // "name", who uploaded it, and "schoolName"; empty when they hold none.
    std::string author;
    std::string school;
    // "views" as a count label shows it: "0" when it stands for none.
    std::string views = "0";
    // "description" as it shows; empty when it holds none.
    std::string description;
    // "filepath", the address a "link" lesson frames.
    std::string filepath;
    // A lesson whose suffix is "link": a page, not a video.
    bool link = false;
    // The lesson as it came (an object; empty for a value that is no lesson).
    platform::Json raw = platform::Json::object();

    // A value that is not an object is no lesson: every field empty.
    static Lesson fromJson(const platform::Json& record);
    // Whether `record` holds a value at one of the keys a lesson is shown from (its title,
    // kind, link, uploader, description); {}, a record of nulls or of ids alone is none.
    static bool isLesson(const platform::Json& record);
    // "resourceId" as a number (0 when it is none).
    long long resourceNumber() const;
    // The lesson with another description (its JSON too).
    Lesson withDescription(const std::string& text) const;
    // The lessons of a list as a row of them shows it: one for every element, in order (an
    // element that is no object is an empty lesson); none for a value that is no list.
    static std::vector<Lesson> listOf(const platform::Json& list);
};

// What the service recommends beside an open lesson: a description of it, when it gives
// one, and the related lessons (the items that are lessons).
struct RelatedLessons {
    std::optional<std::string> description;
    std::vector<Lesson> lessons;

    // Nothing for a reply that is no record.
    static std::optional<RelatedLessons> fromReply(const platform::Json& reply);
};

// A course of the school's lesson list: its name and its lessons.
struct LessonCourse {
    // "id" as text; empty when the course names none.
    std::string id;
    // "courseName" as it shows; empty when it holds none.
    std::string name;
    // "resList", its lessons (Lesson::listOf); none when it holds none.
    std::vector<Lesson> lessons;
    platform::Json raw = platform::Json::object();

    static LessonCourse fromJson(const platform::Json& record);
};

// A comment on a lesson, as the lesson's comment list sends it.
struct LessonComment {
    // "id" as text; empty when missing or null.
    std::string id;
    // "name", who wrote it, as it shows.
    std::string name;
    platform::Json raw = platform::Json::object();

    static LessonComment fromJson(const platform::Json& record);
    // The comments of a list reply (the items that are records); none for anything else.
    static std::vector<LessonComment> listOf(const platform::Json& reply);
    // Written by the user with that id (ids compared as 64-bit numbers: a shorter reading
    // would cut large ids and could take someone else's comment for one's own).
    bool isOwnBy(const std::string& userId) const;
    // The comment as the comment cell takes it: "content" its message, "module" and
    // "moduleId" its module, "replyName" the one it answers, and its writer.
    platform::Json cellRow() const;
};
