// What the user does to the item and its comments on the detail screen: the comment sheet
// (delete one's own comment, answer or report someone else's), praise, deleting the post,
// votes, file attachments and links.

#include "details/MVTDetailsViewController.h"
#include "details/PostReport.h"

#include "parts/PostRecord.h"

#include "shell/AttachmentDownloadOverlay.h"
#include "shell/InternationalControl.h"
#include "shell/NetworkBanner.h"
#include "shell/VoicePlayer.h"
#include "shell/MVTReportViewController.h"
#include "shell/MVTWebViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Post.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/Files.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

using namespace platform;

namespace {

// The comma list of praisers' names as a list, and back.
std::vector<std::string> splitNames(const std::string& names) {
    std::vector<std::string> parts;
    if (names.empty()) return parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = names.find(',', start);
        parts.push_back(names.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

std::string joinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : ",") + name;
    return joined;
}

}  // namespace

// ---- The comment sheet

void MVTDetailsViewController::selectWhichCell(int row) {
    if (row < 0 || std::size_t(row) >= dataArray_.size()) return;
    selectIndex_ = row;
    isSelf_ = Person::fromJson(dataArray_[std::size_t(row)]).uidNumber() == integerValue(Json(userId()));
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
    if (row >= dataArray_.size()) return;
    if (isSelf_) {
        if (index != 0) return;
        auto alert = AlertView::make(localized("确认删除？"), "", weakAs<AlertViewDelegate>(), localized("取消"),
                                     {localized("确定")});
        alert->setTag(kDeleteCommentAlertTag);
        alert->show();
        return;
    }
    if (index == 0) toSendCommentOtherPersonWith(dataArray_[row]);
    else if (index == 1) reportWithWeb();
}

std::string MVTDetailsViewController::commentDeleteUrl(const std::string& userId, const std::string& commentId) {
    return ServiceAddress::serviceRoute("user/%@/comment/%@/delete", {userId, commentId});
}

void MVTDetailsViewController::toSendDeleteCellWith(const std::string& commentId) {
    sendDelete(commentDeleteUrl(userId(), commentId), [commentId](const ItemScope& scope, MVTDetailsViewController* self) {
        const std::string count = scope.countPlus(-1);
        // The newest comments change only when the deleted one was among them.
        Json newest = nullptr;
        if (self) {
            // The comment is found again by its id: rows may have moved since the tap.
            std::size_t at = self->dataArray_.size();
            for (std::size_t i = 0; i < self->dataArray_.size(); ++i)
                if (textOf(self->dataArray_[i], "id") == commentId) at = i;
            if (at < self->dataArray_.size()) {
                self->dataArray_.erase(self->dataArray_.begin() + long(at));
                if (at < self->stateArr_.size()) self->stateArr_.erase(self->stateArr_.begin() + long(at));
            }
            if (at <= 2) {
                newest = Json::array();
                for (std::size_t i = 0; i < self->dataArray_.size() && i < 3; ++i) newest.push_back(self->dataArray_[i]);
            }
        } else if (post::indexWithId(post::listOf(scope.record(), "comments"), commentId) >= 0) {
            newest = scope.newestWithout(commentId);
        }
        scope.commentsChanged(count, newest);
        if (self) {
            self->changeCommentCountFrameWith(count);
            self->initmytableview();
        }
    });
}

void MVTDetailsViewController::sendUnderHud(const std::string& method, const std::string& url, const Json& parameters,
                                            ActionDone done, const std::string& failure) {
    auto failed = [failure](const ItemScope&, MVTDetailsViewController* self) {
        if (self) self->showHUDWithBool(false);
        if (failure.empty()) banner(shell::NetworkMessageFailed);
        else tell(self, failure);
    };
    if (url.empty()) return failed(itemScope(), this);
    if (!sendAction(method, url, parameters, 0, std::move(done), std::move(failed)))
        return banner(shell::NetworkMessageNoNetwork);
    // The reply comes on a later turn of the run loop, after the overlay is up.
    showHUDWithBool(true);
}

void MVTDetailsViewController::sendDelete(const std::string& url, ActionFailed deleted) {
    const std::string failure = localized("删除失败,请重新删除");
    sendUnderHud(
        "GET", url, nullptr,
        [deleted, failure](const ItemScope& scope, MVTDetailsViewController* self, const Json& reply) {
            if (self) self->showHUDWithBool(false);
            if (!ServiceReply::fromJson(reply).succeeded()) return tell(self, failure);
            deleted(scope, self);
        },
        failure);
}

void MVTDetailsViewController::reportWithWeb() {
    const std::size_t row = std::size_t(selectIndex_);
    if (row >= dataArray_.size()) return;
    const Json& comment = dataArray_[row];
    // The report builder's post fields, filled from the comment: the token reads the
    // viewer, the comment's author, the comment's id and "comment".
    const Json target{{"id", textOf(comment, "id")},
                      {"uid", Person::fromJson(comment).uid},
                      {"name", Person::fromJson(comment).name},
                      {"type", "comment"}};
    reportUrl_ = postReportAddress(target, userId());
    auto report = std::make_shared<MVTReportViewController>();
    report->setATag(1);
    presentViewController(report, true);
    report->loadRegister(reportUrl_);
    report->setNewTitle(localized("举报"));
}

// ---- Praise

void MVTDetailsViewController::praiseBtnClicked(Button&) {
    if (needsClass()) return;
    // A failed request shows the network banner.
    sendUnderHud("GET", praiseUrl(userId(), modelName_, modelID_), nullptr, praiseReplied, "");
}

