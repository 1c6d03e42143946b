#pragma once

// A question of a test's answer sheet, read once from the sheet's reply, and an answer a
// student gives to one, as it goes to the service. Lenient as the service: a number may come
// as text, and null, "<null>", "(null)" or a missing key mean "no value". The question stays
// as it came; an answer taken by the service is merged into it.

#include "platform/Values.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quiz {

// Question kinds.
enum Kind { kSingle = 0, kMultiple = 1, kFree = 2, kFillIn = 3, kMatching = 4, kTrueFalse = 5 };
constexpr int kKindCount = 6;

}  // namespace quiz

// One entry of an answer in list form: a choice's number or a free answer's text, or a
// blank's or a matched item's entry {"text", "value"}.
struct AnswerPart {
    // A plain value's "%@" text; an entry's "text" as it shows (empty for none, and for an
    // element that is no entry).
    std::string text;
    // An entry's "text" as the service wrote it (markup to lay out); a plain value's text.
    std::string markup;

    // A value as a list: for kinds 0, 2 and 5 its "%@" text as one entry; for kind 1 that
    // text split at "|"; for kinds 3 and 4 the elements of a list (anything else: none).
    static std::vector<AnswerPart> listOf(int kind, const platform::Json& value);
};

// An option of a choice question, or an item of the left column of a matching one.
struct QuestionOption {
    // "text" as the service wrote it (markup), and "value" as it shows.
    std::string markup;
    std::string label;
};

struct Question {
    // "id" as the service wrote it; empty for none.
    std::string id;
    // "questionType": quiz::Kind, or another number for a kind the sheet does not know.
    int kind = 0;
    // The question's text as the service wrote it (markup): "questionTitle" for choices, blanks
    // and matching, "options" for a free answer and true/false; empty for none.
    std::string text;
    // "options" as a list (choices, or the left column of a matching question).
    std::vector<QuestionOption> options;
    // The picture of the question ("resourceModuleId" of a "fileType" "image"); nothing
    // without its id.
    std::optional<std::string> pictureId;
    // "answer", the right answer (for another viewer than a student, the answer as given),
    // in list form, and whether the question holds one.
    std::vector<AnswerPart> answer;
    bool hasAnswer = false;
    // "stdAnswer", the student's answer in list form; nothing while the question is open.
    std::optional<std::vector<AnswerPart>> studentAnswer;
    // "success": 1 right, 0 wrong, 2 a free answer.
    int success = 0;
    // The teachers' statistics, when the question holds both "correctPercent" (as it shows)
    // and "faultCount" (its count as text, "0" for none).
    struct Statistics {
        std::string correctPercent;
        std::string faultCount;
    };
    std::optional<Statistics> statistics;
    // "analysis" as the service wrote it (markup); empty for none.
    std::string analysis;
    platform::Json raw = platform::Json::object();

    // A value that is no object is read as an empty record.
    static Question fromJson(const platform::Json& row);
    // The questions of a sheet's reply (an element that is no record an empty question);
    // nothing for a reply that is no list.
    static std::optional<std::vector<Question>> listOf(const platform::Json& reply);
};

// A student's answer to one question as it is sent: "id" the question, "success" its
// judgement as text, "answer" a text (a choice's number, choices joined by "|", a free
// answer) or the entries of the blanks or matched items in order.
struct TestAnswer {
    struct Entry {
        std::string text;
        std::string value;
        bool operator==(const Entry&) const = default;
    };
    using Value = std::variant<std::string, std::vector<Entry>>;

    std::string questionId;
    int success = 0;
    Value answer;

    bool operator==(const TestAnswer&) const = default;
    // The answer's value as it goes.
    static platform::Json valueJson(const Value& value);
    // The record as it goes.
    platform::Json json() const;
    // The records of a list as they were sent (an element that is no record is left out).
    static std::vector<TestAnswer> listOf(const platform::Json& records);
    // Whether `question` shows this answer as the student's already.
    bool shownBy(const Question& question) const;
    // `question` with this answer taken: its "stdAnswer" and "success" this answer's.
    Question takenInto(const Question& question) const;
};
