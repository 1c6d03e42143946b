#include "chat/ChatStore.h"

#include "chat/ChatConversationActions.h"
#include "chat/ChatMessages.h"

#include "core/MVTAccount.h"
#include "core/MVTtirraDataBase.h"
#include "core/MessageRecord.h"
#include "core/Records.h"
#include "store/PageRead.h"
#include "store/StoreAction.h"

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {
// A temporary row whose id is taken moves on to the next id, a bounded number of times.
constexpr int kChatTemporaryIdTries = 1000;
}  // namespace

bool ChatThread::isReceived(const MVTMessageRow& row) {
    return std::to_string(row.status).find('0') != std::string::npos;
}

ChatStore& ChatStore::shared() {
    static ChatStore store;
    return store;
}

ChatStore::ChatStore() {
    // What other code hears of the store's changes is posted here, once for each change.
    notices_ = changes_.observe([](const ChatChange& change) {
        if (change.kind != ChatChange::Kind::Read) return;
        // The message centre reloads and the tab bar's poll starts over.
        auto& centre = NotificationCenter::defaultCenter();
        centre.postNotification(kChatReaded);
        centre.postNotification(kReloadTimer);
    });
    // A friend deleted in the contacts: the conversation with them leaves the lists. Its
    // "userId" names them; a notice without one names nobody (it would match every group
    // and notice row, which have no "uid").
    friendDeleted_ = NotificationCenter::defaultCenter().addObserver(kFriendDeleted, [this](const Notification& note) {
        const std::string friendId = visibleTextOf(note.object, "userId");
        if (friendId.empty()) return;
        dropConversations(
            MVTAccount::sharedInstance().userId().value_or(""),
            [&friendId](const ConversationRow& row) {
                const Json& uid = valueFor(row.raw, "uid");
                return row.person.uid == friendId || (uid.is_number() && integerValue(uid) == integerValue(friendId));
            },
            ChatChange::Kind::Conversations);
    });
}

std::optional<std::string> ChatThread::newerThanIdOf(
    const ChatMessages& rows, const std::function<std::optional<std::int64_t>()>& receivedBefore) {
    // The newest message of the other side; else the newest confirmed one. A temporary
    // id (a row still being sent, or failed) is a time, not a service id: never sent.
    // Read from the stored rows: no message becomes a record for this.
    for (std::size_t i = rows.size(); i-- > 0;)
        if (isReceived(rows.row(i))) return std::to_string(rows.row(i).msgid);
    if (receivedBefore)
        if (auto received = receivedBefore()) return std::to_string(*received);
    for (std::size_t i = rows.size(); i-- > 0;)
        if (rows.row(i).issuccess == 1) return std::to_string(rows.row(i).msgid);
    return std::nullopt;
}

const ChatThread& ChatThread::none() {
    static const ChatThread empty(ChatConversation{}, "");
    return empty;
}

std::int64_t ChatThread::temporaryId() const {
    if (empty()) return static_cast<std::int64_t>(std::floor(platform::Clock::current()->now()));
    return platform::integerValue(row(size() - 1).sendTime) + 1;
}

namespace {

// The lists a screen still holds; those let go leave `held`.
template <class List>
std::vector<std::shared_ptr<List>> stillHeld(std::vector<std::weak_ptr<List>>& held) {
    std::vector<std::shared_ptr<List>> live;
    std::erase_if(held, [&live](const std::weak_ptr<List>& weak) {
        auto list = weak.lock();
        if (!list) return true;
        live.push_back(std::move(list));
        return false;
    });
    return live;
}

}  // namespace

std::vector<std::shared_ptr<ChatThread>> ChatStore::liveThreads() {
    auto live = stillHeld(threads_);
    // No chat is open: the records go with the last one.
    if (live.empty()) records_.reset();
    return live;
}

