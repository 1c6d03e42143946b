/*
 * Gives the contacts screens their shared alert, overlay, row parts and modal presentation, and
 * sends friend applications for them. Nothing is kept between calls: id and role are read from the
 * account each time, and the caller holds the alert or overlay it gets. The join alert takes two
 * steps, one function showing it and another answering it by its tag. An application's outcome
 * arrives later through one of two callbacks.
 */
#include "contacts/ContactsShared.h"
#include "contacts/ContactsStore.h"
#include "contacts/FriendActions.h"
#include "core/Routes.h"

#include "account/MVTInterClassViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/ViewViewController.h"
#include "shell/myNavigationController.h"
#include "core/ServiceAddress.h"

#include "platform/RunLoop.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

using namespace platform;

namespace contacts {

std::string accountUserId() { return MVTAccount::sharedInstance().userId().value_or(""); }
std::string accountRole() { return MVTAccount::sharedInstance().role().value_or(""); }

void showBanner(int kind) {
    shell::showNetworkMessage(kind);
}

std::shared_ptr<AlertView> showJoinClassAlert(std::weak_ptr<AlertViewDelegate> delegate) {
    bool parent = accountRole() == "parent";
    // The parent's message is shown as it stands, without the string table.
    auto alert = parent ? AlertView::make("", "您的孩子没有加入班级，请让孩子加入班级", delegate, localized("确定"))
                        : AlertView::make("", localized("请先加入班级，可以查看和分享更多精彩"), delegate,
                                          localized("确定"), {localized("取消")});
    alert->setTag(kJoinClassAlertTag);
    alert->show();
    return alert;
}

// True means only that the alert was this one: a parent's index 0 and another user's index 1 also
// return true, though no screen opens.
bool joinClassAnswer(AlertView& alert, long index, ViewController& presenter) {
    if (alert.tag() != kJoinClassAlertTag) return false;
    if (index == 0 && accountRole() != "parent")
        presenter.presentViewController(myNavigationController::withRoot(std::make_shared<MVTInterClassViewController>()),
                                        true);
    return true;
}

void showProgress(std::shared_ptr<ProgressHUD>& hud, const std::shared_ptr<View>& view, bool show) {
    if (show) {
        // An overlay still showing is taken off first, since replacing `hud` would drop the
        // caller's handle to it.
        if (hud) hud->removeFromSuperview();
        hud = ProgressHUD::showHUDAddedTo(view, true);
        // Hiding must also detach the overlay, because the branch below gives up the handle right
        // after asking it to hide.
        hud->setRemoveFromSuperViewOnHide(true);
    } else if (hud) {
        hud->hide(true);
        hud.reset();
    }
}

std::shared_ptr<ImageView> addAvatar(View& content, Point origin, const std::string& userId, const std::string& role,
                                     bool disc) {
    if (disc) {
        auto back = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
        // The disc reaches 2 points past the avatar on each side: for an origin of (10, 8) it
        // covers (8, 6) to (52, 50) and the avatar (10, 8) to (50, 48). It is added first so that
        // it lies underneath.
        back->setFrame({origin.x - 2, origin.y - 2, 44, 44});
        back->setCornerRadius(22);
        back->setClipsToBounds(true);
        content.addSubview(back);
    }
    auto avatar = std::make_shared<ImageView>(Rect(origin.x, origin.y, 40, 40));
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    avatar->setAccessibilityHint(userId);
    avatar->setAccessibilityValue(role);
    content.addSubview(avatar);
    MVTPublicMethod::setFaceImage(avatar, MVTPublicMethod::getPathByFileName(userId, "png"), role);
    return avatar;
}

Color roleStripeColour(const std::string& role) {
    // Roles are matched as exact text, so an empty or unknown role falls through to orange.
    if (role == "teacher" || role == "admin" || role == "system") return Color::rgba(0.318, 0.729, 0.969);
    if (role == "parent") return Color::white(0.51);
    return Color::rgba(0.953, 0.643, 0.153);
}

std::shared_ptr<TableViewCell> emptyCell(TableView& tableView) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "Cell");
        return cell;
    }
    // A reused cell still has the views of its earlier row; without this the new row's views would
    // pile up on them.
    cell->contentView()->removeAllSubviews();
    return cell;
}

void addLine(View& content, const Rect& frame, const char* picture) {
    auto line = std::make_shared<ImageView>(frame);
    line->setImage(Image::imageNamed(picture));
    content.addSubview(line);
}

void presentInNavigation(ViewController& presenter, const std::shared_ptr<ViewController>& root, bool crossDissolve) {
    auto navigation = myNavigationController::withRoot(root);
    if (crossDissolve) navigation->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    presenter.presentViewController(navigation, true);
}

bool sendFriendApplication(ViewViewController&, const std::string& uid, const std::string& script,
                           std::function<void()> sent, std::function<void(bool tell)> failed) {
    // When this returns false neither callback will be called, so the caller must not wait for
    // one.
    if (FriendActions::applyingForFriend(uid)) return false;
    // The application is made whether or not the screen is still open: its outcome is told
    // (the callers hold their screens weakly). A person without a usable id cannot be asked:
    // the store answers so, as a failure of the application, after the caller's own steps.
    FriendActions::applyForFriend(uid, script, [sent, failed](const StoreOutcome& outcome) {
        if (!outcome.current) return;
        if (outcome.done()) return sent();
        // A refusal passes true without calling tellNotDone, so the screen alone tells it. For
        // other failures tellNotDone runs, and `tell` is the opposite of its answer.
        failed(outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome));
    });
    return true;
}

}  // namespace contacts
