#pragma once

// Sending a message of the chat, and sending a failed one again: the action, its lookup and
// what either does to the send's row, through the chat store's effects.
//
// A reply lost on the way is answered by a lookup, never by sending again: a send's
// message is the one newer than the conversation's newest message before the send that
// matches what went on the wire (one's own, its text, its kind). Found, the row becomes that
// message; not found, the row shows its resend mark; when nothing can tell, the row shows
// its resend mark too, but its outcome stays unknown: it is looked up again at the next
// start, sign-in and fetch, and its resend looks it up before it goes.

#include "chat/ChatOutgoing.h"

#include "store/StoreAction.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ChatThread;

namespace chat_actions {
extern const store_action::Action send;  // a message to a conversation
}  // namespace chat_actions

class ChatSend {
public:
    using Done = store_action::Done;

    // The temporary row of a message on its way.
    struct Sent {
        std::int64_t rowId = -1;
        std::string temporaryTime;
    };

    // Each goes through the send path for the signed-in user and tells `done` exactly once,
    // on a later turn of the run loop, whoever is signed in by then (StoreOutcome::current
    // says whether that user still is); its effects on the table are that user's.

    // Stores the temporary row for the signed-in user and sends the message. `voiceMode`,
    // asked when the reply comes, says whether a confirmed voice row names the service's
    // recording (the chat is open and still records voices). Done: the row is the
    // service's message (`fields`: its "id" and "time"). Refused: the service answered
    // without a usable id, or with an error status (`failure`). Otherwise the row shows its
    // resend mark: not sent (why), or unknown. Nothing when the row could not be stored.
    static std::optional<Sent> send(ChatOutgoing message, std::function<bool()> voiceMode, Done done);
    // Sends a failed row again as a new one: the failed row goes, the new one is stored and
    // sent as `send` does. A failed row whose first send's outcome is unknown is looked up
    // before anything goes: found on the service, the new row becomes that message. A row
    // that is no longer failed (found meanwhile, or gone) sends nothing and tells nothing.
    static std::optional<Sent> resend(std::int64_t failedRow, ChatOutgoing message, Done done);
    // A message the chat showing `thread` sends to the thread's conversation, as `send`
    // does, or as `resend` does when it replaces the failed row `failedRow`. Once the service
    // took a new message (not a resend) the thread asks for the newer messages, after any
    // fetch on its way: what the other side sent meanwhile.
    static std::optional<Sent> sendFrom(const std::shared_ptr<ChatThread>& thread, ChatOutgoing message,
                                        std::optional<std::int64_t> failedRow, std::function<bool()> voiceMode,
                                        Done done);

    // What the person is told of a send that did not go through, wherever they are: the
    // banner for no network and for an outcome not yet known, the alert "发送失败,请重新发送"
    // for a send the service did not take or answered with an error status; nothing for an
    // answer without an id (the row's resend mark tells).
    static void tellSendOutcome(const StoreOutcome& outcome);

    // A page of the conversation brought a message of one's own that a send of unknown
    // outcome may have put there: those sends are looked up again (their lookups decide,
    // not the page).
    static void ownMessageFetched(const std::string& userId, const ChatConversation& conversation);
};
