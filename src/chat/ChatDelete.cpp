#include "chat/ChatDelete.h"

#include "chat/ChatLookups.h"
#include "chat/ChatSend.h"
#include "chat/ChatStore.h"

#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "core/ServiceId.h"

#include "platform/Clock.h"
#include "platform/RunLoop.h"

#include <optional>
#include <set>

using namespace platform;
using store_action::Finish;

namespace {
// A delete waits this long for its reply.
constexpr double kChatRemoveTimeout = 15;

// A delete whose outcome stayed unknown past the bound, in the app's words.
std::string describeDelete(const store_action::Entry& entry) {
    return store_action::inWords("删除消息“%@”", "删除一条消息", visibleTextOf(entry.record, "text"));
}

// A stored message as the service lists it. The table files it under the account ("uid") and
// the other side ("friendid": the other person, or a group message's sender) and a group's
// forum and field in small letters; the service lists it under that other side ("uid"), and a
// group's under "forumId" and "fieldId". A send compares what it made in the service's words.
Json asListed(const Json& row) {
    Json message = row;
    message["uid"] = valueFor(row, "friendid");
    if (!textOf(row, "forumid").empty()) {
        message["forumId"] = valueFor(row, "forumid");
        message["fieldId"] = valueFor(row, "fieldid");
    }
    for (const char* tableOnly : {"friendid", "forumid", "fieldid"}) message.erase(tableOnly);
    return message;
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
                               store_action::Done done, const Json& listed) {
    const ActionSession session;
    store_action::Request request;
    request.item = messageId;
    request.values = {session.userId(), messageId};
    request.options.timeout = kChatRemoveTimeout;
    request.options.plainReply = true;
    request.record = {{"conversation", conversation.toJson()}, {"message", messageId}};
    // The message as the service listed it (or as the table holds it, put as the service
    // lists it): a send of unknown outcome that made it is settled by its removal.
    Json removed = listed;
    if (!removed.is_object())
        for (const Json& row : MVTtirraDataBase::selectMSGListwith(session.userId(), conversation.key,
                                                                   conversation.forum(), conversation.fieldId))
            if (textOf(row, "id") == messageId) removed = asListed(row);
    if (removed.is_object()) {
        request.record["text"] = valueFor(removed, "msg");
        request.removed = std::move(removed);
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

namespace {

// The rows whose send is being asked after before they are deleted.
std::set<std::int64_t>& askedBeforeDeleting() {
    static std::set<std::int64_t> rows;
    return rows;
}

void tellLater(const store_action::Done& done, StoreOutcome told) {
    if (done) RunLoop::main().post([done, told] { done(told); });
}

}  // namespace

void ChatDelete::removeUnsent(const ChatConversation& conversation, std::int64_t rowId, store_action::Done done) {
    const ActionSession session;
    std::optional<store_action::Entry> unknownSend;
    for (const auto& entry : store_action::unknownEntries(&chat_actions::send))
        if (integerValue(valueFor(entry.record, "rowId")) == rowId) unknownSend = entry;
    if (!unknownSend) {
        // Failed, refused or never sent: the service never had it.
        ChatStore::shared().deleteRow(rowId, session);
        return tellLater(done, store_action::outcome(StoreOutcome::Kind::Done, session));
    }
    StoreOutcome cannotTell = store_action::outcome(StoreOutcome::Kind::NotSent, session);
    cannotTell.why = StoreOutcome::Why::NoBaseline;
    // Its send is on its way again, or this row is already being asked after: its own outcome
    // tells first.
    if (store_action::onItsWay(chat_actions::send, unknownSend->item) || !askedBeforeDeleting().insert(rowId).second) {
        cannotTell.why = StoreOutcome::Why::OnItsWay;
        return tellLater(done, cannotTell);
    }
    const store_action::Action& send = chat_actions::send;
    const store_action::Lookup lookup{session, *unknownSend, [] { return false; }};
    send.check().read(lookup, [lookup, conversation, rowId, done, cannotTell](store_action::Read read) {
        askedBeforeDeleting().erase(rowId);
        const store_action::Action& send = chat_actions::send;
        const store_action::Entry& entry = lookup.entry;
        // The conversation's messages that are other sends' results are no result of this one.
        std::set<std::string> others;
        for (const Json& result : MVTtirraDataBase::selectActionResults(entry.userId, send.check().list(entry)))
            if (textOf(result, "key") != entry.key) others.insert(textOf(result, "id"));
        const bool settled = platform::Clock::current()->now() >= entry.settledAt();
        const auto verdict = store_action::judge(*send.proof(), send.check().project, entry, read, settled, others);
        if (!lookup.session.current()) return tellLater(done, cannotTell);
        switch (verdict.kind) {
        case StoreOutcome::Kind::Done:
            // Its removal settles the send as done, and its row goes with it.
            return ChatDelete::removeMessage(conversation, textOf(verdict.found, "id"), done, verdict.found);
        case StoreOutcome::Kind::NotSent:
            // Never the service's: nothing of it is looked up or offered again, and its row goes
            // (the send's letting go takes it).
            store_action::letGo(entry);
            return tellLater(done, store_action::outcome(StoreOutcome::Kind::Done, lookup.session));
        default: return tellLater(done, cannotTell);
        }
    });
}
