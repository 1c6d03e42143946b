/*
 * Builds the query that lookups page a conversation's messages with, and the name of that list; a
 * caller may narrow the query it gets, as the delete's lookup does.
 */
#include "chat/ChatLookups.h"

#include "core/Routes.h"

using namespace platform;

namespace chat_lookups {

store_action::ListQuery messagesOf(const std::string& userId, const ChatConversation& conversation) {
    store_action::ListQuery query;
    query.route = &routes::conversation;
    query.values = {userId, conversation.target()};
    if (conversation.group) query.param = Json{{"fieldId", conversation.fieldId}};
    query.limit = kPage;
    return query;
}

std::string listOf(const ChatConversation& conversation) { return "messages of " + conversation.identity(); }

}  // namespace chat_lookups
