// Sending: the temporary row, the multipart send and its reply, resend, the forward on
// load; and the held message's menu: forward, delete, copy.

#include "chat/MVTChatViewController.h"
#include "core/Routes.h"
#include "chat/MVTForwardMsgViewController.h"

#include "account/MVTInterClassViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/MessageRecord.h"
#include "core/ServiceAddress.h"
#include "core/ServiceId.h"
#include "shell/InternationalControl.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ProgressHUD.h"

#include <cmath>

using namespace platform;

namespace {

constexpr std::size_t kChatLargestUpload = 32u * 1024 * 1024;
// A temporary row whose id is taken moves on to the next id, a bounded number of times.
constexpr int kTemporaryIdTries = 1000;

std::string chatUploadName(const char* format) {
    std::string name = format;
    auto at = name.find("%@");
    if (at != std::string::npos) name.replace(at, 2, MVTPublicMethod::currentDevicemodel());
    return percentEscape(name);
}

std::string withoutPngEnding(const std::string& name) {
    const std::string ending = ".png";
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        return name.substr(0, name.size() - ending.size());
    return name;
}

// Shown over the window, whether or not the chat that asked is still open.
void showDeleteFailed() {
    AlertView::make(localized("删除失败,请重新删除"), "", {}, localized("知道了"))->show();
}

}  // namespace

std::int64_t MVTChatViewController::temporaryId() const {
    if (dataArray_.empty()) return static_cast<std::int64_t>(std::floor(Clock::current()->now()));
    return integerValue(dataArray_.row(dataArray_.size() - 1).sendTime) + 1;
}

Json MVTChatViewController::temporaryRow(std::int64_t id, const std::string& text, const Json& attachments) const {
    std::string time = std::to_string(id);
    Json row = {{"id", time}, {"sendTime", time}, {"uid", conversationKey()}, {"status", "1"}, {"msg", text},
                {"isReaded", "1"}, {"issuccess", "2"}};
    if (attachments.is_array() && !attachments.empty()) row["attachments"] = attachments;
    if (msgType_ == "forum") {
        row["fieldId"] = fieldid_;
        row["forumId"] = forumid_.value_or("");
    }
    return row;
}

std::int64_t MVTChatViewController::storeTemporaryRow(Json& row) {
    for (int attempt = 0; attempt < kTemporaryIdTries; ++attempt) {
        std::int64_t rowId = MVTtirraDataBase::insertMSGtablewith(Json::array({row}), userId());
        if (rowId != -1) return rowId;
        // The id is taken (a message of the service, or another send of the same second):
        // the row takes the next one rather than being lost.
        std::string next = std::to_string(integerValue(textOf(row, "id")) + 1);
        row["id"] = next;
        row["sendTime"] = next;
    }
    return -1;
}

std::string MVTChatViewController::sendUrl(const std::string& userId, const std::string& conversation) {
    return routes::chatSend.url({userId, conversation});
}

std::string MVTChatViewController::removeUrl(const std::string& userId, const std::string& messageId) {
    return routes::chatRemove.url({userId, messageId});
}

void MVTChatViewController::sendButton() {
    stopPlay();
    if (messageType_ == kVoiceMessage && MVTPublicMethod::getVedioLength(vedioPath_) == 0) {
        messageTextView_->setText("");
        auto alert = AlertView::make(localized("提示"), localized("录音时间过短,请重新录制"),
                                     weakAs<AlertViewDelegate>(), localized("知道了"));
        alert->show();
        return;
    }
    Json attachment = nullptr;
    std::string duration;
    if (messageType_ == kVoiceMessage) {
        duration = std::to_string(MVTPublicMethod::getVedioLength(vedioPath_));
        attachment = {{"id", vedioPath_}, {"resModuleId", vedioPath_}, {"type", "audio"}, {"duration", duration}};
    } else if (messageType_ == kPictureMessage) {
        std::string name = withoutPngEnding(imagePath_);
        attachment = {{"id", name}, {"resModuleId", name}, {"type", "image"}};
    }
    std::string text = messageType_ == kTextMessage ? messageTextView_->text() : "";
    bool hasAttachment = attachment.is_object() && !textOf(attachment, "id").empty();
    if (!hasAttachment && text.empty()) return;

    Json row = temporaryRow(temporaryId(), text, hasAttachment ? Json::array({attachment}) : Json::array());
    PendingSend pending;
    pending.send.rowId = storeTemporaryRow(row);
    pending.send.temporaryTime = textOf(row, "sendTime");
    pending.send.attachmentType = hasAttachment ? textOf(attachment, "type") : "";
    pending.send.duration = duration;
    pending.recording = messageType_ == kVoiceMessage ? vedioPath_ : "";
    refillFromTable();
    initmytableview();
    scrollViewToEnd();

    std::string bytes = sendData_;
    if (messageType_ == kTextMessage) {
        messageTextView_->setText("");
        changeButtomViewFrame();
    }
    if (messageType_ == kPictureMessage) messageType_ = kTextMessage;
    startSend(pending, text, attachment, bytes);
}

