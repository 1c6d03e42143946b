#include "chat/ChatStore.h"

#include "chat/ChatFiles.h"
#include "chat/ChatMessages.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/MessageRecord.h"
#include "core/Records.h"
#include "core/Routes.h"
#include "core/ListMerge.h"
#include "core/ServiceId.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using store_action::Finish;
using store_action::Lookup;

namespace {

// A send waits this long for its reply; a delete and a removal as the Parts time them.
constexpr double kChatSendTimeout = 30;
constexpr double kChatRemoveTimeout = 15;
constexpr double kChatRemoveConversationTimeout = 30;
// A temporary row whose id is taken moves on to the next id, a bounded number of times.
constexpr int kChatTemporaryIdTries = 1000;
// The lookups read pages this large.
constexpr int kChatLookupPage = 50;

std::string chatUploadName(const char* format) {
    std::string name = format;
    if (auto at = name.find("%@"); at != std::string::npos) name.replace(at, 2, MVTPublicMethod::currentDevicemodel());
    return percentEscape(name);
}

std::optional<std::string> chatForumOf(const ChatConversation& conversation) {
    return conversation.group ? std::optional<std::string>(conversation.forumId) : std::nullopt;
}

// The conversation's messages, newest page first, for a lookup.
store_action::ListQuery chatMessagesOf(const std::string& userId, const ChatConversation& conversation) {
    store_action::ListQuery query;
    query.route = &routes::conversation;
    query.values = {userId, conversation.target()};
    if (conversation.group) query.param = Json{{"fieldId", conversation.fieldId}};
    query.limit = kChatLookupPage;
    return query;
}

// The send's row is still there and still waits or failed (row numbers are used again).
bool stillPending(const std::string& userId, const Json& record) {
    const ChatConversation conversation = ChatConversation::fromJson(valueFor(record, "conversation"));
    const std::int64_t rowId = integerValue(valueFor(record, "rowId"));
    const std::string time = textOf(record, "temporaryTime");
    for (const auto& row : MVTtirraDataBase::selectMSGKeyRowswith(userId, conversation.key, chatForumOf(conversation),
                                                                  conversation.fieldId))
        if (row.nid == rowId) return row.issuccess != 1 && std::to_string(row.msgid) == time;
    return false;
}

using store_action::valueOrNull;

// A message as a send compares it: whether it is one's own, the conversation it is filed
// under, its text, the kind of its attachment and a voice's seconds. A message without its
// side compares as nothing.
Json projectMessage(const Json& message) {
    if (!message.is_object() || isNoValue(valueFor(message, "status"))) return Json{{"mine", nullptr}};
    const ChatMessage received = ChatMessage::fromJson(message);
    const std::string where = received.forumId.empty() ? "uid:" + received.sender.uid
                                                       : "forum:" + received.forumId + "/" + received.fieldId;
    return Json{{"mine", received.mine ? "1" : "0"},
                {"where", where},
                {"msg", valueOrNull(valueFor(message, "msg"))},
                {"kind", received.kind()},
                {"duration", received.isVoice() ? Json(received.attachments.front().seconds) : Json()}};
}

// What a send's message shows once the service has it.
Json expectedMessage(const ChatOutgoing& out) {
    return Json{{"mine", "1"},
                {"where", out.conversation.identity()},
                // A picture or a voice without words: its text is nothing to compare.
                {"msg", out.text.empty() ? Json() : Json(out.text)},
                {"kind", out.attachmentType},
                {"duration", out.attachmentType == "audio" && !out.duration.empty() ? Json(out.duration) : Json()}};
}

std::string messagesListOf(const ChatConversation& conversation) { return "messages of " + conversation.identity(); }

// A send an earlier version kept: the row and the conversation as today, its text and the
// kind of its attachment beside them (or under "wire"), and the newest message before it as
// "after".
Json sendOfEarlier(const Json& detail) {
    Json record = detail;
    if (!valueFor(detail, "wire").is_object())
        record["wire"] = Json{{"msg", textOf(detail, "text")}, {"kind", textOf(detail, "kind")}, {"duration", ""}};
    if (!detail.contains("baseline") && !isNoValue(valueFor(detail, "after"))) record["baseline"] = valueFor(detail, "after");
    ChatOutgoing out;
    out.conversation = ChatConversation::fromJson(valueFor(detail, "conversation"));
    out.text = textOf(record["wire"], "msg");
    out.attachmentType = textOf(record["wire"], "kind");
    out.duration = textOf(record["wire"], "duration");
    record["expect"] = expectedMessage(out);
    return record;
}

// A conversation marked read by an earlier version: what it asked.
Json readOfEarlier(const Json& detail) {
    Json record = detail;
    record["asked"] = {{"unread", "0"}};
    record["before"] = {{"unread", "1"}};
    return record;
}

// What a conversation list row is: its group, its person, else its id.
std::string conversationIdentity(const Json& row) {
    if (row.contains("fieldId"))
        return "forum:" + std::to_string(integerValue(valueFor(row, "forumId"))) + "/" +
               std::to_string(integerValue(valueFor(row, "fieldId")));
    if (const std::string uid = visibleTextOf(row, "uid"); !uid.empty()) return "uid:" + uid;
    if (const std::string id = visibleTextOf(row, "id"); !id.empty()) return "id:" + id;
    return "";
}

// The user's conversation list, newest first, paged after the last row's id.
store_action::ListQuery conversationsOf(const std::string& userId) {
    store_action::ListQuery query;
    query.route = &routes::conversations;
    query.values = {userId};
    query.limit = kChatLookupPage;
    query.cursorKey = "id";
    return query;
}

// The user's whole conversation list (its order is the conversations' last messages', so
// only its end covers a conversation), each row named by what it is (its group, its person,
// else its id); a row that names nothing makes the read no whole one.
void readConversations(const std::string& userId, std::function<void(store_action::Read)> told) {
    store_action::readToItsEnd(conversationsOf(userId), [told](store_action::Read read) {
        Json rows = Json::array();
        for (const Json& row : read.rows) {
            const std::string identity = conversationIdentity(row);
            if (identity.empty()) return told(store_action::Read{});
            rows.push_back(Json{{"id", identity}, {"row", row}});
        }
        read.rows = std::move(rows);
        told(std::move(read));
    });
}

// The conversation list's row as a conversation names it.
Json conversationRowOf(const ChatConversation& conversation) {
    return conversation.group ? Json{{"forumId", conversation.forumId}, {"fieldId", conversation.fieldId}}
                              : Json{{"uid", conversation.key}};
}

std::string readItemOf(const ChatConversation& conversation) { return conversation.target() + "/" + conversation.fieldId; }

}  // namespace

