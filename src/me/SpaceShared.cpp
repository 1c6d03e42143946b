/*
 * Free functions that screens call for account values, service addresses, upload replies and small
 * pieces of interface. They keep no state of their own: the overlay lives in the caller's `hud`
 * pointer, and the account values are read afresh on each call. For a friend application,
 * showApplyAlert builds the question, applyAlertText reads the field back and applyTextFits judges
 * the length.
 */
#include "me/SpaceShared.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "platform/JsonText.h"
#include "platform/RunLoop.h"

#include "platform/HttpClient.h"
#include "platform/HttpRequestOperation.h"
#include "platform/HttpMultipartForm.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"

using namespace platform;

namespace space {

// With no user id the result is empty, so callers can't tell a missing id from an empty one.
std::string currentUserId() { return MVTAccount::sharedInstance().userId().value_or(""); }

std::string currentRole() { return MVTAccount::sharedInstance().role().value_or(""); }

std::string serviceUrl(const std::string& path) { return ServiceAddress::servicePrefix() + path; }


// A refusal is a short object.
constexpr std::size_t kLargestRefusal = 64 * 1024;

bool uploadRefused(const std::string& body) {
    if (body.size() > kLargestRefusal) return false;
    const ServiceReply answer = ServiceReply::fromJson(platform::parseJson(body));
    // A reply without "success" gives false too, so false doesn't prove the upload was accepted.
    return answer.hasSuccess() && !answer.succeeded();
}

void installBackButton(ViewController& screen, std::function<void()> action) {
    auto back = MVTPublicMethod::navigationleftBarButton();
    // The button keeps `action` while it lives, so a strong capture of the screen would form a
    // cycle.
    back->addTarget(ControlEventTouchUpInside, [action = std::move(action)](Control&) { action(); });
    screen.navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
}

void showOverlay(std::shared_ptr<ProgressHUD>& hud, const std::shared_ptr<View>& view, bool show) {
    if (show) {
        // The old overlay goes first, because `hud` is its only handle here once overwritten.
        if (hud) hud->removeFromSuperview();
        hud = ProgressHUD::showHUDAddedTo(view, true);
        hud->setRemoveFromSuperViewOnHide(true);
    } else if (hud) {
        hud->hide(true);
    }
}

std::shared_ptr<AlertView> showApplyAlert(std::weak_ptr<AlertViewDelegate> delegate, bool overLimit,
                                          const std::string& text) {
    auto alert = AlertView::make(localized("验证申请"),
                                 localized(overLimit ? "你所添加的申请信息超出20字符限定,请删除多余的字符"
                                                     : "你需要发送验证请求，并在对方通过后才能成为朋友(20字以内)"),
                                 std::move(delegate), localized("取消"), {localized("确定")});
    // The style comes before the field is fetched, as the default style has none.
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    alert->setTag(int(kApplyAlertTag));
    if (auto field = alert->textFieldAtIndex(0)) field->setText(text);
    alert->show();
    return alert;
}

std::string applyAlertText(AlertView& alert) {
    auto field = alert.textFieldAtIndex(0);
    return field ? field->text() : std::string();
}

// An emoji outside the basic plane counts as two units: ten fit, eleven make 22 and don't.
bool applyTextFits(const std::string& text) { return utf16Length(text) <= kApplyTextLimit; }

}  // namespace space
