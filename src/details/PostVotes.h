#pragma once

// A post's vote: its answer sent through the send path (its lookup reads the vote back), a
// read of its newest counts, and their effect on the store's rows.

#include "store/StoreAction.h"

#include <string>

namespace post_actions {
extern const store_action::Action vote;  // a post's vote answered
}  // namespace post_actions

class PostVotes {
public:
    // Answers a post's vote with the chosen answers ("a,b"), or asks for its newest counts
    // (a read: Done, Refused or NotSent). Told once while the user who acted is signed in.
    // Refused: `message` is the service's "message".
    static void answer(const std::string& postId, const std::string& voteId, const std::string& answerIds,
                       store_action::Done done);
    static void refresh(const std::string& postId, const std::string& voteId, store_action::Done done);
    // True while the answer to the post's vote is on its way (whatever its content).
    static bool answering(const std::string& postId);
    // The service refused with nothing at all (no body, or an empty record): nothing to tell.
    static bool answeredNothing(const StoreOutcome& outcome);
};
