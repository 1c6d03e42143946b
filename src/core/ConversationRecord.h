#pragma once

// A row of the message centre as the service lists one: a conversation with a person, a
// group conversation, the class notices or the course notification centre. Made once, with
// the lenient rules of core/Records.h, keeping the JSON it came as, so that what is handed
// on (to a chat, the forward picker) stays as it came.

#include "core/MessageRecord.h"
#include "core/Records.h"

#include <optional>
#include <string>

struct ConversationRow {
    // What names the row in its list: its "id", else its group ("forumId"/"fieldId"), its
    // person ("uid"), or for a notice or course row its kind and class; empty for a row that
    // names none of them.
    std::string identity;
    // "id"; empty when missing or null.
    std::string id;
    // "type": "person", "forum", "notice" (the class notices), "message" (the course
    // notification centre).
    std::string type;
    // "uid", "name" and "role": the other person, or the sender of a notice.
    Person person;
    // "role" holds a value (a group's row has none).
    bool hasRole = false;
    // "forumId" and "fieldId" of a group's row.
    std::string forumId;
    std::string fieldId;
    // "classId" of a notice row.
    std::string classId;
    // "unreadCount"; nothing when missing or null.
    std::optional<long long> unread;
    // The row's time as the "%@" text of "sendTime", and of "dateline" for the course row.
    std::string sendTime;
    std::string dateline;
    // "ntype" of the course row: "course_homework", "course_quiz", "course_media".
    std::string courseKind;
    // "hasNew" of the course row.
    bool hasNew = false;
    // "sysflag": "friend-first-pm" for the conversation a new friend opened.
    std::string sysflag;
    // "name" came as text: only such a name is searched.
    bool nameIsText = false;
    // The chat a row opens: its "type" when it holds a value, else "forum" for a row that
    // carries "fieldId" (a group found by a search), else "person".
    std::string chatKind;
    // "fieldId" is there at all, whatever it holds.
    bool carriesField = false;
    // The group a chat opened from the row is of: "forumid" (as the group list keeps its
    // rows), else "forumId", else "id"; empty when none of them holds a value.
    std::string chatForumId;
    // "whereFrom" of a contact found by a search: the list it comes from.
    std::string whereFrom;
    // "whereFrom" is there at all: the row is a contact a search found, not a conversation.
    bool foundContact = false;
    // The row as it came.
    platform::Json raw;

    // A value that is not an object is no row: every field empty.
    static ConversationRow fromJson(const platform::Json& row);
    // The identity of a row as it came (see `identity`).
    static std::string identityOf(const platform::Json& row);
    bool isNotice() const { return type == "notice"; }
    bool isCourseCentre() const { return type == "message"; }
    long long unreadCount() const { return unread.value_or(0); }
    // The role the row's colour and avatar go by: its person's, "group" for a row without one.
    std::string roleOrGroup() const { return hasRole ? person.role : std::string("group"); }
    // The last message of the conversation, which the row carries in its own fields.
    ChatMessage lastMessage() const { return ChatMessage::fromJson(raw); }
    // The person a contact found by a search opens a chat with: {"name", "uid"} with the
    // row's "name" and "userId" as they came.
    Person foundPerson() const;
    // Who the contact found by a search is (contactIdentity of its "userId").
    std::string foundIdentity() const;
};
