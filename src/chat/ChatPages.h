#pragma once

// The chat's page reads of the service: a conversation's messages for the thread a chat
// shows, and the pages of the message centre's conversation list. What a page brings is
// stored through the chat store's effects.

#include "chat/ChatConversation.h"
#include "store/PageRead.h"

#include "platform/Values.h"

#include <cstddef>
#include <functional>
#include <memory>

class ChatThread;
class ConversationList;

class ChatPages {
public:
    // Asks the service for a page of the thread's conversation: its first page, the
    // messages newer than the thread's newest, or those older than its oldest. One fetch of
    // a thread is on its way at a time: nothing goes while one is. The messages are stored
    // for the signed-in user (a message already stored is left as it is) and every open
    // thread of the conversation shows them (Rows). Then, while that user is signed in and
    // the fetch is still the thread's (the chat did not stop fetching meanwhile), the thread
    // is no longer fetching, an empty older page leaves nothing older on the service, a newer
    // fetch asked for meanwhile starts from the run loop, and FetchEnded is published. A reply
    // that comes later still stores its messages, and changes nothing of the thread.
    enum class Fetch { First, Newer, Older };
    // False when nothing went out (one on its way; no network: the banner says so; or no
    // usable address).
    static bool fetch(const std::shared_ptr<ChatThread>& thread, Fetch which);
    // The newer messages, from the run loop (after what is on its way now); while a fetch of
    // the thread runs, once it ends: it was asked before what this one is for (a confirmed
    // send, say) and may not bring it.
    static void fetchNewerSoon(const std::shared_ptr<ChatThread>& thread);
    // The chat stops showing the thread for now: the fetch on its way stops being the
    // thread's (its messages are still stored) and the newer one asked for is dropped.
    static void stopFetching(ChatThread& thread);
    // The messages of a fetch reply worth storing: dictionaries with a service id, a time, a
    // side and the conversation they are filed under.
    static platform::Json storableMessages(const platform::Json& reply);

    // Asks the service for the list's first page (the list becomes it when it brings rows) or
    // the page after its last row (appended), taken by the chat store (conversationsPage). `told`
    // hears, on the main thread while the list lives and that user is signed in: whether a
    // reply came that is a page of conversations (taken), how many rows it held, and what
    // moved in the list. False when nothing went out.
    static bool loadConversations(const std::shared_ptr<ConversationList>& list, bool nextPage, pages::Told told);
};
