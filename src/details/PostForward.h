#pragma once

// A post forwarded into the user's circle with the user's words: sent through the send path,
// looked up in the user's own posts after a lost reply, then listed at the top of the lists
// that show the user's posts.

#include "store/StoreAction.h"

#include <string>

namespace post_actions {
extern const store_action::Action forward;  // a post forwarded into the user's circle
}  // namespace post_actions

class PostForward {
public:
    // Forwards the post with the user's words `message` to the audience `permission`: an
    // action on the post, whose words and audience are what it sends (a second 发送 of the
    // same after a failure looks the first up before it goes; other words go once the
    // earlier forward has settled). Told once while the user who acted is signed in. Done:
    // the service took it. Refused: `message` is the service's "message".
    static void forward(const std::string& postId, const std::string& message, const std::string& permission,
                        store_action::Done done);
};
