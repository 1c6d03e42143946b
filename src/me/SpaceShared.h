#pragma once

// What the personal space and the profile page share: the signed-in user, how their
// requests to the service go, the friend application's question, and reading a reply's
// "success".

#include "core/ServiceId.h"  // routePath, for the paths of the requests below
#include "platform/Values.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class AlertView;
class AlertViewDelegate;
class HttpMultipartForm;
class ProgressHUD;
class View;
class ViewController;
}  // namespace platform

namespace space {

std::string currentUserId();
std::string currentRole();
// The service address of a path under "services/norvo/".
std::string serviceUrl(const std::string& path);

// A reply to an upload that is a JSON object with a false "success": the service refused
// it. A large body is never a refusal and is not parsed.
bool uploadRefused(const std::string& body);

// Puts the standard back button on the left of the screen's navigation item; `action`
// runs on its tap (capture the screen weakly).
void installBackButton(platform::ViewController& screen, std::function<void()> action);

// The screens' progress overlay in `hud`: showing puts a fresh one over `view` (the one
// before leaves); hiding fades the current one out, and it leaves the view when hidden.
void showOverlay(std::shared_ptr<platform::ProgressHUD>& hud, const std::shared_ptr<platform::View>& view, bool show);

// The friend application's question (tag 203): "验证申请" with a plain text field holding
// `text`, "取消" (0) and "确定" (1). The message asks for a short text, or, when
// `overLimit`, says the last one was too long.
constexpr long kApplyAlertTag = 203;
constexpr std::size_t kApplyTextLimit = 20;
std::shared_ptr<platform::AlertView> showApplyAlert(std::weak_ptr<platform::AlertViewDelegate> delegate,
                                                    bool overLimit, const std::string& text);
// The text typed in the question; whether it fits (at most 20 UTF-16 units).
std::string applyAlertText(platform::AlertView& alert);
bool applyTextFits(const std::string& text);

}  // namespace space
