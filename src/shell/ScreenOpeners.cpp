/*
 * Keeps one process-wide set of functions and forwards each request for a screen or alert to the
 * matching one. setScreenOpeners has to run before the other calls have any effect. Until a slot
 * is filled, its call returns null or false, or does nothing, so callers must be ready for that.
 */
#include "shell/ScreenOpeners.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

namespace shell {

namespace {

ScreenOpeners& slots() {
    static ScreenOpeners openers;
    return openers;
}

}  // namespace

// Replaces the whole set: a slot left empty in `openers` is empty afterwards, even if it was
// filled before.
void setScreenOpeners(ScreenOpeners openers) { slots() = std::move(openers); }

std::shared_ptr<platform::ViewController> openTimeSpace(const Person& user) {
    return slots().timeSpace ? slots().timeSpace(user) : nullptr;
}

std::shared_ptr<platform::ViewController> openPersonDetail(const ProfileUser& user, const std::string& fromWhere) {
    return slots().personDetail ? slots().personDetail(user, fromWhere) : nullptr;
}

std::shared_ptr<platform::ViewController> openChat(const ChatOpening& opening) {
    return slots().chat ? slots().chat(opening) : nullptr;
}

// The slot is tested first because calling an empty std::function throws.
bool isChatScreen(const platform::ViewController& screen) { return slots().isChat && slots().isChat(screen); }

void reloadMessageCentre(platform::ViewController& screen) {
    if (slots().reloadMessageCentre) slots().reloadMessageCentre(screen);
}

std::shared_ptr<platform::AlertView> showJoinClassAlert(std::weak_ptr<platform::AlertViewDelegate> delegate) {
    return slots().showJoinClassAlert ? slots().showJoinClassAlert(std::move(delegate)) : nullptr;
}

bool answerJoinClassAlert(platform::ViewController& screen, platform::AlertView& alert, long index) {
    return slots().answerJoinClassAlert && slots().answerJoinClassAlert(screen, alert, index);
}

}  // namespace shell