void MVTChatViewController::startSend(PendingSend pending, const std::string& text, const Json& attachment,
                                      const std::string& fileBytes) {
    chat_outbox::Send& send = pending.send;
    send.userId = userId();
    send.conversation = conversationKey();
    send.group = msgType_ == "forum";
    send.forumId = forumid_.value_or("");
    send.fieldId = fieldid_;
    send.text = text;
    const std::string url = sendUrl(send.userId, forumid_ ? *forumid_ : send.conversation);
    // A conversation without a usable id cannot be sent to: the message fails as an unsent one.
    if (url.empty()) return chat_outbox::failed(send, false);
    const std::string kind = send.attachmentType;
    const std::string forum = send.group ? fieldid_ : "";
    const bool group = send.group;
    RequestOptions options;
    options.overlay = false;
    options.timeout = kSendTimeout;
    // The message is the conversation's, not the screen's: its row is settled when the
    // reply comes, wherever the user has gone meanwhile.
    options.outlivesScreen = true;
    options.multipart = [&](HttpMultipartForm& form) {
        if (group) form.appendPart("fieldId", forum);
        if (kind == "audio") {
            form.appendPart("audio", chatUploadName("来自%@的音频.amr"), "application/octet-stream", fileBytes);
            form.appendPart("duration", textOf(attachment, "duration"));
        } else if (kind == "image") {
            form.appendPart("image", chatUploadName("来自%@的图片.png"), "application/octet-stream", fileBytes);
        }
        if (!text.empty()) form.appendPart("msg", text);
    };
    chat_outbox::started(send);
    auto weak = weakAs<MVTChatViewController>();
    auto sent = sendRequest(
        "POST", url, nullptr, options,
        [weak, pending](const ServiceReply& reply) {
            auto self = weak.lock();
            // A voice row names the service's recording only while its chat is open and
            // still recording voices; otherwise it keeps the local one, which plays as well.
            const bool voiceMode = self && !pending.resend && self->messageType_ == kVoiceMessage;
            auto outcome = chat_outbox::finished(pending.send, reply.json(), voiceMode);
            if (self) self->sendFinished(pending, outcome);
        },
        [pending] {
            // No answer: the service may or may not have taken the message.
            chat_outbox::failed(pending.send, true);
        });
    if (!sent) {
        // The banner said there is no network: the message stays as an unsent one.
        chat_outbox::notSent(send);
        scrollViewToEnd();
        messageTextView_->setText("");
    }
}

void MVTChatViewController::sendFinished(const PendingSend& pending, chat_outbox::SendOutcome outcome) {
    // The rows were read again as the table changed. Only this send's recording is
    // forgotten: the user may have recorded again since.
    if (!pending.recording.empty() && vedioPath_ == pending.recording) vedioPath_.clear();
    if (outcome == chat_outbox::SendOutcome::Failed) return;
    scrollViewToEnd();
    if (!pending.resend) fetchNewerLater();
}

void MVTChatViewController::rowsChanged() {
    if (!isViewLoaded()) return;
    dataArray_ = ChatMessages();
    refillFromTable();
    initmytableview();
}

bool MVTChatViewController::settleStrandedRows(const ChatMessages& rows) {
    bool settled = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MVTMessageRow& row = rows.row(i);
        if (row.issuccess != 2 || chat_outbox::isWaiting(row.nid)) continue;
        // Its send ended with an earlier session or run of the app: it failed, and can be
        // sent again or deleted.
        MVTtirraDataBase::updateMSGList(row.nid, "", "");
        settled = true;
    }
    return settled;
}

