/*
 * Lays out the sign-in form, passes the name and password to the application delegate and opens
 * registration or the server settings over itself. The button and Return in the password field
 * both end in login(). viewDidLoad starts the keyboard and account observers and then builds the
 * controls, so setName and login call view() first to make sure the fields exist. The two keyboard
 * handlers share selfViewCenterY_, where 0 means that the view is at rest.
 */
#include "account/MVTLoginViewController.h"

#include "account/AccountActions.h"
#include "account/MVTRegisterViewController.h"
#include "account/MVToutSettingViewController.h"
#include "core/InternationalControl.h"
#include "shell/AccountSession.h"
#include "shell/myNavigationController.h"

#include "platform/Application.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

using namespace platform;

namespace {

// The fields and the sign-in button share this width. Inside the 290-point panel it leaves (290 -
// 278) / 2 = 6 points on either side.
constexpr double kFieldWidth = 278;
constexpr double kFieldHeight = 39;
// Used for raising and for lowering the view, so both moves take the same time.
constexpr double kKeyboardAnimation = 0.24;

// A height of exactly 480 counts as short. The answer sets both the layout offset and how far the
// keyboard raises the view.
bool isTallScreen() { return Screen::mainScreen().bounds().height() > 480; }

}  // namespace

MVTLoginViewController::MVTLoginViewController() = default;

MVTLoginViewController::~MVTLoginViewController() = default;

void MVTLoginViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    auto& center = NotificationCenter::defaultCenter();
    std::weak_ptr<MVTLoginViewController> weak = std::static_pointer_cast<MVTLoginViewController>(shared_from_this());
    showToken_ = center.addObserver(kKeyboardWillShowNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->keyBoardWillShow();
    });
    hideToken_ = center.addObserver(kKeyboardWillHideNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->keyBoardWillDown();
    });

    // The pre-login settings screen shows these; the address is a private one of ours.
    auto& defaults = UserDefaults::standard();
    defaults.setObjects({{kXmppServerKey, kDefaultServer},
                         {kXmppPortKey, "5222"},
                         {kHttpServerKey, kDefaultServer},
                         {kHttpPortKey, "80"}});

    accountChanges_ = AccountStore::shared().observe([weak](const AccountChange& change) {
        // Other changes, such as a join found later, do not concern this screen.
        if (auto self = weak.lock(); self && change.kind == AccountChange::Kind::RegistrationFound)
            self->registrationFound(change);
    });

    initview();
}

void MVTLoginViewController::registrationFound(const AccountChange& change) {
    // Only the login screen the person is on (or under the registration's screens) acts.
    auto window = AccountSession::appWindow();
    if (!window || window->rootViewController().get() != this) return;
    // The registration's screens go first and without animation, because the alert or the sign-in
    // that follows takes over from this screen.
    if (presentedViewController()) dismissViewController(false);
    // An account that still waits for approval is only told about. Any other is signed in with the
    // name and password carried by the change, not with what the fields hold now.
    if (JoinAnswer::fromJson(change.answer).awaitsApproval) {
        AlertView::make(kRegistrationAwaitsApproval, "", {}, localized("确定"))->show();
        return;
    }
    if (auto session = AccountSession::shared()) session->firstRegisterToHomeWith(change.answer, change.userName, change.password);
}

