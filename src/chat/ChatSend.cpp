#include "chat/ChatSend.h"

#include "chat/ChatLookups.h"
#include "chat/ChatPages.h"
#include "chat/ChatStore.h"

#include "core/InternationalControl.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/MessageRecord.h"
#include "core/Routes.h"

#include "platform/Clock.h"
#include "platform/HttpMultipartForm.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using store_action::Finish;
using store_action::Lookup;

namespace {

// A send waits this long for its reply.
constexpr double kChatSendTimeout = 30;

std::string chatUploadName(const char* format) {
    std::string name = format;
    if (auto at = name.find("%@"); at != std::string::npos) name.replace(at, 2, MVTPublicMethod::currentDevicemodel());
    return percentEscape(name);
}

// The send's row is still there and still waits or failed (row numbers are used again).
bool stillPending(const std::string& userId, const Json& record) {
    const ChatConversation conversation = ChatConversation::fromJson(valueFor(record, "conversation"));
    const std::int64_t rowId = integerValue(valueFor(record, "rowId"));
    const std::string time = textOf(record, "temporaryTime");
    for (const auto& row : MVTtirraDataBase::selectMSGKeyRowswith(userId, conversation.key, conversation.forum(),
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

struct PendingSend {
    ChatOutgoing message;
    ChatSend::Sent row;
    Json record;
    std::function<bool()> voiceMode;
};

std::optional<ChatSend::Sent> sendAs(std::string item, ChatOutgoing message, std::optional<std::int64_t> replacing,
                                     std::function<bool()> voiceMode, ChatSend::Done done);
void sendAnswered(const ActionSession& session, const std::shared_ptr<PendingSend>& pending, const ServiceReply& reply,
                  const Finish& finish);
void rowSettled(const ActionSession& session, const Json& record, const StoreOutcome& outcome);
void readSend(const Lookup& lookup, std::function<void(store_action::Read)> told);
void sendFound(const Lookup& lookup, const Json& found, std::function<void(Json fields)> told);
std::string describeSend(const store_action::Entry& entry);
void sendAgain(const store_action::Entry& entry, ChatSend::Done done);
void letGoSend(const store_action::Entry& entry);
void sendSettledLater(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome);

}  // namespace

namespace chat_actions {

// A message: the conversation's one message newer than its newest before the send that is
// one's own and shows what went on the wire.
const store_action::Action send(
    "chat", "send", routes::chatSend, store_action::Proof::NewRow,
    store_action::Check{.baseline =
              [](const ActionSession& session, const store_action::Entry& entry, std::function<void(Json)> told) {
                  store_action::ListQuery newest =
                      chat_lookups::messagesOf(session.userId(), ChatConversation::fromJson(valueFor(entry.record, "conversation")));
                  newest.limit = 1;
                  store_action::newestId(newest, told);
              },
          .read = [](const store_action::Lookup& l, auto told) { readSend(l, told); },
          .project = &projectMessage,
          .list = [](const store_action::Entry& e) { return chat_lookups::listOf(ChatConversation::fromJson(valueFor(e.record, "conversation"))); },
          .applied = [](const store_action::Lookup& l, const Json& found,
                        auto told) { sendFound(l, found, told); },
          .earlier = &sendOfEarlier},
    [](const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome) {
        sendSettledLater(session, entry, outcome);
    },
    // Not taken, found later: the row shows its resend mark, and the person is told it failed.
    store_action::Offer{.describe = &describeSend, .again = &sendAgain, .letGo = &letGoSend, .storeKeepsNotTaken = true});

}  // namespace chat_actions

void ChatSend::tellSendOutcome(const StoreOutcome& outcome) {
    if (!outcome.current || outcome.done()) return;
    // The service answered without an id: the row shows its resend mark, nothing more.
    if (outcome.kind == StoreOutcome::Kind::Refused && outcome.failure != RequestFailure::Refused) return;
    if (outcome.kind != StoreOutcome::Kind::Refused && store_action::tellNotDone(outcome)) return;
    // Shown over the window, wherever the user now is.
    AlertView::make(localized("发送失败,请重新发送"), "", {}, localized("确定"))->show();
}

// ---- Sending

std::optional<ChatSend::Sent> ChatSend::send(ChatOutgoing message, std::function<bool()> voiceMode, Done done) {
    return sendAs(store_action::newDraftId(), std::move(message), std::nullopt, std::move(voiceMode), std::move(done));
}

std::optional<ChatSend::Sent> ChatSend::sendFrom(const std::shared_ptr<ChatThread>& thread, ChatOutgoing message,
                                                 std::optional<std::int64_t> failedRow, std::function<bool()> voiceMode,
                                                 Done done) {
    if (!thread) return std::nullopt;
    message.conversation = thread->conversation();
    const bool resending = failedRow.has_value();
    const std::weak_ptr<ChatThread> weak = thread;
    auto told = [weak, resending, done](const StoreOutcome& outcome) {
        if (outcome.current && outcome.done() && !resending)
            if (auto held = weak.lock()) ChatPages::fetchNewerSoon(held);
        if (done) done(outcome);
    };
    if (resending) return resend(*failedRow, std::move(message), std::move(told));
    return send(std::move(message), std::move(voiceMode), std::move(told));
}

std::optional<ChatSend::Sent> ChatSend::resend(std::int64_t failedRow, ChatOutgoing message, Done done) {
    // A row that is no longer failed when the resend is asked for (a fetch or a lookup found
    // the message on the service while the question was up, or it went) is the message
    // already: nothing goes again.
    if (MVTtirraDataBase::selectMSGSendState(failedRow) != 0) {
        ChatStore::shared().publishRows(ActionSession());
        return std::nullopt;
    }
    // A send of this row whose outcome is unknown goes under the same item: the send path
    // looks it up before anything goes.
    std::string item;
    for (const auto& entry : store_action::unknownEntries(&chat_actions::send))
        if (integerValue(valueFor(entry.record, "rowId")) == failedRow) item = entry.item;
    message.resend = true;
    return sendAs(item.empty() ? store_action::newDraftId() : item, std::move(message), failedRow, {}, std::move(done));
}

void ChatSend::ownMessageFetched(const std::string& userId, const ChatConversation& conversation) {
    for (const auto& entry : store_action::unknownEntries(&chat_actions::send))
        if (ChatConversation::fromJson(valueFor(entry.record, "conversation")).key == conversation.key) {
            store_action::lookUpAgain(userId);
            break;
        }
}

namespace {

std::optional<ChatSend::Sent> sendAs(std::string item, ChatOutgoing message, std::optional<std::int64_t> replacing,
                                     std::function<bool()> voiceMode, ChatSend::Done done) {
    const ActionSession session;
    auto& store = ChatStore::shared();
    Json row = message.temporaryRow();
    const std::int64_t rowId = store.storeTemporaryRow(session, row, replacing);
    if (rowId == -1) return std::nullopt;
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
    store.rowSending(rowId, true);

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
    auto told = [session, pending, item, done](const StoreOutcome& outcome) {
        ChatStore::shared().rowSending(pending->row.rowId, false);
        rowSettled(session, pending->record, outcome);
        // Still unknown after a resend: the entry now names the new row, whose resend
        // looks it up again.
        if (outcome.unknown())
            if (auto entry = store_action::entryOf(chat_actions::send, item);
                entry && integerValue(valueFor(entry->record, "rowId")) != pending->row.rowId)
                ChatStore::shared().unknownSendNames(*entry, pending->record);
        if (done) done(outcome);
    };
    store_action::send(
        chat_actions::send, std::move(request),
        [pending](const ActionSession& answeredFor, const ServiceReply& reply, Finish finish) {
            sendAnswered(answeredFor, pending, reply, finish);
        },
        told);
    // The temporary row shows at once in every open chat of the conversation.
    store.publishRows(session);
    return pending->row;
}

void sendAnswered(const ActionSession& session, const std::shared_ptr<PendingSend>& pending, const ServiceReply& reply,
                  const Finish& finish) {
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
    Json serviceRow;
    if (replaceVoice && message.attachmentType == "audio" && !time.empty() && !isNoValue(valueFor(json, "resId"))) {
        Json attachment = {{"id", id}, {"type", "audio"}, {"resModuleId", textOf(json, "resId")}};
        if (!message.duration.empty()) attachment["duration"] = message.duration;
        Json row = {{"id", id},         {"uid", message.conversation.key}, {"status", "1"},    {"msg", ""},
                    {"sendTime", time}, {"attachments", Json::array({attachment})}, {"isReaded", "1"},
                    {"issuccess", "1"}};
        if (message.conversation.group) {
            row["fieldId"] = message.conversation.fieldId;
            row["forumId"] = message.conversation.forumId;
        }
        serviceRow = std::move(row);
    }
    ChatStore::shared().confirmRow(session, rowId, id, time.empty() ? pending->row.temporaryTime : time, serviceRow);
    StoreOutcome outcome = store_action::outcome(StoreOutcome::Kind::Done, session, {{"id", id}, {"time", time}});
    outcome.reply = json;
    outcome.result = id;
    finish(std::move(outcome));
}

// The send's row, still there and waiting or failed, becomes the service's message `id`.
void confirmRow(const ActionSession& session, const Json& record, const std::string& id, const std::string& time) {
    if (!stillPending(session.userId(), record)) return;
    ChatStore::shared().confirmRow(session, integerValue(valueFor(record, "rowId")), id,
                                   integerValue(time) > 0 ? time : textOf(record, "temporaryTime"));
}

// The send's row as its outcome leaves it: the service's message once done, failed
// otherwise (while it still waits or failed).
void rowSettled(const ActionSession& session, const Json& record, const StoreOutcome& outcome) {
    if (outcome.done()) {
        // Found by a lookup made for another row of the same message (an earlier send whose
        // outcome was unknown): this row becomes it too.
        const std::string id = textOf(outcome.fields, "id");
        if (integerValue(id) > 0) return confirmRow(session, record, id, textOf(outcome.fields, "time"));
        // Sent, and since deleted by the person: its row goes too.
        if (valueFor(outcome.fields, "removed").is_object() && stillPending(session.userId(), record))
            ChatStore::shared().deleteRow(integerValue(valueFor(record, "rowId")), session);
        return;
    }
    // Not sent, refused or unknown: the row shows its resend mark.
    if (stillPending(session.userId(), record))
        ChatStore::shared().markFailed(session, integerValue(valueFor(record, "rowId")));
}

void readSend(const Lookup& lookup, std::function<void(store_action::Read)> told) {
    const ChatConversation conversation = ChatConversation::fromJson(valueFor(lookup.entry.record, "conversation"));
    if (conversation.key.empty() && conversation.forumId.empty()) return told(store_action::Read{});
    // Its row waits for the lookup: it is not one an earlier run left stranded.
    const std::int64_t rowId = integerValue(valueFor(lookup.entry.record, "rowId"));
    ChatStore::shared().rowLookedUp(rowId, true);
    store_action::readNewer(chat_lookups::messagesOf(lookup.session.userId(), conversation), lookup.entry,
                            [rowId, told](store_action::Read read) {
                                ChatStore::shared().rowLookedUp(rowId, false);
                                told(std::move(read));
                            });
}

void sendFound(const Lookup& lookup, const Json& found, std::function<void(Json fields)> told) {
    const std::string id = textOf(found, "id"), time = textOf(found, "sendTime");
    confirmRow(lookup.session, lookup.entry.record, id, time);
    told({{"id", id}, {"time", time}});
}

// A send whose outcome stayed unknown past the bound, in the app's words.
std::string describeSend(const store_action::Entry& entry) {
    // Sent again from its row: a row gone (deleted, or found meanwhile) is nothing to send.
    if (!stillPending(entry.userId, entry.record)) return "";
    const std::string kind = textOf(entry.wire(), "kind");
    if (kind == "image") return localized("一张图片");
    if (kind == "audio") return localized("一段语音");
    return store_action::inWords("消息“%@”", "一条消息", visibleTextOf(entry.wire(), "msg"));
}

// The failed row goes again as a new message, from what it carried.
void sendAgain(const store_action::Entry& entry, ChatSend::Done done) {
    const Json& record = entry.record;
    const ChatConversation conversation = ChatConversation::fromJson(valueFor(record, "conversation"));
    if (stillPending(entry.userId, record)) {
        // The failed row goes again as a new message, from what it carried.
        const std::int64_t rowId = integerValue(valueFor(record, "rowId"));
        for (const Json& row : MVTtirraDataBase::selectMSGListwith(entry.userId, conversation.key, conversation.forum(),
                                                                   conversation.fieldId)) {
            if (integerValue(valueFor(row, "nid")) != rowId) continue;
            const auto now = static_cast<std::int64_t>(std::floor(platform::Clock::current()->now()));
            auto outgoing = ChatOutgoing::resendOf(ChatMessage::fromJson(row), std::max<std::int64_t>(now, integerValue(textOf(row, "sendTime")) + 1));
            if (!outgoing) break;
            outgoing->conversation = conversation;
            // The copy's row takes the failed row's place. Where the copy says nothing of the
            // first send (it never left, or was refused, or its own outcome is not known), the
            // send path keeps the first's entry: it names the copy's row from then on, which a
            // later lookup of the first then settles.
            auto copy = std::make_shared<std::optional<ChatSend::Sent>>();
            *copy = ChatSend::resend(rowId, std::move(*outgoing), [entry, copy, done](const StoreOutcome& outcome) {
                if (done) done(outcome);
                const auto kept = store_action::entryOf(chat_actions::send, entry.item, entry.userId);
                if (!kept || kept->key != entry.key || !*copy) return;
                ChatStore::shared().unknownSendNames(
                    *kept, Json{{"conversation", valueFor(entry.record, "conversation")},
                                {"rowId", (*copy)->rowId},
                                {"temporaryTime", (*copy)->temporaryTime}});
            });
            if (*copy) return;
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

void letGoSend(const store_action::Entry& entry) {
    if (!stillPending(entry.userId, entry.record)) return;
    // Not to be sent: its row goes (the service's message, if it has it, comes with a fetch).
    ChatStore::shared().deleteRow(integerValue(valueFor(entry.record, "rowId")), ActionSession(entry.userId));
}

// A send's outcome found by a later lookup, with no chat waiting for it.
void sendSettledLater(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome) {
    rowSettled(session, entry.record, outcome);
    // Not known yet was told when the send ended; what a later lookup finds is told now.
    if (!outcome.unknown()) ChatSend::tellSendOutcome(outcome);
}

}  // namespace