void ChatStore::computeIds(ChatThread& thread) {
    thread.newerThan_.clear();
    thread.olderThan_.clear();
    if (thread.messages().empty()) return;
    thread.olderThan_ = std::to_string(thread.messages().row(0).msgid);
    // The other side's newest may be among the stored rows not listed yet.
    std::function<std::optional<std::int64_t>()> receivedBefore;
    if (thread.olderBefore_)
        receivedBefore = [&thread] {
            const ChatConversation& c = thread.conversation_;
            return MVTtirraDataBase::selectMSGReceivedIdBefore(thread.userId_, c.key, c.forum(), c.fieldId,
                                                               *thread.olderBefore_);
        };
    thread.newerThan_ = ChatThread::newerThanIdOf(thread.messages(), receivedBefore).value_or("");
}

void ChatStore::refill(ChatThread& thread) {
    const ChatConversation& c = thread.conversation_;
    std::vector<MVTMessageRow> rows =
        thread.olderBefore_
            ? MVTtirraDataBase::selectMSGKeyRowsFrom(thread.userId_, c.key, c.forum(), c.fieldId, *thread.olderBefore_)
            : MVTtirraDataBase::selectMSGKeyRowswith(thread.userId_, c.key, c.forum(), c.fieldId);
    thread.messages() = ChatMessages(std::move(rows), records_, &MVTtirraDataBase::completeMSGRows);
    thread.messages().sortBySendTime();
    computeIds(thread);
}

std::shared_ptr<ChatThread> ChatStore::openThread(const ChatConversation& conversation) {
    const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
    auto thread = std::shared_ptr<ChatThread>(new ChatThread(conversation, userId));
    liveThreads();
    if (!records_) records_ = std::make_shared<ChatRecordCache>();
    auto newest = [&] {
        auto page = MVTtirraDataBase::selectMSGKeyPageBefore(userId, conversation.key, conversation.forum(),
                                                             conversation.fieldId, std::nullopt, kLocalPage);
        thread->olderBefore_ = std::move(page.olderBefore);
        thread->messages() = ChatMessages(std::move(page.rows), records_, &MVTtirraDataBase::completeMSGRows);
    };
    newest();
    if (settleStranded(thread->messages())) newest();
    thread->messages().sortBySendTime();
    computeIds(*thread);
    threads_.push_back(thread);
    // The lists show the conversation read from now on. What they counted unread was taken
    // off the tab's badge by the tap that opened it.
    long long counted = 0;
    ChatChange listed;
    listed.kind = ChatChange::Kind::Conversations;
    listed.userId = userId;
    listed.identities = followChat(*thread, counted);
    if (!listed.identities.empty()) changes_.publish(listed);
    return thread;
}

std::vector<std::string> ChatStore::followChat(const ChatThread& thread, long long& unreadRead) {
    std::vector<std::string> changed;
    if (!rowsById_) return changed;
    const std::string identity = ChatConversation::identityOfRow(thread.conversation_.listRow());
    if (identity.empty()) return changed;
    const ChatMessages& rows = thread;
    const Json* newest = rows.empty() ? nullptr : &rows.back().raw;
    for (auto& [key, record] : *rowsById_) {
        if (ChatConversation::identityOfRow(record->raw) != identity) continue;
        Json row = record->raw;
        if (record->unreadCount() > 0) {
            unreadRead += record->unreadCount();
            row["unreadCount"] = row["unreadCount"].is_string() ? Json("0") : Json(0);
        }
        // The chat's newest message, unless the row already shows a newer one.
        const auto shownTime = visibleTimeOf(valueFor(row, "sendTime"));
        const auto newestTime = newest ? visibleTimeOf(valueFor(*newest, "sendTime")) : std::nullopt;
        if (newestTime && (!shownTime || *newestTime >= *shownTime)) {
            for (const char* field : {"msg", "sendTime", "attachments"}) {
                const Json& value = valueFor(*newest, field);
                if (value.is_discarded()) row.erase(field);
                else row[field] = value;
            }
        }
        if (row == record->raw) continue;
        record = std::make_shared<const ConversationRow>(ConversationRow::fromJson(row));
        changed.push_back(key);
    }
    return changed;
}

std::size_t ChatStore::readOlder(ChatThread& thread) {
    if (!thread.olderBefore_) return 0;
    const ChatConversation& c = thread.conversation_;
    auto page = MVTtirraDataBase::selectMSGKeyPageBefore(thread.userId_, c.key, c.forum(), c.fieldId,
                                                         thread.olderBefore_, kLocalPage);
    thread.olderBefore_ = std::move(page.olderBefore);
    const std::size_t added = page.rows.size();
    if (added == 0) return 0;
    thread.messages().prepend(std::move(page.rows));
    computeIds(thread);
    return added;
}

