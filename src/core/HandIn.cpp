#include "core/HandIn.h"

#include "core/ListMerge.h"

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
    own.answers = resources;
    own.files = HomeworkFiles::fromJson(own.answers);
    own.raw = Json{{"answers", std::move(resources)}};
    return own;
}

std::optional<std::size_t> HandIn::appendPage(std::vector<HandIn>& listed, const Json& reply, bool answeredOnly) {
    // A row a pupil, named by the uid.
    const ListShape shape = ListShape::byId("uid");
    const auto page = reply.is_null() ? std::optional<ListPage>(ListPage{}) : listmerge::page(reply, shape);
    if (!page) return std::nullopt;
    Json rows = Json::array();
    for (const auto& row : page->pageRows)
        if (!answeredOnly || fromJson(row).hasAnswers()) rows.push_back(row);
    Json held = Json::array();
    for (const auto& handIn : listed) held.push_back(handIn.raw);
    if (auto merged = listmerge::append(held, rows, shape)) {
        listed.clear();
        for (const auto& row : merged->rows) listed.push_back(fromJson(row));
    }
    return page->received;
}
