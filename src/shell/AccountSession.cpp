/*
 * Finds the app's window through the registered session, and the tab bar as that window's root,
 * giving null where either is absent.
 */
#include "shell/AccountSession.h"
#include "shell/AppTabBar.h"

#include "platform/ui/Window.h"

std::shared_ptr<platform::Window> AccountSession::appWindow() {
    auto session = shared();
    return session ? session->window() : nullptr;
}

std::shared_ptr<AppTabBar> AppTabBar::shown() {
    auto window = AccountSession::appWindow();
    return window ? std::dynamic_pointer_cast<AppTabBar>(window->rootViewController()) : nullptr;
}