namespace chat_actions {

using store_action::Action;
using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;

namespace {
Offer chatOffer() {
    return Offer{.describe = [](const Entry& entry) { return ChatStore::describe(entry); },
                 .again = [](const Entry& entry, auto done) { ChatStore::shared().again(entry, std::move(done)); },
                 .letGo = [](const Entry& entry) { ChatStore::shared().letGo(entry); }};
}
}  // namespace

// A message: the conversation's one message newer than its newest before the send that is
// one's own and shows what went on the wire.
const Action send(
    "chat", "send", routes::chatSend, Proof::NewRow,
    Check{.baseline =
              [](const ActionSession& session, const Entry& entry, std::function<void(Json)> told) {
                  store_action::ListQuery newest =
                      chatMessagesOf(session.userId(), ChatConversation::fromJson(valueFor(entry.record, "conversation")));
                  newest.limit = 1;
                  store_action::newestId(newest, told);
              },
          .read = [](const store_action::Lookup& l, auto told) { ChatStore::shared().readSend(l, told); },
          .project = &projectMessage,
          .list = [](const Entry& e) { return messagesListOf(ChatConversation::fromJson(valueFor(e.record, "conversation"))); },
          .applied = [](const store_action::Lookup& l, const Json& found,
                        auto told) { ChatStore::shared().sendFound(l, found, told); },
          .earlier = &sendOfEarlier},
    [](const ActionSession& session, const Entry& entry, const StoreOutcome& outcome) {
        ChatStore::shared().sendSettledLater(session, entry, outcome);
    },
    chatOffer());
// A message deleted: the conversation, read back past it, no longer lists it. Its removal of
// a message that a send of unknown outcome made settles that send.
const Action remove(
    "chat", "remove", routes::chatRemove, Proof::Gone,
    Check{.read =
              [](const store_action::Lookup& l, auto told) {
                  const ChatConversation conversation = ChatConversation::fromJson(valueFor(l.entry.record, "conversation"));
                  const auto id = idNumberOf(Json(l.entry.item));
                  if (!id || (conversation.key.empty() && conversation.forumId.empty())) return told(store_action::Read{});
                  // From the message itself back: the newer ones say nothing of it.
                  store_action::ListQuery query = chatMessagesOf(l.session.userId(), conversation);
                  query.param["maxIdNotIncludeSelf"] = std::to_string(*id + 1);
                  query.limit = 1;
                  store_action::readCovering(query, l.entry.item, told);
              },
          .list = [](const Entry& e) { return messagesListOf(ChatConversation::fromJson(valueFor(e.record, "conversation"))); },
          .applied =
              [](const store_action::Lookup& l, const Json&, auto told) {
                  ChatStore::shared().removeFound(l);
                  told(Json::object());
              }},
    {}, chatOffer());
// A conversation removed from the message centre is no longer in the user's list.
const Action removeConversation(
    "chat", "remove conversation", routes::conversationRemove, Proof::Gone,
    Check{.read = [](const store_action::Lookup& l, auto told) { readConversations(l.session.userId(), told); },
          .applied =
              [](const store_action::Lookup& l, const Json&, auto told) {
                  ChatStore::shared().removeConversationFound(l);
                  told(Json::object());
              }},
    {}, chatOffer());
// A conversation marked read: the user's list counts nothing unread in it. The app marks it
// by itself as a chat opens: nothing is offered to the person.
const Action read(
    "chat", "read", routes::conversationRead, Proof::State,
    Check{.read =
              [](const store_action::Lookup& l, auto told) {
                  const std::string identity =
                      conversationIdentity(conversationRowOf(ChatConversation::fromJson(valueFor(l.entry.record, "conversation"))));
                  readConversations(l.session.userId(), [identity, told](store_action::Read read) {
                      // The conversation's row; none when the list does not hold it.
                      for (const Json& row : read.rows)
                          if (textOf(row, "id") == identity) read.item = valueFor(row, "row");
                      told(std::move(read));
                  });
              },
          .project =
              [](const Json& row) {
                  const auto unread = countOf(valueFor(row, "unreadCount"));
                  return Json{{"unread", unread ? Json(*unread == 0 ? "0" : "1") : Json()}};
              },
          .applied =
              [](const store_action::Lookup& l, const Json&, auto told) {
                  ChatStore::shared().readFound(l);
                  told(Json::object());
              },
          .earlier = &readOfEarlier});

}  // namespace chat_actions

