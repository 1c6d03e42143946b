#pragma once

// The chat's store: the conversations' rows (the local message table, MSGtable, as records
// of core/MessageRecord.h) and the conversation lists, in one place for every screen, with
// the effects that change them. The actions live beside it, each with its lookup: sending a
// message and sending a failed one again (ChatSend.h), deleting a message (ChatDelete.h),
// removing a conversation from the message centre and marking one read
// (ChatConversationActions.h); the page reads of the service are ChatPages.h.
//
// A chat holds a ChatThread of the store: the conversation's rows in order, each drawn from
// the store's record of it; it keeps no copy of its own. Each action goes through the send
// path once; its outcome is applied to the table of the user it was sent for, whether or not
// the screen that took it is still open and whoever is signed in by then; the store then
// reads the open threads again and publishes one change naming the rows that changed, which
// every open chat and the message centre hear.

#include "store/Store.h"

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

#include "chat/ChatConversation.h"
#include "chat/ChatMessages.h"
#include "chat/ChatReadMarks.h"
#include "core/ConversationRecord.h"
#include "core/RecordList.h"

namespace store_action {
struct Entry;
}
struct PageResult;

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
    // A fetch of the service for this thread is on its way (ChatPages::fetch).
    bool fetching() const { return fetching_; }
    // The service may hold messages older than the thread's oldest: no older page it sent
    // for this thread came back empty.
    bool olderOnService() const { return olderOnService_; }

    // The newer-than id of rows: the service id of the newest message of the other side,
    // else of the newest confirmed message; nothing while only temporary rows exist.
    // `receivedBefore` finds the other side's newest among stored rows older than `rows`.
    static std::optional<std::string> newerThanIdOf(
        const ChatMessages& rows, const std::function<std::optional<std::int64_t>()>& receivedBefore = {});
    // A row the other side sent.
    static bool isReceived(const MVTMessageRow& row);
    // A thread of no conversation, with no rows.
    static const ChatThread& none();
    // The id and time of a row about to be sent: one more than the newest row's send time,
    // or the current time while there are no rows.
    std::int64_t temporaryId() const;

private:
    friend class ChatStore;
    friend class ChatPages;
    ChatThread(ChatConversation conversation, std::string userId)
        : conversation_(std::move(conversation)), userId_(std::move(userId)) {}
    ChatMessages& messages() { return *this; }
    ChatConversation conversation_;
    std::string userId_;
    // Where the rows listed begin, while older rows are stored and not listed yet.
    std::optional<MVTMessageKey> olderBefore_;
    std::string newerThan_, olderThan_;
    // The thread's fetches: one at a time; a newer one asked for meanwhile follows it. A
    // fetch counts for the thread only while its round is the thread's (ChatPages::stopFetching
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
    // What the centre's search shows for `text`, as the search list takes its rows: the
    // conversations listed whose name (one the service gave as text) holds `text`, as they
    // came, then the people the contact list found (`contacts`) with none of them.
    std::vector<ConversationRow> searchRows(const std::string& text, const std::vector<ConversationRow>& contacts) const;
    // No first page of the list was taken since it was made, or the last one that came back
    // was no page: the list may lack conversations the service holds, and is read again when
    // it is shown next rather than left so until the person pulls.
    bool firstPageOwed() const { return firstPageOwed_; }

private:
    friend class ChatStore;
    friend class ChatPages;
    explicit ConversationList(std::shared_ptr<const Rows> records) : RecordList(*records), records_(std::move(records)) {}
    std::string userId_;
    bool firstPageOwed_ = true;
    // The store's records of the rows, by identity.
    std::shared_ptr<const Rows> records_;
};

// One change of the table or of the conversation list, as every screen showing it hears it.
struct ChatChange {
    enum class Kind {
        Rows,                 // rows of the conversation `conversation` changed (a send, a delete, a fetch);
                              // the list rows `identities` of that conversation show them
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
    // Rows: the unread messages the lists counted on those rows, read now in the open chat.
    long long unreadRead = 0;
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
        const bool lists = kind == Kind::ConversationRemoved || kind == Kind::Conversations ||
                           (kind == Kind::Rows && !identities.empty());
        return lists && userId == list.userId() ? ListChange::all() : ListChange{};
    }
    // The change ends a fetch of that thread.
    bool endsFetchOf(const ChatThread& of) const { return kind == Kind::FetchEnded && thread == &of; }
};

class ChatStore {
public:
    static ChatStore& shared();

    // Every change while the token is held.
    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<ChatChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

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
    // The chat was left: its received rows count as read in the table.
    void left(const ChatConversation& conversation);
    // The temporary row still waits for its outcome in this run (its reply, or the lookup
    // of a send whose reply was lost or that an earlier run left).
    bool isWaiting(std::int64_t rowId) const;
    // Rows shown as being sent whose outcome nothing waits for any more (their send ended
    // with an earlier run that left no note) are marked failed; true when there were any.
    bool settleStranded(const ChatMessages& rows);

    // ---- The conversation lists

    // A new conversation list of the signed-in user's, empty; kept while the screen holds it.
    std::shared_ptr<ConversationList> makeConversationList();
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

    // ---- Effects: the one way the actions and the page reads change the table, the rows
    // and the lists. Each applies to the table of `session`'s user and publishes the change
    // while that user is signed in.

