#include "account/MVTPerfectInfoViewController.h"
#include "account/AccountStore.h"
#include "account/AccountActions.h"
#include "store/NetworkBanner.h"

#include "account/RegisterForm.h"
#include "account/RegisterMessageStrip.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/AccountSession.h"

#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <algorithm>

using namespace platform;
using namespace register_form;

namespace {

// The fallback when neither the service nor the shared failure message has given a reason.
constexpr const char* kRegisterFailed = "注册失败";
constexpr const char* kChooseSchool = "选择学校";

// A field that was never created counts as blank, so callers can ask about a row the role does not
// have, such as a teacher's phone number. Text made only of spaces is blank too.
bool isBlank(const std::shared_ptr<TextField>& field) { return !field || withoutSpaces(field->text()).empty(); }

std::shared_ptr<Label> optionalMark(const Rect& frame) {
    auto mark = std::make_shared<Label>(frame);
    mark->setText("选填");
    mark->setFont(Font::systemFontOfSize(14));
    mark->setTextColor(Color::lightGray());
    mark->setTextAlignment(TextAlignment::Right);
    mark->setBackgroundColor(Color::clear());
    return mark;
}

}  // namespace

MVTPerfectInfoViewController::MVTPerfectInfoViewController() = default;

MVTPerfectInfoViewController::~MVTPerfectInfoViewController() = default;

void MVTPerfectInfoViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("完善信息"));
    std::weak_ptr<MVTPerfectInfoViewController> weak =
        std::static_pointer_cast<MVTPerfectInfoViewController>(shared_from_this());
    setBackArrow(*this, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    // Comes before the focus delay is started, since startInfoField works on the fields created
    // here.
    initPerfectInfoView();
    RunLoop::main().performAfter(kFocusDelay, [weak] {
        if (auto self = weak.lock()) self->startInfoField();
    });
}

void MVTPerfectInfoViewController::initPerfectInfoView() {
    const double width = Screen::mainScreen().bounds().width() - 20;
    const bool teacher = registerRole_ == "teacher", student = registerRole_ == "student";
    auto root = view();
    std::weak_ptr<MVTPerfectInfoViewController> weak =
        std::static_pointer_cast<MVTPerfectInfoViewController>(shared_from_this());

    // Boxes 44 high follow each other every 54 points, leaving gaps of 10: rows 0, 1 and 2 start
    // at y 10, 64 and 118. The third ends at 162, which puts the done button at 172.
    auto row = [&](int index) {
        auto box = whiteBox({10, 10 + 54.0 * index, width, 44});
        root->addSubview(box);
        return box;
    };
    auto makeField = [&](const std::shared_ptr<View>& box, double fieldWidth, const std::string& placeholder) {
        return addField(*box, fieldWidth, placeholder, weakAs<TextFieldDelegate>());
    };
    const double fullField = width - 20;
    // On a screen 320 wide, width is 300, so a full field is 280 and a short one 240. The short
    // one leaves room for the optional mark, which runs from 250 to 290.
    const double shortField = width - 60;

    // Row 1: the name, for every role. Placeholders show as they stand in every language.
    nameField_ = makeField(row(0), fullField, "真实姓名");
    nameField_->setReturnKeyType(ReturnKeyType::Next);

    // Row 2: the e-mail address, optional for students.
    auto mailRow = row(1);
    emailField_ = makeField(mailRow, student ? shortField : fullField, "邮箱（可作为登录账号）");
    emailField_->setKeyboardType(KeyboardType::EmailAddress);
    // Done, because the e-mail field ends the Return order for every role.
    emailField_->setReturnKeyType(ReturnKeyType::Done);
    if (student) mailRow->addSubview(optionalMark({width - 50, 0, 40, 44}));

    // Row 3 by role.
    auto third = row(2);
    if (teacher) {
        schoolLa_ = std::make_shared<Label>(Rect(10, 0, width - 54, 44));
        schoolLa_->setFont(Font::systemFontOfSize(16));
        schoolLa_->setTextColor(Color::lightGray());
        schoolLa_->setBackgroundColor(Color::clear());
        schoolLa_->setText(kChooseSchool);
        third->addSubview(schoolLa_);
        schoolButton_ = Button::buttonWithType(ButtonType::Custom);
        // The button covers the whole row, above the label, so a tap anywhere opens the search.
        // The left inset of width - 44 pushes the icon into the last 44 points.
        schoolButton_->setFrame({0, 0, width, 44});
        schoolButton_->setImage(Image::imageNamed("search"));
        schoolButton_->setImageEdgeInsets({0, width - 44, 0, 0});
        schoolButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->toSelectSchool();
        });
        third->addSubview(schoolButton_);
    } else if (student) {
        phoneField_ = makeField(third, shortField, "手机号（可以作为登录账号）");
        phoneField_->setKeyboardType(KeyboardType::NumbersAndPunctuation);
        phoneField_->setReturnKeyType(ReturnKeyType::Next);
        third->addSubview(optionalMark({width - 50, 0, 40, 44}));
    } else {
        // Reached by any role other than teacher and student, not by a test for "parent".
        interField_ = makeField(third, fullField, "家长准入码（登录孩子网页端可见）");
        interField_->setReturnKeyType(ReturnKeyType::Next);
    }

    doneButton_ = wideButton({10, third->frame().maxY() + 10, width, 44}, localized("完成"), [weak](Control&) {
        if (auto self = weak.lock()) self->toDone();
    });
    root->addSubview(doneButton_);
}