Json ChatConversation::toJson() const {
    return Json{{"key", key}, {"group", group}, {"forumId", forumId}, {"fieldId", fieldId}};
}

ChatConversation ChatConversation::fromJson(const Json& json) {
    ChatConversation conversation;
    conversation.key = visibleTextOf(json, "key");
    conversation.group = boolValue(valueFor(json, "group"));
    conversation.forumId = visibleTextOf(json, "forumId");
    conversation.fieldId = visibleTextOf(json, "fieldId");
    return conversation;
}

Json ChatOutgoing::temporaryRow() const {
    const std::string time = std::to_string(temporaryId);
    Json row = {{"id", time}, {"sendTime", time}, {"uid", conversation.key}, {"status", "1"}, {"msg", text},
                {"isReaded", "1"}, {"issuccess", "2"}};
    if (attachments.is_array() && !attachments.empty()) row["attachments"] = attachments;
    if (conversation.group) {
        row["fieldId"] = conversation.fieldId;
        row["forumId"] = conversation.forumId;
    }
    return row;
}

Json ChatOutgoing::localAttachment(const std::string& type, const std::string& name, const std::string& duration) {
    Json attachment = {{"id", name}, {"resModuleId", name}, {"type", type}};
    if (type == "audio") attachment["duration"] = duration;
    return attachment;
}

std::optional<ChatOutgoing> ChatOutgoing::typed(std::string text) {
    if (text.empty()) return std::nullopt;
    ChatOutgoing outgoing;
    outgoing.text = std::move(text);
    return outgoing;
}

std::optional<ChatOutgoing> ChatOutgoing::madeHere(const std::string& type, const std::string& fileName,
                                                   std::string bytes) {
    std::string name = fileName;
    const std::string png = ".png";
    if (type == "image" && name.size() >= png.size() && name.compare(name.size() - png.size(), png.size(), png) == 0)
        name.resize(name.size() - png.size());
    if (name.empty()) return std::nullopt;
    ChatOutgoing outgoing;
    if (type == "audio") outgoing.duration = std::to_string(MVTPublicMethod::getVedioLength(name));
    outgoing.attachments.push_back(localAttachment(type, name, outgoing.duration));
    outgoing.attachmentType = type;
    outgoing.fileBytes = std::move(bytes);
    return outgoing;
}

std::optional<ChatOutgoing> ChatOutgoing::forwardOf(const ChatMessage& message) {
    if (message.hasText()) return typed(message.text);
    // A picture goes from its stored copy; without one nothing is sent.
    auto picture = chat_files::keptPictureToSend(message);
    if (!picture) return std::nullopt;
    return madeHere("image", message.attachments.front().id, std::move(*picture));
}

namespace {
// A picture or recording larger than this is not read to go out again.
constexpr std::size_t kChatLargestUpload = 32u * 1024 * 1024;
}  // namespace

std::optional<ChatOutgoing> ChatOutgoing::resendOf(const ChatMessage& message, std::int64_t temporaryId) {
    const std::string kind = message.kind();
    const std::string resource = kind.empty() ? "" : message.attachments.front().resourceId;
    ChatOutgoing outgoing;
    if (kind == "image" || kind == "audio") {
        if (!isPlainServiceId(resource)) return std::nullopt;
        const std::string path =
            kind == "image" ? MVTPublicMethod::getPathByFileName(ChatMessage::kPictureFilePrefix + resource, "png")
                            : MVTPublicMethod::getPathByFileName(resource + "wavToAmr", "amr");
        auto bytes = platform::readFile(path, kChatLargestUpload);
        if (!bytes || bytes->empty()) return std::nullopt;
        outgoing.fileBytes = std::move(*bytes);
    }
    outgoing.temporaryId = temporaryId;
    // The stored attachments go again as they are.
    for (const Attachment& attachment : message.attachments) outgoing.attachments.push_back(attachment.raw);
    outgoing.text = message.text;
    outgoing.attachmentType = kind;
    if (kind == "audio") outgoing.duration = std::to_string(MVTPublicMethod::getVedioLength(resource));
    outgoing.resend = true;
    return outgoing;
}

struct ChatStore::PendingSend {
    ChatOutgoing message;
    Sent row;
    Json record;
    std::function<bool()> voiceMode;
};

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
        if (std::to_string(rows.row(i).status).find('0') != std::string::npos) return std::to_string(rows.row(i).msgid);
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
            return MVTtirraDataBase::selectMSGReceivedIdBefore(thread.userId_, c.key, chatForumOf(c), c.fieldId,
                                                               *thread.olderBefore_);
        };
    thread.newerThan_ = ChatThread::newerThanIdOf(thread.messages(), receivedBefore).value_or("");
}

void ChatStore::refill(ChatThread& thread) {
    const ChatConversation& c = thread.conversation_;
    std::vector<MVTMessageRow> rows =
        thread.olderBefore_
            ? MVTtirraDataBase::selectMSGKeyRowsFrom(thread.userId_, c.key, chatForumOf(c), c.fieldId, *thread.olderBefore_)
            : MVTtirraDataBase::selectMSGKeyRowswith(thread.userId_, c.key, chatForumOf(c), c.fieldId);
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
        auto page = MVTtirraDataBase::selectMSGKeyPageBefore(userId, conversation.key, chatForumOf(conversation),
                                                             conversation.fieldId, std::nullopt, kLocalPage);
        thread->olderBefore_ = std::move(page.olderBefore);
        thread->messages() = ChatMessages(std::move(page.rows), records_, &MVTtirraDataBase::completeMSGRows);
    };
    newest();
    if (settleStranded(thread->messages())) newest();
    thread->messages().sortBySendTime();
    computeIds(*thread);
    threads_.push_back(thread);
    return thread;
}

