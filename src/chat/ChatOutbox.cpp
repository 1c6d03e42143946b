#include "chat/ChatOutbox.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/MessageRecord.h"
#include "shell/InternationalControl.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"

#include <map>
#include <set>
#include <utility>

using namespace platform;

namespace chat_outbox {

namespace {

struct Waiting {
    SessionStamp session;
};

// Everything here is touched on the main thread only (request completions come there).
std::map<std::int64_t, Waiting>& waiting() {
    static std::map<std::int64_t, Waiting> rows;
    return rows;
}

// Sends that ended without an answer, by their (failed) row, while their session lasts.
struct Unanswered {
    Send send;
    SessionStamp session;
};
std::map<std::int64_t, Unanswered>& unanswered() {
    static std::map<std::int64_t, Unanswered> rows;
    return rows;
}

// Deletes that ended without an answer: (user, message id).
std::set<std::pair<std::string, std::string>>& unansweredDeletes() {
    static std::set<std::pair<std::string, std::string>> deletes;
    return deletes;
}

void tellOpenChats(const std::string& userId) {
    NotificationCenter::defaultCenter().postNotification(kChatRowsChanged, Json{{"userId", userId}});
}

void markFailed(const Send& send) {
    waiting().erase(send.rowId);
    MVTtirraDataBase::updateMSGList(send.rowId, "", "");
}

// The same message as the send: same conversation, text and kind of attachment.
bool sameMessage(const Send& send, const Json& message) {
    const ChatMessage received = ChatMessage::fromJson(message);
    if (!received.mine || received.text != send.text || received.kind() != send.attachmentType) return false;
    if (send.group) return received.forumId == send.forumId && received.fieldId == send.fieldId;
    return received.forumId.empty() && received.sender.uid == send.conversation;
}

// The send's row is still there and still a failed one (row numbers are used again).
bool stillFailed(const Send& send) {
    const auto rows = MVTtirraDataBase::selectMSGKeyRowswith(
        send.userId, send.conversation, send.group ? std::optional<std::string>(send.forumId) : std::nullopt,
        send.fieldId);
    for (const auto& row : rows)
        if (row.nid == send.rowId) return row.issuccess == 0 && std::to_string(row.msgid) == send.temporaryTime;
    return false;
}

}  // namespace

void started(const Send& send) {
    if (send.rowId < 0) return;
    waiting().insert_or_assign(send.rowId, Waiting{});
}

bool isWaiting(std::int64_t rowId) {
    auto found = waiting().find(rowId);
    if (found == waiting().end()) return false;
    if (found->second.session.current()) return true;
    // Its session ended: the reply is no one's any more and never comes.
    waiting().erase(found);
    return false;
}

void forget(std::int64_t rowId) {
    waiting().erase(rowId);
    unanswered().erase(rowId);
}

Json notStoredYet(const Json& messages) {
    Json fresh = Json::array();
    if (unanswered().empty() || !messages.is_array()) return fresh;
    for (const Json& message : messages)
        if (!MVTtirraDataBase::isExitMSGList(textOf(message, "id"))) fresh.push_back(message);
    return fresh;
}

SendOutcome finished(const Send& send, const Json& reply, bool replaceVoice) {
    waiting().erase(send.rowId);
    const Json& idValue = reply.is_object() ? valueFor(reply, "id") : Json();
    const std::string id = textOf(idValue);
    if (MVTPublicMethod::stringIsClassNull(idValue) || integerValue(id) <= 0) {
        markFailed(send);
        tellOpenChats(send.userId);
        return SendOutcome::Failed;
    }
    // A reply without a time keeps the time the row was shown with.
    const Json& timeValue = valueFor(reply, "time");
    const std::string time = isNoValue(timeValue) || integerValue(textOf(timeValue)) <= 0 ? "" : textOf(timeValue);
    SendOutcome outcome = SendOutcome::Confirmed;
    if (MVTtirraDataBase::isExitMSGList(id)) {
        MVTtirraDataBase::deleteMSGRow(send.rowId);
        outcome = SendOutcome::AlreadyStored;
    } else if (replaceVoice && send.attachmentType == "audio" && !time.empty() &&
               !isNoValue(valueFor(reply, "resId"))) {
        MVTtirraDataBase::deleteMSGRow(send.rowId);
        Json attachment = {{"id", id}, {"type", "audio"}, {"resModuleId", textOf(reply, "resId")}};
        if (!send.duration.empty()) attachment["duration"] = send.duration;
        Json row = {{"id", id},         {"uid", send.conversation}, {"status", "1"},    {"msg", ""},
                    {"sendTime", time}, {"attachments", Json::array({attachment})}, {"isReaded", "1"},
                    {"issuccess", "1"}};
        if (send.group) {
            row["fieldId"] = send.fieldId;
            row["forumId"] = send.forumId;
        }
        MVTtirraDataBase::insertMSGtablewith(Json::array({row}), send.userId);
    } else if (time.empty()) {
        // Confirmed under the service's id; the row keeps its own time.
        MVTtirraDataBase::updateMSGList(send.rowId, send.temporaryTime, id);
    } else {
        MVTtirraDataBase::updateMSGList(send.rowId, time, id);
    }
    tellOpenChats(send.userId);
    return outcome;
}

void failed(const Send& send, bool uncertain) {
    markFailed(send);
    if (uncertain && send.rowId >= 0) unanswered().insert_or_assign(send.rowId, Unanswered{send, SessionStamp()});
    tellOpenChats(send.userId);
    // Shown over the window, wherever the user now is.
    AlertView::make(localized("发送失败,请重新发送"), "", {}, localized("确定"))->show();
}

void notSent(const Send& send) {
    markFailed(send);
    tellOpenChats(send.userId);
}

bool settleUnanswered(const std::string& userId, const Json& newMessages) {
    if (!newMessages.is_array() || unanswered().empty()) return false;
    bool settled = false;
    for (const Json& message : newMessages) {
        // The oldest send without answer that this message can be.
        for (auto it = unanswered().begin(); it != unanswered().end();) {
            if (!it->second.session.current()) {
                it = unanswered().erase(it);
                continue;
            }
            const Send& send = it->second.send;
            if (send.userId == userId && sameMessage(send, message) && stillFailed(send)) {
                MVTtirraDataBase::deleteMSGRow(send.rowId);
                unanswered().erase(it);
                settled = true;
                break;
            }
            ++it;
        }
    }
    if (settled) tellOpenChats(userId);
    return settled;
}

DeleteOutcome deleteAnswered(const std::string& userId, const std::string& messageId, const std::string& body) {
    // "false" is the service's answer for a message it does not hold (any more).
    const bool goneEarlier = body == "false" && unansweredDeletes().count({userId, messageId}) > 0;
    if (body != "true" && !goneEarlier) return DeleteOutcome::Refused;
    unansweredDeletes().erase({userId, messageId});
    MVTtirraDataBase::deleteMSGListwith(messageId);
    tellOpenChats(userId);
    return DeleteOutcome::Deleted;
}

void deleteUnanswered(const std::string& userId, const std::string& messageId) {
    unansweredDeletes().insert({userId, messageId});
}

void resetForTests() {
    waiting().clear();
    unanswered().clear();
    unansweredDeletes().clear();
}

}  // namespace chat_outbox
