#pragma once

// A chat message as the service gives one and the message cache hands it back: made once,
// with the lenient rules of core/Records.h, keeping the JSON it was made from so the stored
// row and what is forwarded stay as they came.

#include "core/Records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ChatMessage {
    // A message's pictures are kept as Downloads/account_<id>.png; only plain ids name a file.
    static constexpr const char* kPictureFilePrefix = "account_";
    // "id", the service's id of the message; empty when missing or null.
    std::string id;
    // "uid" (or "userId"), "name" and "role": who sent it, in a reply; in a stored row
    // "uid" is the signed-in user the row is kept for, and the other person is "friendid".
    Person sender;
    // "status": the signed-in user sent it.
    bool mine = false;
    // "msg"; empty when the message has no text (missing, null, "<null>", "(null)").
    std::string text;
    // "attachments": the picture or voice the message carries.
    std::vector<Attachment> attachments;
    // "attachments" is there at all, whatever it holds: a message without it is a text.
    bool carriesAttachments = false;
    // "sendTime", seconds since 1970 as text.
    std::string sendTime;
    // "issuccess" of a stored row: "0" failed, "1" sent, "2" on its way; empty when none.
    std::string sendState;
    // "forumId" and "fieldId" of a message in a group; empty in a conversation of two.
    std::string forumId;
    std::string fieldId;
    // Of a stored row: "nid", its number in the message table (0 for a message of a reply),
    // "friendid", the other person of the conversation, and "isReaded".
    std::int64_t rowId = 0;
    std::string friendId;
    bool read = false;
    // The message as it came.
    platform::Json raw;

    // A value that is not an object is no message: every field empty.
    static ChatMessage fromJson(const platform::Json& record);
    // A message as another screen hands it on to be forwarded; a value that is no object
    // forwards nothing.
    static std::shared_ptr<const ChatMessage> forwarded(const platform::Json& message);
    // The type of the first attachment ("image", "audio"), empty for a text.
    std::string kind() const { return attachments.empty() ? std::string() : attachments.front().type; }
    bool isPicture() const { return kind() == "image"; }
    bool isVoice() const { return kind() == "audio"; }
    bool hasText() const { return !text.empty(); }
    // The time sent in whole seconds, however the service wrote it; 0 when it cannot be read.
    long long sendTimeNumber() const {
        return static_cast<long long>(platform::visibleTimeOf(platform::Json(sendTime)).value_or(0));
    }
    long long sendStateNumber() const { return platform::integerValue(sendState); }
    // A stored row of the signed-in user's that failed to go out (it shows its resend mark),
    // is on its way, or went out.
    bool failed() const { return !sendState.empty() && sendStateNumber() == 0; }
    bool sending() const { return sendStateNumber() == 2; }
    bool sent() const { return sendStateNumber() == 1; }
};
