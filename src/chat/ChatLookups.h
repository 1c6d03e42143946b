#pragma once

// What the chat's lookups read of a conversation's messages, shared by the actions on them.

#include "chat/ChatConversation.h"

#include "store/StoreAction.h"

#include <string>

namespace chat_lookups {

// The lookups read pages this large.
inline constexpr int kPage = 50;

// The conversation's messages, newest page first.
store_action::ListQuery messagesOf(const std::string& userId, const ChatConversation& conversation);
// The name of that list in the journal.
std::string listOf(const ChatConversation& conversation);

}  // namespace chat_lookups
