#pragma once

// Deleting one's own message of a conversation: the action and its lookup. The service
// deletes it, then the chat store does (every open chat hears the rows change).

#include "chat/ChatConversation.h"

#include "store/StoreAction.h"

#include <string>

namespace chat_actions {
extern const store_action::Action remove;  // one's own message
}  // namespace chat_actions

class ChatDelete {
public:
    // Deletes the message `messageId` of `conversation` on the service and then here; told
    // as every action is (ChatSend.h).
    static void removeMessage(const ChatConversation& conversation, const std::string& messageId,
                              store_action::Done done);
    // The delete of that message is on its way.
    static bool removingMessage(const std::string& messageId);
};
