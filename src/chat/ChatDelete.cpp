#include "chat/ChatDelete.h"

#include "chat/ChatLookups.h"
#include "chat/ChatStore.h"

#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "core/ServiceId.h"

using namespace platform;
using store_action::Finish;

namespace {
// A delete waits this long for its reply.
constexpr double kChatRemoveTimeout = 15;

// A delete whose outcome stayed unknown past the bound, in the app's words.
std::string describeDelete(const store_action::Entry& entry) {
    return store_action::inWords("删除消息“%@”", "删除一条消息", visibleTextOf(entry.record, "text"));
}

// Sent again as a new action.
void deleteAgain(const store_action::Entry& entry, store_action::Done done) {
    ChatDelete::removeMessage(ChatConversation::fromJson(valueFor(entry.record, "conversation")), entry.item,
                              std::move(done));
}
}  // namespace

namespace chat_actions {

// A message deleted: the conversation, read back past it, no longer lists it. Its removal of
// a message that a send of unknown outcome made settles that send.
const store_action::Action remove(
    "chat", "remove", routes::chatRemove, store_action::Proof::Gone,
    store_action::Check{.read =
              [](const store_action::Lookup& l, auto told) {
                  const ChatConversation conversation = ChatConversation::fromJson(valueFor(l.entry.record, "conversation"));
                  const auto id = idNumberOf(Json(l.entry.item));
                  if (!id || (conversation.key.empty() && conversation.forumId.empty())) return told(store_action::Read{});
                  // From the message itself back: the newer ones say nothing of it.
                  store_action::ListQuery query = chat_lookups::messagesOf(l.session.userId(), conversation);
                  query.param["maxIdNotIncludeSelf"] = std::to_string(*id + 1);
                  query.limit = 1;
                  store_action::readCovering(query, l.entry.item, told);
              },
          .list = [](const store_action::Entry& e) { return chat_lookups::listOf(ChatConversation::fromJson(valueFor(e.record, "conversation"))); },
          .applied =
              [](const store_action::Lookup& l, const Json&, auto told) {
                  ChatStore::shared().messageDeleted(l.session, l.entry.item);
                  told(Json::object());
              }},
    {}, store_action::Offer{.describe = &describeDelete, .again = &deleteAgain});

}  // namespace chat_actions

void ChatDelete::removeMessage(const ChatConversation& conversation, const std::string& messageId,
                               store_action::Done done) {
    const ActionSession session;
    store_action::Request request;
    request.item = messageId;
    request.values = {session.userId(), messageId};
    request.options.timeout = kChatRemoveTimeout;
    request.options.plainReply = true;
    request.record = {{"conversation", conversation.toJson()}, {"message", messageId}};
    // The message as the table holds it: a send of unknown outcome that made it is settled
    // by its removal.
    for (const Json& row : MVTtirraDataBase::selectMSGListwith(session.userId(), conversation.key,
                                                               conversation.forum(), conversation.fieldId))
        if (textOf(row, "id") == messageId) {
            request.removed = row;
            request.record["text"] = valueFor(row, "msg");
        }
    store_action::send(
        chat_actions::remove, std::move(request),
        [messageId](const ActionSession& answeredFor, const ServiceReply& reply, Finish finish) {
            // The text "true" means deleted; any other answer is a refusal.
            const Json& body = reply.json();
            if (!body.is_string() || body.get<std::string>() != "true")
                return finish(store_action::refusal(answeredFor, reply));
            ChatStore::shared().messageDeleted(answeredFor, messageId);
            finish(store_action::outcome(StoreOutcome::Kind::Done, answeredFor));
        },
        std::move(done));
}

bool ChatDelete::removingMessage(const std::string& messageId) {
    return store_action::onItsWay(chat_actions::remove, messageId);
}
