/*
 * Lets the signed-in user edit the signature, with a live character count and a small bar above
 * the keyboard that closes it. The text view starts with the saved signature, and that same saved
 * value later decides whether there is anything to send and whether leaving needs a question.
 * Sending runs through the length and change checks before the store is asked, and the page closes
 * only on success. Keyboard notifications place and show the bar, which is built once and then
 * hidden and reused.
 */
#include "me/MVTPersonalStatusChageViewController.h"
#include "core/Routes.h"

#include "me/SettingsStore.h"
#include "me/SpaceShared.h"
#include "store/NetworkBanner.h"

#include "core/InternationalControl.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"

#include "platform/HttpMultipartForm.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

constexpr const char* kSignaturePage = "个性签名";

// Both arguments are localization keys and are looked up here, so callers pass them untranslated.
void showSignatureAlert(const std::string& message, const std::string& button) {
    AlertView::make(localized("提示"), localized(message), {}, localized(button))->show();
}

// The text view's delegate, handing each change to the screen.
class StatusTextDelegate : public TextViewDelegate {
public:
    // The screen keeps this delegate in textDelegate_, so a strong pointer back would form a cycle
    // and neither would be freed.
    explicit StatusTextDelegate(std::weak_ptr<MVTPersonalStatusChageViewController> screen) : screen_(std::move(screen)) {}
    void textViewDidChange(TextView& view) override {
        if (auto screen = screen_.lock()) screen->textViewDidChange(view);
    }

private:
    std::weak_ptr<MVTPersonalStatusChageViewController> screen_;
};

}  // namespace

MVTPersonalStatusChageViewController::MVTPersonalStatusChageViewController() = default;
MVTPersonalStatusChageViewController::~MVTPersonalStatusChageViewController() = default;

// A missing status and one that stringIsClassNull takes for null both come back as an empty
// string, so callers need only test for empty.
std::string MVTPersonalStatusChageViewController::currentStatus() {
    const std::string status = MVTAccount::sharedInstance().status().value_or("");
    return MVTPublicMethod::stringIsClassNull(Json(status)) ? std::string() : status;
}

// Up to the limit the text tells how much is entered, above it by how much it is exceeded. With
// the limit of 45 that the messages name, a length of 45 shows 45 and a length of 47 shows 2.
std::string MVTPersonalStatusChageViewController::counterText(std::size_t length) {
    std::string text = length <= kLimit ? localized("字符数最大为45，您已经输入了%d个")
                                        : localized("字符数最大为45，您已经超出范围%d个");
    const std::size_t shown = length <= kLimit ? length : length - kLimit;
    // The number is put in by hand, so a translation must keep "%d"; one without it is returned
    // unchanged.
    if (auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(shown));
    return text;
}

void MVTPersonalStatusChageViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kSignaturePage);
    setTitle(localized("个性签名"));
    std::weak_ptr<MVTPersonalStatusChageViewController> weak = weakAs<MVTPersonalStatusChageViewController>();
    space::installBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->goback();
    });
    auto done = MVTPublicMethod::navigationrightBarButton(localized("完成"));
    done->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->sendStatus();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(done));
    initTextView();
    observeKeyboard();
}

void MVTPersonalStatusChageViewController::observeKeyboard() {
    std::weak_ptr<MVTPersonalStatusChageViewController> weak = weakAs<MVTPersonalStatusChageViewController>();
    auto& center = NotificationCenter::defaultCenter();
    // Emptied first, so that a repeated call leaves just the two entries added below.
    observers_.clear();
    // The two handlers share the work: this one, before the keyboard appears, moves an existing
    // bar, and the one for the shown keyboard builds the bar the first time. On the first
    // appearance this one therefore finds no bar and returns.
    observers_.push_back(center.addObserver(kKeyboardWillShowNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardChange(n);
    }));
    observers_.push_back(center.addObserver(kKeyboardDidShowNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillShow(n);
    }));
}

void MVTPersonalStatusChageViewController::viewDidDisappear(bool animated) {
    ViewViewController::viewDidDisappear(animated);
    observers_.clear();
}

void MVTPersonalStatusChageViewController::initTextView() {
    const double W = Screen::mainScreen().bounds().width();
    statusTextView_ = std::make_shared<TextView>(Rect(0, 0, W, 150));
    statusTextView_->setBackgroundColor(Color::rgb255(249, 253, 248));
    statusTextView_->setTextColor(Color::white(0.333));
    statusTextView_->setFont(Font::fontWithName("Helvetica", 16));
    statusTextView_->setTag(kTextViewTag);
    // Kept in a member so that the delegate lives as long as the screen, whatever hold the text
    // view has on it.
    textDelegate_ = std::make_shared<StatusTextDelegate>(weakAs<MVTPersonalStatusChageViewController>());
    statusTextView_->setDelegate(textDelegate_);
    statusTextView_->setText(currentStatus());
    view()->addSubview(statusTextView_);
    warringlabel_ = std::make_shared<Label>(Rect(0, 150, W, 20));
    warringlabel_->setBackgroundColor(Color::clear());
    warringlabel_->setFont(Font::fontWithName("Helvetica", 14));
    warringlabel_->setTextAlignment(TextAlignment::Right);
    warringlabel_->setTextColor(Color::white(0.667));
    // A general hint that stays until the first edit replaces it with the running count.
    warringlabel_->setText(localized("输入的字符数不能超过45个"));
    view()->addSubview(warringlabel_);
}

