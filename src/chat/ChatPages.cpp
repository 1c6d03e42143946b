#include "chat/ChatPages.h"

#include "chat/ChatSend.h"
#include "chat/ChatStore.h"

#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "core/Routes.h"
#include "store/NetworkBanner.h"

#include "platform/RunLoop.h"

#include <limits>
#include <optional>
#include <set>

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

namespace {

// The messages of `listed` (stored as the service's when the page was asked for) whose place
// a page of the conversation covers and that it does not list: the service holds them no
// more. Only a whole page covers anything (every message of it storable; an empty one may be
// a page lost or answered empty). It covers the ids from its oldest message to its newest;
// further, to the id it was asked for those newer than (`newerThan`) or to the list's start,
// when it holds fewer than it asked for (nothing is left before it); and up to the id it was
// asked for those older than (`olderThan`), or the newest, when it asked for no newer ones
// (the service gives the newest page of what it was asked).
std::vector<std::int64_t> notListed(const Json& body, const Json& messages, const std::set<std::int64_t>& listed,
                                    std::optional<std::int64_t> newerThan, std::optional<std::int64_t> olderThan,
                                    std::size_t limit) {
    std::vector<std::int64_t> gone;
    if (!body.is_array() || body.empty() || messages.size() != body.size()) return gone;
    std::set<std::int64_t> ids;
    for (const Json& message : messages) ids.insert(integerValue(textOf(message, "id")));
    const bool toItsEnd = body.size() < limit;
    const std::int64_t lowest = !toItsEnd ? *ids.begin()
                                : newerThan ? *newerThan + 1
                                            : std::numeric_limits<std::int64_t>::min();
    const std::int64_t highest = newerThan ? (toItsEnd ? std::numeric_limits<std::int64_t>::max() : *ids.rbegin())
                                 : olderThan ? *olderThan - 1
                                             : std::numeric_limits<std::int64_t>::max();
    for (std::int64_t id : listed)
        if (id >= lowest && id <= highest && !ids.count(id)) gone.push_back(id);
    return gone;
}

// The id the page was asked from by `key`; none where it was not asked so.
std::optional<std::int64_t> idAsked(const Json& query, const char* key) {
    if (!query.contains(key)) return std::nullopt;
    const std::string id = textOf(query, key);
    if (id.empty()) return std::nullopt;
    return integerValue(id);
}

}  // namespace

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
    // The messages stored as the service's as the page is asked for: one it covers and no
    // longer lists is gone. One that comes meanwhile (a send confirmed) is not asked about.
    std::set<std::int64_t> listed;
    for (std::size_t i = 0; i < thread.messages().size(); ++i)
        if (thread.messages().row(i).issuccess == 1) listed.insert(thread.messages().row(i).msgid);
    const auto newerThan = idAsked(query, "minIdNotIncludeSelf"), olderThan = idAsked(query, "maxIdNotIncludeSelf");
    const std::size_t limit = static_cast<std::size_t>(integerValue(textOf(query, "limit")));
    thread.fetching_ = true;
    auto sent = sendForSession(
        session, routes::conversation, {session.userId(), conversation.target()}, query, {},
        [session, conversation, ended, listed, newerThan, olderThan, limit](const ServiceReply& reply) {
            bool stored = false;
            const Json& body = reply.json();
            const Json messages = storableMessages(body);
            ChatStore::shared().messagesGone(session, notListed(body, messages, listed, newerThan, olderThan, limit));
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
    // What the first page's reply came to says whether the list still owes one.
    std::weak_ptr<ConversationList> asked = held;
    auto tell = [asked, nextPage, told = std::move(told)](const PageResult& page) {
        if (auto list = asked.lock(); list && !nextPage) list->firstPageOwed_ = !page.taken;
        if (told) told(page);
    };
    const auto sent = pages::read<ConversationList>(
        held, PageAsk(routes::conversations, {session.userId()}, query),
        [session, nextPage](const std::shared_ptr<ConversationList>& list, const Json& reply) {
            return ChatStore::shared().conversationsPage(session, *list, reply, !nextPage);
        },
        std::move(tell));
    return sent == pages::Sent::Sent;
}
