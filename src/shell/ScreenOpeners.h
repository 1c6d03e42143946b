#pragma once

// Screens that lists in the lower feature libraries open but cannot name: a person's
// space and detail page belong to the Me library and the chat screen to the chat library,
// and both of those link the lists that open them; the shell's own shared screens (the web
// page) likewise ask here for the account library's join-a-class guard. The application
// fills these slots when its delegate is made (MVTAppDelegate::fillScreenOpeners, in the
// app's top), the test programs call the same filler, and a screen asks here for the made
// screen; how it shows it (pushed, presented, in a navigation stack) stays the screen's
// own. An empty slot makes nothing.

#include "core/ConversationRecord.h"
#include "core/MessageRecord.h"
#include "core/Records.h"
#include "core/SpaceRecords.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class AlertView;
class AlertViewDelegate;
class ViewController;
}  // namespace platform

namespace shell {

// What a chat screen opens with: MVTChatViewController's setters of the same names.
struct ChatOpening {
    ConversationRow myDict;
    std::string msgType;
    std::optional<std::string> forumid;
    std::string fieldid;
    // The message sent as the chat opens; none when not forwarding.
    std::shared_ptr<const ChatMessage> forwardDictionary;
};

struct ScreenOpeners {
    // The personal space of a person.
    std::function<std::shared_ptr<platform::ViewController>(const Person& user)> timeSpace;
    // The detail page of a person (the record made of at least "uid"); `fromWhere` names
    // the opening list, "" for none.
    std::function<std::shared_ptr<platform::ViewController>(const ProfileUser& user, const std::string& fromWhere)>
        personDetail;
    std::function<std::shared_ptr<platform::ViewController>(const ChatOpening& opening)> chat;
    // Whether the screen is a chat screen.
    std::function<bool(const platform::ViewController& screen)> isChat;
    // Reloads the message centre's conversations when the screen is the message centre.
    std::function<void(platform::ViewController& screen)> reloadMessageCentre;
    // The account library's join-a-class-first guard (MVTInterClassViewController's
    // showJoinClassAlert and answerJoinClassAlert), for the shared screens beneath it.
    std::function<std::shared_ptr<platform::AlertView>(std::weak_ptr<platform::AlertViewDelegate> delegate)>
        showJoinClassAlert;
    std::function<bool(platform::ViewController& screen, platform::AlertView& alert, long index)>
        answerJoinClassAlert;
};

void setScreenOpeners(ScreenOpeners openers);

std::shared_ptr<platform::ViewController> openTimeSpace(const Person& user);
std::shared_ptr<platform::ViewController> openPersonDetail(const ProfileUser& user, const std::string& fromWhere = "");
std::shared_ptr<platform::ViewController> openChat(const ChatOpening& opening);
bool isChatScreen(const platform::ViewController& screen);
void reloadMessageCentre(platform::ViewController& screen);
// Shows the join-a-class alert with `delegate`; nothing when the slot is empty.
std::shared_ptr<platform::AlertView> showJoinClassAlert(std::weak_ptr<platform::AlertViewDelegate> delegate);
// Answers that alert from `screen`; true when `alert` was it (false when the slot is empty).
bool answerJoinClassAlert(platform::ViewController& screen, platform::AlertView& alert, long index);

}  // namespace shell
