#pragma once

#include "chat/ChatConversation.h"

#include "platform/Values.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct ChatMessage;

// A message the chat sends: the temporary row it shows (issuccess "2"), what goes out.
struct ChatOutgoing {
    ChatConversation conversation;
    // The temporary row's id and time.
    std::int64_t temporaryId = 0;
    // The attachments the temporary row shows, as the table keeps them.
    platform::Json attachments = platform::Json::array();
    std::string text;              // "msg"
    std::string attachmentType;    // "image", "audio" or empty for a text
    std::string duration;          // voice: whole seconds
    std::string fileBytes;         // the picture or the recording
    bool resend = false;

    // The temporary row as the table keeps it: one's own, read, on its way.
    platform::Json temporaryRow() const;
    // The attachment of a picture or voice recorded here, named as its local file.
    static platform::Json localAttachment(const std::string& type, const std::string& name,
                                          const std::string& duration = "");
    // What the chat sends from its input: a text; nothing when it is empty.
    static std::optional<ChatOutgoing> typed(std::string text);
    // A picture ("image") or a voice ("audio") made here, named as its local file (a
    // picture's name without its ".png"; a voice goes with its whole seconds); nothing when
    // the file has no name.
    static std::optional<ChatOutgoing> madeHere(const std::string& type, const std::string& fileName, std::string bytes);
    // A message forwarded as a chat opens: its text, else its picture from the stored copy;
    // nothing when it has no text and no stored picture.
    static std::optional<ChatOutgoing> forwardOf(const ChatMessage& message);
    // A failed message of the table sent again: what it carried, its stored picture or
    // recording read again; nothing when that file is gone or names none (the message stays
    // as it is, failed, rather than going out empty).
    static std::optional<ChatOutgoing> resendOf(const ChatMessage& message, std::int64_t temporaryId);
};
