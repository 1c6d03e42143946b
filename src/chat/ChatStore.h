#pragma once

// The chat's store: the local message table (MSGtable) and the actions that change the
// service's conversations, in one place for every screen: sending a message (and sending
// a failed one again), deleting a message, removing a conversation from the message
// centre and marking a conversation read. Each action is sent once; its reply is applied
// to the table of the user it was sent for, whether or not the screen that took it is
// still open and whoever is signed in by then; and every open chat and the message centre
// hear of it as one change.
//
// A message on its way is kept on disk with the moment its send began (ActionJournal): a
// reply lost on the way, or a program that quits or switches accounts before it, leaves
// the outcome unknown, and the store asks the service for the conversation's newest
// messages instead of sending it again. Found, it is the message (one copy, sent); not
// found, or when the service cannot tell, the row shows its resend mark and waits for the
// person. A delete and a removal of a conversation are looked up the same way.

#include "shell/ServiceRequest.h"
#include "shell/Store.h"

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

class ChatStore {
public:
    // How a send ended.
    enum class SendOutcome {
        Failed,         // the row is marked failed and shows its resend mark
        AlreadyStored,  // a fetch stored the confirmed message first: the temporary row went
        Confirmed,      // the row carries the service's id and time now
    };
    // How a delete or a removal ended.
    enum class Outcome { Done, Failed };

    struct Sent {
        std::int64_t rowId = -1;
        std::string temporaryTime;
    };

    static ChatStore& shared();

    // Every change while the token is held.
    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<ChatChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // ---- Sending

    // Stores the temporary row for the signed-in user and sends the message. `voiceMode`,
    // asked when the reply comes, says whether a confirmed voice row names the service's
    // recording (the chat is open and still records voices). `done` hears the outcome
    // while the user who sent it is signed in. Nothing when the row could not be stored.
    // Without a network the row is marked failed at once and `offline` says so (the chat
    // shows the banner); a conversation without a usable id fails as a failed send.
    struct Started {
        Sent row;
        bool offline = false;
    };
    std::optional<Started> send(ChatOutgoing message, std::function<bool()> voiceMode,
                                std::function<void(SendOutcome)> done);
    // Sends a failed row again as a new one: the failed row goes, the new one is stored and
    // sent as `send` does.
    std::optional<Started> resend(std::int64_t failedRow, ChatOutgoing message, std::function<void(SendOutcome)> done);
    // A failed row deleted here only (the service never held it).
    void deleteFailedRow(std::int64_t rowId);
    // The temporary row still waits for its outcome in this run (its reply, or the lookup
    // of a send whose reply was lost or that an earlier run left).
    bool isWaiting(std::int64_t rowId) const;
    // Rows shown as being sent whose outcome nothing waits for any more (their send ended
    // with an earlier run that left no note) are marked failed; true when there were any.
    bool settleStranded(const ChatMessages& rows);

    // ---- The conversation's rows

    // A page the chat fetched: stored for the signed-in user (a message already stored is
    // left as it is); an own message among the new ones that a send of unknown outcome put
    // on the service takes that send's failed row. False when nothing could be stored.
    bool fetched(const ChatConversation& conversation, const platform::Json& messages);
    // The chat was left: its received rows count as read in the table.
    void left(const ChatConversation& conversation);

    // ---- Deleting a message

    // Deletes the message `messageId` of `conversation` on the service and then here.
    // False, and nothing sent, while the same delete is on its way or without a network.
    bool removeMessage(const ChatConversation& conversation, const std::string& messageId,
                       std::function<void(Outcome)> done);

    // ---- The conversation list

    // Removes the message centre's conversation `row` from the list: on the service, then
    // its cached messages here. False, and nothing sent, while its removal is on its way,
    // without a network or without a usable id.
    bool removeConversation(const platform::Json& row, std::function<void(Outcome)> done);
    // The removal of that conversation is on its way.
    bool removing(const platform::Json& row) const;
    // Tells the service that the conversation was read; once it says so, the message
    // centre reloads ("chatReaded") and the tab bar's poll starts over ("reloadTimer").
    bool markRead(const ChatConversation& conversation);

    // An action of an earlier run whose outcome it never heard (ActionJournal): looked up.
    void reconcile(const platform::Json& entry, std::function<void()> finished);

    // Tests: forgets what this run had on its way.
    void resetForTests();

    // Posted after a read mark the service confirmed (the message centre reloads).
    static constexpr const char* kChatReaded = "chatReaded";
    static constexpr const char* kReloadTimer = "reloadTimer";

private:
    ChatStore();
    struct PendingSend;
    void publishRows(const ActionSession& session);
    void startSend(const ActionSession& session, std::shared_ptr<PendingSend> pending);
    void sendAnswered(const ActionSession& session, const std::shared_ptr<PendingSend>& pending,
                      const ServiceReply& reply);
    // The outcome of a send is unknown: the conversation's newest messages are asked for.
    // `told` hears true when the row was settled (confirmed or failed), false when the
    // service could not tell (the row is failed, and the send stays noted).
    void lookUpSend(const ActionSession& session, const platform::Json& detail, std::function<void(bool)> told);
    void findSent(const ActionSession& session, const platform::Json& detail, const std::string& after, int pages,
                  std::function<void(std::optional<platform::Json> message, bool tellable)> told);
    // A send whose message the service holds: its row becomes that message.
    void confirmFound(const ActionSession& session, const platform::Json& detail, const platform::Json& message);
    void markFailed(const ActionSession& session, std::int64_t rowId);
    // Whether the message is still on the service (nothing: it cannot tell).
    void lookUpMessage(const ActionSession& session, const ChatConversation& conversation, const std::string& messageId,
                       std::function<void(std::optional<bool> held)> told);
    void messageDeleted(const ActionSession& session, const std::string& messageId);
    // The conversation list's row of `row` on the service (nothing when gone), or that it
    // cannot tell.
    void findConversation(const ActionSession& session, const platform::Json& row, const std::string& after, int pages,
                          std::function<void(std::optional<platform::Json> found, bool tellable)> told);
    void conversationRemoved(const ActionSession& session, const platform::Json& row);

    ChangeFeed<ChatChange> changes_;
    ActionsInFlight running_;
    // Rows whose send is on its way or looked up in this run.
    std::set<std::int64_t> waiting_;
    // Sends whose outcome the service could not tell, by their journal key: a fetch that
    // brings their message settles them.
    std::map<std::string, platform::Json> unknown_;
    // Service ids of messages already taken by a send's lookup in this run.
    std::set<std::string> claimed_;
};
