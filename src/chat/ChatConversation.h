#pragma once

#include "platform/Values.h"

#include <optional>
#include <string>

// One conversation: with a person (its key is the person's id) or inside a group (its key
// is the group conversation's id; the group is named by its forum and field ids).
struct ChatConversation {
    std::string key;
    bool group = false;
    std::string forumId;
    std::string fieldId;

    // The second segment of the send, read and fetch routes: the forum id of a group, the
    // person's id otherwise.
    const std::string& target() const { return group ? forumId : key; }
    // What names the conversation among the user's: its person, or its group.
    std::string identity() const { return group ? "forum:" + forumId + "/" + fieldId : "uid:" + key; }
    // The forum the message table files a group's rows under; none for a person.
    std::optional<std::string> forum() const { return group ? std::optional<std::string>(forumId) : std::nullopt; }
    // The conversation list's row as the conversation names it.
    platform::Json listRow() const;
    // What a conversation list's row is, named as identity() names a conversation: its
    // group, its person, else its id; empty when it names none of them.
    static std::string identityOfRow(const platform::Json& row);
    platform::Json toJson() const;
    static ChatConversation fromJson(const platform::Json& json);
};
