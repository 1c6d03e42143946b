/*
 * Builds the two list queries a publish's lookup reads, and turns replies, id sets and rows into
 * plain values an action can send or compare; nothing here sends a request or keeps state.
 */
#include "homework/HomeworkLookups.h"

#include "core/Routes.h"

using namespace platform;

namespace homework_lookups {

std::string bodyOf(const ServiceReply& reply) {
    return reply.json().is_string() ? trimmed(reply.json().get<std::string>()) : std::string();
}

store_action::ListQuery homeworkListOf(const std::string& userId, Json param) {
    store_action::ListQuery query;
    query.route = &routes::homeworkList;
    query.values = {userId};
    query.param = std::move(param);
    query.limit = kListPage;
    query.pageKey = "page";
    return query;
}

store_action::ListQuery courseHomeworkOf(const std::string& courseId, const std::string& userId) {
    store_action::ListQuery query;
    query.route = &routes::courseHomework;
    query.values = {courseId, userId};
    query.limit = kListPage;
    // This route counts its pages under "pageNum", where the user's homework list uses "page".
    query.pageKey = "pageNum";
    return query;
}

std::string joinedIds(const std::set<std::string>& ids) {
    std::string joined;
    // The set iterates in string order, not by number: {"9", "10"} gives "10,9".
    for (const auto& id : ids) joined += (joined.empty() ? "" : ",") + id;
    return joined;
}

std::string courseHomeworkListOf(const std::string& courseId) { return "course homework of " + courseId; }

Json rowWithId(const Json& rows, const std::string& id) {
    // The first match wins.
    for (const auto& row : rows)
        if (store_action::sameField(valueFor(row, "id")) == id) return row;
    return nullptr;
}

}  // namespace homework_lookups
