#pragma once

// The chat's store: the local message table (MSGtable) and the actions that change the
// service's conversations, in one place for every screen: sending a message (and sending
// a failed one again), deleting a message, removing a conversation from the message
// centre and marking a conversation read. Each action goes through the send path once; its
// outcome is applied to the table of the user it was sent for, whether or not the screen
// that took it is still open and whoever is signed in by then; and every open chat and the
// message centre hear of it as one change.
//
// A reply lost on the way is answered by a lookup, never by sending again: a send's
// message is the one newer than the conversation's newest message before the send that
// matches what went on the wire (one's own, its text, its kind). Found, the row becomes that
// message; not found, the row shows its resend mark; when nothing can tell, the row shows
// its resend mark too, but its outcome stays unknown: it is looked up again at the next
// start, sign-in and fetch, and its resend looks it up before it goes.

#include "shell/ServiceRequest.h"
#include "shell/Store.h"
#include "shell/StoreAction.h"

#include "platform/Values.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ChatMessages;

// One conversation: with a person (its key is the person's id) or inside a group (its key
// is the group conversation's id; the group is named by its forum and field ids).
struct ChatConversation {
    std::string key;
    bool group = false;
    std::string forumId;
    std::string fieldId;

    // The second segment of the send, read and fetch routes: the forum id of a group, the
    // person's id otherwise.
    const std::string& target() const { return group ? forumId : key; }
    platform::Json toJson() const;
    static ChatConversation fromJson(const platform::Json& json);
};

// One change of the table or of the conversation list, as every screen showing it hears it.
struct ChatChange {
    enum class Kind {
        Rows,                 // the table's rows of `userId` changed (a send, a delete, a fetch)
        ConversationRemoved,  // `row`, the conversation list's row, was removed for `userId`
    };
    Kind kind = Kind::Rows;
    std::string userId;
    platform::Json row;
};

// A message the chat sends: the temporary row it shows (issuccess "2"), what goes out.
struct ChatOutgoing {
    ChatConversation conversation;
    platform::Json row;            // the temporary row as the chat builds it
    std::string text;              // "msg"
    std::string attachmentType;    // "image", "audio" or empty for a text
    std::string duration;          // voice: whole seconds
    std::string fileBytes;         // the picture or the recording
    bool resend = false;
};

// The actions of the chat, as the send path knows them.
namespace chat_actions {
extern const store_action::Action send;                // a message to a conversation
extern const store_action::Action remove;              // one's own message
extern const store_action::Action removeConversation;  // a conversation off the message centre
extern const store_action::Action read;                // a conversation marked read
}  // namespace chat_actions

class ChatStore {
public:
    using Done = store_action::Done;

    // The temporary row of a message on its way.
    struct Sent {
        std::int64_t rowId = -1;
        std::string temporaryTime;
    };

    static ChatStore& shared();

    // Every change while the token is held.
    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<ChatChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once, on a later turn of the run loop, whoever is signed in by then
    // (StoreOutcome::current says whether that user still is); its effects on the table are
    // that user's.

    // ---- Sending

    // Stores the temporary row for the signed-in user and sends the message. `voiceMode`,
    // asked when the reply comes, says whether a confirmed voice row names the service's
    // recording (the chat is open and still records voices). Done: the row is the
    // service's message (`fields`: its "id" and "time"). Refused: the service answered
    // without a usable id, or with an error status (`failure`). Otherwise the row shows its
    // resend mark: not sent (why), or unknown. Nothing when the row could not be stored.
    std::optional<Sent> send(ChatOutgoing message, std::function<bool()> voiceMode, Done done);
    // Sends a failed row again as a new one: the failed row goes, the new one is stored and
    // sent as `send` does. A failed row whose first send's outcome is unknown is looked up
    // before anything goes: found on the service, the new row becomes that message.
    std::optional<Sent> resend(std::int64_t failedRow, ChatOutgoing message, Done done);
    // A failed row deleted here only (the service never held it, or the person gave it up).
    void deleteFailedRow(std::int64_t rowId);
    // The temporary row still waits for its outcome in this run (its reply, or the lookup
    // of a send whose reply was lost or that an earlier run left).
    bool isWaiting(std::int64_t rowId) const;
    // Rows shown as being sent whose outcome nothing waits for any more (their send ended
    // with an earlier run that left no note) are marked failed; true when there were any.
    bool settleStranded(const ChatMessages& rows);