std::size_t ChatStore::readOlder(ChatThread& thread) {
    if (!thread.olderBefore_) return 0;
    const ChatConversation& c = thread.conversation_;
    auto page = MVTtirraDataBase::selectMSGKeyPageBefore(thread.userId_, c.key, chatForumOf(c), c.fieldId,
                                                         thread.olderBefore_, kLocalPage);
    thread.olderBefore_ = std::move(page.olderBefore);
    const std::size_t added = page.rows.size();
    if (added == 0) return 0;
    thread.messages().prepend(std::move(page.rows));
    computeIds(thread);
    return added;
}

void ChatStore::publishRows(const ActionSession& session) {
    if (!session.current()) return;
    // Each open thread of the user is read again; a change names the rows that came, went
    // or changed, per conversation.
    std::map<std::string, std::set<std::int64_t>> changed;
    std::vector<std::string> order;
    auto keysOf = [](const MVTMessageRow& row) { return std::tuple(row.msgid, row.issuccess, row.sendTime, row.status); };
    for (const auto& thread : liveThreads()) {
        if (thread->userId_ != session.userId()) continue;
        std::map<std::int64_t, decltype(keysOf(MVTMessageRow{}))> before;
        for (std::size_t i = 0; i < thread->messages().size(); ++i) before[thread->messages().row(i).nid] = keysOf(thread->messages().row(i));
        refill(*thread);
            const std::string identity = thread->conversation_.identity();
        if (!changed.count(identity)) order.push_back(identity);
        auto& rows = changed[identity];
        for (std::size_t i = 0; i < thread->messages().size(); ++i) {
            const MVTMessageRow& row = thread->messages().row(i);
            auto was = before.find(row.nid);
            if (was == before.end() || was->second != keysOf(row)) rows.insert(row.nid);
            if (was != before.end()) before.erase(was);
        }
        for (const auto& [nid, keys] : before) rows.insert(nid);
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
        changes_.publish(change);
    }
}

