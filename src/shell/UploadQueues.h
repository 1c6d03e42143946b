#pragma once

// The app's post upload queue: the posts the composers hand over, sent one at a time. The
// application delegate implements it; the composers and the box of unsent posts use it, and
// the home feed listens to it. (The video lesson upload queue is the lessons' store's.)

#include "shell/SharedService.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace platform {
class HttpMultipartForm;
}

// Told when a post of the queue starts and ends its send.
class PostQueueListener {
public:
    virtual ~PostQueueListener() = default;
    virtual void postSendWillStart() = 0;
    // `sent` the service took it; `queueEmpty` no other post waits.
    virtual void postSendDidEnd(bool sent, bool queueEmpty) = 0;
};

class UploadQueues : public RegisteredService<UploadQueues> {
public:
    // ---- Posts (see MVTAppDelegate's post upload queue)
    // getOneDynamicWith: appends the post and starts it when it is the only one.
    virtual void getOneDynamicWith(const nlohmann::json& post) = 0;
    // The queue: PendingPost dictionaries; the first is being sent.
    virtual const nlohmann::json& upDynamicArr() const = 0;
    // Failed posts that the database could not take as unsent (a disk that takes no
    // writes) are kept for this run, so that the box of unsent posts still shows them and
    // can send them again; the user is told they were not saved. unsavedPosts: the user's,
    // newest first. Each is offered to the database again first: one it takes now is an
    // unsent post like the others and leaves this list.
    virtual nlohmann::json unsavedPosts(const std::string& userId) = 0;
    // A post of that list sent again or deleted leaves it, with the stored queue entry it
    // may still have.
    virtual void forgetUnsavedPost(const std::string& userId, const std::string& dynamicId) = 0;
    // The user discards a post of the box of unsent posts: its files, its stored row and its
    // queue entry go.
    virtual void discardUnsentPost(const std::string& userId, const nlohmann::json& post) = 0;
    // The one listener of the queue (the home feed); held weakly.
    static void setPostQueueListener(std::weak_ptr<PostQueueListener> listener);
    static std::shared_ptr<PostQueueListener> postQueueListener();

    // The publish address of a user's posts. The queue and the box of unsent posts send
    // the same request: this address and the parts of appendPostParts.
    static std::string publishUrl(const std::string& userId);
    // The parts of a post's body, in order: "content" and "relative" when not empty,
    // "permission", an "image" part for each picture file, and for a voice its "amr"
    // file, "duration" and "bg" (when not empty). A file that is gone is left out.
    static void appendPostParts(platform::HttpMultipartForm& form, const nlohmann::json& post);
    // The files a post owns: its picture files, and its voice's WAV and AMR files.
    static nlohmann::json postFiles(const nlohmann::json& post);
    // Deletes a sent or discarded post's files (postFiles); files already gone are skipped.
    static void deletePostFiles(const nlohmann::json& post);
};
