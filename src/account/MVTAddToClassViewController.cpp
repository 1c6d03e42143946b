/*
 * Joins a class by a code that is typed or scanned. The form, its checks and several alerts come
 * from shared helpers, while this class supplies navigation, delegates and the request. addToClass
 * only offers the class; the join is sent by sureToAddToClass once the confirming alert is
 * answered with index 1. The reply is handled without relying on the screen, which may have been
 * left by then.
 */
#include "account/MVTAddToClassViewController.h"
#include "account/AccountStore.h"
#include "store/NetworkBanner.h"

#include "core/InternationalControl.h"

#include "core/Records.h"

#include "platform/RunLoop.h"
#include "platform/ui/Button.h"

using namespace platform;
using namespace class_code_join;

MVTAddToClassViewController::MVTAddToClassViewController() = default;

MVTAddToClassViewController::~MVTAddToClassViewController() {
    // The handle is set only while the focus delay is pending, since startClassIdField drops it
    // when the timer fires.
    if (focusTimer_) focusTimer_->invalidate();
}

void MVTAddToClassViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    initTitleView();
    initMainView();
    auto weak = weakAs<MVTAddToClassViewController>();
    // The form must exist before this fires, as startClassIdField uses its code field;
    // initMainView has already built it above.
    focusTimer_ = RunLoop::main().performAfter(kFocusDelay, [weak] {
        if (auto self = weak.lock()) self->startClassIdField();
    });
}

void MVTAddToClassViewController::initTitleView() {
    auto weak = weakAs<MVTAddToClassViewController>();
    setUpNavigationBar(
        *this,
        [weak](Control&) {
            if (auto self = weak.lock()) self->goback();
        },
        [weak](Control&) {
            if (auto self = weak.lock()) self->addToClass();
        });
}

void MVTAddToClassViewController::initMainView() {
    form_ = buildForm(view(), kHint, weakAs<TextFieldDelegate>(),
                      scanAndChoiceActions(weakAs<MVTAddToClassViewController>()));
}

void MVTAddToClassViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    // Checked on each appearance, so a school gained meanwhile reveals the button. Nothing here
    // hides it again.
    if (accountHasSchool()) form_.getClassIdBtn->setHidden(false);
}

void MVTAddToClassViewController::startClassIdField() {
    focusTimer_.reset();
    form_.codeField->becomeFirstResponder();
}

// Closes the keyboard, then dismisses, as this screen is presented and not pushed.
void MVTAddToClassViewController::goback() {
    view()->endEditing(true);
    dismissViewController(true);
}

void MVTAddToClassViewController::addToClass() {
    view()->endEditing(true);
    const std::string code = form_.codeField->text();
    if (isEmptyCode(code)) {
        showEmptyCodeAlert();
        return;
    }
    offerClassWithCode(code, weakAs<AlertViewDelegate>());
}

void MVTAddToClassViewController::sureToAddToClass() {
    // Read from the field again instead of being handed over from addToClass, so the empty check
    // has to be repeated.
    const std::string code = form_.codeField->text();
    if (refuseEmptyCode(code, *view())) return;
    auto weak = weakAs<MVTAddToClassViewController>();
    // A join is the account's: the store records it, and it is told also when the screen
    // was left before the reply (to the person who joined only).
    AccountStore::shared().joinClassByCode(code, false, [weak](const StoreOutcome& outcome) {
        // An empty answer tells nothing; an outcome not yet known is told as such.
        if (!outcome.current) return;
        // The order matters: stale and empty answers end silently, then unfinished outcomes are
        // told, which leaves only done or refused below.
        if (AccountStore::isEmptyAnswer(outcome)) return;
        if (!outcome.done() && outcome.kind != StoreOutcome::Kind::Refused) {
            store_action::tellNotDone(outcome);
            return;
        }
        auto self = weak.lock();
        // This screen judges a join by "success" alone.
        if (outcome.done()) {
            // self may be null here; the success alert is then shown without a delegate.
            successGetClassIdWith(self, AccountStore::recordedOf(outcome));
            return;
        }
        showJoinFailed(AccountStore::answerOf(outcome).msg,
                       self ? self->weakAs<AlertViewDelegate>() : std::weak_ptr<AlertViewDelegate>());
    });
}

void MVTAddToClassViewController::successGetClassIdWith(const std::shared_ptr<MVTAddToClassViewController>& screen,
                                                        class_code_join::Recorded recorded) {
    // A false result ends here, without the success alert.
    if (!tellRecorded(recorded)) return;
    // Its button leaves the screen, while there is one.
    auto joined = AlertView::make(localized("提示"), "班级加入成功",
                                  screen ? screen->weakAs<AlertViewDelegate>() : std::weak_ptr<AlertViewDelegate>(),
                                  localized("确定"));
    // This tag is what makes the alert's button call goback.
    joined->setTag(static_cast<int>(kJoinedAlertTag));
    joined->show();
}

void MVTAddToClassViewController::toZXing() { presentScanScreen(*this, weakAs<MVTZXingViewControllerDelegate>()); }

void MVTAddToClassViewController::MVTZXingViewControllerDidScanResult(MVTZXingViewController&,
                                                                      const std::string& result) {
    auto weak = weakAs<MVTAddToClassViewController>();
    // The code is filled in after the scan screen has gone, and nothing is sent: the user still
    // has to submit it.
    dismissViewController(true, [weak, result] {
        if (auto self = weak.lock()) self->form_.codeField->setText(classCodeFromScan(result));
    });
}

void MVTAddToClassViewController::MVTZXingViewControllerDidCancel(MVTZXingViewController&) {
    dismissViewController(true);
}

void MVTAddToClassViewController::doNotKnowTheClassCode() { pushJoinByChoice(*this); }

void MVTAddToClassViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // Any other index of the confirming alert does nothing, while the joined alert leaves the
    // screen whichever index it reports.
    if (alert.tag() == kConfirmAlertTag && index == 1)
        sureToAddToClass();
    else if (alert.tag() == kJoinedAlertTag)
        goback();
}

bool MVTAddToClassViewController::textFieldShouldChangeCharacters(TextField& field, Range, const std::string& replacement) {
    // Only a replacement that is exactly one newline is refused and closes the keyboard; longer
    // text containing one is let through.
    if (replacement == "\n") {
        field.resignFirstResponder();
        return false;
    }
    return true;
}

bool MVTAddToClassViewController::textFieldShouldReturn(TextField& field) {
    // Return closes the keyboard and does not submit the code.
    field.resignFirstResponder();
    return true;
}

bool MVTAddToClassViewController::textFieldShouldClear(TextField&) { return true; }