void ChatStore::left(const ChatConversation& conversation) {
    MVTtirraDataBase::setunread(MVTAccount::sharedInstance().userId().value_or(""), conversation.key,
                                conversation.forum(), conversation.fieldId);
}

bool ChatStore::isWaiting(std::int64_t rowId) const { return sending_.count(rowId) || lookingUp_.count(rowId); }

bool ChatStore::settleStranded(const ChatMessages& rows) {
    bool settled = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MVTMessageRow& row = rows.row(i);
        if (row.issuccess != 2 || isWaiting(row.nid)) continue;
        // Its send ended with an earlier session or run that left no note of it: it failed,
        // and can be sent again or deleted.
        MVTtirraDataBase::updateMSGList(row.nid, "", "");
        settled = true;
    }
    return settled;
}

// ---- Effects

void ChatStore::publishRows(const ActionSession& session) {
    if (!session.current()) return;
    // Each open thread of the user is read again; a change names the rows that came, went
    // or changed, per conversation.
    std::map<std::string, std::set<std::int64_t>> changed;
    std::vector<std::string> order;
    // The threads whose rows changed, and the conversations where a message of the other
    // side came while the chat shows them: read there and then.
    std::vector<std::shared_ptr<ChatThread>> followed;
    std::vector<std::shared_ptr<ChatThread>> readHere;
    auto keysOf = [](const MVTMessageRow& row) { return std::tuple(row.msgid, row.issuccess, row.sendTime, row.status); };
    for (const auto& thread : liveThreads()) {
        if (thread->userId_ != session.userId()) continue;
        std::map<std::int64_t, decltype(keysOf(MVTMessageRow{}))> before;
        for (std::size_t i = 0; i < thread->messages().size(); ++i) before[thread->messages().row(i).nid] = keysOf(thread->messages().row(i));
        refill(*thread);
        const std::string identity = thread->conversation_.identity();
        if (!changed.count(identity)) order.push_back(identity);
        auto& rows = changed[identity];
        const std::size_t changedBefore = rows.size();
        bool received = false;
        for (std::size_t i = 0; i < thread->messages().size(); ++i) {
            const MVTMessageRow& row = thread->messages().row(i);
            auto was = before.find(row.nid);
            if (was == before.end() || was->second != keysOf(row)) rows.insert(row.nid);
            if (was == before.end() && ChatThread::isReceived(row)) received = true;
            if (was != before.end()) before.erase(was);
        }
        for (const auto& [nid, keys] : before) rows.insert(nid);
        if (rows.size() > changedBefore) followed.push_back(thread);
        if (received) readHere.push_back(thread);
    }
    // A row that changed is made again the next time it is drawn.
    if (records_)
        for (const auto& [identity, rows] : changed)
            for (std::int64_t nid : rows) records_->erase(nid);
    for (const std::string& identity : order) {
        const auto& rows = changed[identity];
        if (rows.empty()) continue;
        ChatChange change;
        change.kind = ChatChange::Kind::Rows;
        change.userId = session.userId();
        change.conversation = identity;
        change.rows.assign(rows.begin(), rows.end());
        // The conversation's rows in the lists follow the chat in the same change.
        for (const auto& thread : followed)
            if (thread->conversation_.identity() == identity)
                for (std::string& key : followChat(*thread, change.unreadRead))
                    if (std::find(change.identities.begin(), change.identities.end(), key) == change.identities.end())
                        change.identities.push_back(std::move(key));
        changes_.publish(change);
    }
    // The service counts them read too, so that its lists and the tab's count agree.
    for (const auto& thread : readHere) readMarks_.received(thread);
}

