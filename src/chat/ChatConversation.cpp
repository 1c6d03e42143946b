/*
 * Writes a conversation to JSON and reads it back, and names list rows with the same strings
 * identity() gives, so that a row and a conversation can be matched by comparing text.
 */
#include "chat/ChatConversation.h"

#include <nlohmann/json.hpp>

using namespace platform;

Json ChatConversation::listRow() const {
    return group ? Json{{"forumId", forumId}, {"fieldId", fieldId}} : Json{{"uid", key}};
}

std::string ChatConversation::identityOfRow(const Json& row) {
    // The key's presence alone decides: a row that has it is named as a group even if it also
    // holds a uid. Forum 12 and field 3 give "forum:12/3".
    if (row.contains("fieldId"))
        return "forum:" + std::to_string(integerValue(valueFor(row, "forumId"))) + "/" +
               std::to_string(integerValue(valueFor(row, "fieldId")));
    if (const std::string uid = visibleTextOf(row, "uid"); !uid.empty()) return "uid:" + uid;
    if (const std::string id = visibleTextOf(row, "id"); !id.empty()) return "id:" + id;
    return "";
}

Json ChatConversation::toJson() const {
    return Json{{"key", key}, {"group", group}, {"forumId", forumId}, {"fieldId", fieldId}};
}

ChatConversation ChatConversation::fromJson(const Json& json) {
    ChatConversation conversation;
    conversation.key = visibleTextOf(json, "key");
    conversation.group = boolValue(valueFor(json, "group"));
    conversation.forumId = visibleTextOf(json, "forumId");
    conversation.fieldId = visibleTextOf(json, "fieldId");
    return conversation;
}
