/*
 * Turns the service's options reply into lists of choices, and the picked choices back into
 * request parameters. FilterOptions::fromJson finds the record that holds the lists, choicesOf
 * walks one array of it, and FilterChoice::fromJson reads each row under the keys its kind
 * selects. The kind stored there later decides how two choices compare and which parameter the
 * third pick goes out under.
 */
#include "core/FilterChoice.h"

using namespace platform;

namespace {

const char* choiceIdKey(FilterChoice::Kind kind) {
    switch (kind) {
    case FilterChoice::Kind::Level: return "levelId";
    case FilterChoice::Kind::Subject: return "subjectId";
    case FilterChoice::Kind::Teacher: return "teacherId";
    case FilterChoice::Kind::Topic: return "id";
    }
    return "id";
}

const char* choiceNameKey(FilterChoice::Kind kind) {
    switch (kind) {
    case FilterChoice::Kind::Level: return "levelGradeName";
    case FilterChoice::Kind::Subject: return "subjectName";
    case FilterChoice::Kind::Teacher: return "authorName";
    case FilterChoice::Kind::Topic: return "tagName";
    }
    return "name";
}

// A value that is no array gives an empty list, so one unusable list does not cost the other two.
std::vector<FilterChoice> choicesOf(const Json& lists, const char* key, FilterChoice::Kind kind) {
    std::vector<FilterChoice> choices;
    const Json& list = valueFor(lists, key);
    if (!list.is_array()) return choices;
    for (const auto& row : list)
        if (auto choice = FilterChoice::fromJson(kind, row)) choices.push_back(std::move(*choice));
    return choices;
}

}  // namespace

std::optional<FilterChoice> FilterChoice::fromJson(Kind kind, const Json& row) {
    if (!row.is_object()) return std::nullopt;
    FilterChoice choice;
    choice.kind = kind;
    choice.id = parameterTextOf(row, choiceIdKey(kind));
    if (kind == Kind::Level) choice.grade = parameterTextOf(row, "grade");
    choice.name = visibleTextOf(row, choiceNameKey(kind));
    choice.raw = row;
    return choice;
}

bool FilterChoice::sameAs(const FilterChoice& other) const {
    // Ids "12" and "012" both read as 12 and match; two subjects without an id match as well, both
    // reading as 0.
    if (kind != other.kind || integerValue(id) != integerValue(other.id)) return false;
    return kind != Kind::Level || integerValue(grade) == integerValue(other.grade);
}

std::optional<FilterOptions> FilterOptions::fromJson(const Json& reply, bool openLessons) {
    Json lists = Json::object();
    if (openLessons) {
        if (!reply.is_object()) return std::nullopt;
        lists = reply;
    } else {
        // An empty array passes with lists still an empty object, so the caller gets three empty
        // lists rather than nothing.
        if (!reply.is_array()) return std::nullopt;
        if (!reply.empty() && reply[0].is_object()) lists = reply[0];
    }
    FilterOptions options;
    options.levels = choicesOf(lists, "gradLevelList", FilterChoice::Kind::Level);
    options.subjects = choicesOf(lists, "subjectList", FilterChoice::Kind::Subject);
    options.thirds = openLessons ? choicesOf(lists, "tagList", FilterChoice::Kind::Topic)
                                 : choicesOf(lists, "teacherList", FilterChoice::Kind::Teacher);
    return options;
}

const std::vector<FilterChoice>& FilterOptions::ofTab(int tab) const {
    if (tab == 1) return levels;
    if (tab == 2) return subjects;
    return thirds;
}

std::vector<std::string> FilterPicks::chipTexts() const {
    std::vector<std::string> texts;
    // A pick without a name still adds its empty text, so there are as many texts as picks.
    for (const auto* choice : {&level, &subject, &third})
        if (*choice) texts.push_back((*choice)->name);
    return texts;
}

void FilterPicks::addParameters(Json& parameters) const {
    auto ask = [&parameters](const char* key, const std::string& value) {
        // With an empty value the key is not touched: whatever parameters already held there
        // stays.
        if (!value.empty()) parameters[key] = value;
    };
    if (level) {
        ask("grade", level->grade);
        ask("levelId", level->id);
    }
    if (subject) ask("subjectId", subject->id);
    if (third) ask(third->kind == FilterChoice::Kind::Topic ? "tagId" : "teacherId", third->id);
}
