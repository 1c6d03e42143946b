#include "shell/AccountSession.h"
#include "core/Routes.h"
#include "shell/AppTabBar.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/UrlEncoding.h"
#include "platform/Values.h"
#include "platform/ui/Window.h"

std::optional<platform::UrlRequest> AccountSession::signInRequest(const std::string& userName,
                                                                  const std::string& password) {
    // Each credential is one path segment: "/", "?", "#" and "&" in a password are escaped
    // with everything else a URL cannot carry, so the service sees exactly what was typed.
    const std::string url =
        routes::signIn.urlOfSegments({platform::percentEscape(userName), platform::percentEscape(password)});
    return MVTPublicMethod::requestWithMethod("GET", url, nlohmann::json{{"noSchoolLogin", "true"}});
}

bool AccountSession::signInReplyIsRefused(const nlohmann::json& reply) {
    if (!reply.is_object() || reply.empty()) return true;
    // The reply's value written as "%@" writes it: "(null)" when absent, "<null>" for null.
    for (const char* key : {"name", "userId", "role"})
        if (MVTPublicMethod::stringIsClassNull(nlohmann::json(platform::textOf(reply, key)))) return true;
    return false;
}

std::shared_ptr<platform::Window> AccountSession::appWindow() {
    auto session = shared();
    return session ? session->window() : nullptr;
}

std::shared_ptr<AppTabBar> AppTabBar::shown() {
    auto window = AccountSession::appWindow();
    return window ? std::dynamic_pointer_cast<AppTabBar>(window->rootViewController()) : nullptr;
}
