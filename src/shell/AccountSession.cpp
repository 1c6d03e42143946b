#include "shell/AccountSession.h"
#include "shell/AppTabBar.h"

#include "core/MVTPublicMethod.h"

#include "platform/Values.h"
#include "platform/ui/Window.h"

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
