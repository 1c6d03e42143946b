#pragma once

// Comments on a post, or on an item of another module that is commented as posts are: a
// comment and the delete of the user's own comment, sent through the send path, looked up in
// the item's comments after a lost reply, and their effect on the store's rows.

#include "store/StoreAction.h"

#include <string>

// A comment as its screen hands it over: a text, or a voice (AMR bytes and its seconds),
// answering another comment when `replyId` is set. `id` names this comment while it is
// being written, the same for every send of it (a second 发送 after a failure): the store
// looks an earlier send of it up before it sends again. Made by the store when empty.
struct CommentDraft {
    std::string text;
    std::string voice;
    int duration = 0;
    std::string replyId;
    // The name of the one answered, shown with a comment on an item of another module.
    std::string replyName;
    // The recorded voice's WAV file (its name without ".wav"): once the service has stored
    // the comment, it is kept as that voice's file, so that it plays without a download.
    std::string recording;
};

namespace post_actions {
extern const store_action::Action comment;        // on a post
extern const store_action::Action commentItem;    // on an item of another module
extern const store_action::Action removeComment;  // the user's own comment
}  // namespace post_actions

class PostComments {
public:
    // Comments on the item. Told once while the user who acted is signed in. Done: the
    // comment is first in the item's comment lists, its count and newest comments the
    // item's now. Refused: `message` is the service's "message". NotSent (why), Unknown.
    static void send(const std::string& module, const std::string& itemId, const CommentDraft& draft,
                     store_action::Done done);
    // Deletes the user's own comment of that id on the item; the next comment a list holds
    // moves up into the newest ones.
    static void remove(const std::string& module, const std::string& itemId, const std::string& commentId,
                       store_action::Done done);
    // True while the delete of the comment is on its way (whatever its content).
    static bool deleting(const std::string& commentId);
    // The addresses of a comment on a post ("feed") or on another module's item, and of the
    // delete of a comment, or "" when a value (the module's name, an id) cannot be one
    // segment of the path.
    static std::string url(const std::string& userId, const std::string& module, const std::string& itemId);
    static std::string deleteUrl(const std::string& userId, const std::string& commentId);
};