void MVTPerfectInfoViewController::startInfoField() {
    // Starts each role at the head of its Return order: the name for a student, the access code
    // for a parent. For a teacher no field is focused and the keyboard stays down.
    if (registerRole_ == "student" && nameField_) nameField_->becomeFirstResponder();
    if (registerRole_ == "parent" && interField_) interField_->becomeFirstResponder();
}

void MVTPerfectInfoViewController::goback() {
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

bool MVTPerfectInfoViewController::textFieldShouldReturn(TextField& field) {
    // Return follows the role: a student goes name, phone, e-mail; a parent access code, name,
    // e-mail; a teacher name, e-mail. The e-mail field has no successor, so next stays null and
    // the keyboard closes. Comparing with a field that was not created is harmless, as its null
    // address matches nothing.
    std::shared_ptr<TextField> next;
    if (&field == nameField_.get()) {
        next = registerRole_ == "student" ? phoneField_ : emailField_;
    } else if (&field == phoneField_.get()) {
        next = emailField_;
    } else if (&field == interField_.get()) {
        next = nameField_;
    }
    if (next)
        next->becomeFirstResponder();
    else
        field.resignFirstResponder();
    return true;
}

bool MVTPerfectInfoViewController::textFieldShouldClear(TextField&) { return true; }

void MVTPerfectInfoViewController::toSelectSchool() {
    auto search = std::make_shared<MVTSearchSchoolViewController>();
    search->setIsRegistering(true);
    // The chosen school comes back through didSelectedSchoolWith, so this screen has to be the
    // search's delegate.
    search->setDelegate(std::dynamic_pointer_cast<MVTSearchSchoolDelegate>(shared_from_this()));
    if (auto* navigation = navigationController()) navigation->pushViewController(search, true);
}

void MVTPerfectInfoViewController::didSelectedSchoolWith(const School& school) {
    // Loads the view if needed, so that a teacher's label exists. Other roles have no label, and
    // for them the choice is ignored.
    view();
    if (!schoolLa_) return;
    schoolLa_->setText(school.name);
    schoolLa_->setTextColor(Color::darkGray());
    // Kept together with the label: firstFailedCheck looks only at the id, while the user sees
    // only the name.
    schoolId_ = school.id;
}

// Returns the message for the first check that fails, or an empty string when all pass. The order
// is school, access code, name, phone, e-mail. Each field gives up the keyboard as its turn comes,
// so the call changes the screen and needs the view loaded.
std::string MVTPerfectInfoViewController::firstFailedCheck() {
    const bool teacher = registerRole_ == "teacher", student = registerRole_ == "student";
    if (teacher && schoolId_.empty()) return "请加入学校";
    if (interField_) {
        interField_->resignFirstResponder();
        if (isBlank(interField_)) return "请输入家长准入码";
    }
    nameField_->resignFirstResponder();
    if (isBlank(nameField_)) return "请输入真实姓名";
    // The phone number is optional: a blank one passes, but anything typed has to be a valid
    // mobile number.
    if (student && phoneField_) {
        phoneField_->resignFirstResponder();
        if (!isBlank(phoneField_) && !MVTPublicMethod::validateMobile(phoneField_->text())) return "请输入真实的手机号";
    }
    emailField_->resignFirstResponder();
    // Only a student may leave the e-mail address blank. One that is filled in is validated for
    // every role.
    if (isBlank(emailField_)) {
        if (!student) return "请输入邮箱";
    } else if (!MVTPublicMethod::validateEmail(emailField_->text())) {
        return "请输入真实的邮箱";
    }
    return {};
}

AccountActions::Registration MVTPerfectInfoViewController::registration() const {
    AccountActions::Registration form;
    form.role = registerRole_;
    form.account = accountStr_;
    form.password = passwordStr_;
    form.name = nameField_->text();
    // Blank optional values stay unset in the form, so a field holding only spaces is not sent as
    // an address or a number.
    if (!isBlank(emailField_)) form.email = emailField_->text();
    if (!isBlank(phoneField_)) form.mobile = phoneField_->text();
    form.schoolId = schoolId_;
    if (interField_) form.childCode = interField_->text();
    return form;
}

void MVTPerfectInfoViewController::toDone() {
    // Makes sure the fields exist, because firstFailedCheck uses the name and e-mail fields
    // without testing them for null.
    view();
    if (const std::string failed = firstFailedCheck(); !failed.empty()) {
        mindErr(failed);
        return;
    }
    std::weak_ptr<MVTPerfectInfoViewController> weak =
        std::static_pointer_cast<MVTPerfectInfoViewController>(shared_from_this());
    // Copied for the callback, which may run after this screen is gone and still needs them to
    // sign in.
    const std::string userName = accountStr_, password = passwordStr_;
    // The id outlives a failed attempt, so another try goes out under the same one. It is cleared
    // only when a registration is done, and the next would then get a new id.
    if (draftId_.empty()) draftId_ = store_action::newDraftId();
    // One tap until its outcome.
    if (AccountActions::registering(draftId_)) return;
    showHUDWithBool(true);
    AccountActions::registerUser(
        registration(), draftId_,
        [weak, userName, password](const StoreOutcome& outcome) {
            auto self = weak.lock();
            // Lowers the overlay before the returns below, whatever the outcome was.
            if (self) self->showHUDWithBool(false);
            if (self && outcome.done()) self->draftId_.clear();
            // Somebody signed in meanwhile: the new account is not signed in over them.
            if (!outcome.current) return;
            // The reply is read only from a done outcome. Otherwise a default answer stands in,
            // and the test of done() below keeps it from being used.
            const JoinAnswer answer = outcome.done() ? AccountStore::answerOf(outcome) : JoinAnswer{};
            if (outcome.done() && !answer.awaitsApproval) {
                // The new account signs in, whether or not this screen is still open.
                if (self) self->closeRegistration();
                if (auto session = AccountSession::shared()) session->firstRegisterToHomeWith(answer.raw, userName, password);
                return;
            }
            // What remains is an approval to wait for, a refusal or a request that was not done.
            // These are told by this screen, so nothing is shown once it has closed.
            if (self) self->handleRegisterOutcome(outcome);
        });
}

void MVTPerfectInfoViewController::handleRegisterOutcome(const StoreOutcome& outcome) {
    if (outcome.done()) {
        // The account waits for the school's approval.
        auto alert = AlertView::make(kRegistrationAwaitsApproval, "", weakAs<AlertViewDelegate>(), localized("确定"));
        alert->setTag(kApprovalAlertTag);
        alert->show();
        return;
    }
    if (outcome.kind == StoreOutcome::Kind::Refused) {
        // An empty answer tells nothing; an answer that is no account says the registration
        // failed, with the service's reason when it gave one.
        if (!AccountStore::isEmptyAnswer(outcome))
            mindErr(outcome.message.empty() ? std::string(kRegisterFailed) : outcome.message);
        return;
    }
    // tellNotDone returns whether it told the user anything. When it did not, the general text is
    // shown, so the attempt does not end in silence.
    if (!store_action::tellNotDone(outcome)) mindErr(kRegisterFailed);
}

void MVTPerfectInfoViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() != kApprovalAlertTag || index != 0) return;
    std::weak_ptr<MVTPerfectInfoViewController> weak =
        std::static_pointer_cast<MVTPerfectInfoViewController>(shared_from_this());
    // The screen is held weakly during the delay, so if it is gone by then the return to the login
    // screen does not happen.
    RunLoop::main().performAfter(kBackToLoginDelay, [weak] {
        if (auto self = weak.lock()) self->goBackToLogin();
    });
}

void MVTPerfectInfoViewController::goBackToLogin() {
    // The registration's screens are closed before the session moves to the login screen, so they
    // are not left over it.
    closeRegistration();
    if (auto session = AccountSession::shared()) session->gotosetview(true);
}

void MVTPerfectInfoViewController::closeRegistration() {
    // Does nothing when the screen was not presented, so both callers can use it without a check.
    // There is no animation, because a change of screen follows at once.
    if (presentingViewController()) dismissViewController(false);
}

void MVTPerfectInfoViewController::mindErr(const std::string& text) {
    // On a screen 320 wide the strip is 310 wide, 5 from either side. It runs from y 5 to 31 and
    // so covers the top of the name row, which starts at 10.
    const double width = Screen::mainScreen().bounds().width();
    showRegisterMessageStrip(view(), text, {5, 5, width - 10, 26}, 4);
}

void MVTPerfectInfoViewController::showHUDWithBool(bool show) { showWaitingOverlay(show); }
