#pragma once

// The chat's store: the conversations' rows (the local message table, MSGtable, as records
// of core/MessageRecord.h) and the actions that change the service's conversations, in one
// place for every screen: sending a message (and sending a failed one again), deleting a
// message, removing a conversation from the message centre and marking a conversation read.
//
// A chat holds a ChatThread of the store: the conversation's rows in order, each drawn from
// the store's record of it; it keeps no copy of its own. Each action goes through the send
// path once; its outcome is applied to the table of the user it was sent for, whether or not
// the screen that took it is still open and whoever is signed in by then; the store then
// reads the open threads again and publishes one change naming the rows that changed, which
// every open chat and the message centre hear.
//
// A reply lost on the way is answered by a lookup, never by sending again: a send's
// message is the one newer than the conversation's newest message before the send that
// matches what went on the wire (one's own, its text, its kind). Found, the row becomes that
// message; not found, the row shows its resend mark; when nothing can tell, the row shows
// its resend mark too, but its outcome stays unknown: it is looked up again at the next
// start, sign-in and fetch, and its resend looks it up before it goes.

#include "store/ServiceRequest.h"
#include "store/Store.h"
#include "store/StoreAction.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "chat/ChatMessages.h"
#include "core/ConversationRecord.h"
#include "core/RecordList.h"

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
    // What names the conversation among the user's: its person, or its group.
    std::string identity() const { return group ? "forum:" + forumId + "/" + fieldId : "uid:" + key; }
    platform::Json toJson() const;
    static ChatConversation fromJson(const platform::Json& json);
};

// One conversation's rows as a chat shows them, oldest first: a list of the store, held by
// the chat that shows it and kept in step by the store while it is held. It starts with the
// newest stored rows; older ones are read a page at a time (ChatStore::readOlder).
class ChatThread : public ChatMessages {
public:
    const ChatConversation& conversation() const { return conversation_; }
    const std::string& userId() const { return userId_; }
    // Older rows are stored than those listed.
    bool olderStored() const { return olderBefore_.has_value(); }
    // What the service is asked from: the id of the other side's newest message, else of the
    // newest confirmed one (empty while only temporary rows exist); and the oldest row's id.
    const std::string& newerThanId() const { return newerThan_; }
    const std::string& olderThanId() const { return olderThan_; }
    // A fetch of the service for this thread is on its way (ChatStore::fetch).
    bool fetching() const { return fetching_; }
    // The service may hold messages older than the thread's oldest: no older page it sent
    // for this thread came back empty.
    bool olderOnService() const { return olderOnService_; }

    // The newer-than id of rows: the service id of the newest message of the other side,
    // else of the newest confirmed message; nothing while only temporary rows exist.
    // `receivedBefore` finds the other side's newest among stored rows older than `rows`.
    static std::optional<std::string> newerThanIdOf(
        const ChatMessages& rows, const std::function<std::optional<std::int64_t>()>& receivedBefore = {});
    // A thread of no conversation, with no rows.
    static const ChatThread& none();
    // The id and time of a row about to be sent: one more than the newest row's send time,
    // or the current time while there are no rows.
    std::int64_t temporaryId() const;

private:
    friend class ChatStore;
    ChatThread(ChatConversation conversation, std::string userId)
        : conversation_(std::move(conversation)), userId_(std::move(userId)) {}
    ChatMessages& messages() { return *this; }
    ChatConversation conversation_;
    std::string userId_;
    // Where the rows listed begin, while older rows are stored and not listed yet.
    std::optional<MVTMessageKey> olderBefore_;
    std::string newerThan_, olderThan_;
    // The thread's fetches: one at a time; a newer one asked for meanwhile follows it. A
    // fetch counts for the thread only while its round is the thread's (ChatStore::stopFetching
    // starts a new one).
    bool fetching_ = false;
    bool newerAfterFetch_ = false;
    bool olderOnService_ = true;
    unsigned fetchRound_ = 0;
};