// ---- Resend

void MVTChatViewController::reSendMessage(Button& mark) {
    int row = mark.tag() - MVTChatCell::kFailedMarkTagBase;
    if (row < 0 || row >= static_cast<int>(dataArray_.size())) return;
    reSendDict_ = dataArray_[static_cast<std::size_t>(row)];
    auto alert =
        AlertView::make(localized("提示"), "", weakAs<AlertViewDelegate>(), localized("取消"), {localized("重发")});
    alert->setTag(kResendAlertTag);
    alert->show();
}

void MVTChatViewController::reSend() {
    const ChatMessage message = ChatMessage::fromJson(reSendDict_);
    if (message.sendStateNumber() != 0) return;
    const Json& attachments = valueFor(reSendDict_, "attachments");
    std::string kind = attachments.is_array() && !attachments.empty() ? textOf(attachments[0], "type") : "";
    std::string resource = kind.empty() ? "" : textOf(attachments[0], "resModuleId");
    std::string fileBytes;
    if (kind == "image" || kind == "audio") {
        // The stored picture or recording is what goes out again; without it the message
        // stays as it is, failed, rather than going out empty.
        if (!isPlainServiceId(resource)) return;
        std::string path = kind == "image"
                               ? MVTPublicMethod::getPathByFileName(MVTChatCell::kThumbnailPrefix + resource, "png")
                               : MVTPublicMethod::getPathByFileName(resource + "wavToAmr", "amr");
        auto bytes = readFile(path, kChatLargestUpload);
        if (!bytes || bytes->empty()) return;
        fileBytes = std::move(*bytes);
    }
    const std::string& text = message.text;
    Json row = temporaryRow(temporaryId(), text, attachments.is_array() ? attachments : Json::array());
    const std::int64_t failedRow = integerValue(textOf(reSendDict_, "nid"));
    MVTtirraDataBase::deleteMSGRow(failedRow);
    chat_outbox::forget(failedRow);
    PendingSend pending;
    pending.send.rowId = storeTemporaryRow(row);
    pending.send.temporaryTime = textOf(row, "sendTime");
    pending.send.attachmentType = kind;
    pending.resend = true;
    refillFromTable();
    initmytableview();
    scrollViewToEnd();
    Json attachment = kind.empty() ? Json(nullptr) : attachments[0];
    if (kind == "audio") attachment["duration"] = std::to_string(MVTPublicMethod::getVedioLength(resource));
    startSend(pending, text, attachment, fileBytes);
}

// ---- The held message

void MVTChatViewController::longPressGestureWith(const std::string& messageId, const Json& message, int index) {
    hideKeyboard();
    selectChatId_ = messageId;
    selectChatDic_ = message;
    selectIndex_ = index;
    auto weak = weakAs<MVTChatViewController>();
    auto action = [weak](void (MVTChatViewController::*operation)()) {
        return [weak, operation] {
            if (auto self = weak.lock()) ((*self).*operation)();
        };
    };
    std::vector<MenuItem> items;
    const Json& attachments = valueFor(message, "attachments");
    bool text = !message.is_object() || !message.contains("attachments");
    bool picture = attachments.is_array() && !attachments.empty() && textOf(attachments[0], "type") == "image";
    if (text || picture) items.push_back({localized("转发"), action(&MVTChatViewController::forwardMsg)});
    items.push_back({localized("删除"), action(&MVTChatViewController::deleteMsg)});
    if (text) items.push_back({localized("复制"), action(&MVTChatViewController::pasteString)});
    auto& menu = MenuController::shared();
    menu.setMenuItems(std::move(items));
    auto cell = std::dynamic_pointer_cast<MVTChatCell>(mytableview_->cellForRowAtIndexPath({0, index}));
    if (cell && cell->imageView()) {
        cell->becomeFirstResponder();
        menu.setTargetRect(cell->imageView()->frame(), cell);
    } else {
        menu.setTargetRect({0, 0, 1, 1}, view());
    }
    menu.setMenuVisible(true, true);
}

void MVTChatViewController::pasteString() { Pasteboard::generalPasteboard().setString(textOf(selectChatDic_, "msg")); }

