/*
 * Lays out the class-code form and carries out the steps around it as free functions that keep no
 * state between calls. The calling screen supplies the root view, the button handlers and weakly
 * held delegates, and gets the built views back in a Form. A typed or scanned code is meant to
 * pass the empty check, then the lookup, whose confirm alert is answered by the screen's delegate.
 * The outcome of the join itself comes back here only to be told to the user, through tellRecorded
 * or showJoinFailed.
 */
#include "account/ClassCodeJoin.h"
#include "account/AccountReads.h"

#include "account/MVTAddToClassBySelectViewController.h"
#include "account/MVTZXingViewController.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/ViewViewController.h"
#include "shell/myNavigationController.h"

#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace class_code_join {

namespace {

// Used both as the gap to the screen edge and as the inset of the field inside its box.
constexpr double kMargin = 10;
// Tied to kLinksBelowBox: 54 minus 44 leaves a gap of 10 between the box and the links, so change
// the two together.
constexpr double kBoxHeight = 44;
constexpr double kLinkHeight = 30;
// The links sit this far below the top edge of the field's box.
constexpr double kLinksBelowBox = 54;

const Color kHintColor = Color::white(0.45);
const Color kLinkColor = Color::rgb255(65, 166, 219);

// The width is measured from the title in the font the button draws with, plus 4 to spare, so a
// translated title gets a frame that fits it. An empty action gives a link that does nothing when
// touched.
std::shared_ptr<Button> makeLink(const std::string& title, double x, double y, Control::Handler action) {
    const Font font = Font::systemFontOfSize(14);
    const double width = TextMeasure::sizeWithFont(title, font).width + 4;
    auto link = Button::buttonWithType(ButtonType::Custom);
    link->setFrame({x, y, width, kLinkHeight});
    link->setTitle(title);
    link->setTitleColor(kLinkColor);
    link->setTitleColor(kHintColor, ControlStateHighlighted);
    link->titleLabel()->setFont(font);
    if (action) link->addTarget(ControlEventTouchUpInside, std::move(action));
    return link;
}

}  // namespace

Form buildForm(const std::shared_ptr<View>& root, const std::string& hintText,
               std::weak_ptr<TextFieldDelegate> fieldDelegate, FormActions actions) {
    Form form;
    const double width = Screen::mainScreen().bounds().width();
    const Font hintFont = Font::systemFontOfSize(14);
    const double hintWidth = width - 2 * kMargin;
    // Measured with the label's own font and width, so the frame is as tall as the wrapped text
    // needs. 1000 is only the upper limit for the measurement.
    const double hintHeight =
        TextMeasure::sizeWithFont(hintText, hintFont, {hintWidth, 1000}, LineBreakMode::WordWrap).height;

    form.hint = std::make_shared<Label>(Rect(kMargin, 15, hintWidth, hintHeight));
    form.hint->setText(hintText);
    form.hint->setFont(hintFont);
    form.hint->setTextColor(kHintColor);
    form.hint->setTextAlignment(TextAlignment::Center);
    // Zero lifts the line limit; the height measured above counts on the text wrapping.
    form.hint->setNumberOfLines(0);
    form.hint->setBackgroundColor(Color::clear());
    root->addSubview(form.hint);

    // Everything below hangs on the height of the hint. A hint 34 high ends at 49, which puts the
    // box at 64, the links at 118 and the school-only link at 148.
    form.box = std::make_shared<View>(Rect(kMargin, form.hint->frame().maxY() + 15, width - 2 * kMargin, kBoxHeight));
    form.box->setBackgroundColor(Color::whiteColor());
    form.box->setCornerRadius(2);
    root->addSubview(form.box);

    // The frame is relative to the box, not to the screen: on a screen 320 wide the box is 300
    // wide and the field 280, with 10 free on either side.
    form.codeField = std::make_shared<TextField>(Rect(kMargin, 0, form.box->frame().width() - 2 * kMargin, kBoxHeight));
    form.codeField->setFont(Font::systemFontOfSize(16));
    form.codeField->setTextAlignment(TextAlignment::Center);
    form.codeField->setPlaceholder("输入班级编号");
    form.codeField->setClearButtonMode(TextFieldViewMode::WhileEditing);
    form.codeField->setBorderStyle(TextBorderStyle::None);
    form.codeField->setKeyboardType(KeyboardType::Default);
    form.codeField->setReturnKeyType(ReturnKeyType::Done);
    form.codeField->setAutocorrection(false);
    form.codeField->setTag(kCodeFieldTag);
    form.codeField->setDelegate(std::move(fieldDelegate));
    form.box->addSubview(form.codeField);

    const double linksY = form.box->frame().minY() + kLinksBelowBox;
    form.scanButton = makeLink(localized("扫描二维码"), kMargin, linksY, std::move(actions.scan));
    root->addSubview(form.scanButton);

    // The x of 0 is provisional. The link's width is known only once makeLink has measured the
    // title, so the right alignment follows below: with a width of 320 and a link of 200, x
    // becomes 320 - 10 - 200 = 110.
    form.getClassIdBtn = makeLink(localized("无法获取班级编号,经审核加入"), 0, linksY, std::move(actions.getClassId));
    Rect right = form.getClassIdBtn->frame();
    right.origin.x = width - kMargin - right.width();
    form.getClassIdBtn->setFrame(right);
    form.getClassIdBtn->setHidden(true);
    root->addSubview(form.getClassIdBtn);

    // Without a handler schoolOnlyButton stays null, so a caller must test it before use.
    if (actions.schoolOnly) {
        form.schoolOnlyButton = makeLink(kSchoolOnly, kMargin, linksY + kLinkHeight, std::move(actions.schoolOnly));
        root->addSubview(form.schoolOnlyButton);
    }
    return form;
}