void ChatStore::markFailed(const ActionSession& session, std::int64_t rowId) {
    MVTtirraDataBase::updateMSGList(rowId, "", "");
    publishRows(session);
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

void ChatStore::tellSendOutcome(const StoreOutcome& outcome) {
    if (!outcome.current || outcome.done()) return;
    // The service answered without an id: the row shows its resend mark, nothing more.
    if (outcome.kind == StoreOutcome::Kind::Refused && outcome.failure != RequestFailure::Refused) return;
    if (outcome.kind != StoreOutcome::Kind::Refused && store_action::tellNotDone(outcome)) return;
    // Shown over the window, wherever the user now is.
    AlertView::make(localized("发送失败,请重新发送"), "", {}, localized("确定"))->show();
}

// ---- Sending

std::optional<ChatStore::Sent> ChatStore::send(ChatOutgoing message, std::function<bool()> voiceMode, Done done) {
    return sendAs(store_action::newDraftId(), std::move(message), std::move(voiceMode), std::move(done));
}

std::optional<ChatStore::Sent> ChatStore::sendFrom(const std::shared_ptr<ChatThread>& thread, ChatOutgoing message,
                                                   std::optional<std::int64_t> failedRow,
                                                   std::function<bool()> voiceMode, Done done) {
    if (!thread) return std::nullopt;
    message.conversation = thread->conversation();
    const bool resending = failedRow.has_value();
    const std::weak_ptr<ChatThread> weak = thread;
    auto told = [this, weak, resending, done](const StoreOutcome& outcome) {
        if (outcome.current && outcome.done() && !resending)
            if (auto held = weak.lock()) fetchNewerSoon(held);
        if (done) done(outcome);
    };
    if (resending) return resend(*failedRow, std::move(message), std::move(told));
    return send(std::move(message), std::move(voiceMode), std::move(told));
}

std::optional<ChatStore::Sent> ChatStore::resend(std::int64_t failedRow, ChatOutgoing message, Done done) {
    // A row that is no longer failed when the resend is asked for (a fetch or a lookup found
    // the message on the service while the question was up, or it went) is the message
    // already: nothing goes again.
    if (MVTtirraDataBase::selectMSGSendState(failedRow) != 0) {
        publishRows(ActionSession());
        return std::nullopt;
    }
    // A send of this row whose outcome is unknown goes under the same item: the send path
    // looks it up before anything goes.
    std::string item;
    for (const auto& entry : store_action::unknownEntries(&chat_actions::send))
        if (integerValue(valueFor(entry.record, "rowId")) == failedRow) item = entry.item;
    MVTtirraDataBase::deleteMSGRow(failedRow);
    message.resend = true;
    return sendAs(item.empty() ? store_action::newDraftId() : item, std::move(message), {}, std::move(done));
}

void ChatStore::deleteFailedRow(std::int64_t rowId) {
    MVTtirraDataBase::deleteMSGRow(rowId);
    publishRows(ActionSession());
}

std::optional<ChatStore::Sent> ChatStore::sendAs(std::string item, ChatOutgoing message,
                                                 std::function<bool()> voiceMode, Done done) {
    const ActionSession session;
    Json row = message.temporaryRow();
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
    if (rowId == -1) {
        // A resend's failed row went all the same.
        publishRows(session);
        return std::nullopt;
    }
    auto pending = std::make_shared<PendingSend>();
    pending->row = {rowId, textOf(row, "sendTime")};
    pending->message = std::move(message);
    pending->voiceMode = std::move(voiceMode);
    const ChatOutgoing& out = pending->message;
    const ChatConversation& conversation = out.conversation;
    // What finds the row again, and what went on the wire as the service's messages show it.
    pending->record = {{"conversation", conversation.toJson()},
                       {"rowId", rowId},
                       {"temporaryTime", pending->row.temporaryTime},
                       {"wire",
                        {{"msg", out.text},
                         {"kind", out.attachmentType},
                         {"duration", out.attachmentType == "audio" ? out.duration : std::string()}}}};
    sending_[rowId] = item;

    store_action::Request request;
    request.item = item;
    request.values = {session.userId(), conversation.target()};
    request.record = pending->record;
    request.expect = expectedMessage(out);
    request.options.timeout = kChatSendTimeout;
    request.options.multipart = [pending](HttpMultipartForm& form) {
        const ChatOutgoing& sending = pending->message;
        if (sending.conversation.group) form.appendPart("fieldId", sending.conversation.fieldId);
        if (sending.attachmentType == "audio") {
            form.appendPart("audio", chatUploadName("来自%@的音频.amr"), "application/octet-stream", sending.fileBytes);
            form.appendPart("duration", sending.duration);
        } else if (sending.attachmentType == "image") {
            form.appendPart("image", chatUploadName("来自%@的图片.png"), "application/octet-stream", sending.fileBytes);
        }
        if (!sending.text.empty()) form.appendPart("msg", sending.text);
    };
    // The row is settled by the outcome whoever hears it: the chat may have gone.
    auto told = [this, session, pending, item, done](const StoreOutcome& outcome) {
        sending_.erase(pending->row.rowId);
        rowSettled(session, pending->record, outcome);
        // Still unknown after a resend: the entry now names the new row, whose resend
        // looks it up again.
        if (outcome.unknown())
            if (auto entry = store_action::entryOf(chat_actions::send, item);
                entry && integerValue(valueFor(entry->record, "rowId")) != pending->row.rowId) {
                // What was sent and the baseline stay the first send's.
                Json record = entry->record;
                for (const char* key : {"conversation", "rowId", "temporaryTime"}) record[key] = pending->record[key];
                MVTtirraDataBase::updateJournalEntry(entry->key, "unknown", record);
            }
        if (done) done(outcome);
    };
    store_action::send(
        chat_actions::send, std::move(request),
        [this, pending](const ActionSession& answeredFor, const ServiceReply& reply, Finish finish) {
            sendAnswered(answeredFor, pending, reply, finish);
        },
        told);
    // The temporary row shows at once in every open chat of the conversation.
    publishRows(session);
    return pending->row;
}

void ChatStore::sendAnswered(const ActionSession& session, const std::shared_ptr<PendingSend>& pending,
                             const ServiceReply& reply, const Finish& finish) {
    const ChatOutgoing& message = pending->message;
    const std::int64_t rowId = pending->row.rowId;
    const Json& json = reply.json();
    const Json& idValue = json.is_object() ? valueFor(json, "id") : Json();
    const std::string id = textOf(idValue);
    if (MVTPublicMethod::stringIsClassNull(idValue) || integerValue(id) <= 0) {
        // No usable id: the row fails (rowSettled), without an alert.
        return finish(store_action::refusal(session, reply));
    }
    // A reply without a time keeps the time the row was shown with.
    const Json& timeValue = valueFor(json, "time");
    const std::string time = isNoValue(timeValue) || integerValue(textOf(timeValue)) <= 0 ? "" : textOf(timeValue);
    // A voice row names the service's recording only while its chat is open and still
    // records voices; otherwise it keeps the local one, which plays as well.
    const bool replaceVoice = !message.resend && session.current() && pending->voiceMode && pending->voiceMode();
    if (MVTtirraDataBase::isExitMSGList(id)) {
        // A fetch stored it first.
        MVTtirraDataBase::deleteMSGRow(rowId);
    } else if (replaceVoice && message.attachmentType == "audio" && !time.empty() && !isNoValue(valueFor(json, "resId"))) {
        MVTtirraDataBase::deleteMSGRow(rowId);
        Json attachment = {{"id", id}, {"type", "audio"}, {"resModuleId", textOf(json, "resId")}};
        if (!message.duration.empty()) attachment["duration"] = message.duration;
        Json row = {{"id", id},         {"uid", message.conversation.key}, {"status", "1"},    {"msg", ""},
                    {"sendTime", time}, {"attachments", Json::array({attachment})}, {"isReaded", "1"},
                    {"issuccess", "1"}};
        if (message.conversation.group) {
            row["fieldId"] = message.conversation.fieldId;
            row["forumId"] = message.conversation.forumId;
        }
        MVTtirraDataBase::insertMSGtablewith(Json::array({row}), session.userId());
    } else {
        // Confirmed under the service's id.
        MVTtirraDataBase::updateMSGList(rowId, time.empty() ? pending->row.temporaryTime : time, id);
    }
    publishRows(session);
    StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::Done, session, {{"id", id}, {"time", time}});
    outcome.reply = json;
    outcome.result = id;
    finish(std::move(outcome));
}

void ChatStore::confirmRow(const ActionSession& session, const Json& record, const std::string& id,
                           const std::string& time) {
    if (!stillPending(session.userId(), record)) return;
    const std::int64_t rowId = integerValue(valueFor(record, "rowId"));
    if (MVTtirraDataBase::isExitMSGList(id)) {
        // A fetch stored it first.
        MVTtirraDataBase::deleteMSGRow(rowId);
    } else {
        MVTtirraDataBase::updateMSGList(rowId, integerValue(time) > 0 ? time : textOf(record, "temporaryTime"), id);
    }
    publishRows(session);
}

