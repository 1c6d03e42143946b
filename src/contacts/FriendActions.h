#pragma once

// The actions on friends: applying to become someone's friend, ending a friendship and
// answering an application. Each goes through the send path for the signed-in user and
// tells `done` exactly once, on a later turn of the run loop, whoever is signed in by then
// (StoreOutcome::current says whether that user still is); its effects are that user's,
// applied through the contacts store. Refused: `message` is the service's reason, its "msg"
// (a plain answer read as JSON when it is).

#include "store/StoreAction.h"

#include "platform/Values.h"

#include <string>

struct FriendApplication;

namespace contacts_actions {
extern const store_action::Action applyForFriend;
extern const store_action::Action removeFriend;
extern const store_action::Action answerApplication;
}  // namespace contacts_actions

class FriendActions {
public:
    using Done = store_action::Done;

    // Applies to become `uid`'s friend with the verification text.
    static void applyForFriend(const std::string& uid, const std::string& script, Done done);
    // Ends the friendship with the person of the profile `person` (its space information:
    // "id" or "uid", "name", "role"). Done: the friend leaves the contacts cache, the lists
    // hear FriendRemoved and the message centre kFriendRemoved.
    static void removeFriend(const platform::Json& person, Done done);
    // Answers a friend application of the list with yes or no. An accepted applicant is
    // appended to the friends of the contacts cache.
    static void answerApplication(const FriendApplication& application, bool agree, Done done);

    // True while the action on its item is on its way (whatever its content): the
    // application to the person, the removal of the friend (the person's id), the answer to
    // the application (its friend id).
    static bool applyingForFriend(const std::string& uid);
    static bool removingFriend(const std::string& uid);
    static bool answeringApplication(const std::string& friendId);
};
