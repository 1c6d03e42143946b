#pragma once

// Deleting one's own message of a conversation: the action and its lookup. The service
// deletes it, then the chat store does (every open chat hears the rows change).

#include "chat/ChatConversation.h"

#include "store/StoreAction.h"

#include <cstdint>
#include <string>

namespace chat_actions {
extern const store_action::Action remove;  // one's own message
}  // namespace chat_actions

class ChatDelete {
public:
    // Deletes the message `messageId` of `conversation` on the service and then here; told
    // as every action is (ChatSend.h). `listed`: the message as the service lists it, when
    // the table holds no row of it (a send of unknown outcome made it).
    static void removeMessage(const ChatConversation& conversation, const std::string& messageId,
                              store_action::Done done, const platform::Json& listed = nullptr);
    // Deletes the row `rowId` of one's own message that shows its resend mark. A send of it
    // whose outcome is not known may have reached the service all the same: the service is
    // asked first. Held there, it is deleted there (and its row with it: Done, as a delete);
    // seen not taken, its row goes here (Done); when nothing can tell yet, nothing is deleted
    // (NotSent, NoBaseline). A row no such send names was never the service's: it goes here.
    static void removeUnsent(const ChatConversation& conversation, std::int64_t rowId, store_action::Done done);
    // The delete of that message is on its way.
    static bool removingMessage(const std::string& messageId);
};