    // ---- The conversation's rows

    // A page the chat fetched: stored for the signed-in user (a message already stored is
    // left as it is). When it brings a message of one's own and a send to the conversation
    // has an unknown outcome, the sends of unknown outcome are looked up again. False when
    // nothing could be stored.
    bool fetched(const ChatConversation& conversation, const platform::Json& messages);
    // The chat was left: its received rows count as read in the table.
    void left(const ChatConversation& conversation);

    // ---- Deleting a message

    // Deletes the message `messageId` of `conversation` on the service and then here.
    void removeMessage(const ChatConversation& conversation, const std::string& messageId, Done done);
    // The delete of that message is on its way.
    bool removingMessage(const std::string& messageId) const;

    // ---- The conversation list

    // Removes the message centre's conversation `row` from the list: on the service, then
    // its cached messages here (the centre hears ConversationRemoved).
    void removeConversation(const platform::Json& row, Done done);
    // The removal of that conversation is on its way.
    bool removing(const platform::Json& row) const;
    // Tells the service that the conversation was read; once it says so, the message
    // centre reloads ("chatReaded") and the tab bar's poll starts over ("reloadTimer").
    void markRead(const ChatConversation& conversation, Done done = {});

    // The lookups of the actions (after a lost reply, at the next start, sign-in and fetch).
    void lookUpSend(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpRemove(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpRemoveConversation(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpRead(const store_action::Lookup& lookup, store_action::Finish finish);
    // A send's outcome found by a later lookup, with no chat waiting for it.
    void sendSettledLater(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome);

    // What the person is told of a send that did not go through, wherever they are: the
    // banner for no network and for an outcome not yet known, the alert "发送失败,请重新发送"
    // for a send the service did not take or answered with an error status; nothing for an
    // answer without an id (the row's resend mark tells).
    static void tellSendOutcome(const StoreOutcome& outcome);

    // Tests: forgets what this run had on its way.
    void resetForTests();

    // Posted after a read mark the service confirmed (the message centre reloads).
    static constexpr const char* kChatReaded = "chatReaded";
    static constexpr const char* kReloadTimer = "reloadTimer";

private:
    ChatStore() = default;
    struct PendingSend;
    std::optional<Sent> sendAs(std::string item, ChatOutgoing message, std::function<bool()> voiceMode, Done done);
    void publishRows(const ActionSession& session);
    void sendAnswered(const ActionSession& session, const std::shared_ptr<PendingSend>& pending,
                      const ServiceReply& reply, const store_action::Finish& finish);
    // The send's row as its outcome leaves it: the service's message once done, failed
    // otherwise (while it still waits or failed).
    void rowSettled(const ActionSession& session, const platform::Json& record, const StoreOutcome& outcome);
    // The row of `record` becomes the service's message `id` of `time`.
    void confirmRow(const ActionSession& session, const platform::Json& record, const std::string& id,
                    const std::string& time);
    void markFailed(const ActionSession& session, std::int64_t rowId);
    void messageDeleted(const ActionSession& session, const std::string& messageId);
    void conversationRemoved(const ActionSession& session, const platform::Json& row);
    void readConfirmed(const ActionSession& session);

    ChangeFeed<ChatChange> changes_;
    // Rows whose send is on its way in this run (with its item), and rows whose send is
    // being looked up.
    std::map<std::int64_t, std::string> sending_;
    std::set<std::int64_t> lookingUp_;
};