// Counts in UTF-16 units, the same measure sendStatus checks, so the label and the check cannot
// disagree. A character outside the basic plane, such as many emoji, counts as 2.
void MVTPersonalStatusChageViewController::textViewDidChange(TextView& textView) {
    warringlabel_->setText(counterText(utf16Length(textView.text())));
}

void MVTPersonalStatusChageViewController::keyboardWillShow(const Notification& notification) {
    const Rect screen = Screen::mainScreen().bounds();
    const double keyboard = keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey).height();
    // An existing bar needs no new frame here, since keyboardChange has already placed it for this
    // appearance.
    if (hidKeyBoardView_) {
        hidKeyBoardView_->setHidden(false);
        return;
    }
    // On a screen 667 high with a keyboard of 216, the bar starts at 667 - 100 - 216 = 351.
    // keyboardChange repeats this formula, so both must change together or the bar will jump
    // between appearances.
    hidKeyBoardView_ = std::make_shared<View>(Rect(0, screen.height() - 100 - keyboard, screen.width(), 40));
    hidKeyBoardView_->setBackgroundColor(Color::clear());
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({screen.width() - 44, 0, 44, 40});
    button->setBackgroundColor(Color::rgb255(216, 218, 222));
    button->setTitle(localized("完成"));
    button->setTitleColor(Color::white(0.333));
    button->titleLabel()->setFont(Font::systemFontOfSize(14));
    button->setCornerRadius(2);
    button->setClipsToBounds(true);
    std::weak_ptr<MVTPersonalStatusChageViewController> weak = weakAs<MVTPersonalStatusChageViewController>();
    button->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->removeKeyBoard();
    });
    hidKeyBoardView_->addSubview(button);
    view()->addSubview(hidKeyBoardView_);
}

// Recomputes the position each time because the keyboard's height can differ, for instance after a
// switch of input method.
void MVTPersonalStatusChageViewController::keyboardChange(const Notification& notification) {
    if (!hidKeyBoardView_) return;
    const Rect screen = Screen::mainScreen().bounds();
    const double keyboard = keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey).height();
    hidKeyBoardView_->setFrame({0, screen.height() - 100 - keyboard, screen.width(), 40});
    hidKeyBoardView_->setHidden(false);
}

void MVTPersonalStatusChageViewController::removeKeyBoard() {
    statusTextView_->resignFirstResponder();
    // Hidden rather than removed, so that the next appearance can reuse it. The bar may not exist
    // yet if the keyboard has never been shown.
    if (hidKeyBoardView_) hidKeyBoardView_->setHidden(true);
}

void MVTPersonalStatusChageViewController::sendStatus() {
    view()->endEditing(true);
    const std::string text = statusTextView_->text();
    // A text of exactly the limit passes; only a longer one is turned down.
    if (utf16Length(text) > kLimit) {
        showSignatureAlert("个性签名字符数超过了45个字符的限制", "我知道了");
        return;
    }
    const std::string status = currentStatus();
    // The comparison counts only when a signature is saved. Clearing a saved one is a change and
    // is sent; with none saved, any text within the limit goes on, even an empty one.
    if (!status.empty() && text == status) {
        showSignatureAlert("个性签名没有变化,无法提交", "我知道了");
        return;
    }
    makeSureToPostStatus();
}

void MVTPersonalStatusChageViewController::makeSureToPostStatus() {
    const std::string text = statusTextView_->text();
    std::weak_ptr<MVTPersonalStatusChageViewController> weak = weakAs<MVTPersonalStatusChageViewController>();
    // The account record takes the signature in the store, whether or not this screen is
    // still open by then.
    showHUDWithBool(true);
    // The callback holds the screen weakly, so leaving while the request runs lets the screen go;
    // the overlay and the pop are then skipped, but a failure can still be reported.
    SettingsStore::shared().updateStatus(text, [weak](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (self) self->showHUDWithBool(false);
        if (outcome.done()) {
            if (self)
                if (auto* navigation = self->navigationController()) navigation->popViewController(true);
            return;
        }
        // An outcome not marked current ends here without a message.
        if (!outcome.current) return;
        // A refusal always brings the resend message; for other failures tellNotDone goes first,
        // and the message follows only if it returns false.
        if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome))
            showSignatureAlert("发送失败,请重新发送", "确定");
    });
}

void MVTPersonalStatusChageViewController::showHUDWithBool(bool show) { space::showOverlay(HUD_, view(), show); }

void MVTPersonalStatusChageViewController::goback() {
    const std::string status = currentStatus();
    // Asks only when a signature is saved and the text differs from it. The page then stays open,
    // and the pop is left to the alert's handler.
    if (!status.empty() && statusTextView_->text() != status) {
        auto alert = AlertView::make(localized("提示"), localized("个性签名有变化,是否退出编辑"),
                                     weakAs<MVTPersonalStatusChageViewController>(), localized("取消"),
                                     {localized("确定")});
        // The tag is how alertViewClickedButtonAtIndex recognises this alert.
        alert->setTag(int(kLeaveAlertTag));
        alert->show();
        return;
    }
    StatisticsKit::shared().endLogPageView(kSignaturePage);
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void MVTPersonalStatusChageViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // Index 1 is the confirming button, after cancel at 0. Confirming leaves without sending, so
    // the edit is dropped; any other button keeps the page open.
    if (alert.tag() != kLeaveAlertTag || index != 1) return;
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}