    // Reads every open thread of the session's user again and publishes which rows changed.
    void publishRows(const ActionSession& session);
    // Stores a row about to be sent (its id taken moves it on to the next one), in place of
    // the failed row `replacing` when given; its row number, or -1 when it could not be
    // stored (the replaced row is gone all the same, and that is published).
    std::int64_t storeTemporaryRow(const ActionSession& session, platform::Json& row,
                                   std::optional<std::int64_t> replacing = std::nullopt);
    // The temporary row becomes the service's message `id` of `time` (as `serviceRow` when
    // given: a voice naming the service's recording); it goes when a fetch stored the
    // message first.
    void confirmRow(const ActionSession& session, std::int64_t rowId, const std::string& id, const std::string& time,
                    const platform::Json& serviceRow = {});
    // The row shows its resend mark.
    void markFailed(const ActionSession& session, std::int64_t rowId);
    // The row is deleted here only (the service never held it, or the person gave it up).
    void deleteRow(std::int64_t rowId, const ActionSession& session = ActionSession());
    // A send still unknown after a resend: its journal entry now names the resent row (in
    // `rowRecord`), whose resend looks it up again; what was sent and the baseline stay the
    // first send's.
    void unknownSendNames(const store_action::Entry& entry, const platform::Json& rowRecord);
    // The row's send is on its way in this run, or no longer; its lookup is, or no longer.
    void rowSending(std::int64_t rowId, bool sending);
    void rowLookedUp(std::int64_t rowId, bool lookingUp);
    // A page of messages of the service stored for the session's user (a message already
    // stored, or deleted in this run, is left out). Nothing when nothing could be stored;
    // otherwise whether it brought a message of one's own new to the table.
    std::optional<bool> storeMessages(const ActionSession& session, const platform::Json& messages);
    // The service deleted the message.
    void messageDeleted(const ActionSession& session, const std::string& messageId);
    // A page of the service that covers the place of these stored messages no longer lists
    // them: they go from the table (a later page that lists one stores it again).
    void messagesGone(const ActionSession& session, const std::vector<std::int64_t>& messageIds);
    // The service removed the conversation of the message centre's `row`: its cached
    // messages go and the row leaves every list (ConversationRemoved).
    void conversationRemoved(const ActionSession& session, const platform::Json& row);
    // The person opened the conversation, shown by `thread` (when the chat holds one) and
    // listed with its newest message at `listedTime`: its read mark goes (ChatReadMarks.h),
    // told to `done`. Messages of the other side a fetch brings while a chat shows them are
    // marked read from publishRows, through the same home.
    void readOpened(const ChatConversation& conversation, const std::shared_ptr<ChatThread>& thread,
                    const std::string& listedTime, store_action::Done done);
    // The service took the conversation's read mark (Read).
    void readConfirmed(const ActionSession& session, const ChatConversation& conversation);
    // A reply for `list` taken by the one page merge, each row the store's record of the
    // conversation it names (Conversations, when the page held rows): the first page again
    // (`firstPage`) in place of the rows when it brings any (an empty one leaves them), a
    // further page after them. A conversation the page names twice is one row; a row that
    // names a listed one and shows nothing of it (ids and nulls) leaves it as it was.
    PageResult conversationsPage(const ActionSession& session, ConversationList& list, const platform::Json& reply,
                                 bool firstPage);
    // The fetch of `thread` ended (FetchEnded).
    void fetchEnded(const ActionSession& session, const ChatThread& thread, bool newerStored);

    // Tests: forgets what this run had on its way.
    void resetForTests();

    // Posted after a read mark the service confirmed (the message centre reloads).
    static constexpr const char* kChatReaded = "chatReaded";
    static constexpr const char* kReloadTimer = "reloadTimer";

    static constexpr const char* kFriendDeleted = "nativeReceiversHaveChanged_hd";

private:
    ChatStore();
    // Lists the thread's rows again from the table (from the oldest one listed on).
    void refill(ChatThread& thread);
    void computeIds(ChatThread& thread);
    // The list rows of the thread's conversation show the chat as it stands: its newest
    // message and time (unless a row holds a newer one), and nothing unread, since the open
    // chat shows it. Answers the keys of the rows that changed and adds the unread counts
    // they held to `unreadRead`.
    std::vector<std::string> followChat(const ChatThread& thread, long long& unreadRead);
    // The threads still held.
    std::vector<std::shared_ptr<ChatThread>> liveThreads();
    std::vector<std::shared_ptr<ConversationList>> liveLists();
    // The key a row of a list is kept under: its identity, else a name of its own.
    std::string keyOf(const ConversationRow& record, const ConversationList* unlessIn = nullptr);
    // Takes rows out of every list (those `leaves` says go) and publishes the change.
    void dropConversations(const std::string& userId, const std::function<bool(const ConversationRow&)>& leaves,
                           ChatChange::Kind kind);

    ChangeFeed<ChatChange> changes_;
    std::vector<std::weak_ptr<ChatThread>> threads_;
    // Messages deleted in this run: a page asked for before the delete and answered after it
    // still lists them, and must not bring them back.
    std::set<std::string> deletedMessages_;
    // The conversation lists still held, and the records of their rows by identity.
    std::vector<std::weak_ptr<ConversationList>> lists_;
    std::shared_ptr<ConversationList::Rows> rowsById_;
    // Names given to held rows that name no conversation.
    long long unnamedRows_ = 0;
    // The store's own observers: the notifications other code hears of its changes, and a
    // friend deleted in the contacts.
    std::shared_ptr<void> notices_;
    platform::ObserverToken friendDeleted_;
    std::shared_ptr<ChatRecordCache> records_;
    // The conversations' read marks.
    ChatReadMarks readMarks_;
    // Rows whose send is on its way in this run, and rows whose send is being looked up.
    std::set<std::int64_t> sending_;
    std::set<std::int64_t> lookingUp_;
};