// The signed-in user's conversations as the message centre lists them, newest first: a list
// of the store, held by the screen that shows it. Each row is the store's record, by its
// identity.
class ConversationList : public RecordList<ConversationRow> {
public:
    const std::string& userId() const { return userId_; }
    // The id the next page starts after: the last row's that has one (a notice row may
    // carry none); empty when none has.
    std::string nextPageAfter() const;

private:
    friend class ChatStore;
    explicit ConversationList(std::shared_ptr<const Rows> records) : RecordList(*records), records_(std::move(records)) {}
    std::string userId_;
    // The store's records of the rows, by identity.
    std::shared_ptr<const Rows> records_;
};

// One change of the table or of the conversation list, as every screen showing it hears it.
struct ChatChange {
    enum class Kind {
        Rows,                 // rows of the conversation `conversation` changed (a send, a delete, a fetch)
        ConversationRemoved,  // a conversation was removed for `userId`: its rows `identities` left the lists
        Conversations,        // the conversation lists of `userId` changed: `identities` came, went or changed
        Read,                 // the service took the read mark of `conversation`
        FetchEnded,           // the fetch of `thread` ended; `newerStored`: it stored newer messages
    };
    Kind kind = Kind::Rows;
    std::string userId;
    // Rows: the conversation (ChatConversation::identity) and the numbers of the rows that
    // came, went or changed.
    std::string conversation;
    std::vector<std::int64_t> rows;
    // ConversationRemoved and Conversations: the rows of the conversation lists.
    std::vector<std::string> identities;
    // FetchEnded: the thread whose fetch it was (compared, never followed: it may be gone).
    const void* thread = nullptr;
    bool newerStored = false;

    // What the change is to a thread (its rows changed) or to a conversation list (rows came,
    // went or changed): either is drawn again whole.
    ListChange in(const ChatThread& thread) const {
        const bool rows =
            kind == Kind::Rows && userId == thread.userId() && conversation == thread.conversation().identity();
        return rows ? ListChange::all() : ListChange{};
    }
    ListChange in(const ConversationList& list) const {
        const bool lists = kind == Kind::ConversationRemoved || kind == Kind::Conversations;
        return lists && userId == list.userId() ? ListChange::all() : ListChange{};
    }
    // The change ends a fetch of that thread.
    bool endsFetchOf(const ChatThread& of) const { return kind == Kind::FetchEnded && thread == &of; }
};

// A message the chat sends: the temporary row it shows (issuccess "2"), what goes out.
struct ChatOutgoing {
    ChatConversation conversation;
    // The temporary row's id and time.
    std::int64_t temporaryId = 0;
    // The attachments the temporary row shows, as the table keeps them.
    platform::Json attachments = platform::Json::array();
    std::string text;              // "msg"
    std::string attachmentType;    // "image", "audio" or empty for a text
    std::string duration;          // voice: whole seconds
    std::string fileBytes;         // the picture or the recording
    bool resend = false;

    // The temporary row as the table keeps it: one's own, read, on its way.
    platform::Json temporaryRow() const;
    // The attachment of a picture or voice recorded here, named as its local file.
    static platform::Json localAttachment(const std::string& type, const std::string& name,
                                          const std::string& duration = "");
    // What the chat sends from its input: a text; nothing when it is empty.
    static std::optional<ChatOutgoing> typed(std::string text);
    // A picture ("image") or a voice ("audio") made here, named as its local file (a
    // picture's name without its ".png"; a voice goes with its whole seconds); nothing when
    // the file has no name.
    static std::optional<ChatOutgoing> madeHere(const std::string& type, const std::string& fileName, std::string bytes);
    // A message forwarded as a chat opens: its text, else its picture from the stored copy;
    // nothing when it has no text and no stored picture.
    static std::optional<ChatOutgoing> forwardOf(const ChatMessage& message);
    // A failed message of the table sent again: what it carried, its stored picture or
    // recording read again; nothing when that file is gone or names none (the message stays
    // as it is, failed, rather than going out empty).
    static std::optional<ChatOutgoing> resendOf(const ChatMessage& message, std::int64_t temporaryId);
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
    // before anything goes: found on the service, the new row becomes that message. A row
    // that is no longer failed (found meanwhile, or gone) sends nothing and tells nothing.
    std::optional<Sent> resend(std::int64_t failedRow, ChatOutgoing message, Done done);
    // A message the chat showing `thread` sends to the thread's conversation, as `send`
    // does, or as `resend` does when it replaces the failed row `failedRow`. Once the service
    // took a new message (not a resend) the thread asks for the newer messages, after any
    // fetch on its way: what the other side sent meanwhile.
    std::optional<Sent> sendFrom(const std::shared_ptr<ChatThread>& thread, ChatOutgoing message,
                                 std::optional<std::int64_t> failedRow, std::function<bool()> voiceMode, Done done);
    // A failed row deleted here only (the service never held it, or the person gave it up).
    void deleteFailedRow(std::int64_t rowId);
    // The temporary row still waits for its outcome in this run (its reply, or the lookup
    // of a send whose reply was lost or that an earlier run left).
    bool isWaiting(std::int64_t rowId) const;
    // Rows shown as being sent whose outcome nothing waits for any more (their send ended
    // with an earlier run that left no note) are marked failed; true when there were any.
    bool settleStranded(const ChatMessages& rows);