void ChatStore::rowSettled(const ActionSession& session, const Json& record, const StoreOutcome& outcome) {
    if (outcome.done()) {
        // Found by a lookup made for another row of the same message (an earlier send whose
        // outcome was unknown): this row becomes it too.
        const std::string id = textOf(outcome.fields, "id");
        if (integerValue(id) > 0) return confirmRow(session, record, id, textOf(outcome.fields, "time"));
        // Sent, and since deleted by the person: its row goes too.
        if (valueFor(outcome.fields, "removed").is_object() && stillPending(session.userId(), record)) {
            MVTtirraDataBase::deleteMSGRow(integerValue(valueFor(record, "rowId")));
            publishRows(session);
        }
        return;
    }
    // Not sent, refused or unknown: the row shows its resend mark.
    if (stillPending(session.userId(), record)) markFailed(session, integerValue(valueFor(record, "rowId")));
}

void ChatStore::readSend(const Lookup& lookup, std::function<void(store_action::Read)> told) {
    const ChatConversation conversation = ChatConversation::fromJson(valueFor(lookup.entry.record, "conversation"));
    if (conversation.key.empty() && conversation.forumId.empty()) return told(store_action::Read{});
    // Its row waits for the lookup: it is not one an earlier run left stranded.
    const std::int64_t rowId = integerValue(valueFor(lookup.entry.record, "rowId"));
    lookingUp_.insert(rowId);
    store_action::readNewer(chatMessagesOf(lookup.session.userId(), conversation), lookup.entry,
                            [this, rowId, told](store_action::Read read) {
                                lookingUp_.erase(rowId);
                                told(std::move(read));
                            });
}

void ChatStore::sendFound(const Lookup& lookup, const Json& found, std::function<void(Json fields)> told) {
    const std::string id = textOf(found, "id"), time = textOf(found, "sendTime");
    confirmRow(lookup.session, lookup.entry.record, id, time);
    told({{"id", id}, {"time", time}});
}

std::string ChatStore::describe(const store_action::Entry& entry) {
    using store_action::inWords;
    const Json& record = entry.record;
    if (entry.action == chat_actions::send.name()) {
        // Sent again from its row: a row gone (deleted, or found meanwhile) is nothing to send.
        if (!stillPending(entry.userId, record)) return "";
        const std::string kind = textOf(entry.wire(), "kind");
        if (kind == "image") return localized("一张图片");
        if (kind == "audio") return localized("一段语音");
        return inWords("消息“%@”", "一条消息", visibleTextOf(entry.wire(), "msg"));
    }
    if (entry.action == chat_actions::remove.name())
        return inWords("删除消息“%@”", "删除一条消息", visibleTextOf(record, "text"));
    if (entry.action == chat_actions::removeConversation.name())
        return inWords("删除与“%@”的会话", "删除一个会话", visibleTextOf(record, "name"));
    return "";
}

void ChatStore::again(const store_action::Entry& entry, Done done) {
    const Json& record = entry.record;
    const ChatConversation conversation = ChatConversation::fromJson(valueFor(record, "conversation"));
    if (entry.action == chat_actions::remove.name()) return removeMessage(conversation, entry.item, std::move(done));
    if (entry.action == chat_actions::removeConversation.name())
        return removeConversation(valueFor(record, "row"), std::move(done));
    if (entry.action == chat_actions::send.name() && stillPending(entry.userId, record)) {
        // The failed row goes again as a new message, from what it carried.
        const std::int64_t rowId = integerValue(valueFor(record, "rowId"));
        for (const Json& row : MVTtirraDataBase::selectMSGListwith(entry.userId, conversation.key, chatForumOf(conversation),
                                                                   conversation.fieldId)) {
            if (integerValue(valueFor(row, "nid")) != rowId) continue;
            const auto now = static_cast<std::int64_t>(std::floor(platform::Clock::current()->now()));
            auto outgoing = ChatOutgoing::resendOf(ChatMessage::fromJson(row), std::max<std::int64_t>(now, integerValue(textOf(row, "sendTime")) + 1));
            if (!outgoing) break;
            outgoing->conversation = conversation;
            if (resend(rowId, std::move(*outgoing), done)) return;
            break;
        }
    }
    // Nothing it kept can be sent again.
    if (done) RunLoop::main().post([done, session = ActionSession(entry.userId)] {
        StoreOutcome told = store_action::outcome(StoreOutcome::Kind::NotSent, session);
        told.why = StoreOutcome::Why::NoAddress;
        done(told);
    });
}

void ChatStore::letGo(const store_action::Entry& entry) {
    if (entry.action != chat_actions::send.name() || !stillPending(entry.userId, entry.record)) return;
    // Not to be sent: its row goes (the service's message, if it has it, comes with a fetch).
    MVTtirraDataBase::deleteMSGRow(integerValue(valueFor(entry.record, "rowId")));
    publishRows(ActionSession(entry.userId));
}

void ChatStore::sendSettledLater(const ActionSession& session, const store_action::Entry& entry,
                                 const StoreOutcome& outcome) {
    rowSettled(session, entry.record, outcome);
    // Not known yet was told when the send ended; what a later lookup finds is told now.
    if (!outcome.unknown()) tellSendOutcome(outcome);
}

// ---- The conversation's rows

