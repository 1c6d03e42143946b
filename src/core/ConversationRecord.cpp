/*
 * Reads a message centre row into a ConversationRow, keeping the row in raw. fromJson first
 * settles the identity, then the plain fields, then the values that fall back from one key to
 * another for opening a chat. The two found functions go back to raw, since a contact found by a
 * search carries its person under "userId" rather than "uid".
 */
#include "core/ConversationRecord.h"

#include "core/Contact.h"

using platform::Json;
using platform::valueFor;

// The first key with visible text wins, and the prefix keeps equal values of different keys apart:
// id 5 gives "id:5", uid 5 gives "uid:5".
std::string ConversationRow::identityOf(const Json& r) {
    if (const std::string id = platform::visibleTextOf(r, "id"); !id.empty()) return "id:" + id;
    if (const std::string field = platform::visibleTextOf(r, "fieldId"); !field.empty())
        return "forum:" + platform::visibleTextOf(r, "forumId") + "/" + field;
    if (const std::string uid = platform::visibleTextOf(r, "uid"); !uid.empty()) return "uid:" + uid;
    // The class notices' and the course notification centre's rows stand for their kind.
    if (const std::string type = platform::visibleTextOf(r, "type"); type == "notice" || type == "message")
        return type + ":" + platform::visibleTextOf(r, "classId");
    return "";
}

ConversationRow ConversationRow::fromJson(const Json& row) {
    ConversationRow record;
    record.raw = row;
    if (!row.is_object()) return record;
    record.identity = identityOf(row);
    record.id = records::textOrEmpty(valueFor(row, "id"));
    record.type = platform::textOf(row, "type");
    record.person = Person::fromJson(row);
    const Json& role = valueFor(row, "role");
    record.hasRole = !role.is_discarded() && !role.is_null();
    record.forumId = platform::textOf(row, "forumId");
    record.fieldId = platform::textOf(row, "fieldId");
    record.classId = platform::textOf(row, "classId");
    // Without this test a missing count would be stored as a number instead of staying unset.
    if (!platform::visibleTextOf(row, "unreadCount").empty())
        record.unread = platform::integerValue(valueFor(row, "unreadCount"));
    record.sendTime = platform::textOf(valueFor(row, "sendTime"));
    record.dateline = platform::textOf(valueFor(row, "dateline"));
    record.courseKind = platform::textOf(row, "ntype");
    record.hasNew = platform::boolValue(valueFor(row, "hasNew"));
    record.sysflag = platform::textOf(row, "sysflag");
    record.nameIsText = valueFor(row, "name").is_string();
    // Presence alone counts here: a row with "fieldId" null and no type gets the chatKind "forum".
    record.carriesField = row.contains("fieldId");
    const Json& type = valueFor(row, "type");
    record.chatKind = !type.is_discarded() && !type.is_null() ? platform::textOf(type)
                      : record.carriesField                   ? "forum"
                                                              : "person";
    // Each pass overwrites chatForumId, so the loop stops at the first key with text and otherwise
    // leaves it empty.
    for (const char* key : {"forumid", "forumId", "id"})
        if (record.chatForumId = records::textOrEmpty(valueFor(row, key)); !record.chatForumId.empty()) break;
    record.whereFrom = platform::visibleTextOf(row, "whereFrom");
    record.foundContact = row.is_object() && row.contains("whereFrom");
    return record;
}

Person ConversationRow::foundPerson() const {
    return Person::fromJson(Json{{"name", valueFor(raw, "name")}, {"uid", valueFor(raw, "userId")}});
}

std::string ConversationRow::foundIdentity() const { return contactIdentity(valueFor(raw, "userId")); }
