// Sending: the temporary row, the multipart send and its reply, resend, the forward on
// load; and the held message's menu: forward, delete, copy.

#include "chat/MVTChatViewController.h"
#include "chat/MVTForwardMsgViewController.h"
#include "chat/ChatDelete.h"
#include "chat/ChatSend.h"

#include "account/MVTInterClassViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/MessageRecord.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ProgressHUD.h"


using namespace platform;

namespace {

// Shown over the window, whether or not the chat that asked is still open.
void showDeleteFailed() {
    AlertView::make(localized("删除失败,请重新删除"), "", {}, localized("知道了"))->show();
}

}  // namespace

void MVTChatViewController::sendButton() {
    stopPlay();
    if (messageType_ == kVoiceMessage && MVTPublicMethod::getVedioLength(vedioPath_) == 0) {
        messageTextView_->setText("");
        auto alert = AlertView::make(localized("提示"), localized("录音时间过短,请重新录制"),
                                     weakAs<AlertViewDelegate>(), localized("知道了"));
        alert->show();
        return;
    }
    const bool text = messageType_ == kTextMessage;
    auto message = text ? ChatOutgoing::typed(messageTextView_->text())
                        : ChatOutgoing::madeHere(messageType_ == kVoiceMessage ? "audio" : "image",
                                                 messageType_ == kVoiceMessage ? vedioPath_ : imagePath_, sendData_);
    if (!message) return;
    const std::string recording = messageType_ == kVoiceMessage ? vedioPath_ : "";
    if (text) {
        messageTextView_->setText("");
        changeButtomViewFrame();
    }
    if (messageType_ == kPictureMessage) messageType_ = kTextMessage;
    message->temporaryId = dataArray().temporaryId();
    startSend(std::move(*message), recording);
}

void MVTChatViewController::startSend(ChatOutgoing message, const std::string& recording) {
    std::optional<std::int64_t> failedRow;
    if (message.resend) failedRow = resendRow_;
    resendRow_ = -1;
    auto weak = weakAs<MVTChatViewController>();
    // The message is the conversation's, not the screen's: the store settles its row when
    // the reply comes, wherever the user has gone meanwhile, and has this chat's thread ask
    // for what came meanwhile; the chat only scrolls. The outcome is told wherever the user
    // is (an alert or the banner), while the user who sent it is signed in.
    auto done = [weak, recording](const StoreOutcome& outcome) {
        if (!outcome.current) return;
        ChatSend::tellSendOutcome(outcome);
        if (auto self = weak.lock()) self->sendFinished(recording, outcome);
    };
    auto voiceMode = [weak] {
        auto self = weak.lock();
        return self && self->messageType_ == kVoiceMessage;
    };
    // The store shows the new row in every open chat of the conversation (its change).
    ChatSend::sendFrom(thread_, std::move(message), failedRow, voiceMode, done);
    scrollViewToEnd();
}

void MVTChatViewController::sendFinished(const std::string& recording, const StoreOutcome& outcome) {
    // The rows were read again as the table changed. Only this send's recording is
    // forgotten: the user may have recorded again since.
    if (!recording.empty() && vedioPath_ == recording) vedioPath_.clear();
    if (outcome.done()) scrollViewToEnd();
}

void MVTChatViewController::rowsChanged() {
    if (!isViewLoaded()) return;
    initmytableview();
}

// ---- Resend

void MVTChatViewController::reSendMessage(Button& mark) {
    int row = mark.tag() - MVTChatCell::kFailedMarkTagBase;
    if (row < 0 || row >= static_cast<int>(dataArray().size())) return;
    reSendDict_ = dataArray().recordAt(static_cast<std::size_t>(row));
    auto alert =
        AlertView::make(localized("提示"), "", weakAs<AlertViewDelegate>(), localized("取消"), {localized("重发")});
    alert->setTag(kResendAlertTag);
    alert->show();
}

void MVTChatViewController::reSend() {
    if (!reSendDict_ || reSendDict_->sendStateNumber() != 0) return;
    auto outgoing = ChatOutgoing::resendOf(*reSendDict_, dataArray().temporaryId());
    if (!outgoing) return;
    resendRow_ = reSendDict_->rowId;
    startSend(std::move(*outgoing), "");
}

// ---- The held message

void MVTChatViewController::longPressGestureWith(const std::shared_ptr<const ChatMessage>& message, int index) {
    if (!message) return;
    hideKeyboard();
    selectChatDic_ = message;
    selectIndex_ = index;
    auto weak = weakAs<MVTChatViewController>();
    auto action = [weak](void (MVTChatViewController::*operation)()) {
        return [weak, operation] {
            if (auto self = weak.lock()) ((*self).*operation)();
        };
    };
    std::vector<MenuItem> items;
    const bool text = !message->carriesAttachments;
    const bool picture = message->isPicture();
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

void MVTChatViewController::pasteString() {
    if (selectChatDic_) Pasteboard::generalPasteboard().setString(selectChatDic_->text);
}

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
    if (!selectChatDic_ || selectChatDic_->sendStateNumber() != 1) return;
    auto picker = std::make_shared<MVTForwardMsgViewController>();
    // Forwarded as it is stored.
    picker->setForwardDictionary(selectChatDic_);
    picker->setRecelentArray(*forwardRecetArray_);
    if (auto* navigation = navigationController()) navigation->pushViewController(picker, true);
}

void MVTChatViewController::deleteMsg() {
    if (!selectChatDic_) return;
    if (selectChatDic_->sendStateNumber() == 0) {
        toDeleteUnsent();
        return;
    }
    toDeleteSelectChat();
}

void MVTChatViewController::toDeleteUnsent() {
    const std::int64_t rowId = selectChatDic_ ? selectChatDic_->rowId : 0;
    if (rowId <= 0) return;
    hud_ = ProgressHUD::showHUDAddedTo(view(), true);
    auto weak = weakAs<MVTChatViewController>();
    // A message whose send may have reached the service is asked after first: deleted there
    // when it is there, here when it never went, and kept when nothing can tell yet.
    ChatDelete::removeUnsent(conversation(), rowId,
                             [weak](const StoreOutcome& outcome) { deleteEnded(weak.lock().get(), outcome); });
}

void MVTChatViewController::deleteEnded(MVTChatViewController* self, const StoreOutcome& outcome) {
    if (!outcome.current) return;
    if (outcome.done()) {
        if (self) self->deleteSuccess();
        return;
    }
    if (self && self->hud_) self->hud_->hide(true);
    // No network, or not yet known: the banner says so; otherwise the message stays (and
    // one nothing could tell the service has or not stays too).
    if (outcome.kind == StoreOutcome::Kind::Refused || outcome.why == StoreOutcome::Why::NoBaseline ||
        !store_action::tellNotDone(outcome))
        showDeleteFailed();
}

void MVTChatViewController::toDeleteSelectChat() {
    const std::string messageId = selectChatDic_ ? selectChatDic_->id : std::string();
    // One delete of a message at a time.
    if (ChatDelete::removingMessage(messageId)) return;
    hud_ = ProgressHUD::showHUDAddedTo(view(), true);
    auto weak = weakAs<MVTChatViewController>();
    // What the service did is applied to the table wherever the user has gone; this chat
    // only takes its overlay down, or tells that the message stays.
    ChatDelete::removeMessage(conversation(), messageId,
                              [weak](const StoreOutcome& outcome) { deleteEnded(weak.lock().get(), outcome); });
}

void MVTChatViewController::deleteSuccess() {
    if (hud_) hud_->hide(true);
    // The store took the row out with the outcome (here, or with the service's answer), and
    // every list with it.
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
