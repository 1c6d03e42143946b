// The home feed's answers to its post cells and to the detail screen: praise, votes,
// copying, comments, the detail screen, people and links. Each change reaches the service
// first, then the row's dictionary and the user's cached copy. Replies find their post by
// its id, since the list may have changed while they were on their way.

#include "feed/MVTHomeViewController.h"

#include "feed/FeedListParts.h"
#include "feed/MVTPersonCell.h"
#include "feed/PostRecord.h"
#include "account/MVTInterClassViewController.h"
#include "me/MVTTimeSpaceViewController.h"

#include "shell/InternationalControl.h"
#include "shell/MVTAppDelegate.h"
#include "shell/MVTWebViewController.h"
#include "shell/MyTabBarController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/ServiceAddress.h"

#include "platform/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"

using namespace platform;

namespace {

void tellWith(const std::string& title) { AlertView::make(title, "", {}, localized("知道了"))->show(); }

}  // namespace

bool MVTHomeViewController::needsClass() {
    if (!MVTPublicMethod::isUnClassId()) return false;
    MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
    return true;
}

void MVTHomeViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kDeleteAlertTag) {
        if (index == 1) toDeleteDynamicWith(DynamicId_, deleteIndex_);
        return;
    }
    MVTInterClassViewController::answerJoinClassAlert(*this, alert, index);
}

// ---- Praise

void MVTHomeViewController::praiseReplied(const std::shared_ptr<Button>& button, const std::string& postId,
                                          const Json& reply) {
    const int row = postIndexWithId(postId);
    auto countLabel = std::dynamic_pointer_cast<Label>(button->viewWithTag(MVTPersonCell::kPraiseCountTag));
    auto heart = std::dynamic_pointer_cast<ImageView>(button->viewWithTag(MVTPersonCell::kPraiseIconTag));
    const std::string uid = userId();
    if (!serviceTrue(valueFor(reply, "success"))) {
        const std::string message = textOf(reply, "message");
        if (message == "该内容已被删除") {
            MVTtirraDataBase::deleteDynamicWith(uid, postId);
            removeDataFromArr(row);
        } else if (message == "已经赞过了，不能再赞了") {
            std::string count = row >= 0 ? textOf(*posts_[size_t(row)], "likeCount") : std::string("1");
            if (countLabel) {
                if (integerValue(countLabel->text()) == 0) countLabel->setText("1");
                count = countLabel->text();
            } else if (integerValue(count) == 0) {
                count = "1";
            }
            button->setUserInteractionEnabled(false);
            MVTtirraDataBase::updateDynamicDataWithIDWithLikeCount(uid, postId, count);
            if (row >= 0) {
                (*posts_[size_t(row)])["likeCount"] = count;
                (*posts_[size_t(row)])["love"] = "1";
            }
            if (heart) {
                heart->setImage(Image::imageNamed("liked.png"));
                feedlist::animateHeart(heart, {8, 8, 24, 24}, {12, 12, 16, 16});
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
    if (row < 0) {
        // The post left the list meanwhile: only its cached copy hears of it.
        MVTtirraDataBase::updateDynamicDataWithIDWithLikeCount(uid, postId, count);
        return;
    }
    const bool strip = applyPraise(row, count, love);
    const Json& record = *posts_[size_t(row)];
    const Json& praisers = valueFor(record, "likeUsers");
    MVTtirraDataBase::updateDynamicData(uid, textOf(record, "id"), count, love,
                                        praisers.empty() ? std::string() : praisers.dump());
    showPraise(button, heart, postId, row, strip);
}

void MVTHomeViewController::postRemoved() {
    if (table_) table_->reloadData();
}

// ---- Votes

void MVTHomeViewController::sendVoteRequest(const std::string& method, const std::string& url, const Json& parameters,
                                            const std::string& postId, bool refresh) {
    auto failed = [refresh](MVTHomeViewController& self) {
        self.showHUDWithBool(false);
        tellWith(refresh ? localized("刷新失败") : std::string("投票上传失败"));
    };
    if (url.empty()) return failed(*this);
    auto request = MVTPublicMethod::requestWithMethod(method, url, parameters);
    if (!request) {
        banner(MVTAppDelegate::NetworkMessageNoNetwork);
        return;
    }
    showHUDWithBool(true);
    sendJson(
        std::move(*request),
        [postId, refresh](MVTHomeViewController& self, const Json& reply) { self.voteReplied(postId, reply, refresh); },
        std::move(failed));
}

void MVTHomeViewController::voteReplied(const std::string& postId, const Json& reply, bool refresh) {
    showHUDWithBool(false);
    const bool empty = reply.is_null() || (reply.is_object() && reply.empty());
    if (empty) {
        if (refresh) tellWith(localized("刷新失败"));
        return;
    }
    const Json& vote = valueFor(reply, "vote");
    if (!serviceTrue(valueFor(reply, "success")) || !vote.is_object()) {
        if (refresh) {
            tellWith(localized("刷新失败"));
        } else {
            const Json& message = valueFor(reply, "message");
            tellWith(MVTPublicMethod::stringIsClassNull(message) ? std::string("投票失败") : textOf(message));
        }
        return;
    }
    const int row = postIndexWithId(postId);
    MVTtirraDataBase::updateDynamicData(userId(), postId, vote);
    if (row < 0) return;
    (*posts_[size_t(row)])["vote"] = vote;
    if (table_) table_->reloadRowsAtIndexPaths({{kPostSection, row}}, TableViewRowAnimation::None);
}

// ---- Copying

// ---- Comments

void MVTHomeViewController::commentFormHome(const Notification& notification) {
    const int row = addCommentFrom(notification);
    if (row < 0) return;
    const Json& record = *posts_[size_t(row)];
    MVTtirraDataBase::updateDynamicData(userId(), textOf(record, "id"), valueFor(record, "comments").dump(),
                                        textOf(record, "commentCount"));
    reloadPostRow(row, TableViewRowAnimation::None);
}

// ---- The detail screen

void MVTHomeViewController::toPresent(const std::shared_ptr<ViewController>& screen) {
    presentViewController(myNavigationController::withRoot(screen), true);
}

// ---- People and links

void MVTHomeViewController::chooseNamed(const Json& user) {
    if (textOf(user, "role") == "system") return;
    auto space = std::make_shared<MVTTimeSpaceViewController>();
    space->setUserDict(user);
    toPresent(space);
}

void MVTHomeViewController::sendLinkWith(const std::string& url, const std::string& title) {
    auto page = std::make_shared<MVTWebViewController>();
    page->setIsFromHomeView(true);
    toPresent(page);
    page->reloadUrlWith(url, title);
}
