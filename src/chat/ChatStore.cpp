#include "chat/ChatStore.h"

#include "chat/ChatMessages.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/MessageRecord.h"
#include "core/Records.h"
#include "core/Routes.h"
#include "shell/InternationalControl.h"

#include "platform/HttpMultipartForm.h"
#include "platform/NotificationCenter.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/AlertView.h"

#include <chrono>

using namespace platform;

namespace {

constexpr const char* kChatJournal = "chat";
// A send waits this long for its reply; a delete and a removal as the Parts time them.
constexpr double kChatSendTimeout = 30;
constexpr double kChatRemoveTimeout = 15;
constexpr double kChatRemoveConversationTimeout = 30;
// A temporary row whose id is taken moves on to the next id, a bounded number of times.
constexpr int kChatTemporaryIdTries = 1000;
// The lookups read pages this large, and no more of them than this.
constexpr int kChatLookupPage = 50;
constexpr int kChatLookupPages = 10;
// Without a confirmed message to start from, a message counts as the send's when the
// service dated it no earlier than this before the send began.
constexpr long long kChatSendClockSlack = 300;
// Rows of the stored conversation read to find its newest confirmed message.
constexpr std::size_t kChatNewestRowsRead = 200;

long long chatWallSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string chatUploadName(const char* format) {
    std::string name = format;
    if (auto at = name.find("%@"); at != std::string::npos) name.replace(at, 2, MVTPublicMethod::currentDevicemodel());
    return percentEscape(name);
}

bool chatReplyLost(RequestFailure failure) {
    return failure == RequestFailure::NoReply || failure == RequestFailure::NotTheReply;
}

// Shown over the window, wherever the user now is.
void showChatSendFailed() { AlertView::make(localized("发送失败,请重新发送"), "", {}, localized("确定"))->show(); }

std::optional<std::string> chatForumOf(const ChatConversation& conversation) {
    return conversation.group ? std::optional<std::string>(conversation.forumId) : std::nullopt;
}

// The newest message of the service stored for the conversation: a send's message comes
// after it.
std::string newestConfirmedId(const std::string& userId, const ChatConversation& conversation) {
    auto page = MVTtirraDataBase::selectMSGKeyPageBefore(userId, conversation.key, chatForumOf(conversation),
                                                         conversation.fieldId, std::nullopt, kChatNewestRowsRead);
    std::int64_t newest = 0;
    for (const auto& row : page.rows)
        if (row.issuccess == 1) newest = std::max(newest, row.msgid);
    return newest > 0 ? std::to_string(newest) : std::string();
}

// The send's row is still there and still waits or failed (row numbers are used again).
bool stillPending(const std::string& userId, const Json& detail) {
    const ChatConversation conversation = ChatConversation::fromJson(valueFor(detail, "conversation"));
    const std::int64_t rowId = integerValue(valueFor(detail, "rowId"));
    const std::string time = textOf(detail, "temporaryTime");
    for (const auto& row : MVTtirraDataBase::selectMSGKeyRowswith(userId, conversation.key, chatForumOf(conversation),
                                                                  conversation.fieldId))
        if (row.nid == rowId) return row.issuccess != 1 && std::to_string(row.msgid) == time;
    return false;
}

// The message as the send's: the user's own, with its text and kind of attachment, and in
// its conversation.
bool isTheSend(const Json& detail, const Json& message) {
    const ChatMessage received = ChatMessage::fromJson(message);
    if (!received.mine || received.text != textOf(detail, "text") || received.kind() != textOf(detail, "kind"))
        return false;
    if (integerValue(received.id) <= 0) return false;
    const ChatConversation conversation = ChatConversation::fromJson(valueFor(detail, "conversation"));
    if (conversation.group)
        return received.forumId == conversation.forumId && received.fieldId == conversation.fieldId;
    return received.forumId.empty() && received.sender.uid == conversation.key;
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

}  // namespace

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

struct ChatStore::PendingSend {
    ChatOutgoing message;
    Sent row;
    std::string journal;
    Json detail;
    std::function<bool()> voiceMode;
    std::function<void(SendOutcome)> done;
};

ChatStore::ChatStore() {
    // Actions of an earlier run whose outcome it never heard are looked up once their user
    // is signed in again.
    ActionJournal::setReconciler(kChatJournal, [this](const Json& entry, std::function<void()> finished) {
        reconcile(entry, std::move(finished));
    });
}

ChatStore& ChatStore::shared() {
    static ChatStore store;
    return store;
}

namespace {
// Made before the first sign-in asks the journal.
[[maybe_unused]] const bool chatStoreMade = (ChatStore::shared(), true);
}  // namespace

void ChatStore::publishRows(const ActionSession& session) {
    if (session.current()) changes_.publish({ChatChange::Kind::Rows, session.userId(), Json()});
}

void ChatStore::markFailed(const ActionSession& session, std::int64_t rowId) {
    running_.end("send " + std::to_string(rowId));
    MVTtirraDataBase::updateMSGList(rowId, "", "");
    publishRows(session);
}

bool ChatStore::isWaiting(std::int64_t rowId) const { return running_.running("send " + std::to_string(rowId)); }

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

// ---- Sending

std::optional<ChatStore::Started> ChatStore::send(ChatOutgoing message, std::function<bool()> voiceMode,
                                                  std::function<void(SendOutcome)> done) {
    const ActionSession session;
    Json row = message.row;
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
    if (rowId == -1) return std::nullopt;
    auto pending = std::make_shared<PendingSend>();
    pending->row = {rowId, textOf(row, "sendTime")};
    pending->message = std::move(message);
    pending->voiceMode = std::move(voiceMode);
    pending->done = std::move(done);
    const ChatConversation& conversation = pending->message.conversation;
    // On disk before it goes, with when it began and the newest message it follows: a reply
    // that never comes leaves it to be looked up, here or at the next start.
    pending->detail = {{"conversation", conversation.toJson()},
                       {"rowId", rowId},
                       {"temporaryTime", pending->row.temporaryTime},
                       {"text", pending->message.text},
                       {"kind", pending->message.attachmentType},
                       {"began", chatWallSeconds()},
                       {"after", newestConfirmedId(session.userId(), conversation)}};
    Started started{pending->row, false};
    const std::string url = routes::chatSend.url({session.userId(), conversation.target()});
    if (url.empty()) {
        // A conversation without a usable id cannot be sent to: the message fails.
        markFailed(session, rowId);
        showChatSendFailed();
        return started;
    }
    pending->journal = ActionJournal::begin(kChatJournal, "send", std::to_string(rowId) + ":" + pending->row.temporaryTime,
                                            session.userId(), pending->detail);
    running_.begin("send " + std::to_string(rowId));
    startSend(session, pending);
    started.offline = !isWaiting(rowId);
    return started;
}

std::optional<ChatStore::Started> ChatStore::resend(std::int64_t failedRow, ChatOutgoing message,
                                                    std::function<void(SendOutcome)> done) {
    deleteFailedRow(failedRow);
    message.resend = true;
    return send(std::move(message), {}, std::move(done));
}

void ChatStore::deleteFailedRow(std::int64_t rowId) {
    MVTtirraDataBase::deleteMSGRow(rowId);
    // A send of unknown outcome the person gave up on (deleted, or sent again) is no
    // longer looked for.
    for (auto it = unknown_.begin(); it != unknown_.end();) {
        if (integerValue(valueFor(it->second, "rowId")) != rowId) {
            ++it;
            continue;
        }
        ActionJournal::end(it->first);
        it = unknown_.erase(it);
    }
}

void ChatStore::startSend(const ActionSession& session, std::shared_ptr<PendingSend> pending) {
    const ChatOutgoing& message = pending->message;
    SendOptions options;
    options.timeout = kChatSendTimeout;
    options.multipart = [pending](HttpMultipartForm& form) {
        const ChatOutgoing& out = pending->message;
        if (out.conversation.group) form.appendPart("fieldId", out.conversation.fieldId);
        if (out.attachmentType == "audio") {
            form.appendPart("audio", chatUploadName("来自%@的音频.amr"), "application/octet-stream", out.fileBytes);
            form.appendPart("duration", out.duration);
        } else if (out.attachmentType == "image") {
            form.appendPart("image", chatUploadName("来自%@的图片.png"), "application/octet-stream", out.fileBytes);
        }
        if (!out.text.empty()) form.appendPart("msg", out.text);
    };
    auto sent = sendService(
        routes::chatSend, {session.userId(), message.conversation.target()}, nullptr, options,
        [this, session, pending](const ServiceReply& reply) { sendAnswered(session, pending, reply); },
        [this, session, pending](RequestFailure failure) {
            if (!chatReplyLost(failure)) {
                // It never reached the service, or the service refused it: nothing happened.
                ActionJournal::end(pending->journal);
                markFailed(session, pending->row.rowId);
                if (!session.current()) return;
                showChatSendFailed();
                if (pending->done) pending->done(SendOutcome::Failed);
                return;
            }
            // The service may hold it: it is looked for, never sent again.
            lookUpSend(session, pending->detail, [this, session, pending](bool settled) {
                if (settled) ActionJournal::end(pending->journal);
                else unknown_[pending->journal] = pending->detail;
                if (!session.current() || !pending->done) return;
                pending->done(stillPending(session.userId(), pending->detail) ? SendOutcome::Failed
                                                                              : SendOutcome::Confirmed);
            });
        });
    if (!sent) {
        // No network: the row stays as an unsent one.
        ActionJournal::end(pending->journal);
        markFailed(session, pending->row.rowId);
    }
}

void ChatStore::sendAnswered(const ActionSession& session, const std::shared_ptr<PendingSend>& pending,
                             const ServiceReply& reply) {
    ActionJournal::end(pending->journal);
    running_.end("send " + std::to_string(pending->row.rowId));
    const ChatOutgoing& message = pending->message;
    const std::int64_t rowId = pending->row.rowId;
    const Json& json = reply.json();
    const Json& idValue = json.is_object() ? valueFor(json, "id") : Json();
    const std::string id = textOf(idValue);
    SendOutcome outcome = SendOutcome::Confirmed;
    if (MVTPublicMethod::stringIsClassNull(idValue) || integerValue(id) <= 0) {
        // No usable id: the row fails, without an alert.
        MVTtirraDataBase::updateMSGList(rowId, "", "");
        outcome = SendOutcome::Failed;
    } else {
        claimed_.insert(id);
        // A reply without a time keeps the time the row was shown with.
        const Json& timeValue = valueFor(json, "time");
        const std::string time = isNoValue(timeValue) || integerValue(textOf(timeValue)) <= 0 ? "" : textOf(timeValue);
        // A voice row names the service's recording only while its chat is open and still
        // records voices; otherwise it keeps the local one, which plays as well.
        const bool replaceVoice = !message.resend && session.current() && pending->voiceMode && pending->voiceMode();
        if (MVTtirraDataBase::isExitMSGList(id)) {
            MVTtirraDataBase::deleteMSGRow(rowId);
            outcome = SendOutcome::AlreadyStored;
        } else if (replaceVoice && message.attachmentType == "audio" && !time.empty() &&
                   !isNoValue(valueFor(json, "resId"))) {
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
    }
    publishRows(session);
    if (session.current() && pending->done) pending->done(outcome);
}

void ChatStore::lookUpSend(const ActionSession& session, const Json& detail, std::function<void(bool)> told) {
    const std::int64_t rowId = integerValue(valueFor(detail, "rowId"));
    running_.begin("send " + std::to_string(rowId));
    findSent(session, detail, textOf(detail, "after"), 0,
             [this, session, detail, rowId, told](std::optional<Json> message, bool tellable) {
                 running_.end("send " + std::to_string(rowId));
                 if (message) {
                     confirmFound(session, detail, *message);
                     return told(true);
                 }
                 // Not on the service, or it cannot tell: the row shows its resend mark and
                 // waits for the person; it is never sent again by itself.
                 if (stillPending(session.userId(), detail)) {
                     markFailed(session, rowId);
                     if (session.current()) showChatSendFailed();
                 }
                 told(tellable);
             });
}

void ChatStore::findSent(const ActionSession& session, const Json& detail, const std::string& after, int pages,
                         std::function<void(std::optional<Json>, bool)> told) {
    const ChatConversation conversation = ChatConversation::fromJson(valueFor(detail, "conversation"));
    Json query = {{"limit", std::to_string(kChatLookupPage)}};
    if (conversation.group) query["fieldId"] = conversation.fieldId;
    // From the newest message it follows on, oldest first; without one, the newest page.
    if (!after.empty()) query["minIdNotIncludeSelf"] = after;
    auto sent = sendService(
        routes::conversation, {session.userId(), conversation.target()}, query, {},
        [this, session, detail, after, pages, told](const ServiceReply& reply) {
            const Json& page = reply.json();
            if (!page.is_array()) return told(std::nullopt, false);
            const long long began = integerValue(valueFor(detail, "began"));
            std::string last;
            for (const Json& message : page) {
                if (!message.is_object()) continue;
                last = textOf(message, "id");
                if (!isTheSend(detail, message) || claimed_.count(textOf(message, "id"))) continue;
                if (after.empty() && integerValue(valueFor(message, "sendTime")) < began - kChatSendClockSlack) continue;
                return told(message, true);
            }
            if (!after.empty() && page.size() >= std::size_t(kChatLookupPage) && pages + 1 < kChatLookupPages &&
                integerValue(last) > integerValue(after))
                return findSent(session, detail, last, pages + 1, told);
            told(std::nullopt, true);
        },
        [told](RequestFailure) { told(std::nullopt, false); });
    if (!sent) told(std::nullopt, false);
}

void ChatStore::confirmFound(const ActionSession& session, const Json& detail, const Json& message) {
    const std::string id = textOf(message, "id");
    claimed_.insert(id);
    if (!stillPending(session.userId(), detail)) return;
    const std::int64_t rowId = integerValue(valueFor(detail, "rowId"));
    if (MVTtirraDataBase::isExitMSGList(id)) {
        // A fetch stored it first.
        MVTtirraDataBase::deleteMSGRow(rowId);
    } else {
        const std::string time = textOf(message, "sendTime");
        MVTtirraDataBase::updateMSGList(rowId, integerValue(time) > 0 ? time : textOf(detail, "temporaryTime"), id);
    }
    publishRows(session);
}

// ---- The conversation's rows

bool ChatStore::fetched(const ChatConversation& conversation, const Json& messages) {
    const ActionSession session;
    Json fresh = Json::array();
    if (!unknown_.empty() && messages.is_array())
        for (const Json& message : messages)
            if (!MVTtirraDataBase::isExitMSGList(textOf(message, "id"))) fresh.push_back(message);
    // Stored one by one in one transaction: a message already cached fails alone.
    if (MVTtirraDataBase::insertMSGtable(messages, session.userId()) == -1) return false;
    // An own message that a send of unknown outcome put on the service takes its place.
    bool settled = false;
    for (const Json& message : fresh) {
        for (auto it = unknown_.begin(); it != unknown_.end(); ++it) {
            const Json& detail = it->second;
            if (ChatConversation::fromJson(valueFor(detail, "conversation")).key != conversation.key) continue;
            if (!isTheSend(detail, message) || claimed_.count(textOf(message, "id"))) continue;
            if (!stillPending(session.userId(), detail)) continue;
            claimed_.insert(textOf(message, "id"));
            MVTtirraDataBase::deleteMSGRow(integerValue(valueFor(detail, "rowId")));
            ActionJournal::end(it->first);
            unknown_.erase(it);
            settled = true;
            break;
        }
    }
    if (settled) publishRows(session);
    return true;
}

void ChatStore::left(const ChatConversation& conversation) {
    MVTtirraDataBase::setunread(MVTAccount::sharedInstance().userId().value_or(""), conversation.key,
                                chatForumOf(conversation), conversation.fieldId);
}

// ---- Deleting a message

bool ChatStore::removeMessage(const ChatConversation& conversation, const std::string& messageId,
                              std::function<void(Outcome)> done) {
    const std::string key = "remove " + messageId;
    if (running_.running(key)) return false;
    const ActionSession session;
    const std::string journal = ActionJournal::begin(
        kChatJournal, "remove", messageId, session.userId(), Json{{"conversation", conversation.toJson()}, {"message", messageId}});
    // What the service holds decides when the answer says nothing certain.
    auto settle = [this, session, conversation, messageId, journal, key, done](std::optional<bool> held) {
        running_.end(key);
        if (held != std::nullopt) ActionJournal::end(journal);
        if (held == false) messageDeleted(session, messageId);
        if (session.current() && done) done(held == false ? Outcome::Done : Outcome::Failed);
    };
    SendOptions options;
    options.timeout = kChatRemoveTimeout;
    options.plainReply = true;
    auto sent = sendService(
        routes::chatRemove, {session.userId(), messageId}, nullptr, options,
        [this, session, conversation, messageId, settle](const ServiceReply& reply) {
            const Json& body = reply.json();
            if (body.is_string() && body.get<std::string>() == "true") return settle(false);
            // Not deleted now: deleted already when the service no longer holds it (an
            // earlier delete whose answer was lost), refused otherwise.
            lookUpMessage(session, conversation, messageId, [settle](std::optional<bool> held) {
                settle(held.value_or(true));
            });
        },
        [this, session, conversation, messageId, settle](RequestFailure failure) {
            if (!chatReplyLost(failure)) return settle(true);
            lookUpMessage(session, conversation, messageId, settle);
        });
    if (!sent) {
        ActionJournal::end(journal);
        return false;
    }
    running_.begin(key);
    return true;
}

void ChatStore::lookUpMessage(const ActionSession& session, const ChatConversation& conversation,
                              const std::string& messageId, std::function<void(std::optional<bool>)> told) {
    const long long id = integerValue(messageId);
    if (id <= 0) return told(std::nullopt);
    // The newest message up to this one: the message itself while the service holds it.
    Json query = {{"limit", "1"}, {"maxIdNotIncludeSelf", std::to_string(id + 1)}};
    if (conversation.group) query["fieldId"] = conversation.fieldId;
    auto sent = sendService(
        routes::conversation, {session.userId(), conversation.target()}, query, {},
        [told, messageId](const ServiceReply& reply) {
            const Json& page = reply.json();
            if (!page.is_array()) return told(std::nullopt);
            for (const Json& message : page)
                if (textOf(message, "id") == messageId) return told(true);
            told(false);
        },
        [told](RequestFailure) { told(std::nullopt); });
    if (!sent) told(std::nullopt);
}

void ChatStore::messageDeleted(const ActionSession& session, const std::string& messageId) {
    MVTtirraDataBase::deleteMSGListwith(messageId);
    publishRows(session);
}

// ---- The conversation list

bool ChatStore::removeConversation(const Json& row, std::function<void(Outcome)> done) {
    const ActionSession session;
    const bool group = row.contains("fieldId");
    const std::string target = group ? textOf(row, "forumId") : Person::fromJson(row).uid;
    if (routes::conversationRemove.url({session.userId(), target}).empty()) return false;
    const std::string key = "remove conversation " + conversationIdentity(row);
    if (running_.running(key)) return false;
    Json query = Json::object();
    if (group) query["fieldId"] = textOf(row, "fieldId");
    const std::string journal = ActionJournal::begin(kChatJournal, "remove conversation", conversationIdentity(row),
                                                     session.userId(), Json{{"row", row}});
    auto settle = [this, session, row, journal, key, done](std::optional<bool> kept) {
        running_.end(key);
        if (kept != std::nullopt) ActionJournal::end(journal);
        if (kept == false) conversationRemoved(session, row);
        if (session.current() && done) done(kept == false ? Outcome::Done : Outcome::Failed);
    };
    auto lookUp = [this, session, row, settle] {
        findConversation(session, row, "", 0, [settle](std::optional<Json> found, bool tellable) {
            settle(tellable ? std::optional<bool>(found.has_value()) : std::nullopt);
        });
    };
    SendOptions options;
    options.timeout = kChatRemoveConversationTimeout;
    options.plainReply = true;
    auto sent = sendService(
        routes::conversationRemove, {session.userId(), target}, query, options,
        [settle, lookUp](const ServiceReply& reply) {
            // Removed when the body reads as true as a text does ("true", "yes", "2");
            // otherwise what the list holds says whether it is still there.
            const Json& body = reply.json();
            if (body.is_string() && boolValue(body.get<std::string>())) return settle(false);
            lookUp();
        },
        [settle, lookUp](RequestFailure failure) {
            if (!chatReplyLost(failure)) return settle(true);
            lookUp();
        });
    if (!sent) {
        ActionJournal::end(journal);
        return false;
    }
    running_.begin(key);
    return true;
}

bool ChatStore::removing(const Json& row) const {
    return running_.running("remove conversation " + conversationIdentity(row));
}

void ChatStore::findConversation(const ActionSession& session, const Json& row, const std::string& after, int pages,
                                 std::function<void(std::optional<Json>, bool)> told) {
    const std::string identity = conversationIdentity(row);
    if (identity.empty()) return told(std::nullopt, false);
    Json query = {{"limit", std::to_string(kChatLookupPage)}};
    if (!after.empty()) query["maxIdNotIncludeSelf"] = after;
    auto sent = sendService(
        routes::conversations, {session.userId()}, query, {},
        [this, session, row, identity, pages, told](const ServiceReply& reply) {
            const Json& page = reply.json();
            if (!page.is_array()) return told(std::nullopt, false);
            std::string last;
            for (const Json& candidate : page) {
                if (!candidate.is_object()) continue;
                if (!isNoValue(valueFor(candidate, "id"))) last = textOf(candidate, "id");
                if (conversationIdentity(candidate) == identity) return told(candidate, true);
            }
            if (page.size() >= std::size_t(kChatLookupPage) && pages + 1 < kChatLookupPages && !last.empty())
                return findConversation(session, row, last, pages + 1, told);
            told(std::nullopt, true);
        },
        [told](RequestFailure) { told(std::nullopt, false); });
    if (!sent) told(std::nullopt, false);
}

void ChatStore::conversationRemoved(const ActionSession& session, const Json& row) {
    if (row.contains("fieldId"))
        MVTtirraDataBase::deleteMSGListwith(session.userId(), "", std::string(textOf(row, "forumId")),
                                            textOf(row, "fieldId"));
    else
        MVTtirraDataBase::deleteMSGListwith(session.userId(), Person::fromJson(row).uid, std::nullopt, "");
    if (!session.current()) return;
    changes_.publish({ChatChange::Kind::ConversationRemoved, session.userId(), row});
    changes_.publish({ChatChange::Kind::Rows, session.userId(), Json()});
}

bool ChatStore::markRead(const ChatConversation& conversation) {
    const ActionSession session;
    const std::string key = "read " + conversation.target() + "/" + conversation.fieldId;
    if (running_.running(key)) return false;
    Json query = Json::object();
    if (conversation.group) query["fieldId"] = conversation.fieldId;
    auto confirmed = [session] {
        if (!session.current()) return;
        auto& centre = NotificationCenter::defaultCenter();
        centre.postNotification(kChatReaded);
        centre.postNotification(kReloadTimer);
    };
    auto sent = sendService(
        routes::conversationRead, {session.userId(), conversation.target()}, query, {},
        [this, key, confirmed](const ServiceReply& reply) {
            running_.end(key);
            if (reply.isObject() && reply.succeeded()) confirmed();
        },
        [this, session, key, conversation, confirmed](RequestFailure failure) {
            if (!chatReplyLost(failure)) return running_.end(key);
            // Read when the service's list counts nothing unread in it any more.
            Json row = conversation.group ? Json{{"forumId", conversation.forumId}, {"fieldId", conversation.fieldId}}
                                          : Json{{"uid", conversation.key}};
            findConversation(session, row, "", 0, [this, key, confirmed](std::optional<Json> found, bool) {
                running_.end(key);
                if (found && integerValue(textOf(*found, "unreadCount")) == 0) confirmed();
            });
        });
    if (!sent) return false;
    running_.begin(key);
    return true;
}

// ---- An earlier run's actions

void ChatStore::reconcile(const Json& entry, std::function<void()> finished) {
    const std::string action = textOf(entry, "action");
    const Json detail = valueFor(entry, "detail");
    const ActionSession session(textOf(entry, "user"));
    if (action == "send") {
        const std::int64_t rowId = integerValue(valueFor(detail, "rowId"));
        // Still on its way in this run: its reply settles it.
        if (isWaiting(rowId)) return;
        if (!stillPending(session.userId(), detail)) return finished();
        const std::string key = "chat send " + textOf(entry, "item") + " " + session.userId();
        lookUpSend(session, detail, [this, key, detail, finished](bool settled) {
            if (settled) return finished();
            unknown_[key] = detail;
        });
        return;
    }
    if (action == "remove") {
        const std::string messageId = textOf(detail, "message");
        if (running_.running("remove " + messageId)) return;
        lookUpMessage(session, ChatConversation::fromJson(valueFor(detail, "conversation")), messageId,
                      [this, session, messageId, finished](std::optional<bool> held) {
                          if (held == false) messageDeleted(session, messageId);
                          if (held != std::nullopt) finished();
                      });
        return;
    }
    if (action == "remove conversation") {
        const Json row = valueFor(detail, "row");
        if (running_.running("remove conversation " + conversationIdentity(row))) return;
        findConversation(session, row, "", 0, [this, session, row, finished](std::optional<Json> found, bool tellable) {
            if (!tellable) return;
            if (!found) conversationRemoved(session, row);
            finished();
        });
        return;
    }
    finished();
}

void ChatStore::resetForTests() {
    unknown_.clear();
    claimed_.clear();
    ActionsInFlight::forgetAllForTests();
}
