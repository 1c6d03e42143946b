#pragma once

// A pupil's hand-in of a homework, as the homework's answers list one (a row a pupil,
// named by the uid), or the signed-in user's own answer. As lenient as the service: a
// number may come as text, and null, "<null>", "(null)" or a missing key all mean "no
// value". The row stays as it came.

#include "core/Homework.h"
#include "core/Records.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct HandIn {
    // "uid" as text; empty when missing or null.
    std::string uid;
    // "name" and "className" as visible text; empty for none.
    std::string name;
    std::string className;
    // "dateline" as text ("<null>" for null), and whether it holds a time at all.
    std::string dateline;
    bool hasDateline = false;
    // "count", how many files were handed in (0 for none or another kind), and whether
    // the row holds a count at all.
    long long fileCount = 0;
    bool hasCount = false;
    // "answers": the hand-in's voice and files as they came; null when the row has none.
    platform::Json answers;
    HomeworkFiles files;
    // The row as it came.
    platform::Json raw;

    // A value that is not an object is no hand-in: every field empty.
    static HandIn fromJson(const platform::Json& row);
    // The user's own answer from its reply (a list): the "answers" of the elements that
    // hold them (hand-in rows) and the elements themselves otherwise (resources), in order.
    // Nothing for a reply that is no list.
    static std::optional<HandIn> ownAnswer(const platform::Json& reply);
    // It holds a list of at least one answer: there is something to open.
    bool hasAnswers() const { return answers.is_array() && !answers.empty(); }
};