std::string MVTDetailsViewController::praiseUrl(const std::string& userId, const std::string& modelName,
                                                const std::string& modelId) {
    return ServiceAddress::serviceRoute("user/%@/%@/%@/praise", {userId, modelName, modelId});
}

void MVTDetailsViewController::praiseReplied(const ItemScope& scope, MVTDetailsViewController* self, const Json& reply) {
    if (self) self->showHUDWithBool(false);
    if (!ServiceReply::fromJson(reply).succeeded()) {
        if (reply.is_object() && textOf(reply, "message") == "该内容已被删除") return scope.postGone();
        banner(shell::NetworkMessageFailed);
        return;
    }
    const std::string& uid = scope.userId;
    const std::string name = MVTAccount::sharedInstance().name().value_or("");
    const std::string count = std::to_string(integerValue(Json(textOf(reply, "count"))));
    const bool loved = integerValue(Json(textOf(reply, "love"))) == 1;
    Json users = Json::array();
    for (const auto& entry : post::listOf(scope.record(), "likeUsers"))
        if (entry.is_object()) users.push_back(entry);
    if (loved) {
        users.insert(users.begin(), Json{{"name", name}, {"uid", uid}});
    } else {
        // The user's own entry is known by its uid; only when no entry carries a uid (a
        // missing, null or empty one is none) is it the last one of the user's name.
        // Someone else of the same name stays.
        const bool uids =
            std::any_of(users.begin(), users.end(), [](const Json& e) { return !Person::fromJson(e).uid.empty(); });
        for (std::size_t i = users.size(); i-- > 0;) {
            const Person praiser = Person::fromJson(users[i]);
            const bool own = uids ? praiser.uid == uid : praiser.name == name;
            if (!own) continue;
            users.erase(users.begin() + long(i));
            break;
        }
    }
    scope.praiseChanged(count, loved, users);
    if (!self) return;
    std::vector<std::string> names = splitNames(self->nameString_);
    if (loved) {
        names.insert(names.begin(), name);
    } else if (auto first = std::find(names.begin(), names.end(), name); first != names.end()) {
        names.erase(first);
    }
    self->nameString_ = joinNames(names);
    if (self->buttomLa_) self->buttomLa_->setText(loved ? "已赞" : "赞");
    if (auto button = self->headPraiseBtn_) {
        if (auto label = std::dynamic_pointer_cast<Label>(button->viewWithTag(1121))) label->setText(count);
        if (auto heart = std::dynamic_pointer_cast<ImageView>(button->viewWithTag(102))) {
            heart->setImage(Image::imageNamed(loved ? "liked.png" : "like.png"));
            heart->setFrame({8, 8, 24, 24});
            animate(0.3, [heart] { heart->setFrame({12, 12, 16, 16}); });
        }
    }
    self->newLike();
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
    const std::string id = textOf(item(), "id");
    sendDelete(ServiceAddress::serviceRoute("user/%@/feed/%@/message/delete", {userId(), id}),
               [](const ItemScope& scope, MVTDetailsViewController* self) {
                   scope.postDeleted();
                   // Its button leaves the screen, while there is one.
                   auto alert = AlertView::make("", "删除成功", self ? self->weakAs<AlertViewDelegate>()
                                                                     : std::weak_ptr<AlertViewDelegate>(),
                                                localized("确定"));
                   alert->setTag(kDeletedPostAlertTag);
                   alert->show();
               });
}

// ---- Votes

void MVTDetailsViewController::toSendVoteWith(const std::string& postId, const std::string& voteId,
                                              const std::string& answerIds, int) {
    sendUnderHud("POST", ServiceAddress::serviceRoute("user/%@/save/vote/%@/answer", {userId(), voteId}),
                 Json{{"answerIds", answerIds}},
                 [postId](const ItemScope& scope, MVTDetailsViewController* self, const Json& reply) {
                     voteReplied(scope, self, reply, postId, "");
                 },
                 "投票上传失败");
}

void MVTDetailsViewController::toRefreshVoteWith(const std::string& postId, const std::string& voteId, int) {
    const std::string failure = localized("刷新失败");
    sendUnderHud("GET", ServiceAddress::serviceRoute("user/%@/refresh/%@/vote", {userId(), voteId}), nullptr,
                 [postId, failure](const ItemScope& scope, MVTDetailsViewController* self, const Json& reply) {
                     voteReplied(scope, self, reply, postId, failure);
                 },
                 failure);
}

// `failure` is the refresh's toast; a refused send shows the service's message instead.
void MVTDetailsViewController::voteReplied(const ItemScope& scope, MVTDetailsViewController* self, const Json& reply,
                                           const std::string& postId, const std::string& failure) {
    if (self) self->showHUDWithBool(false);
    const Json& vote = valueFor(reply, "vote");
    if (!ServiceReply::fromJson(reply).succeeded() || !vote.is_object()) {
        if (!failure.empty()) return tell(self, failure);
        const Json& message = valueFor(reply, "message");
        tell(self, MVTPublicMethod::stringIsClassNull(message) || textOf(message).empty() ? "投票失败" : textOf(message));
        return;
    }
    scope.voteChanged(postId, vote);
    if (self) self->reloadHeadView();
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

void MVTDetailsViewController::firstPictureForShare() {
    if (!shareImageData_.empty() || imageArray_.empty()) return;
    const std::string id = textOf(imageArray_[0], "id");
    if (!post::isPlainName(id)) return;
    const std::string cache = MVTPublicMethod::getPathByFileName("account_" + id, "png");
    if (auto bytes = readFile(cache, 8u * 1024 * 1024); bytes && !bytes->empty()) shareImageData_ = *bytes;
}
