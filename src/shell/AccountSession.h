#pragma once

// Who is signed in and what the window shows for it: signing in, the signed-in start,
// the return to the login screen and the relaunch in another language. The application
// delegate implements it; the login, registration, join-a-class, settings and language
// screens use it.

#include "core/SharedService.h"

#include "platform/UrlRequest.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Window;
}

class AccountSession : public RegisteredService<AccountSession> {
public:
    // Interactive sign-in with the typed credentials (see MVTAppDelegate::login).
    virtual void login(const std::string& userName, const std::string& password, bool showLoadingImageView) = 0;
    // Opens the signed-in state for the filled account record.
    virtual void userGetLogin() = 0;
    // The reply of registration step 2, applied as an accepted sign-in.
    virtual void firstRegisterToHomeWith(const nlohmann::json& reply, const std::string& userName,
                                         const std::string& password) = 0;
    // Back to a new login screen; `empty` NO pre-fills it with the saved user.
    virtual void gotosetview(bool empty) = 0;
    // A new tab bar, every screen made anew in the current language.
    virtual void reloadAllViewWhenLanguageHaveChanged() = 0;
    // The app's window.
    virtual std::shared_ptr<platform::Window> window() const = 0;
    // The window of the registered session; nothing before there is one.
    static std::shared_ptr<platform::Window> appWindow();
};
