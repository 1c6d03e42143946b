/*
 * Builds a hand-in from either of two shapes: fromJson reads one row, while ownAnswer flattens a
 * list of rows and bare resources into one "answers" array. Both then let HomeworkFiles::fromJson
 * separate the voice from the files.
 */
#include "core/HandIn.h"

using namespace platform;

HandIn HandIn::fromJson(const Json& row) {
    HandIn handIn;
    handIn.raw = row;
    if (!row.is_object()) return handIn;
    handIn.uid = records::textOrEmpty(valueFor(row, "uid"));
    handIn.name = visibleTextOf(row, "name");
    handIn.className = visibleTextOf(row, "className");
    handIn.dateline = textOf(row, "dateline");
    handIn.hasDateline = !records::textOrEmpty(valueFor(row, "dateline")).empty();
    handIn.fileCount = intValue(textOf(row, "count"));
    // Tells a count of 0 from a missing one, as fileCount is 0 for both.
    handIn.hasCount = !records::textOrEmpty(valueFor(row, "count")).empty();
    if (row.contains("answers")) handIn.answers = row["answers"];
    handIn.files = HomeworkFiles::fromJson(handIn.answers);
    return handIn;
}

std::optional<HandIn> HandIn::ownAnswer(const Json& reply) {
    if (!reply.is_array()) return std::nullopt;
    Json resources = Json::array();
    for (const auto& element : reply) {
        if (!element.is_object()) continue;
        if (element.contains("answers")) {
            if (element["answers"].is_array())
                for (const auto& resource : element["answers"]) resources.push_back(resource);
        } else {
            resources.push_back(element);
        }
    }
    HandIn own;
    // This has to copy, because resources is used again below and moved into raw only at the end.
    own.answers = resources;
    own.files = HomeworkFiles::fromJson(own.answers);
    own.raw = Json{{"answers", std::move(resources)}};
    return own;
}
