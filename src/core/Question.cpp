/*
 * Turns the rows of an answer sheet into Question records and a student's answers into the JSON
 * that is sent, and back. The right answer and the student's both go through AnswerPart::listOf,
 * whose result depends on the kind, so the kind has to be read before them. Taking an answer
 * writes it into a copy of the question's JSON and reads that again, which keeps the fields and
 * the raw record in step.
 */
#include "core/Question.h"

using namespace platform;

namespace {

AnswerPart plainPart(std::string text) {
    AnswerPart part;
    part.text = text;
    // Moved last: the line above still needs the text to copy from.
    part.markup = std::move(text);
    return part;
}

}  // namespace

std::vector<AnswerPart> AnswerPart::listOf(int kind, const Json& value) {
    std::vector<AnswerPart> list;
    if (kind == quiz::kFillIn || kind == quiz::kMatching) {
        if (value.is_array())
            for (const auto& entry : value) list.push_back({visibleTextOf(entry, "text"), valueTextOf(entry, "text")});
        return list;
    }
    const std::string text = textOf(value);
    // These kinds yield exactly one part, even for an empty text, so the length of the list does
    // not tell whether an answer was given.
    if (kind != quiz::kMultiple) {
        list.push_back(plainPart(text));
        return list;
    }
    // "1|3" is cut at position 1 into "1", then from 2 to the end into "3". A trailing bar as in
    // "1|" adds an empty part, since substr may start at the very end.
    std::size_t from = 0;
    while (true) {
        const auto bar = text.find('|', from);
        list.push_back(plainPart(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return list;
}

Question Question::fromJson(const Json& value) {
    // A value that is no record is read as an empty one, a question of kind 0 with nothing in it.
    const Json row = value.is_object() ? value : Json::object();
    Question question;
    question.raw = row;
    question.id = parameterTextOf(row, "id");
    question.kind = intValue(textOf(row, "questionType"));
    const int kind = question.kind;
    if (kind == quiz::kSingle || kind == quiz::kMultiple || kind == quiz::kFillIn || kind == quiz::kMatching)
        question.text = valueTextOf(row, "questionTitle");
    else if (kind == quiz::kFree || kind == quiz::kTrueFalse)
        question.text = valueTextOf(row, "options");
    if (const Json& options = valueFor(row, "options"); options.is_array())
        for (const auto& option : options)
            question.options.push_back({valueTextOf(option, "text"), visibleTextOf(option, "value")});
    // A picture without its id is none: there is nothing to fetch.
    if (const std::string picture = parameterTextOf(row, "resourceModuleId");
        textOf(row, "fileType") == "image" && !picture.empty())
        question.pictureId = picture;
    question.answer = AnswerPart::listOf(kind, valueFor(row, "answer"));
    // Judged from the JSON value, because the list above holds a part for the plain kinds even
    // when that part is empty.
    question.hasAnswer = !isNoValue(valueFor(row, "answer"));
    if (!isNoValue(valueFor(row, "stdAnswer")))
        question.studentAnswer = AnswerPart::listOf(kind, valueFor(row, "stdAnswer"));
    question.success = intValue(textOf(row, "success"));
    // Both keys must be there, but their values are not tested here: a null still makes
    // statistics.
    if (row.contains("faultCount") && row.contains("correctPercent"))
        question.statistics = Statistics{visibleTextOf(row, "correctPercent"), visibleCountTextOf(row, "faultCount")};
    question.analysis = valueTextOf(row, "analysis");
    return question;
}

std::optional<std::vector<Question>> Question::listOf(const Json& reply) {
    if (!reply.is_array()) return std::nullopt;
    std::vector<Question> questions;
    for (const auto& row : reply) questions.push_back(fromJson(row));
    return questions;
}

Json TestAnswer::valueJson(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    Json entries = Json::array();
    // Entries keep their order, which is what ties each one to its blank or matched item.
    for (const auto& entry : std::get<std::vector<Entry>>(value))
        entries.push_back({{"text", entry.text}, {"value", entry.value}});
    return entries;
}

Json TestAnswer::json() const {
    return {{"id", questionId}, {"success", std::to_string(success)}, {"answer", valueJson(answer)}};
}

namespace {

// A text of a record the app wrote itself, as it wrote it (a typed answer may read "(null)").
std::string sentText(const Json& value) { return value.is_string() ? value.get<std::string>() : valueTextOf(value); }

}  // namespace

std::vector<TestAnswer> TestAnswer::listOf(const Json& records) {
    std::vector<TestAnswer> answers;
    if (!records.is_array()) return answers;
    for (const auto& record : records) {
        if (!record.is_object()) continue;
        TestAnswer answer;
        // Read with sentText rather than the lenient readers, so that an answer typed as "(null)"
        // comes back unchanged.
        answer.questionId = sentText(valueFor(record, "id"));
        answer.success = intValue(textOf(record, "success"));
        const Json& value = valueFor(record, "answer");
        // The JSON type picks the alternative of the variant: a list becomes entries, anything
        // else a text.
        if (value.is_array()) {
            std::vector<Entry> entries;
            for (const auto& entry : value)
                entries.push_back({sentText(valueFor(entry, "text")), sentText(valueFor(entry, "value"))});
            answer.answer = std::move(entries);
        } else {
            answer.answer = sentText(value);
        }
        answers.push_back(std::move(answer));
    }
    return answers;
}

// Compares JSON values, type included, so a "stdAnswer" held as the number 2 does not equal the
// text "2". The judgement in "success" plays no part.
bool TestAnswer::shownBy(const Question& question) const {
    const Json& shown = valueFor(question.raw, "stdAnswer");
    return !isNoValue(shown) && shown == valueJson(answer);
}

Question TestAnswer::takenInto(const Question& question) const {
    // Works on a copy; the question passed in stays as it was.
    Json row = question.raw.is_object() ? question.raw : Json::object();
    row["success"] = std::to_string(success);
    row["stdAnswer"] = valueJson(answer);
    return Question::fromJson(row);
}
