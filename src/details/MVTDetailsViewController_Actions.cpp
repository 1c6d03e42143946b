// What the user does to the item and its comments on the detail screen: the comment sheet
// (delete one's own comment, answer or report someone else's), praise, deleting the post,
// votes, file attachments and links.

#include "details/MVTDetailsViewController.h"
#include "details/PostReport.h"
#include "details/PostStore.h"
#include "details/PostComments.h"
#include "details/PostDelete.h"
#include "details/PostPraise.h"
#include "details/PostVotes.h"

#include "parts/PostRecord.h"

#include "shell/AttachmentDownloadOverlay.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/VoicePlayer.h"
#include "shell/MVTReportViewController.h"
#include "shell/MVTWebViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Post.h"
#include "core/Records.h"

#include "platform/Files.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

using namespace platform;

// ---- The comment sheet

void MVTDetailsViewController::selectWhichCell(int row) {
    if (row < 0 || std::size_t(row) >= comments_->size()) return;
    selectIndex_ = row;
    isSelf_ = comments_->at(std::size_t(row)).isOwnBy(userId());
    const std::vector<std::string> buttons = isSelf_
                                                 ? std::vector<std::string>{localized("删 除")}
                                                 : std::vector<std::string>{localized("回 复"), localized("举 报")};
    auto sheet = ActionSheet::make("", weakAs<ActionSheetDelegate>(), localized("取 消"), "", buttons);
    sheet->showInView(view().get());
}

void MVTDetailsViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    if (sheet.tag() == kSaveSheetTag) {
        ViewViewController::actionSheetClickedButtonAtIndex(sheet, index);
        return;
    }
    if (index < 0 || index == sheet.cancelButtonIndex()) return;
    const std::size_t row = std::size_t(selectIndex_);
    if (row >= comments_->size()) return;
    if (isSelf_) {
        if (index != 0) return;
        auto alert = AlertView::make(localized("确认删除？"), "", weakAs<AlertViewDelegate>(), localized("取消"),
                                     {localized("确定")});
        alert->setTag(kDeleteCommentAlertTag);
        alert->show();
        return;
    }
    if (index == 0) toSendCommentOtherPersonWith(comments_->at(row));
    else if (index == 1) reportWithWeb();
}

void MVTDetailsViewController::toSendDeleteCellWith(const std::string& commentId) {
    const std::string failure = localized("删除失败,请重新删除");
    const PostKey key = itemKey();
    if (PostComments::deleting(commentId)) return;
    auto weak = weakAs<MVTDetailsViewController>();
    // The store keeps the item's count and newest comments and takes the comment out of
    // every list of the item's comments, this screen's too.
    PostComments::remove(key.module, key.id, commentId, [weak, failure](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (self) self->showHUDWithBool(false);
        if (!outcome.done() && !store_action::tellNotDone(outcome)) tell(self.get(), failure);
    });
    showHUDWithBool(true);
}

void MVTDetailsViewController::reportWithWeb() {
    const std::size_t row = std::size_t(selectIndex_);
    if (row >= comments_->size()) return;
    const Post& comment = comments_->at(row);
    auto report = std::make_shared<MVTReportViewController>();
    report->setATag(1);
    presentViewController(report, true);
    report->loadRegister(commentReportAddress(comment, userId()));
    report->setNewTitle(localized("举报"));
}

// ---- Praise

void MVTDetailsViewController::praiseBtnClicked(Button&) {
    if (needsClass()) return;
    const PostKey key = itemKey();
    auto weak = weakAs<MVTDetailsViewController>();
    PostPraise::praise(key.module, key.id,
                               [weak](const StoreOutcome& outcome) { praiseReplied(weak.lock().get(), outcome); });
    // The outcome comes on a later turn of the run loop, after the overlay is up.
    showHUDWithBool(true);
}

void MVTDetailsViewController::praiseReplied(MVTDetailsViewController* self, const StoreOutcome& outcome) {
    if (self) self->showHUDWithBool(false);
    // A post the service no longer has is gone from the cache and the lists already.
    if (outcome.gone) return;
    if (!outcome.done()) {
        if (!store_action::tellNotDone(outcome)) banner(shell::NetworkMessageFailed);
        return;
    }
    // The header shows the store's record (storeChanged); the heart the user tapped beats.
    if (!self || !self->headPraiseBtn_) return;
    if (auto heart = std::dynamic_pointer_cast<ImageView>(self->headPraiseBtn_->viewWithTag(102))) {
        heart->setFrame({8, 8, 24, 24});
        animate(0.3, [heart] { heart->setFrame({12, 12, 16, 16}); });
    }
}

