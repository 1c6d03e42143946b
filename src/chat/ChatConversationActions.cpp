#include "chat/ChatConversationActions.h"

#include "chat/ChatLookups.h"
#include "chat/ChatStore.h"

#include "core/Records.h"
#include "core/Routes.h"

using namespace platform;
using store_action::Finish;

namespace {

// A removal waits this long for its reply.
constexpr double kChatRemoveConversationTimeout = 30;

// The user's conversation list, newest first, paged after the last row's id.
store_action::ListQuery conversationsOf(const std::string& userId) {
    store_action::ListQuery query;
    query.route = &routes::conversations;
    query.values = {userId};
    query.limit = chat_lookups::kPage;
    query.cursorKey = "id";
    return query;
}

// The user's whole conversation list (its order is the conversations' last messages', so
// only its end covers a conversation), each row named by what it is (its group, its person,
// else its id); a row that names nothing makes the read no whole one.
void readConversations(const std::string& userId, std::function<void(store_action::Read)> told) {
    store_action::readToItsEnd(conversationsOf(userId), [told](store_action::Read read) {
        Json rows = Json::array();
        for (const Json& row : read.rows) {
            const std::string identity = ChatConversation::identityOfRow(row);
            if (identity.empty()) return told(store_action::Read{});
            rows.push_back(Json{{"id", identity}, {"row", row}});
        }
        read.rows = std::move(rows);
        told(std::move(read));
    });
}

// A conversation marked read by an earlier version: what it asked.
Json readOfEarlier(const Json& detail) {
    Json record = detail;
    record["asked"] = {{"unread", "0"}};
    record["before"] = {{"unread", "1"}};
    return record;
}

std::string readItemOf(const ChatConversation& conversation) { return conversation.target() + "/" + conversation.fieldId; }

// A removal whose outcome stayed unknown past the bound, in the app's words.
std::string describeRemoval(const store_action::Entry& entry) {
    return store_action::inWords("删除与“%@”的会话", "删除一个会话", visibleTextOf(entry.record, "name"));
}

// Sent again as a new action.
void removalAgain(const store_action::Entry& entry, store_action::Done done) {
    ChatConversationActions::removeConversation(valueFor(entry.record, "row"), std::move(done));
}

}  // namespace

namespace chat_actions {

// A conversation removed from the message centre is no longer in the user's list.
const store_action::Action removeConversation(
    "chat", "remove conversation", routes::conversationRemove, store_action::Proof::Gone,
    store_action::Check{.read = [](const store_action::Lookup& l, auto told) { readConversations(l.session.userId(), told); },
          .applied =
              [](const store_action::Lookup& l, const Json&, auto told) {
                  ChatStore::shared().conversationRemoved(l.session, valueFor(l.entry.record, "row"));
                  told(Json::object());
              }},
    {}, store_action::Offer{.describe = &describeRemoval, .again = &removalAgain});
// A conversation marked read: the user's list counts nothing unread in it. The app marks it
// by itself as a chat opens: nothing is offered to the person.
const store_action::Action read(
    "chat", "read", routes::conversationRead, store_action::Proof::State,
    store_action::Check{.read =
              [](const store_action::Lookup& l, auto told) {
                  const std::string identity = ChatConversation::identityOfRow(
                      ChatConversation::fromJson(valueFor(l.entry.record, "conversation")).listRow());
                  readConversations(l.session.userId(), [identity, told](store_action::Read read) {
                      // The conversation's row; none when the list does not hold it.
                      for (const Json& row : read.rows)
                          if (textOf(row, "id") == identity) read.item = valueFor(row, "row");
                      told(std::move(read));
                  });
              },
          .project =
              [](const Json& row) {
                  const auto unread = countOf(valueFor(row, "unreadCount"));
                  return Json{{"unread", unread ? Json(*unread == 0 ? "0" : "1") : Json()}};
              },
          .applied =
              [](const store_action::Lookup& l, const Json&, auto told) {
                  const auto conversation = ChatConversation::fromJson(valueFor(l.entry.record, "conversation"));
                  ChatStore::shared().readConfirmed(l.session, conversation);
                  told(Json::object());
              },
          .earlier = &readOfEarlier});

}  // namespace chat_actions

void ChatConversationActions::removeConversation(const Json& row, store_action::Done done) {
    const ActionSession session;
    const bool group = row.contains("fieldId");
    store_action::Request request;
    request.item = ChatConversation::identityOfRow(row);
    request.values = {session.userId(), group ? textOf(row, "forumId") : Person::fromJson(row).uid};
    // A row that names nothing cannot be asked for.
    if (request.item.empty()) request.values = {session.userId(), ""};
    request.param = Json::object();
    if (group) request.param["fieldId"] = textOf(row, "fieldId");
    request.options.timeout = kChatRemoveConversationTimeout;
    request.options.plainReply = true;
    request.record = {{"row", row}, {"name", ConversationRow::fromJson(row).person.name}};
    store_action::send(
        chat_actions::removeConversation, std::move(request),
        [row](const ActionSession& answeredFor, const ServiceReply& reply, Finish finish) {
            // Removed when the body reads as true as a text does ("true", "yes", "2").
            const Json& body = reply.json();
            if (!body.is_string() || !boolValue(body.get<std::string>()))
                return finish(store_action::refusal(answeredFor, reply));
            ChatStore::shared().conversationRemoved(answeredFor, row);
            finish(store_action::outcome(StoreOutcome::Kind::Done, answeredFor));
        },
        std::move(done));
}

bool ChatConversationActions::removing(const Json& row) {
    return store_action::onItsWay(chat_actions::removeConversation, ChatConversation::identityOfRow(row));
}

bool ChatConversationActions::readNotKnown(const ChatConversation& conversation) {
    return store_action::entryOf(chat_actions::read, readItemOf(conversation)).has_value();
}

bool ChatConversationActions::markRead(const ChatConversation& conversation, store_action::Done done) {
    const ActionSession session;
    // A conversation the address cannot name is not marked.
    if (routes::conversationRead.url({session.userId(), conversation.target()}).empty()) return false;
    store_action::Request request;
    request.item = readItemOf(conversation);
    request.values = {session.userId(), conversation.target()};
    request.param = Json::object();
    if (conversation.group) request.param["fieldId"] = conversation.fieldId;
    request.record = {{"conversation", conversation.toJson()}};
    // Read: the user's list counts nothing unread in the conversation.
    request.asked = {{"unread", "0"}};
    request.before = {{"unread", "1"}};
    store_action::send(
        chat_actions::read, std::move(request),
        [conversation](const ActionSession& answeredFor, const ServiceReply& reply, Finish finish) {
            if (!reply.isObject() || !reply.succeeded()) return finish(store_action::refusal(answeredFor, reply));
            ChatStore::shared().readConfirmed(answeredFor, conversation);
            finish(store_action::outcome(StoreOutcome::Kind::Done, answeredFor));
        },
        std::move(done));
    return true;
}