bool accountHasSchool() {
    // A missing id is turned into an empty string here, so the single test for empty covers both.
    const std::string school = MVTAccount::sharedInstance().schoolId().value_or("");
    return !school.empty() && school != "0" && school != "-1";
}

// The two bracketed texts are what a null value becomes when Cocoa formats it as a string. The
// comparison is exact, so a code of spaces counts as a code.
bool isEmptyCode(const std::string& code) { return code.empty() || code == "<null>" || code == "(null)"; }

void showEmptyCodeAlert() { showNotice("请输入班级编号"); }

void showNotice(const std::string& message) {
    AlertView::make(localized("提示"), message, {}, localized("确定"))->show();
}

// Searches from the end: "a?param=12&param=345" gives "345". A text that ends in the marker gives
// an empty string, which isEmptyCode then catches.
std::string classCodeFromScan(const std::string& text) {
    static const std::string marker = "param=";
    const auto at = text.rfind(marker);
    return at == std::string::npos ? text : text.substr(at + marker.size());
}

// The screen holds the buttons through its navigation item, so both handlers should capture the
// screen weakly to avoid a reference cycle.
void setUpNavigationBar(ViewController& screen, Control::Handler back, Control::Handler done) {
    screen.setTitle(localized("加入班级"));
    auto backButton = MVTPublicMethod::navigationleftBarButton();
    backButton->addTarget(ControlEventTouchUpInside, std::move(back));
    screen.navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(backButton));
    auto doneButton = MVTPublicMethod::navigationrightBarButton(localized("完成"));
    doneButton->addTarget(ControlEventTouchUpInside, std::move(done));
    screen.navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(doneButton));
}

bool refuseEmptyCode(const std::string& code, View& root) {
    if (!isEmptyCode(code)) return false;
    // The keyboard goes first, so that it is not left open around the alert.
    root.endEditing(true);
    showEmptyCodeAlert();
    return true;
}

void offerClassWithCode(const std::string& code, std::weak_ptr<AlertViewDelegate> delegate) {
    using Kind = AccountReads::ClassLookup::Kind;
    // Two results have to be handled: the callback deals with the reply, while the returned value
    // tells whether the request could be sent at all.
    const auto sent = AccountReads::lookUpClassCode(code, [delegate](const AccountReads::ClassLookup& found) {
        // The screen that asked is gone: nothing to tell.
        if (delegate.expired() || found.kind == Kind::NoAnswer) return;
        if (found.kind == Kind::Failed) return showNotice(localized("查询班级信息失败"));
        if (found.kind == Kind::Found) {
            auto confirm = AlertView::make(localized("确定加入该班级？"), found.message, delegate, localized("取消"),
                                           {localized("确定")});
            // The tag lets the delegate tell this alert from others it answers; the one from
            // showJoinFailed, for instance, carries none set here.
            confirm->setTag(static_cast<int>(kConfirmAlertTag));
            confirm->show();
            return;
        }
        // A refusal without a reason still says that the class was not found.
        showNotice(found.message.empty() ? localized("查询班级信息失败") : found.message);
    });
    // A code or school that cannot be asked for is told as a failed lookup.
    if (sent == AccountReads::ReadSent::NoAddress) showNotice(localized("查询班级信息失败"));
    if (sent == AccountReads::ReadSent::Offline) shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
}

void showJoinFailed(const std::string& msg, std::weak_ptr<AlertViewDelegate> delegate) {
    // Unlike showNotice, this passes a delegate on, so the screen can act once the user has closed
    // the alert.
    AlertView::make(localized("提示"), msg.empty() ? localized("加入班级失败,请重试") : msg, std::move(delegate),
                    localized("确定"))
        ->show();
}

// Joined shows nothing and leaves the next step to the caller; false means the user has already
// been told. A value added to Recorded without its own case would fall through and count as
// joined.
bool tellRecorded(Recorded recorded) {
    switch (recorded) {
        case Recorded::AlreadyJoined:
            showNotice("已加入该班级，重复操作。");
            return false;
        case Recorded::NoClassId:
            showNotice(localized("加入班级失败,请重试"));
            return false;
        case Recorded::Joined:
            break;
    }
    return true;
}

void presentScanScreen(ViewController& screen, std::weak_ptr<MVTZXingViewControllerDelegate> delegate) {
    // The scan screen becomes the root of its own navigation controller, separate from the stack
    // of the presenting screen.
    auto scan = std::make_shared<MVTZXingViewController>();
    scan->setDelegate(std::move(delegate));
    screen.presentViewController(myNavigationController::withRoot(scan), true);
}

void pushJoinByChoice(ViewController& screen) {
    // Outside a navigation controller nothing happens, and the choice screen is not even created.
    if (auto* navigation = screen.navigationController())
        navigation->pushViewController(std::make_shared<MVTAddToClassBySelectViewController>(), true);
}

}  // namespace class_code_join