    // ---- The conversation's rows

    // A chat opens: the conversation's newest stored rows of the signed-in user (rows shown
    // as being sent whose send ended with an earlier run are marked failed first). The store
    // keeps the thread in step while the screen holds it.
    std::shared_ptr<ChatThread> openThread(const ChatConversation& conversation);
    // A chat opens at most this many stored rows at once, and reads older ones as many at a time.
    static constexpr std::size_t kLocalPage = 200;
    // Puts the page of stored rows before the first one listed in front of the thread; how
    // many came (0 when none are left).
    std::size_t readOlder(ChatThread& thread);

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
    bool fetch(const std::shared_ptr<ChatThread>& thread, Fetch which);
    // The newer messages, from the run loop (after what is on its way now); while a fetch of
    // the thread runs, once it ends: it was asked before what this one is for (a confirmed
    // send, say) and may not bring it.
    void fetchNewerSoon(const std::shared_ptr<ChatThread>& thread);
    // The chat stops showing the thread for now: the fetch on its way stops being the
    // thread's (its messages are still stored) and the newer one asked for is dropped.
    void stopFetching(ChatThread& thread);
    // The messages of a fetch reply worth storing: dictionaries with a service id, a time, a
    // side and the conversation they are filed under.
    static platform::Json storableMessages(const platform::Json& reply);
    // A page the chat fetched: stored for the signed-in user. When it brings a message of
    // one's own and a send to the conversation has an unknown outcome, the sends of unknown
    // outcome are looked up again. False when nothing could be stored.
    bool fetched(const ChatConversation& conversation, const platform::Json& messages);
    // The chat was left: its received rows count as read in the table.
    void left(const ChatConversation& conversation);

    // ---- Deleting a message

    // Deletes the message `messageId` of `conversation` on the service and then here.
    void removeMessage(const ChatConversation& conversation, const std::string& messageId, Done done);
    // The delete of that message is on its way.
    bool removingMessage(const std::string& messageId) const;

    // ---- The conversation list

    // A new conversation list of the signed-in user's, empty; kept while the screen holds it.
    std::shared_ptr<ConversationList> makeConversationList();
    // Asks the service for the list's first page (the list becomes it) or the page after its
    // last row (appended; a row listed already takes the page's values in its place). `told`
    // hears, on the main thread while that user is signed in: whether a reply came that is a
    // page of conversations, and how many rows it held. False when nothing went out.
    struct ConversationsLoaded {
        bool page = false;
        std::size_t received = 0;
    };
    bool loadConversations(ConversationList& list, bool nextPage, std::function<void(const ConversationsLoaded&)> told);
    // A new list of the signed-in user's holding the rows of `from`, in its order; with
    // `conversationsOnly` the first course centre's and class notices' rows are left out
    // (the recent conversations a message can be forwarded to).
    std::shared_ptr<ConversationList> makeConversationList(const ConversationList& from, bool conversationsOnly);
    // Rows handed over by another screen (the centre's, for the forward picker) become the
    // list's, each the store's record of its conversation; a row that names none is kept as
    // it is, under a name of its own.
    void hold(ConversationList& list, const platform::Json& rows);
    // The course notification centre's row was opened: it shows nothing new any more.
    void courseCentreSeen(const std::string& identity);
    // Removes the message centre's conversation `row` from the list: on the service, then
    // its cached messages here (the centre hears ConversationRemoved).
    void removeConversation(const platform::Json& row, Done done);
    // The removal of that conversation is on its way.
    bool removing(const platform::Json& row) const;
    // Tells the service that the conversation was read; once it says so, the message
    // centre reloads ("chatReaded") and the tab bar's poll starts over ("reloadTimer").
    void markRead(const ChatConversation& conversation, Done done = {});

