// The screens the lower lists open through shell/ScreenOpeners.h.

#include "top/MVTAppDelegate.h"
#include "shell/ScreenOpeners.h"

#include "account/MVTInterClassViewController.h"
#include "chat/MVTChatViewController.h"
#include "chat/MVTInteractionViewController.h"
#include "me/MVTPersonDetailViewController.h"
#include "me/MVTTimeSpaceViewController.h"

// Fills a table of callables that build or recognise screens, so callers can work through
// shell/ScreenOpeners.h without the concrete controller classes. The three builders make a new
// controller on every call, set it up and return it as a plain ViewController, leaving its
// presentation to the caller.
void MVTAppDelegate::fillScreenOpeners() {
    shell::ScreenOpeners openers;
    openers.timeSpace = [](const Person& user) {
        auto space = std::make_shared<MVTTimeSpaceViewController>();
        space->setUserDict(SpaceOwner::of(user));
        return std::shared_ptr<platform::ViewController>(space);
    };
    openers.personDetail = [](const ProfileUser& user, const std::string& fromWhere) {
        auto page = std::make_shared<MVTPersonDetailViewController>();
        page->setUserDict(user);
        // An empty fromWhere skips the setter, so the page keeps its initial value.
        if (!fromWhere.empty()) page->setFromWhere(fromWhere);
        return std::shared_ptr<platform::ViewController>(page);
    };
    openers.chat = [](const shell::ChatOpening& opening) {
        auto chat = std::make_shared<MVTChatViewController>();
        chat->setMyDict(opening.myDict);
        chat->setMsgType(opening.msgType);
        // From here on the values are optional: an unset or empty one leaves the new chat's own
        // default.
        if (opening.forumid) chat->setForumid(opening.forumid);
        if (!opening.fieldid.empty()) chat->setFieldid(opening.fieldid);
        if (opening.forwardDictionary) chat->setForwardDictionary(opening.forwardDictionary);
        return std::shared_ptr<platform::ViewController>(chat);
    };
    openers.isChat = [](const platform::ViewController& screen) {
        // The pointer cast gives null for other screens, where a reference cast would throw.
        return dynamic_cast<const MVTChatViewController*>(&screen) != nullptr;
    };
    openers.reloadMessageCentre = [](platform::ViewController& screen) {
        // Any other kind of screen is silently left alone.
        if (auto* centre = dynamic_cast<MVTInteractionViewController*>(&screen)) centre->netGetData(std::nullopt);
    };
    openers.showJoinClassAlert = &MVTInterClassViewController::showJoinClassAlert;
    openers.answerJoinClassAlert = &MVTInterClassViewController::answerJoinClassAlert;
    shell::setScreenOpeners(std::move(openers));
}