void MVTLoginViewController::initview() {
    const Rect screen = Screen::mainScreen().bounds();
    const double width = screen.width();
    // Moves everything below the top edge down on a tall screen: at 320 by 568 the logo is at (53,
    // 121) and the panel at (15, 230), at 320 by 480 they are at y 91 and 200.
    const double lower = isTallScreen() ? 30 : 0;
    auto root = view();
    root->setBackgroundColor(Color::white(0.961));

    // Added first so that all later controls lie above it. Aspect fill can draw past the frame,
    // which is why the view clips.
    auto background = std::make_shared<ImageView>(screen);
    background->setImage(Image::imageNamed("login_bg"));
    background->setContentMode(ContentMode::ScaleAspectFill);
    background->setClipsToBounds(true);
    root->addSubview(background);

    auto logo = std::make_shared<ImageView>(Rect((width - 214) / 2, 91 + lower, 214, 45));
    logo->setImage(Image::imageNamed("login_logo"));
    root->addSubview(logo);

    const double panelY = 200 + lower;
    auto panel = std::make_shared<ImageView>(Rect((width - 290) / 2, panelY, 290, 100));
    panel->setImage(Image::imageNamed("login_input"));
    root->addSubview(panel);

    // Sets up what both fields have in common and adds the field to the view; the keyboard and
    // Return key are set on the result. It captures locals by reference, so it must not be kept
    // beyond this function.
    auto makeField = [&](double y, const std::string& placeholder) {
        auto field = std::make_shared<TextField>(Rect((width - kFieldWidth) / 2, y, kFieldWidth, kFieldHeight));
        field->setBackgroundColor(Color::whiteColor());
        field->setBorderStyle(TextBorderStyle::RoundedRect);
        field->setFont(Font::systemFontOfSize(14));
        field->setTextAlignment(TextAlignment::Center);
        field->setAutocorrection(false);
        field->setPlaceholder(placeholder);
        field->setPlaceholderColor(Color::white(0.6));
        field->setDelegate(weakAs<TextFieldDelegate>());
        root->addSubview(field);
        return field;
    };
    // The two fields sit inside the panel with equal margins above and below.
    const double firstY = panelY + (100 - 2 * kFieldHeight - 10) / 2;
    // The margin is (100 - 78 - 10) / 2 = 6. With the panel at y 200 the fields start at 206 and
    // 255, and the second ends at 294, 6 above the panel's lower edge.
    jidField_ = makeField(firstY, localized("用户名/邮箱/手机号"));
    jidField_->setKeyboardType(KeyboardType::EmailAddress);
    // The Return key's label matches textFieldShouldReturn: here it moves on to the password, and
    // in the password field it signs in.
    jidField_->setReturnKeyType(ReturnKeyType::Next);
    passwordField_ = makeField(firstY + kFieldHeight + 10, localized("密 码"));
    passwordField_->setSecureTextEntry(true);
    passwordField_->setReturnKeyType(ReturnKeyType::Join);

    std::weak_ptr<MVTLoginViewController> weak = std::static_pointer_cast<MVTLoginViewController>(shared_from_this());
    loginbt_ = Button::buttonWithType(ButtonType::Custom);
    // Each control hangs from the frame of the one above, so the order of creation matters. With
    // the password field ending at 294 this button starts at 304 and the register button at 363.
    loginbt_->setFrame({(width - kFieldWidth) / 2, passwordField_->frame().maxY() + 10, kFieldWidth, kFieldHeight});
    loginbt_->setBackgroundImage(Image::imageNamed("login_login"));
    loginbt_->setBackgroundImage(Image::imageNamed("login_login_press"), ControlStateHighlighted);
    loginbt_->setTitle(localized("登录"));
    loginbt_->setTitleColor(Color::whiteColor());
    loginbt_->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
    loginbt_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->login();
    });
    root->addSubview(loginbt_);

    registerBt_ = Button::buttonWithType(ButtonType::Custom);
    registerBt_->setFrame({(width - 160) / 2, loginbt_->frame().maxY() + 20, 160, 20});
    registerBt_->setTitle(localized("我要注册"));
    registerBt_->setTitleColor(Color::rgba(0.42, 0.706, 0.769));
    registerBt_->titleLabel()->setFont(Font::boldSystemFontOfSize(12));
    registerBt_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toSelectRoleRegister();
    });
    root->addSubview(registerBt_);

    // The server settings kept before sign-in are offered here, out of the form's way.
    settingBt_ = Button::buttonWithType(ButtonType::Custom);
    // A width of 50 starting 60 from the right edge leaves a margin of 10.
    settingBt_->setFrame({width - 60, 20, 50, 30});
    settingBt_->setTitle(localized("设置"));
    settingBt_->setTitleColor(Color::rgba(0.42, 0.706, 0.769));
    settingBt_->titleLabel()->setFont(Font::systemFontOfSize(12));
    settingBt_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toOutSetting();
    });
    root->addSubview(settingBt_);
}

void MVTLoginViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    // The new state takes effect only once the system is asked to read the status bar's appearance
    // again, hence the call after it. viewWillDisappear undoes the pair.
    setStatusBarState(true);
    setNeedsStatusBarAppearanceUpdate();
}

void MVTLoginViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    setStatusBarState(false);
    setNeedsStatusBarAppearanceUpdate();
}

void MVTLoginViewController::setName(const std::string& userName, const std::string& password) {
    // Called for its side effect: loading the view creates the fields, which are null until then.
    // This lets the credentials be set before the screen is shown.
    view();
    jidField_->setText(userName);
    passwordField_->setText(password);
}

