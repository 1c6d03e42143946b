// The school circle's answers to its post cells, the action sheet, the detail screen and
// the forward screen, and its voices. Every change reaches the service first and then the
// row's dictionary only (there is no cached copy here). Replies find their post by id,
// since the list may have changed while they were on their way. Screens to show go to the
// home, which presents them.

#include "feed/MVTSquareViewController.h"

#include "feed/FeedListParts.h"
#include "feed/MVTHomeViewController.h"
#include "feed/MVTPersonCell.h"
#include "feed/PostRecord.h"
#include "details/PostReport.h"

#include "shell/InternationalControl.h"
#include "shell/MVTAppDelegate.h"
#include "shell/MyTabBarController.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"

using namespace platform;

namespace {

void squareAlert(const std::string& title) { AlertView::make(localized(title), "", {}, localized("知道了"))->show(); }

}  // namespace

// ---- Action sheet

void MVTSquareViewController::showSquareSelectedWhichWith(const Notification& notification) {
    // A sheet of kind 2 deletes on the second, third or fifth button only.
    answerSheet(integerValue(textOf(notification.object)), false);
}

void MVTSquareViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kDeleteAlertTag && index == 1) toDeleteDynamicWith(DynamicId_, deleteIndex_);
}

void MVTSquareViewController::postDeleted(const std::string&, const Json& deleted) {
    NotificationCenter::defaultCenter().postNotification(MVTHomeViewController::kSynchronousDeleteFormHome, deleted);
}

void MVTSquareViewController::reportWithWeb() {
    if (auto home = delegate()) home->reportWithWebView(postReportAddress(reportedPost(), userId()));
}

void MVTSquareViewController::showScreen(const std::shared_ptr<ViewController>& screen) {
    if (auto home = delegate()) home->toPresent(screen);
}

void MVTSquareViewController::showTurnSuccessWith(const std::string& text) {
    feedlist::showTurnToast(showTurnLa_, *view(), table_ ? table_->frame().maxY() : view()->bounds().height(), text);
}

// ---- List changes

void MVTSquareViewController::postRemoved() { initSquareTable(); }

void MVTSquareViewController::synchronousDeleteFormSquare(const Notification& notification) {
    removeDataFromArr(postIndexWithId(textOf(notification.object, "id")));
}

void MVTSquareViewController::commentFormSquare(const Notification& notification) {
    const int row = addCommentFrom(notification);
    if (row >= 0) reloadPostRow(row, TableViewRowAnimation::None);
}

// ---- Praise

void MVTSquareViewController::praiseReplied(const std::shared_ptr<Button>& button, const std::string& postId,
                                            const Json& reply) {
    const int row = postIndexWithId(postId);
    auto countLabel = std::dynamic_pointer_cast<Label>(button->viewWithTag(MVTPersonCell::kPraiseCountTag));
    auto heart = std::dynamic_pointer_cast<ImageView>(button->viewWithTag(MVTPersonCell::kPraiseIconTag));
    if (!reply.is_object() || !serviceTrue(valueFor(reply, "success"))) {
        const std::string message = textOf(reply, "message");
        if (message == "该内容已被删除") {
            removeDataFromArr(row);
        } else if (message == "已经赞过了，不能再赞了") {
            if (countLabel && integerValue(countLabel->text()) == 0) countLabel->setText("1");
            button->setUserInteractionEnabled(false);
            if (row >= 0) {
                (*posts_[size_t(row)])["likeCount"] = countLabel ? countLabel->text() : std::string("1");
                (*posts_[size_t(row)])["love"] = "1";
            }
            if (heart) {
                heart->setImage(Image::imageNamed("liked.png"));
                feedlist::animateHeart(heart, {6, 8, 24, 24}, {10, 12, 16, 16});
            }
        } else {
            banner(MVTAppDelegate::NetworkMessageFailed);
        }
        return;
    }
    const std::string count = std::to_string(integerValue(valueFor(reply, "count")));
    const std::string love = std::to_string(integerValue(valueFor(reply, "love")));
    if (countLabel) countLabel->setText(count);
    if (heart) heart->setImage(Image::imageNamed(love == "1" ? "liked.png" : "like.png"));
    if (row < 0) return;
    showPraise(button, heart, postId, row, applyPraise(row, count, love));
}

void MVTSquareViewController::sendVoteRequest(const std::string& method, const std::string& url, const Json& parameters,
                                              const std::string& postId, bool refresh) {
    const char* failedTitle = refresh ? "刷新失败" : "投票失败";
    if (url.empty()) return squareAlert(failedTitle);
    auto request = MVTPublicMethod::requestWithMethod(method, url, parameters);
    if (!request) return banner(MVTAppDelegate::NetworkMessageNoNetwork);
    showHUDWithBool(true);
    sendJson(
        std::move(*request),
        [postId, failedTitle](MVTSquareViewController& self, const Json& reply) {
            self.showHUDWithBool(false);
            const Json& vote = valueFor(reply, "vote");
            if (!reply.is_object() || !serviceTrue(valueFor(reply, "success")) || !vote.is_object())
                return squareAlert(failedTitle);
            const int row = self.postIndexWithId(postId);
            if (row < 0) return;
            (*self.posts_[size_t(row)])["vote"] = vote;
            if (self.table_) self.table_->reloadRowsAtIndexPaths({{0, row}}, TableViewRowAnimation::None);
        },
        [failedTitle](MVTSquareViewController& self) {
            self.showHUDWithBool(false);
            squareAlert(failedTitle);
        });
}

// ---- Copying, files, links, people

void MVTSquareViewController::toDownLoadAttachWith(const std::string& resourceId, const std::string& name,
                                                   const std::string& type) {
    // The home's files and overlay: one cache of attachments, one download at a time.
    if (auto home = delegate()) home->toDownLoadAttachWith(resourceId, name, type);
}

void MVTSquareViewController::sendLinkWith(const std::string& url, const std::string& title) {
    if (auto home = delegate()) home->sendLinkWith(url, title);
}

void MVTSquareViewController::chooseNamed(const Json& user) {
    if (auto home = delegate()) home->chooseNamed(user);
}

// ---- The detail screen

void MVTSquareViewController::toPresentNowAudioPlayView() { toPresentViewWith(voiceRow()); }

void MVTSquareViewController::toStopSquareAudioPlay() { voiceStopped(); }

void MVTSquareViewController::toShowSquareProgress(const Notification& notification) {
    showVoiceProgress(notification);
}
