#include "account/MVTInterClassViewController.h"
#include "account/AccountStore.h"
#include "store/NetworkBanner.h"

#include "account/MVTSearchSchoolViewController.h"
#include "core/MVTAccount.h"
#include "core/Records.h"
#include "core/InternationalControl.h"
#include "shell/AccountSession.h"
#include "shell/myNavigationController.h"

#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

using namespace platform;
using namespace class_code_join;

namespace {

// The role is compared as an optional, so an account with no role counts as not a parent and is
// offered the join.
bool isParent() { return MVTAccount::sharedInstance().role() == std::optional<std::string>("parent"); }

}  // namespace

// ---- The join-a-class-first guard -----------------------------------------------------------

std::shared_ptr<AlertView> MVTInterClassViewController::showJoinClassAlert(std::weak_ptr<AlertViewDelegate> delegate) {
    auto alert = std::make_shared<AlertView>();
    // A parent's single button goes in the cancel slot. For others that slot stays empty and both
    // buttons are in the list, which fixes their order as 0 and 1.
    if (isParent())
        alert->initWithTitle("", "您的孩子没有加入班级，请让孩子加入班级", std::move(delegate), localized("确定"));
    else
        alert->initWithTitle("", localized("请先加入班级，可以查看和分享更多精彩"), std::move(delegate), "",
                             {localized("确定"), localized("取消")});
    // The tag is the only thing answerJoinClassAlert recognises the alert by, so it is set before
    // the alert can be answered.
    alert->setTag(static_cast<int>(kJoinClassAlertTag));
    alert->show();
    return alert;
}

bool MVTInterClassViewController::answerJoinClassAlert(ViewController& screen, AlertView& alert, long index) {
    if (alert.tag() != kJoinClassAlertTag) return false;
    // Both wordings carry the same tag, so the role is read again here: a parent's "确定" must only
    // close the alert.
    if (index == 0 && !isParent()) {
        // The new screen keeps isLogining_ at false, so a join made on it closes it and does not
        // continue a sign-in.
        auto join = std::make_shared<MVTInterClassViewController>();
        screen.presentViewController(myNavigationController::withRoot(join), true);
    }
    return true;
}

// ---- The screen -------------------------------------------------------------------------------

MVTInterClassViewController::MVTInterClassViewController() = default;

MVTInterClassViewController::~MVTInterClassViewController() {
    // Covers a screen that goes away before the focus delay has passed; once the timer has fired,
    // startClassIdField has already let go of it.
    if (focusTimer_) focusTimer_->invalidate();
}

void MVTInterClassViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    auto weak = weakAs<MVTInterClassViewController>();
    setUpNavigationBar(
        *this,
        [weak](Control&) {
            if (auto self = weak.lock()) self->goback();
        },
        [weak](Control&) {
            if (auto self = weak.lock()) self->addToClass();
        });

    initInfoView();
    focusTimer_ = RunLoop::main().performAfter(kFocusDelay, [weak] {
        if (auto self = weak.lock()) self->startClassIdField();
    });
    // At sign-in this screen is all the account has until it has a school: a join whose
    // reply never came (the app quit meanwhile) that a lookup finds made goes on to the
    // tabs, as the join itself would have.
    if (isLogining_)
        accountChanges_ = AccountStore::shared().observe([weak](const AccountChange& change) {
            // Other kinds of account change arrive here too and are dropped, as is a found join
            // that left the account without a school.
            auto self = weak.lock();
            if (!self || change.kind != AccountChange::Kind::JoinFound || !accountHasSchool()) return;
            if (auto session = AccountSession::shared()) session->userGetLogin();
        });
}

void MVTInterClassViewController::initInfoView() {
    auto weak = weakAs<MVTInterClassViewController>();
    // These actions serve both uses of the screen. schoolOnly stays unset outside sign-in, and the
    // same flag picks the hint, so text and buttons agree.
    FormActions actions = scanAndChoiceActions(weak);
    if (isLogining_)
        actions.schoolOnly = [weak](Control&) {
            if (auto self = weak.lock()) self->toSearchSchool();
        };
    form_ = buildForm(view(), isLogining_ ? kHintWithSchool : kHint, weakAs<TextFieldDelegate>(), std::move(actions));
}

void MVTInterClassViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    // Checked on every appearance, since the account may have gained a school while another screen
    // was in front. It only reveals the button and never hides it again.
    if (accountHasSchool()) form_.getClassIdBtn->setHidden(false);
}

void MVTInterClassViewController::startClassIdField() {
    focusTimer_.reset();
    form_.codeField->becomeFirstResponder();
}

void MVTInterClassViewController::goback() {
    view()->endEditing(true);
    // At sign-in the screen is the window's root and has nothing to be dismissed from, so the
    // session changes the root instead. False keeps the saved user; nowBackToLogin passes true for
    // an empty form.
    if (isLogining_) {
        if (auto session = AccountSession::shared()) session->gotosetview(false);
        return;
    }
    dismissViewController(true);
}

void MVTInterClassViewController::addToClass() {
    const std::string code = form_.codeField->text();
    if (refuseEmptyCode(code, *view())) return;
    offerClassWithCode(code, weakAs<AlertViewDelegate>());
}