Json ChatStore::storableMessages(const Json& reply) {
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

bool ChatStore::fetch(const std::shared_ptr<ChatThread>& held, Fetch which) {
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
    auto ended = [this, session, over, which](bool answered, bool none, bool stored) {
        auto thread = over();
        if (!thread) return;
        if (answered && none && which == Fetch::Older) thread->olderOnService_ = false;
        if (thread->newerAfterFetch_) {
            thread->newerAfterFetch_ = false;
            fetchNewerSoon(thread);
        }
        ChatChange change;
        change.kind = ChatChange::Kind::FetchEnded;
        change.userId = session.userId();
        change.conversation = thread->conversation_.identity();
        change.thread = thread.get();
        change.newerStored = stored && which != Fetch::Older;
        changes_.publish(change);
    };
    thread.fetching_ = true;
    auto sent = sendForSession(
        session, routes::conversation, {session.userId(), conversation.target()}, query, {},
        [this, session, conversation, ended](const ServiceReply& reply) {
            bool stored = false;
            const Json& body = reply.json();
            const Json messages = storableMessages(body);
            if (!messages.empty() && this->fetched(conversation, messages)) {
                stored = true;
                publishRows(session);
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

void ChatStore::fetchNewerSoon(const std::shared_ptr<ChatThread>& thread) {
    // Only ever read and set on the main thread, from the run loop.
    std::weak_ptr<ChatThread> held = thread;
    platform::RunLoop::main().post([this, held] {
        auto thread = held.lock();
        if (!thread) return;
        if (thread->fetching_)
            thread->newerAfterFetch_ = true;
        else
            fetch(thread, Fetch::Newer);
    });
}

void ChatStore::stopFetching(ChatThread& thread) {
    ++thread.fetchRound_;
    thread.fetching_ = false;
    thread.newerAfterFetch_ = false;
}

bool ChatStore::fetched(const ChatConversation& conversation, const Json& page) {
    const ActionSession session;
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
    if (MVTtirraDataBase::insertMSGtable(messages, session.userId()) == -1) return false;
    // A message of one's own came that a send of unknown outcome may have put there: the
    // sends of unknown outcome are asked after again (their lookups decide, not this page).
    if (ownNew)
        for (const auto& entry : store_action::unknownEntries(&chat_actions::send))
            if (ChatConversation::fromJson(valueFor(entry.record, "conversation")).key == conversation.key) {
                store_action::lookUpAgain(session.userId());
                break;
            }
    return true;
}

void ChatStore::left(const ChatConversation& conversation) {
    MVTtirraDataBase::setunread(MVTAccount::sharedInstance().userId().value_or(""), conversation.key,
                                chatForumOf(conversation), conversation.fieldId);
}

// ---- Deleting a message

void ChatStore::removeMessage(const ChatConversation& conversation, const std::string& messageId, Done done) {
    const ActionSession session;
    store_action::Request request;
    request.item = messageId;
    request.values = {session.userId(), messageId};
    request.options.timeout = kChatRemoveTimeout;
    request.options.plainReply = true;
    request.record = {{"conversation", conversation.toJson()}, {"message", messageId}};
    // The message as the table holds it: a send of unknown outcome that made it is settled
    // by its removal.
    for (const Json& row : MVTtirraDataBase::selectMSGListwith(session.userId(), conversation.key,
                                                               chatForumOf(conversation), conversation.fieldId))
        if (textOf(row, "id") == messageId) {
            request.removed = row;
            request.record["text"] = valueFor(row, "msg");
        }
    store_action::send(
        chat_actions::remove, std::move(request),
        [this, messageId](const ActionSession& answeredFor, const ServiceReply& reply, Finish finish) {
            // The text "true" means deleted; any other answer is a refusal.
            const Json& body = reply.json();
            if (!body.is_string() || body.get<std::string>() != "true")
                return finish(store_action::refusal(answeredFor, reply));
            messageDeleted(answeredFor, messageId);
            finish(store_action::outcome(StoreOutcome::Kind::Done, answeredFor));
        },
        std::move(done));
}

bool ChatStore::removingMessage(const std::string& messageId) const {
    return store_action::onItsWay(chat_actions::remove, messageId);
}

void ChatStore::removeFound(const Lookup& lookup) { messageDeleted(lookup.session, lookup.entry.item); }

void ChatStore::messageDeleted(const ActionSession& session, const std::string& messageId) {
    deletedMessages_.insert(messageId);
    MVTtirraDataBase::deleteMSGListwith(messageId);
    publishRows(session);
}

// ---- The conversation list

void ChatStore::removeConversation(const Json& row, Done done) {
    const ActionSession session;
    const bool group = row.contains("fieldId");
    store_action::Request request;
    request.item = conversationIdentity(row);
    request.values = {session.userId(), group ? textOf(row, "forumId") : Person::fromJson(row).uid};
    // A row that names nothing cannot be asked for.
    if (request.item.empty()) request.values = {session.userId(), ""};
    request.param = Json::object();
    if (group) request.param["fieldId"] = textOf(row, "fieldId");
    request.options.timeout = kChatRemoveConversationTimeout;
    request.options.plainReply = true;
    request.record = {{"row", row}, {"name", ConversationRow::fromJson(row).person.name}};
    store_action::send(
        chat_actions::removeConversation, std::move(request),
        [this, row](const ActionSession& answeredFor, const ServiceReply& reply, Finish finish) {
            // Removed when the body reads as true as a text does ("true", "yes", "2").
            const Json& body = reply.json();
            if (!body.is_string() || !boolValue(body.get<std::string>()))
                return finish(store_action::refusal(answeredFor, reply));
            conversationRemoved(answeredFor, row);
            finish(store_action::outcome(StoreOutcome::Kind::Done, answeredFor));
        },
        std::move(done));
}

bool ChatStore::removing(const Json& row) const {
    return store_action::onItsWay(chat_actions::removeConversation, conversationIdentity(row));
}

void ChatStore::removeConversationFound(const Lookup& lookup) {
    conversationRemoved(lookup.session, valueFor(lookup.entry.record, "row"));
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

// ---- The conversation lists

std::string ConversationList::nextPageAfter() const {
    for (std::size_t i = ids_.size(); i-- > 0;)
        if (const auto& row = at(i); !row.id.empty()) return row.id;
    return "";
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

bool ChatStore::loadConversations(ConversationList& list, bool nextPage,
                                  std::function<void(const ConversationsLoaded&)> told) {
    const ActionSession session;
    Json query = {{"limit", "10"}};
    if (nextPage) query["maxIdNotIncludeSelf"] = list.nextPageAfter();
    std::weak_ptr<ConversationList> weak;
    for (const auto& held : liveLists())
        if (held.get() == &list) weak = held;
    auto sent = sendForSession(
        session, routes::conversations, {session.userId()}, query, {},
        [this, session, weak, nextPage, told](const ServiceReply& reply) {
            auto list = weak.lock();
            ConversationsLoaded loaded;
            if (list) {
                // The rows as listed, for the one list merge: anything but a list of
                // conversations that name themselves is no page.
                Json listed = Json::array();
                for (const auto& row : *list) listed.push_back(row.raw);
                auto page = listmerge::take(listed, reply.json(), ListShape::identifiedBy(ConversationRow::identityOf),
                                            !nextPage);
                if (page) {
                    loaded.page = true;
                    loaded.received = page->received;
                    if (page->received > 0) {
                        std::vector<std::string> ids;
                        std::vector<std::string> changed;
                        for (const Json& row : page->rows) {
                            auto record = std::make_shared<const ConversationRow>(ConversationRow::fromJson(row));
                            // A row handed over that names no conversation keeps a name of its own.
                            const std::string key = record->identity.empty()
                                                        ? "held:" + std::to_string(++unnamedRows_)
                                                        : record->identity;
                            auto& kept = (*rowsById_)[key];
                            if (!kept || kept->raw != record->raw) changed.push_back(key);
                            kept = record;
                            ids.push_back(key);
                        }
                        for (const std::string& id : list->ids_)
                            if (std::find(ids.begin(), ids.end(), id) == ids.end()) changed.push_back(id);
                        list->ids_ = std::move(ids);
                        liveLists();
                        ChatChange change;
                        change.kind = ChatChange::Kind::Conversations;
                        change.userId = session.userId();
                        change.identities = std::move(changed);
                        changes_.publish(change);
                    }
                }
            }
            if (told) told(loaded);
        },
        [told](RequestFailure) {
            if (told) told(ConversationsLoaded{});
        });
    return static_cast<bool>(sent);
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

void ChatStore::hold(ConversationList& list, const Json& rows) {
    list.ids_.clear();
    if (rows.is_array())
        for (const Json& row : rows) {
            if (!row.is_object()) continue;
            auto record = std::make_shared<const ConversationRow>(ConversationRow::fromJson(row));
            std::string key = record->identity;
            if (key.empty() || list.contains(key)) key = "held:" + std::to_string(++unnamedRows_);
            (*rowsById_)[key] = record;
            list.ids_.push_back(key);
        }
    liveLists();
}

std::vector<ConversationRow> ChatStore::searchRows(const ConversationList& list, const std::string& text,
                                                   const std::vector<ConversationRow>& contacts) {
    std::vector<ConversationRow> rows;
    std::vector<long long> withConversation;
    for (const auto& row : list) {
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

// ---- Read marks

void ChatStore::markRead(const ChatConversation& conversation, Done done) {
    const ActionSession session;
    store_action::Request request;
    request.item = readItemOf(conversation);
    request.values = {session.userId(), conversation.target()};
    request.param = Json::object();
    if (conversation.group) request.param["fieldId"] = conversation.fieldId;
    request.record = {{"conversation", conversation.toJson()}};
    // Read: the user's list counts nothing unread in the conversation.
    request.asked = {{"unread", "0"}};
    request.before = {{"unread", "1"}};
    store_action::send(
        chat_actions::read, std::move(request),
        [this, conversation](const ActionSession& answeredFor, const ServiceReply& reply, Finish finish) {
            if (!reply.isObject() || !reply.succeeded()) return finish(store_action::refusal(answeredFor, reply));
            readConfirmed(answeredFor, conversation);
            finish(store_action::outcome(StoreOutcome::Kind::Done, answeredFor));
        },
        std::move(done));
}

void ChatStore::readFound(const Lookup& lookup) {
    readConfirmed(lookup.session, ChatConversation::fromJson(valueFor(lookup.entry.record, "conversation")));
}

void ChatStore::readConfirmed(const ActionSession& session, const ChatConversation& conversation) {
    if (!session.current()) return;
    // Every list shows the conversation read at once (the lists then read the service again,
    // told by the notice posted from the read change).
    const std::string identity = conversationIdentity(conversationRowOf(conversation));
    ChatChange listed;
    listed.kind = ChatChange::Kind::Conversations;
    listed.userId = session.userId();
    if (rowsById_ && !identity.empty())
        for (auto& [key, record] : *rowsById_) {
            if (record->unreadCount() == 0 || conversationIdentity(record->raw) != identity) continue;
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

void ChatStore::resetForTests() {
    sending_.clear();
    lookingUp_.clear();
    store_action::forgetForTests();
}