void MVTChatViewController::showJoinClassAlert() {
    bool parent = MVTAccount::sharedInstance().role().value_or("") == "parent";
    auto alert = parent ? AlertView::make("", "您的孩子没有加入班级，请让孩子加入班级", weakAs<AlertViewDelegate>(),
                                          localized("确定"))
                        : AlertView::make("", localized("请先加入班级，可以查看和分享更多精彩"),
                                          weakAs<AlertViewDelegate>(), localized("确定"), {localized("取消")});
    alert->setTag(kJoinClassAlertTag);
    alert->show();
}

void MVTChatViewController::forwardMsg() {
    if (MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    if (ChatMessage::fromJson(selectChatDic_).sendStateNumber() != 1) return;
    auto picker = std::make_shared<MVTForwardMsgViewController>();
    picker->setForwardDictionary(selectChatDic_);
    picker->setRecelentArray(forwardRecetArray_);
    if (auto* navigation = navigationController()) navigation->pushViewController(picker, true);
}

void MVTChatViewController::deleteMsg() {
    if (ChatMessage::fromJson(selectChatDic_).sendStateNumber() == 0) {
        deleteSuccess();
        return;
    }
    toDeleteSelectChat();
}

void MVTChatViewController::toDeleteSelectChat() {
    hud_ = ProgressHUD::showHUDAddedTo(view(), true);
    const std::string user = userId();
    const std::string messageId = selectChatId_;
    const std::string url = removeUrl(user, messageId);
    if (url.empty()) return failToDelete();
    auto weak = weakAs<MVTChatViewController>();
    // The screen's own overlay is up already; the reply is a bare word, read as it came.
    // What the service did is applied to the table wherever the user has gone.
    RequestOptions options;
    options.overlay = false;
    options.plainReply = true;
    options.outlivesScreen = true;
    auto sent = sendRequest(
        "GET", url, nullptr, options,
        [weak, user, messageId](const ServiceReply& reply) {
            const Json& body = reply.json();
            auto outcome = chat_outbox::deleteAnswered(user, messageId, body.is_string() ? body.get<std::string>() : "");
            auto self = weak.lock();
            if (outcome == chat_outbox::DeleteOutcome::Deleted) {
                if (self) self->deleteSuccess();
            } else if (self) {
                self->failToDelete();
            } else {
                showDeleteFailed();
            }
        },
        [weak, user, messageId] {
            chat_outbox::deleteUnanswered(user, messageId);
            if (auto self = weak.lock())
                self->failToDelete();
            else
                showDeleteFailed();
        });
    // The banner said there is no network.
    if (!sent && hud_) hud_->hide(true);
}

void MVTChatViewController::deleteSuccess() {
    if (hud_) hud_->hide(true);
    if (ChatMessage::fromJson(selectChatDic_).sendStateNumber() == 0 && selectChatDic_.contains("nid")) {
        const std::int64_t failedRow = integerValue(textOf(selectChatDic_, "nid"));
        MVTtirraDataBase::deleteMSGRow(failedRow);
        chat_outbox::forget(failedRow);
    } else {
        MVTtirraDataBase::deleteMSGListwith(selectChatId_);
    }
    // The list may have been refilled while the request ran: the held message goes by
    // its id (and row number), wherever it now stands.
    const std::string nid = textOf(selectChatDic_, "nid");
    for (std::size_t i = 0; i < dataArray_.size(); ++i) {
        const MVTMessageRow& row = dataArray_.row(i);
        if (std::to_string(row.msgid) == selectChatId_ && (nid == "(null)" || std::to_string(row.nid) == nid)) {
            dataArray_.erase(i);
            break;
        }
    }
    if (mytableview_) mytableview_->reloadData();
}

void MVTChatViewController::failToDelete() {
    if (hud_) hud_->hide(true);
    showDeleteFailed();
}

void MVTChatViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kResendAlertTag && index == 1) {
        reSend();
    } else if (alert.tag() == kJoinClassAlertTag && index == 0 &&
               MVTAccount::sharedInstance().role().value_or("") != "parent") {
        auto join = std::make_shared<MVTInterClassViewController>();
        presentViewController(myNavigationController::withRoot(join), true);
    }
}
