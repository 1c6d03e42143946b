#include "chat/ChatPages.h"

#include "chat/ChatSend.h"
#include "chat/ChatStore.h"

#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "core/Routes.h"
#include "store/NetworkBanner.h"

#include "platform/RunLoop.h"

using namespace platform;

Json ChatPages::storableMessages(const Json& reply) {
    // A message without an id, a time, a side or the conversation it is filed under has no
    // place in the conversation, and once stored its id would keep a sound copy out.
    auto storableId = [](const Json& message) -> std::string {
        auto has = [&message](const char* key) { return !MVTPublicMethod::stringIsClassNull(valueFor(message, key)); };
        if (integerValue(textOf(message, "id")) <= 0) return "";
        if (integerValue(textOf(message, "sendTime")) <= 0 || !has("status")) return "";
        const bool group = message.contains("forumId");
        if (group ? !has("forumId") || !has("fieldId") : !has("uid")) return "";
        return textOf(message, "id");
    };
    auto page = listmerge::page(reply, ListShape::identifiedBy(storableId));
    return page ? std::move(page->pageRows) : Json::array();
}

bool ChatPages::fetch(const std::shared_ptr<ChatThread>& held, Fetch which) {
    if (!held || held->fetching_) return false;
    ChatThread& thread = *held;
    const ChatConversation conversation = thread.conversation();
    const ActionSession session;
    Json query = {{"limit", "10"}};
    if (conversation.group) query["fieldId"] = conversation.fieldId;
    if (which == Fetch::Newer && !thread.newerThanId().empty()) query["minIdNotIncludeSelf"] = thread.newerThanId();
    if (which == Fetch::Older) query["maxIdNotIncludeSelf"] = thread.olderThanId();
    if (routes::conversation.url({session.userId(), conversation.target()}).empty()) return false;
    // The thread is the chat's: the reply only hears whether it is still held.
    const std::weak_ptr<ChatThread> weak = held;
    const unsigned round = thread.fetchRound_;
    // The fetch is over for the thread, an answer for an earlier user's session too: the
    // thread while this fetch is still its own.
    auto over = [weak, round]() -> std::shared_ptr<ChatThread> {
        auto thread = weak.lock();
        if (!thread || thread->fetchRound_ != round || !thread->fetching_) return nullptr;
        thread->fetching_ = false;
        return thread;
    };
    auto ended = [session, over, which](bool answered, bool none, bool stored) {
        auto thread = over();
        if (!thread) return;
        if (answered && none && which == Fetch::Older) thread->olderOnService_ = false;
        if (thread->newerAfterFetch_) {
            thread->newerAfterFetch_ = false;
            fetchNewerSoon(thread);
        }
        ChatStore::shared().fetchEnded(session, *thread, stored && which != Fetch::Older);
    };
    thread.fetching_ = true;
    auto sent = sendForSession(
        session, routes::conversation, {session.userId(), conversation.target()}, query, {},
        [session, conversation, ended](const ServiceReply& reply) {
            bool stored = false;
            const Json& body = reply.json();
            const Json messages = storableMessages(body);
            if (!messages.empty()) {
                auto& store = ChatStore::shared();
                if (const auto ownNew = store.storeMessages(session, messages)) {
                    // A message of one's own came that a send of unknown outcome may have
                    // put there.
                    if (*ownNew) ChatSend::ownMessageFetched(session.userId(), conversation);
                    stored = true;
                    store.publishRows(session);
                }
            }
            ended(true, body.is_array() && body.empty(), stored);
        },
        [ended](RequestFailure) { ended(false, false, false); }, [over] { over(); });
    if (!sent) {
        thread.fetching_ = false;
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        return false;
    }
    return true;
}

void ChatPages::fetchNewerSoon(const std::shared_ptr<ChatThread>& thread) {
    // Only ever read and set on the main thread, from the run loop.
    std::weak_ptr<ChatThread> held = thread;
    platform::RunLoop::main().post([held] {
        auto thread = held.lock();
        if (!thread) return;
        if (thread->fetching_)
            thread->newerAfterFetch_ = true;
        else
            fetch(thread, Fetch::Newer);
    });
}

void ChatPages::stopFetching(ChatThread& thread) {
    ++thread.fetchRound_;
    thread.fetching_ = false;
    thread.newerAfterFetch_ = false;
}

bool ChatPages::loadConversations(const std::shared_ptr<ConversationList>& held, bool nextPage, pages::Told told) {
    if (!held) return false;
    const ActionSession session;
    Json query = {{"limit", "10"}};
    if (nextPage) query["maxIdNotIncludeSelf"] = held->nextPageAfter();
    const auto sent = pages::read<ConversationList>(
        held, PageAsk(routes::conversations, {session.userId()}, query),
        [session, nextPage](const std::shared_ptr<ConversationList>& list, const Json& reply) {
            PageResult taken;
            // The rows as listed, for the one list merge: anything but a list of
            // conversations that name themselves is no page.
            Json listed = Json::array();
            for (const auto& row : *list) listed.push_back(row.raw);
            auto page = listmerge::take(listed, reply, ListShape::identifiedBy(ConversationRow::identityOf), !nextPage);
            if (!page) return taken;
            taken.taken = true;
            taken.received = page->received;
            if (page->received > 0) taken.change = ChatStore::shared().conversationsPage(session, *list, page->rows);
            return taken;
        },
        std::move(told));
    return sent == pages::Sent::Sent;
}
