#pragma once

// The delete of the user's own post: sent through the send path, looked up in the user's own
// posts after a lost reply, and taken out of every list of the store.

#include "store/StoreAction.h"

#include <string>

namespace post_actions {
extern const store_action::Action remove;  // the user's own post
}  // namespace post_actions

class PostDelete {
public:
    // Deletes the user's own post. Told once while the user who acted is signed in: Done
    // (the post is gone from every list), Refused, NotSent (why) or Unknown.
    static void remove(const std::string& postId, store_action::Done done);
    // True while the delete of the post is on its way (whatever its content).
    static bool deleting(const std::string& postId);
    // Refused by an answer that is no record (or none): it says nothing either way.
    static bool refusedWithoutARecord(const StoreOutcome& outcome);
};
