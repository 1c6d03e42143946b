// Sending a post: the checks in their order, the wait for the voice conversion and for the
// picture files, the PendingPost and the hand-over to the upload queue.
#include "composer/MVTPostComposerViewController.h"
#include "composer/PostQueue.h"

#include "composer/ComposerText.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"

#include "platform/Clock.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

#include <cstdio>
#include <filesystem>
#include <set>

using namespace platform;

namespace {

// An AMR file of a take holds more than its 6-byte header.
constexpr std::uintmax_t kShortestAmr = 7;

}  // namespace

ComposedPost MVTPostComposerViewController::pendingPost() const {
    ComposedPost post;
    post.content = text();
    if (!post.content.empty()) post.relative = composer_text::mentionsText(postListArray);
    post.permission = std::to_string(permissionNum);
    post.pictures = *picPathArr;
    post.voiceFile = vedioPath;
    post.voiceTrack = backMusic.empty() ? "" : std::filesystem::path(backMusic).replace_extension().string();
    post.dynamicId = nextDynamicId();
    return post;
}

std::string MVTPostComposerViewController::nextDynamicId() const {
    return PostQueue::shared().freeDynamicId(MVTAccount::sharedInstance().userId().value_or(""), platform::now());
}

void MVTPostComposerViewController::sendBtnClicked(Button* sender) {
    // A send repeated without a control that stops at a check gives the control back.
    const bool repeat = sender == nullptr;
    auto stopped = [this, repeat] {
        if (!repeat) return;
        waitingSend_.cancel();
        if (sendButton_) sendButton_->setEnabled(true);
    };
    if (closed_) return;
    if (!MVTPublicMethod::connectedToNetwork()) {
        shell::showNetworkMessage(0);
        stopped();
        return;
    }
    if (issending) return;
    const bool teacher = MVTAccount::sharedInstance().role().value_or("") == "teacher";
    if (vedioing()) {
        showAlert("请结束录音后再发送", "知道了");
        stopped();
        return;
    }

    const std::string content = text();
    const bool tooLong = utf16Length(content) > static_cast<size_t>(kMaxLength);
    const bool hasTake = !vedioPath.empty();
    auto endEditing = [this] {
        if (mytextView && mytextView->isEditing()) mytextView->resignFirstResponder();
        if (hidKeyBoardView) hidKeyBoardView->setHidden(true);
    };
    auto refuse = [&](const std::string& message, const std::string& button) {
        showAlert(message, button);
        stopped();
    };
    const std::string tooLongButton = teacher ? "知道了" : "我知道了";
    if (kind() == Kind::Pic && !teacher && isImage && picNum == 0) return refuse("你没有添加图片哦", "知道了");
    endEditing();
    if (tooLong) return refuse("内容不能超过1000个字", tooLongButton);
    const bool empty = content.empty() && picNum == 0;
    if (teacher || kind() == Kind::Record) {
        if (empty && !hasTake) return refuse("你还没有添加内容哦", "知道了");
    } else if (kind() == Kind::Feed) {
        if (empty) return refuse("你还没有添加内容哦", "知道了");
    } else if (!isImage && content.empty()) {
        return refuse("你还没有添加内容哦", "知道了");
    }

    issending = true;
    if (sender) sender->setEnabled(false);

    if (hasTake) {
        // The AMR file is judged once its conversion has ended: before, it may still hold
        // only its header, and a good take would be thrown away.
        const bool converted = !audioRecord || audioRecord->isWavToAmrCompleted();
        if (!converted || isSaving) {
            complete = false;
            issending = false;
            waitingSend_.wait();
            if (sendButton_) sendButton_->setEnabled(false);
            return;
        }
        std::error_code error;
        const auto size =
            std::filesystem::file_size(MVTPublicMethod::getPathByFileName(vedioPath + "wavToAmr", "amr"), error);
        if (error || size < kShortestAmr) {
            issending = false;
            waitingSend_.cancel();
            if (sendButton_) sendButton_->setEnabled(true);
            deleteallVedio();
            AlertView::make(localized("提示"), localized("音频报错，请重新录制"), {}, localized("确定"))->show();
            return;
        }
    }
    complete = true;
    // Every picture's file must be on disk before the queue takes the post.
    if (isLoadingPictures()) {
        issending = false;
        waitingSend_.wait();
        if (sendButton_) sendButton_->setEnabled(false);
        return;
    }
    waitingSend_.cancel();

    PostQueue::shared().getOneDynamicWith(pendingPost());
    close();
}

void MVTPostComposerViewController::wavToAmrComplete() {
    // A late report reaches no closed composer: its take is gone with it.
    if (closed_) return;
    const bool converted = !audioRecord || audioRecord->isWavToAmrCompleted();
    if (!converted) return;
    if (isSaving) {
        // A join of takes waited for this conversion. A send that waited is not repeated,
        // so its control comes back.
        mixAmr();
        if (waitingSend_.waiting()) {
            waitingSend_.cancel();
            if (sendButton_) sendButton_->setEnabled(true);
        }
        return;
    }
    if (!complete) sendBtnClicked(nullptr);
}