    // ---- The message centre's search

    // What the centre's search shows for `text`, as the search list takes its rows: the
    // conversations of `list` whose name (one the service gave as text) holds `text`, as
    // they came, then the people the contact list found (`contacts`) with none of them.
    static std::vector<ConversationRow> searchRows(const ConversationList& list, const std::string& text,
                                                   const std::vector<ConversationRow>& contacts);

    // What the lookups of the actions read (after a lost reply, at the next start, sign-in
    // and fetch), and what each applies once one found its action done.
    void readSend(const store_action::Lookup& lookup, std::function<void(store_action::Read read)> told);
    void sendFound(const store_action::Lookup& lookup, const platform::Json& found,
                   std::function<void(platform::Json fields)> told);
    void removeFound(const store_action::Lookup& lookup);
    void removeConversationFound(const store_action::Lookup& lookup);
    void readFound(const store_action::Lookup& lookup);
    // An action whose outcome stayed unknown past the bound, in the app's words ("" when
    // nothing can be sent again); sent again as a new action; let go (a message's row goes).
    static std::string describe(const store_action::Entry& entry);
    void again(const store_action::Entry& entry, Done done);
    void letGo(const store_action::Entry& entry);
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

    static constexpr const char* kFriendDeleted = "nativeReceiversHaveChanged_hd";

private:
    ChatStore();
    struct PendingSend;
    std::optional<Sent> sendAs(std::string item, ChatOutgoing message, std::function<bool()> voiceMode, Done done);
    // Reads every open thread of the session's user again and publishes which rows changed.
    void publishRows(const ActionSession& session);
    // Lists the thread's rows again from the table (from the oldest one listed on).
    void refill(ChatThread& thread);
    void computeIds(ChatThread& thread);
    // The threads still held.
    std::vector<std::shared_ptr<ChatThread>> liveThreads();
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
    void readConfirmed(const ActionSession& session, const ChatConversation& conversation);

    ChangeFeed<ChatChange> changes_;
    std::vector<std::weak_ptr<ChatThread>> threads_;
    // Messages deleted in this run: a page asked for before the delete and answered after it
    // still lists them, and must not bring them back.
    std::set<std::string> deletedMessages_;
    // The conversation lists still held, and the records of their rows by identity.
    std::vector<std::weak_ptr<ConversationList>> lists_;
    std::shared_ptr<ConversationList::Rows> rowsById_;
    std::vector<std::shared_ptr<ConversationList>> liveLists();
    // Names given to held rows that name no conversation.
    long long unnamedRows_ = 0;
    // Takes rows out of every list (those `leaves` says go) and publishes the change.
    void dropConversations(const std::string& userId, const std::function<bool(const ConversationRow&)>& leaves,
                           ChatChange::Kind kind);
    // The store's own observers: the notifications other code hears of its changes, and a
    // friend deleted in the contacts.
    std::shared_ptr<void> notices_;
    platform::ObserverToken friendDeleted_;
    std::shared_ptr<ChatRecordCache> records_;
    // Rows whose send is on its way in this run (with its item), and rows whose send is
    // being looked up.
    std::map<std::int64_t, std::string> sending_;
    std::set<std::int64_t> lookingUp_;
};
