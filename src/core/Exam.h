#pragma once

// A test as the test list and the search list one, and a course group of those lists (a
// course with its tests, or with its lessons in the lesson search), read once where the
// page arrives. Lenient as the service: a number may come as text, and null, "<null>",
// "(null)" or a missing key mean "no value". The rows stay as they came.

#include "core/Lesson.h"

#include "platform/Values.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct Exam {
    // "id" as the service wrote it; empty for none.
    std::string id;
    // "examName" as it shows.
    std::string name;
    // "dateline": when it was published (seconds since 1970); nothing when it holds no time.
    std::optional<double> published;
    // "complete", how many completed it, and "stdCount", how many it was published to: each
    // a count, nothing for a value that is none or no count ("3人", true).
    std::optional<long long> completed;
    std::optional<long long> publishedTo;
    platform::Json raw = platform::Json::object();

    // A value that is no object is an empty test.
    static Exam fromJson(const platform::Json& row);
    // The test with one more who completed it (a count that is none counts from 0).
    Exam withOneMoreCompleted() const;
};

struct ExamGroup {
    // "courseName" as it shows.
    std::string name;
    // "examList", its tests; "resList", its lessons (the lesson search's groups).
    std::vector<Exam> exams;
    std::vector<Lesson> lessons;
    platform::Json raw = platform::Json::object();

    static ExamGroup fromJson(const platform::Json& row);
};