std::int64_t ChatStore::storeTemporaryRow(const ActionSession& session, Json& row, std::optional<std::int64_t> replacing) {
    if (replacing) MVTtirraDataBase::deleteMSGRow(*replacing);
    std::int64_t rowId = -1;
    for (int attempt = 0; attempt < kChatTemporaryIdTries && rowId == -1; ++attempt) {
        rowId = MVTtirraDataBase::insertMSGtablewith(Json::array({row}), session.userId());
        if (rowId != -1) break;
        // The id is taken (a message of the service, or another send of the same second):
        // the row takes the next one rather than being lost.
        const std::string next = std::to_string(integerValue(textOf(row, "id")) + 1);
        row["id"] = next;
        row["sendTime"] = next;
    }
    // A resend's failed row went all the same.
    if (rowId == -1) publishRows(session);
    return rowId;
}

void ChatStore::confirmRow(const ActionSession& session, std::int64_t rowId, const std::string& id,
                           const std::string& time, const Json& serviceRow) {
    if (MVTtirraDataBase::isExitMSGList(id)) {
        // A fetch stored it first.
        MVTtirraDataBase::deleteMSGRow(rowId);
    } else if (serviceRow.is_object()) {
        MVTtirraDataBase::deleteMSGRow(rowId);
        MVTtirraDataBase::insertMSGtablewith(Json::array({serviceRow}), session.userId());
    } else {
        // Confirmed under the service's id.
        MVTtirraDataBase::updateMSGList(rowId, time, id);
    }
    publishRows(session);
}

void ChatStore::deleteRow(std::int64_t rowId, const ActionSession& session) {
    MVTtirraDataBase::deleteMSGRow(rowId);
    publishRows(session);
}

void ChatStore::unknownSendNames(const store_action::Entry& entry, const Json& rowRecord) {
    Json record = entry.record;
    for (const char* key : {"conversation", "rowId", "temporaryTime"}) record[key] = valueFor(rowRecord, key);
    MVTtirraDataBase::updateJournalEntry(entry.key, "unknown", record);
}

void ChatStore::rowSending(std::int64_t rowId, bool sending) {
    if (sending)
        sending_.insert(rowId);
    else
        sending_.erase(rowId);
}

void ChatStore::rowLookedUp(std::int64_t rowId, bool lookingUp) {
    if (lookingUp)
        lookingUp_.insert(rowId);
    else
        lookingUp_.erase(rowId);
}

std::optional<bool> ChatStore::storeMessages(const ActionSession& session, const Json& page) {
    bool ownNew = false;
    Json messages = page;
    if (page.is_array()) {
        messages = Json::array();
        for (const Json& message : page)
            if (!message.is_object() || !deletedMessages_.count(textOf(message, "id"))) messages.push_back(message);
        for (const Json& message : messages)
            if (ChatMessage::fromJson(message).mine && !MVTtirraDataBase::isExitMSGList(textOf(message, "id")))
                ownNew = true;
    }
    // Stored one by one in one transaction: a message already cached fails alone.
    if (MVTtirraDataBase::insertMSGtable(messages, session.userId()) == -1) return std::nullopt;
    return ownNew;
}

void ChatStore::markFailed(const ActionSession& session, std::int64_t rowId) {
    MVTtirraDataBase::updateMSGList(rowId, "", "");
    publishRows(session);
}

void ChatStore::messageDeleted(const ActionSession& session, const std::string& messageId) {
    deletedMessages_.insert(messageId);
    MVTtirraDataBase::deleteMSGListwith(messageId);
    publishRows(session);
}

void ChatStore::messagesGone(const ActionSession& session, const std::vector<std::int64_t>& messageIds) {
    if (messageIds.empty()) return;
    for (std::int64_t id : messageIds) MVTtirraDataBase::deleteMSGListwith(std::to_string(id));
    publishRows(session);
}

void ChatStore::conversationRemoved(const ActionSession& session, const Json& row) {
    if (row.contains("fieldId"))
        MVTtirraDataBase::deleteMSGListwith(session.userId(), "", std::string(textOf(row, "forumId")),
                                            textOf(row, "fieldId"));
    else
        MVTtirraDataBase::deleteMSGListwith(session.userId(), Person::fromJson(row).uid, std::nullopt, "");
    if (!session.current()) return;
    // The list may have been reloaded while the request ran: the row goes, found by what it
    // is, not by where it stood. A row that names nothing is only ever itself (two such rows
    // are not one).
    const std::string swiped = ConversationRow::identityOf(row);
    const std::string type = textOf(row, "type");
    dropConversations(
        session.userId(),
        [&](const ConversationRow& candidate) {
            return candidate.raw == row || (!swiped.empty() && candidate.type == type && candidate.identity == swiped);
        },
        ChatChange::Kind::ConversationRemoved);
    publishRows(session);
}

