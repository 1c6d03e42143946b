/*
 * Takes a user name and password, has AccountReads check them and, if the account is newly added,
 * switches the app to it. The add button and the password field's return key both lead to
 * addAccount; the reply arrives in accountChecked, which either tells the user why it stopped or
 * schedules toChangeUserWith. That last step refreshes the delegate's list and then signs in
 * through the application delegate. check_ holds the request, and the waiting overlay stays up
 * from its start until the reply.
 */
#include "account/MVTAddAccountViewController.h"
#include "account/AccountReads.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/InternationalControl.h"
#include "shell/AccountSession.h"
#include "store/NetworkBanner.h"

#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

// Null when the application has no delegate or one that is no AccountSession, so callers test the
// result.
std::shared_ptr<AccountSession> appDelegate() {
    return std::dynamic_pointer_cast<AccountSession>(Application::shared().delegate());
}

}  // namespace

MVTAddAccountViewController::MVTAddAccountViewController() = default;

// Drops a check that is still running. Its callback also holds the screen only weakly, so a late
// reply would find nothing to call.
MVTAddAccountViewController::~MVTAddAccountViewController() { check_.cancel(); }

void MVTAddAccountViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("添加账号"));

    std::weak_ptr<MVTAddAccountViewController> weak = weakAs<MVTAddAccountViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));

    const double width = Screen::mainScreen().bounds().width();
    // Centred: on a screen 320 wide, x is (320 - 237) / 2 = 41.5. The add button below repeats the
    // sum to line up with the picture.
    auto panel = std::make_shared<ImageView>(Rect((width - 237) / 2, 50, 237, 100));
    panel->setImage(Image::imageNamed("login_name"));
    // The fields sit on the picture and must take touches through it.
    panel->setUserInteractionEnabled(true);
    view()->addSubview(panel);

    // The frames are relative to the picture, so the fields move along with it.
    auto makeField = [&](double y) {
        auto field = std::make_shared<TextField>(Rect(63.5, y, 170, 31));
        field->setFont(Font::systemFontOfSize(18));
        field->setBorderStyle(TextBorderStyle::None);
        field->setBackgroundColor(Color::clear());
        field->setAutocorrection(false);
        field->setDelegate(weakAs<TextFieldDelegate>());
        panel->addSubview(field);
        return field;
    };
    jidField_ = makeField(18);
    jidField_->setKeyboardType(KeyboardType::ASCIICapable);
    jidField_->setReturnKeyType(ReturnKeyType::Next);
    passwordField_ = makeField(69);
    passwordField_->setSecureTextEntry(true);
    passwordField_->setReturnKeyType(ReturnKeyType::Join);

    addButton_ = Button::buttonWithType(ButtonType::Custom);
    addButton_->setFrame({(width - 237) / 2, 171, 237, 30});
    addButton_->setBackgroundImage(Image::imageNamed("publish"));
    addButton_->setBackgroundImage(Image::imageNamed("publish_press"), ControlStateHighlighted);
    addButton_->setTitle(localized("添加账号"));
    addButton_->setTitleColor(Color::whiteColor());
    addButton_->titleLabel()->setFont(Font::systemFontOfSize(16));
    addButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->addAccount();
    });
    view()->addSubview(addButton_);
}

void MVTAddAccountViewController::goback() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// Tells the fields apart by address. Return moves from the name to the password, and from there
// closes the keyboard and submits just as the button does.
bool MVTAddAccountViewController::textFieldShouldReturn(TextField& field) {
    if (&field == jidField_.get()) {
        passwordField_->becomeFirstResponder();
    } else if (&field == passwordField_.get()) {
        passwordField_->resignFirstResponder();
        addAccount();
    }
    return true;
}

void MVTAddAccountViewController::textFieldDidEndEditing(TextField& field) { field.resignFirstResponder(); }

void MVTAddAccountViewController::addAccount() {
    // Asking for the view makes sure it is loaded, since the fields read next are created in
    // viewDidLoad and are null before it.
    view();
    // Both texts as typed: spaces are part of what the account was made with.
    const std::string userName = jidField_->text();
    const std::string password = passwordField_->text();
    // A missing name or password ends the attempt silently, with no request and no notice.
    if (userName.empty() || password.empty()) return;

    std::weak_ptr<MVTAddAccountViewController> weak = weakAs<MVTAddAccountViewController>();
    check_ = AccountReads::addAccount(userName, password, [weak](const AccountReads::AccountAdded& added) {
        if (auto self = weak.lock()) self->accountChecked(added);
    });
    // The overlay goes up only when a request has really started, because accountChecked is what
    // takes it down again. An empty check_ is told as having no network.
    if (check_) return showWaitingOverlay(true);
    if (appDelegate()) shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
}

void MVTAddAccountViewController::accountChecked(const AccountReads::AccountAdded& added) {
    // Comes before the outcome is looked at, so that each early return below leaves the screen
    // usable.
    showWaitingOverlay(false);
    using Kind = AccountReads::AccountAdded::Kind;
    switch (added.kind) {
        case Kind::Failed:
            // The failure banner shows only where the app can show one.
            if (appDelegate()) shell::showNetworkMessage(shell::NetworkMessageFailed);
            return;
        case Kind::Refused:
            AlertView::make("", localized("用户名或密码错误"), {}, localized("确定"))->show();
            return;
        // The account is on the list already, so there is neither a reload nor a switch.
        case Kind::Remembered:
            AlertView::make("", localized("已添加该用户"), {}, localized("知道了"))->show();
            return;
        case Kind::Added:
            break;
    }
    // The screen stays alive until the switch starts, even if it is popped meanwhile.
    auto self = std::static_pointer_cast<MVTAddAccountViewController>(shared_from_this());
    // The account is copied into the closure, because the reply is only a reference that need not
    // outlast this call.
    RunLoop::main().performAfter(kChangeUserDelay, [self, row = added.account] { self->toChangeUserWith(row); });
}

// The list is refreshed before the sign-in, as a successful switch replaces the window's root and
// the list with it. Without a delegate the refresh is skipped and the sign-in still runs.
void MVTAddAccountViewController::toChangeUserWith(const RememberedAccount& row) {
    if (auto list = delegate()) list->reloadUserWith(row);
    if (auto app = appDelegate()) app->login(row.userName, row.password, false);
}