void MVTLoginViewController::login() {
    view();
    loginbt_->setUserInteractionEnabled(false);

    auto& defaults = UserDefaults::standard();
    auto tones = defaults.arrayForKey(kAlertMusicKey);
    if (!tones.is_array() || tones.empty()) {
        defaults.setObject(kAlertMusicKey, Json::array({"0", "常用", "msg.caf"}));
        defaults.synchronize();
    }

    // Closes the keyboard whichever field has it, which also brings a raised view back down
    // through keyBoardWillDown.
    jidField_->resignFirstResponder();
    passwordField_->resignFirstResponder();

    std::string userName = jidField_->text();
    // Takes out every space, not only those at the ends: "li ming " becomes "liming". The field is
    // then updated to show the name that is sent. The password is left as typed.
    userName.erase(std::remove(userName.begin(), userName.end(), ' '), userName.end());
    jidField_->setText(userName);
    const std::string password = passwordField_->text();

    loginbt_->setUserInteractionEnabled(true);

    // A name made only of spaces is empty by now and gets the same alert as a missing one.
    if (!userName.empty() && !password.empty()) {
        if (auto session = std::dynamic_pointer_cast<AccountSession>(Application::shared().delegate()))
            session->login(userName, password, true);
        return;
    }
    AlertView::make("", localized("请输入用户名和密码"), {}, localized("确定"))->show();
}

void MVTLoginViewController::toSelectRoleRegister() {
    // The order of these titles must match the roles array in actionSheetClickedButtonAtIndex,
    // which goes by position alone.
    auto sheet = ActionSheet::make(localized("请选择角色"), weakAs<ActionSheetDelegate>(), localized("取消"), "",
                                   {localized("教师"), localized("学生"), localized("家长")});
    sheet->showInView(view().get());
}

void MVTLoginViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    (void)sheet;
    static const char* const roles[] = {"teacher", "student", "parent"};
    // Index 1, for example, opens registration as "student". The range check keeps an index that
    // is not a role button, such as a dismissal, from reading past the array.
    if (index >= 0 && index < 3) toRegister(roles[index]);
}

void MVTLoginViewController::toRegister(const std::string& role) {
    auto registration = std::make_shared<MVTRegisterViewController>();
    // The role is set before presenting, so it is in place when the registration screen loads its
    // view.
    registration->setRegisterRole(role);
    presentViewController(myNavigationController::withRoot(registration), true);
}

void MVTLoginViewController::toOutSetting() {
    presentViewController(myNavigationController::withRoot(std::make_shared<MVToutSettingViewController>()), true);
}

bool MVTLoginViewController::textFieldShouldReturn(TextField& field) {
    // Both fields share this delegate and are told apart by address.
    if (&field == jidField_.get()) {
        passwordField_->becomeFirstResponder();
    } else if (&field == passwordField_.get()) {
        passwordField_->resignFirstResponder();
        login();
    }
    return true;
}

void MVTLoginViewController::textFieldDidEndEditing(TextField& field) { field.resignFirstResponder(); }

void MVTLoginViewController::touchesEnded(const Touches& touches) {
    ViewViewController::touchesEnded(touches);
    // Asking for view() would load it, so an unloaded view is left alone.
    if (isViewLoaded()) view()->endEditing(true);
}

void MVTLoginViewController::keyBoardWillShow() {
    // The notification can come again while the keyboard is up. Saving then would take the raised
    // centre for the resting one, and the view would never come back down.
    if (selfViewCenterY_ != 0) return;
    auto root = view();
    selfViewCenterY_ = static_cast<float>(root->center().y);
    const double x = Screen::mainScreen().bounds().width() / 2;
    // For a view that fills the screen, the centre goes from 284 to 190 at height 568, 94 points
    // up, and from 240 to 90 at height 480, 150 points up.
    const double y = isTallScreen() ? 190 : 90;
    animate(kKeyboardAnimation, [root, x, y] { root->setCenter({x, y}); });
}

void MVTLoginViewController::keyBoardWillDown() {
    // Nothing to bring back when the view was never raised (0 is no saved height).
    if (selfViewCenterY_ == 0) return;
    auto root = view();
    const double x = Screen::mainScreen().bounds().width() / 2;
    const double y = selfViewCenterY_;
    animate(kKeyboardAnimation, [root, x, y] { root->setCenter({x, y}); });
    // Marks the view as at rest, so the next will-show saves and raises again. The animation
    // already has its own copy of the height in y.
    selfViewCenterY_ = 0;
}