void ChatStore::readConfirmed(const ActionSession& session, const ChatConversation& conversation) {
    if (!session.current()) return;
    // Every list shows the conversation read at once (the lists then read the service again,
    // told by the notice posted from the read change).
    const std::string identity = ChatConversation::identityOfRow(conversation.listRow());
    ChatChange listed;
    listed.kind = ChatChange::Kind::Conversations;
    listed.userId = session.userId();
    if (rowsById_ && !identity.empty())
        for (auto& [key, record] : *rowsById_) {
            if (record->unreadCount() == 0 || ChatConversation::identityOfRow(record->raw) != identity) continue;
            Json row = record->raw;
            row["unreadCount"] = row["unreadCount"].is_string() ? Json("0") : Json(0);
            record = std::make_shared<const ConversationRow>(ConversationRow::fromJson(row));
            listed.identities.push_back(key);
        }
    if (!listed.identities.empty()) changes_.publish(listed);
    ChatChange change;
    change.kind = ChatChange::Kind::Read;
    change.userId = session.userId();
    change.conversation = conversation.identity();
    changes_.publish(change);
}

PageResult ChatStore::conversationsPage(const ActionSession& session, ConversationList& list, const Json& reply,
                                        bool firstPage) {
    pages::KeyedRules<std::string> rules;
    rules.shape = ListShape::identifiedBy(ConversationRow::identityOf);
    rules.placement = firstPage ? pages::Placement::Renew : pages::Placement::After;
    rules.keyOf = [](const Json& row) -> std::optional<std::string> {
        std::string identity = ConversationRow::identityOf(row);
        if (identity.empty()) return std::nullopt;
        return identity;
    };
    // A row keeps what it gives no value for from the row this list shows (or an earlier row
    // of the page); a record only another list shows is another user's, or stale.
    const std::set<std::string> listed(list.ids_.begin(), list.ids_.end());
    std::set<std::string> filed;
    rules.keep = [&](const std::string& key, Json row) {
        auto& held = (*rowsById_)[key];
        if (held && (listed.count(key) || filed.count(key))) row = listmerge::keepingValues(std::move(row), held->raw);
        filed.insert(key);
        if (held && held->raw == row) return false;
        const bool changed = held != nullptr;
        held = std::make_shared<const ConversationRow>(ConversationRow::fromJson(row));
        return changed;
    };
    std::vector<std::string> changed;
    PageResult taken = pages::merge(list.ids_, reply, rules, changed);
    if (!taken.taken || taken.received == 0) return taken;
    liveLists();
    // The rows that came, went or changed, for every list that shows them.
    const std::set<std::string> after(list.ids_.begin(), list.ids_.end());
    std::set<std::string> moved(changed.begin(), changed.end());
    for (const std::string& key : after)
        if (!listed.count(key)) moved.insert(key);
    for (const std::string& key : listed)
        if (!after.count(key)) moved.insert(key);
    ChatChange change;
    change.kind = ChatChange::Kind::Conversations;
    change.userId = session.userId();
    change.identities.assign(moved.begin(), moved.end());
    changes_.publish(change);
    return taken;
}

void ChatStore::fetchEnded(const ActionSession& session, const ChatThread& thread, bool newerStored) {
    ChatChange change;
    change.kind = ChatChange::Kind::FetchEnded;
    change.userId = session.userId();
    change.conversation = thread.conversation_.identity();
    change.thread = &thread;
    change.newerStored = newerStored;
    changes_.publish(change);
}

// ---- The conversation lists

std::string ConversationList::nextPageAfter() const {
    for (std::size_t i = ids_.size(); i-- > 0;)
        if (const auto& row = at(i); !row.id.empty()) return row.id;
    return "";
}