void MVTInterClassViewController::toDone() {
    // The code is read from the field again, not carried through the confirm alert, hence the
    // second check for an empty one.
    const std::string code = form_.codeField->text();
    if (refuseEmptyCode(code, *view())) return;
    auto weak = weakAs<MVTInterClassViewController>();
    showHUDWithBool(true);
    AccountStore::shared().joinClassByCode(code, true, [weak](const StoreOutcome& outcome) {
        auto self = weak.lock();
        // Comes before all the early returns below, so no outcome leaves the waiting indicator up.
        if (self) self->showHUDWithBool(false);
        // Told to the person who joined only; the store has recorded a class joined. An
        // empty answer tells nothing.
        if (!outcome.current) return;
        if (AccountStore::isEmptyAnswer(outcome)) return;
        if (!outcome.done() && outcome.kind != StoreOutcome::Kind::Refused) {
            store_action::tellNotDone(outcome);
            return;
        }
        // From here the outcome is either done or refused. Done alone is not success: a join that
        // awaits approval is done as well, so the two are kept apart before anything is told.
        const bool pending = outcome.done() && AccountStore::answerOf(outcome).awaitsApproval;
        if (!self) {
            // Left before the reply: a class joined is still told; the rest is this
            // screen's flow.
            if (outcome.done() && !pending) tellRecorded(AccountStore::recordedOf(outcome));
            else if (!outcome.done()) showJoinFailed(AccountStore::answerOf(outcome).msg, {});
            return;
        }
        if (pending) {
            auto alert = AlertView::make("加入的学校正在审核", "", self->weakAs<AlertViewDelegate>(), localized("确定"));
            // This tag leads the alert's answer to the delayed sign-out in
            // alertViewClickedButtonAtIndex.
            alert->setTag(static_cast<int>(kApprovalAlertTag));
            alert->show();
            return;
        }
        if (outcome.done()) {
            self->successGetClassIdWith(AccountStore::recordedOf(outcome));
            return;
        }
        // Neither approval nor success: the service's reason, or at least that it failed.
        showJoinFailed(AccountStore::answerOf(outcome).msg, self->weakAs<AlertViewDelegate>());
    });
}

void MVTInterClassViewController::successGetClassIdWith(class_code_join::Recorded recorded) {
    // When tellRecorded returns false the screen stays as it is: neither the sign-in nor the
    // closing follows.
    if (!tellRecorded(recorded)) return;
    if (isLogining_) {
        if (auto session = AccountSession::shared()) session->userGetLogin();
    } else {
        // isLogining_ is false in this branch, so goback takes its dismissing path and does not
        // return to the login screen.
        goback();
    }
}

void MVTInterClassViewController::toZXing() {
    view()->endEditing(true);
    presentScanScreen(*this, weakAs<MVTZXingViewControllerDelegate>());
}

void MVTInterClassViewController::MVTZXingViewControllerDidScanResult(MVTZXingViewController&,
                                                                      const std::string& result) {
    auto weak = weakAs<MVTInterClassViewController>();
    // The field is filled once the scan screen has gone. The result is captured by copy because
    // the reference may not outlive the dismissal. Nothing is looked up yet; the user still
    // confirms with "完成".
    dismissViewController(true, [weak, result] {
        if (auto self = weak.lock()) self->form_.codeField->setText(classCodeFromScan(result));
    });
}

void MVTInterClassViewController::MVTZXingViewControllerDidCancel(MVTZXingViewController&) {
    dismissViewController(true);
}

void MVTInterClassViewController::doNotKnowTheClassCode() { pushJoinByChoice(*this); }

void MVTInterClassViewController::toSearchSchool() {
    view()->endEditing(true);
    auto search = std::make_shared<MVTSearchSchoolViewController>();
    search->setIsLogining(isLogining_);
    if (auto* navigation = navigationController()) navigation->pushViewController(search, true);
}

void MVTInterClassViewController::nowBackToLogin() {
    if (auto session = AccountSession::shared()) session->gotosetview(true);
}

void MVTInterClassViewController::showHUDWithBool(bool show) {
    if (show) {
        // An indicator left from an earlier call is removed first, so two never lie on top of each
        // other. Hiding before any was shown does nothing.
        if (HUD_) HUD_->removeFromSuperview();
        HUD_ = ProgressHUD::showHUDAddedTo(view(), true);
    } else if (HUD_) {
        HUD_->hide(true);
    }
}

void MVTInterClassViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // One delegate serves several alerts, so tag and index are tested together: joining is button
    // 1 of the confirm alert, while the approval alert has only button 0.
    if (alert.tag() == kConfirmAlertTag && index == 1) {
        toDone();
    } else if (alert.tag() == kApprovalAlertTag && index == 0) {
        // The screen stays until the sign-out, even when it is closed meanwhile.
        auto self = std::static_pointer_cast<MVTInterClassViewController>(shared_from_this());
        RunLoop::main().performAfter(kSignOutDelay, [self] { self->nowBackToLogin(); });
    }
}

bool MVTInterClassViewController::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    return true;
}

bool MVTInterClassViewController::textFieldShouldClear(TextField&) { return true; }
