#pragma once

// A homework as the homework lists give one, made once from its row, and what the homework's
// content told once it came (its description, its files and whether the user has answered
// it). As lenient as the service: a number may come as text, and null, "<null>", "(null)" or
// a missing key all mean "no value". The row and the content stay as they came.

#include "core/FileRecord.h"
#include "core/Records.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// A homework's or a hand-in's resources, each read once into a file record: the voice
// ("fileType" "audio"; the last one, when several) and the files in order.
struct HomeworkFiles {
    std::optional<MVTFIleInfo> voice;
    std::vector<MVTFIleInfo> files;
    // Anything but an array holds no files; its elements that are not objects are left out.
    static HomeworkFiles fromJson(const platform::Json& resources);
};

struct Homework {
    // "id" as text; empty when missing or null.
    std::string id;
    // "content" when the row gives it a value: its visible text. Nothing when it is missing,
    // null, "<null>" or "(null)".
    std::optional<std::string> content;
    // "dateline" when the row carries it, as text.
    std::optional<std::string> dateline;
    // "stdCount" (how many it went to) and "submitCount" (how many handed in) as counts;
    // none for a value of another kind ("12abc", true).
    std::optional<long long> stdCount;
    std::optional<long long> submitCount;
    // "star" when the row carries it: starred unless it reads as the whole number 0.
    std::optional<bool> star;
    // "readed" when the row carries it: read when it reads true.
    std::optional<bool> read;
    // "teacherId", who set it.
    std::string teacherId;
    // The row as it came (with the star and the read the user changed since written in).
    platform::Json raw;

    // What the homework's content told, once it came.
    struct Content {
        // "content": the description as visible text; empty when it stands for none.
        std::string description;
        // "stdCount" as the content gives it, when it does.
        std::optional<std::string> stdCount;
        // "isAnswered": the user has handed in an answer.
        bool answered = false;
        // "resList", the homework's voice and files as they came, and read.
        platform::Json resources;
        HomeworkFiles files;
        // The content as it came.
        platform::Json raw;

        static Content fromJson(const platform::Json& reply);
        // Whether `reply` holds a value at one of the keys a content is read from: one
        // without any ({}, each null) is no content, and decides nothing (answered or not).
        static bool isContent(const platform::Json& reply);
    };
    std::optional<Content> details;
    // The user handed an answer in here since.
    bool handedIn = false;

    // A value that is not an object is no homework: every field empty.
    static Homework fromJson(const platform::Json& row);
    // Still unread: the row says it is not read.
    bool unread() const { return read == false; }
    // The user has answered it, as its content told (or the store since).
    bool answered() const { return handedIn || (details && details->answered); }
};

// A homework of a course (the course homework lists), made once from its row.
struct CourseHomework {
    // "id" and "courseId" as text; empty when missing or null.
    std::string id;
    std::string courseId;
    // "title", "content" and "name" (who wrote it) as visible text; empty for none.
    std::string title;
    std::string content;
    std::string author;
    // "dateline" as text.
    std::string dateline;
    // The ids (as text) and names of the classes in "shareTargets" it is assigned to, in order.
    std::vector<std::string> classIds;
    std::vector<std::string> classNames;
    // "resList": its files, each read into a file record (none unless an array).
    std::vector<MVTFIleInfo> resources;
    // The row as it came (with the classes assigned since written in).
    platform::Json raw;

    // A value that is not an object is no homework: every field empty.
    static CourseHomework fromJson(const platform::Json& row);
};