std::vector<ConversationRow> ConversationList::searchRows(const std::string& text,
                                                         const std::vector<ConversationRow>& contacts) const {
    std::vector<ConversationRow> rows;
    std::vector<long long> withConversation;
    for (const auto& row : *this) {
        if (!row.nameIsText || row.person.name.find(text) == std::string::npos) continue;
        rows.push_back(row);
        withConversation.push_back(row.person.uidNumber());
    }
    for (const auto& contact : contacts) {
        const long long userId = contact.person.uidNumber();
        if (std::find(withConversation.begin(), withConversation.end(), userId) == withConversation.end())
            rows.push_back(contact);
    }
    return rows;
}

std::vector<std::shared_ptr<ConversationList>> ChatStore::liveLists() {
    auto live = stillHeld(lists_);
    // The records no list holds go.
    if (rowsById_) {
        std::set<std::string> held;
        for (const auto& list : live) held.insert(list->ids_.begin(), list->ids_.end());
        std::erase_if(*rowsById_, [&held](const auto& entry) { return !held.count(entry.first); });
    }
    return live;
}

std::shared_ptr<ConversationList> ChatStore::makeConversationList() {
    if (!rowsById_) rowsById_ = std::make_shared<ConversationList::Rows>();
    auto list = std::shared_ptr<ConversationList>(new ConversationList(rowsById_));
    list->userId_ = MVTAccount::sharedInstance().userId().value_or("");
    liveLists();
    lists_.push_back(list);
    return list;
}

std::shared_ptr<ConversationList> ChatStore::makeConversationList(const ConversationList& from, bool conversationsOnly) {
    auto list = makeConversationList();
    bool skippedCourses = false, skippedNotices = false;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (conversationsOnly) {
            const std::string& type = from.at(i).type;
            if (!skippedCourses && type.find("message") != std::string::npos) {
                skippedCourses = true;
                continue;
            }
            if (!skippedNotices && type.find("notice") != std::string::npos) {
                skippedNotices = true;
                continue;
            }
        }
        list->ids_.push_back(from.idAt(i));
    }
    return list;
}

void ChatStore::dropConversations(const std::string& userId, const std::function<bool(const ConversationRow&)>& leaves,
                                  ChatChange::Kind kind) {
    ChatChange change;
    change.kind = kind;
    change.userId = userId;
    for (const auto& list : liveLists()) {
        if (list->userId_ != userId) continue;
        // The first row that leaves, as a swipe or a deleted friend names one.
        for (std::size_t i = 0; i < list->size(); ++i)
            if (leaves(list->at(i))) {
                change.identities.push_back(list->ids_[i]);
                list->ids_.erase(list->ids_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    liveLists();
    changes_.publish(change);
}

std::string ChatStore::keyOf(const ConversationRow& record, const ConversationList* unlessIn) {
    if (record.identity.empty() || (unlessIn && unlessIn->contains(record.identity)))
        return "held:" + std::to_string(++unnamedRows_);
    return record.identity;
}

void ChatStore::hold(ConversationList& list, const Json& rows) {
    list.ids_.clear();
    if (rows.is_array())
        for (const Json& row : rows) {
            if (!row.is_object()) continue;
            auto record = std::make_shared<const ConversationRow>(ConversationRow::fromJson(row));
            const std::string key = keyOf(*record, &list);
            (*rowsById_)[key] = record;
            list.ids_.push_back(key);
        }
    liveLists();
}

void ChatStore::courseCentreSeen(const std::string& identity) {
    if (!rowsById_) return;
    auto found = rowsById_->find(identity);
    if (found == rowsById_->end()) return;
    Json row = found->second->raw;
    row["hasNew"] = "0";
    found->second = std::make_shared<const ConversationRow>(ConversationRow::fromJson(row));
    ChatChange change;
    change.kind = ChatChange::Kind::Conversations;
    change.userId = MVTAccount::sharedInstance().userId().value_or("");
    change.identities = {identity};
    changes_.publish(change);
}

void ChatStore::readOpened(const ChatConversation& conversation, const std::shared_ptr<ChatThread>& thread,
                           const std::string& listedTime, store_action::Done done) {
    readMarks_.opened(conversation, thread, listedTime, std::move(done));
}

void ChatStore::resetForTests() {
    readMarks_.clear();
    sending_.clear();
    lookingUp_.clear();
    deletedMessages_.clear();
    store_action::forgetForTests();
}
