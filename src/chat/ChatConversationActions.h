#pragma once

// The actions on a whole conversation of the message centre, each with its lookup: removing
// it from the centre, and marking it read. The service takes each, then the chat store
// applies it to the table and the conversation lists.

#include "chat/ChatConversation.h"

#include "store/StoreAction.h"

namespace chat_actions {
extern const store_action::Action removeConversation;  // a conversation off the message centre
extern const store_action::Action read;                // a conversation marked read
}  // namespace chat_actions

class ChatConversationActions {
public:
    // Each is told as every action is (ChatSend.h).

    // Removes the message centre's conversation `row` from the list: on the service, then
    // its cached messages here (the centre hears ConversationRemoved).
    static void removeConversation(const platform::Json& row, store_action::Done done);
    // The removal of that conversation is on its way.
    static bool removing(const platform::Json& row);
    // Tells the service that the conversation was read; once it says so, the message
    // centre reloads ("chatReaded") and the tab bar's poll starts over ("reloadTimer").
    // False, and `done` never told, when the address cannot name the conversation. The chat
    // asks the store for it (ChatReadMarks.h), which decides when one goes.
    static bool markRead(const ChatConversation& conversation, store_action::Done done = {});
    // A read mark of that conversation went and its outcome is still not known: the lists
    // show it read, but the service may not count it so.
    static bool readNotKnown(const ChatConversation& conversation);
};
