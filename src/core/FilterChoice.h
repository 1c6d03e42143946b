#pragma once

// The filter picker's options and choices (a grade and level, a subject, and a teacher or
// a lesson list's topic), read once from the options reply. Lenient as the service: an id
// may come as a number or as text, and null, "<null>", "(null)" or a missing key mean "no
// value". The row stays as it came.

#include "platform/Values.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct FilterChoice {
    enum class Kind {
        Level,    // "levelId" and "grade", named by "levelGradeName"
        Subject,  // "subjectId", named by "subjectName"
        Teacher,  // "teacherId", named by "authorName"
        Topic,    // an open lesson's topic: "id", named by "tagName"
    };
    Kind kind = Kind::Level;
    // The id of its kind as the service wrote it; empty for none.
    std::string id;
    // A level's "grade" as the service wrote it; empty for none (and for other kinds).
    std::string grade;
    // Its name as it shows; empty for none.
    std::string name;
    platform::Json raw = platform::Json::object();

    // Nothing for a value that is no object.
    static std::optional<FilterChoice> fromJson(Kind kind, const platform::Json& row);
    // The same option: its ids compared as whole numbers (the leading digits of their
    // text, 0 for none), a level by its level and grade.
    bool sameAs(const FilterChoice& other) const;
};

// The three option lists the picker shows, as its options route answers them.
struct FilterOptions {
    std::vector<FilterChoice> levels;    // "gradLevelList"
    std::vector<FilterChoice> subjects;  // "subjectList"
    std::vector<FilterChoice> thirds;    // "teacherList", or "tagList" of the open lessons

    // The open lessons' options are one record; the others' a list whose first element
    // holds them (an empty list, or a first element that is no record, holds none).
    // Nothing for a reply of another shape. An option that is no record is left out.
    static std::optional<FilterOptions> fromJson(const platform::Json& reply, bool openLessons);
    // Tab 1 the levels, 2 the subjects, 3 the thirds.
    const std::vector<FilterChoice>& ofTab(int tab) const;
};

// The filter picker's choices, as it hands them over: at most one of each.
struct FilterPicks {
    std::optional<FilterChoice> level = std::nullopt;
    std::optional<FilterChoice> subject = std::nullopt;
    std::optional<FilterChoice> third = std::nullopt;

    bool any() const { return level || subject || third; }
    // The chips' texts in the order level, subject, third.
    std::vector<std::string> chipTexts() const;
    // What a list's page asks for with these choices: "grade" and "levelId", "subjectId",
    // and "teacherId" (a teacher) or "tagId" (a topic); an id the choice has no value for
    // is not asked for.
    void addParameters(platform::Json& parameters) const;
};