void MVTDetailsViewController::showPraise() {
    const Post& now = item();
    if (buttomLa_) buttomLa_->setText(now.loved ? "已赞" : "赞");
    if (auto button = headPraiseBtn_) {
        if (auto label = std::dynamic_pointer_cast<Label>(button->viewWithTag(1121))) label->setText(now.visibleLikeCount());
        if (auto heart = std::dynamic_pointer_cast<ImageView>(button->viewWithTag(102)))
            heart->setImage(Image::imageNamed(now.praised() ? "liked.png" : "like.png"));
    }
    // The praisers' names as the store has them: the service's, with the user's own praise
    // first or taken out.
    const std::string names = praiserNamesOf(now);
    if (names == nameString_) return;
    nameString_ = names;
    newLike();
}

// ---- Deleting the post

void MVTDetailsViewController::toDeleteDetailsCell() {
    auto alert = AlertView::make("", localized("确认删除？"), weakAs<AlertViewDelegate>(), localized("确定"),
                                 {localized("取消")});
    alert->setTag(kDeleteAlertTag);
    alert->show();
}

void MVTDetailsViewController::toDeleteInfo() {
    auto player = VoicePlayer::shared();
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    const std::string failure = localized("删除失败,请重新删除");
    const std::string id = item().id;
    if (PostDelete::deleting(id)) return;
    auto weak = weakAs<MVTDetailsViewController>();
    // The store takes the post out of the cache and out of every list.
    PostDelete::remove(id, [weak, failure](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (self) self->showHUDWithBool(false);
        if (!outcome.done()) {
            if (!store_action::tellNotDone(outcome)) tell(self.get(), failure);
            return;
        }
        // Its button leaves the screen, while there is one.
        auto alert = AlertView::make("", "删除成功", self ? self->weakAs<AlertViewDelegate>()
                                                          : std::weak_ptr<AlertViewDelegate>(),
                                     localized("确定"));
        alert->setTag(kDeletedPostAlertTag);
        alert->show();
    });
    showHUDWithBool(true);
}

// ---- Votes

void MVTDetailsViewController::toSendVoteWith(const std::string& postId, const std::string& voteId,
                                              const std::string& answerIds, int) {
    sendVote(postId, voteId, answerIds, false);
}

void MVTDetailsViewController::toRefreshVoteWith(const std::string& postId, const std::string& voteId, int) {
    sendVote(postId, voteId, {}, true);
}

void MVTDetailsViewController::sendVote(const std::string& postId, const std::string& voteId,
                                        const std::string& answerIds, bool refresh) {
    // The refresh's toast for every failure; a refused send shows the service's message.
    const std::string failure = refresh ? localized("刷新失败") : std::string("投票上传失败");
    if (!refresh && PostVotes::answering(postId)) return;
    auto weak = weakAs<MVTDetailsViewController>();
    // The header shows the stored vote (storeChanged); here only what went wrong.
    auto done = [weak, failure, refresh](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (self) self->showHUDWithBool(false);
        if (!outcome.done() && outcome.kind != StoreOutcome::Kind::Refused) {
            if (!store_action::tellNotDone(outcome)) tell(self.get(), failure);
            return;
        }
        if (!outcome.done()) {
            if (refresh) return tell(self.get(), failure);
            return tell(self.get(), outcome.message.empty() ? "投票失败" : outcome.message);
        }
    };
    if (refresh) PostVotes::refresh(postId, voteId, done);
    else PostVotes::answer(postId, voteId, answerIds, done);
    showHUDWithBool(true);
}

// ---- Attachments and links

void MVTDetailsViewController::toDownLoadAttachWith(const std::string& resourceId, const std::string& name,
                                                    const std::string& type) {
    // The id and the type name a file of the download folder: plain names only.
    if (!post::isPlainName(resourceId) || !post::isPlainName(type)) {
        shareResult(localized("没有找到资源"));
        return;
    }
    if (!attachments_) {
        AttachmentDownloadOverlay::Options options;
        options.amrIsVoice = false;
        options.voiceAction = AttachmentDownloadOverlay::VoiceAction::AsFile;
        options.overlayFillsHostView = true;
        attachments_ = AttachmentDownloadOverlay::make(weakAs<ViewController>(), options);
        auto weak = weakAs<MVTDetailsViewController>();
        attachments_->setMessageHandler([weak](const std::string& text) {
            if (auto self = weak.lock()) self->shareResult(text);
        });
    }
    attachments_->toDownLoadAttachsWith(resourceId, type, name);
}

void MVTDetailsViewController::sendLinkWith(const std::string& url, const std::string& title) {
    auto page = std::make_shared<MVTWebViewController>();
    page->setIsFromHomeView(true);
    presentViewController(myNavigationController::withRoot(page), true);
    page->reloadUrlWith(url, title);
}
