#pragma once

// The posts being published: the composers hand over finished posts and close; the queue
// sends them one after the other, each under the user who wrote it, through the one send
// path, and keeps every post that did not go as an unsent post of its author (the box of
// unsent posts, 草稿箱), so that none is lost. The box's 发送 and the mood composer publish
// through the same action.
//
// What identifies a post on the service is recorded as it goes (its text as sent, its
// audience, its pictures and voice, the newest of its author's posts before it): a post
// whose reply was lost, or that a quit cut short, is looked for among its author's posts
// newer than that one, never matched by its text alone. One the service is seen to hold is
// published; one it is seen not to hold goes (again) once; one nothing can tell stays
// unknown: it waits in the box, is looked up again at the next start, sign-in and pull, and
// the box's 发送 looks it up before it sends.

#include "core/UnsentPost.h"
#include "store/StoreAction.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class HttpMultipartForm;
class Timer;
}  // namespace platform

// Told when a post of the queue starts and ends its send.
class PostQueueListener {
public:
    virtual ~PostQueueListener() = default;
    virtual void postSendWillStart() = 0;
    // `sent` the service took it; `queueEmpty` no other post waits.
    virtual void postSendDidEnd(bool sent, bool queueEmpty) = 0;
    // The service took a mood of the signed-in user (published beside the queue, not in it).
    virtual void moodPublished() {}
};

// A post as a composer hands it over.
struct ComposedPost {
    // The key of its unsent row: a second no other post of the user uses.
    std::string dynamicId;
    std::string content;
    // The mentions, "@<name> :<user>" joined by ","; none for a post without a text.
    std::optional<std::string> relative;
    // The audience's code.
    std::string permission;
    // The picture files, in order.
    std::vector<std::string> pictures;
    // The voice take's name (empty without one) and its tune's (empty without one).
    std::string voiceFile;
    std::string voiceTrack;
};

// The action that publishes a post (the queue's, the box's and the mood composer's).
namespace composer_actions {
extern const store_action::Action publish;
// The user's own posts, newest first, as lookups read them (a publish, a forward, a delete),
// and the name of that list for the results the journal keeps.
store_action::ListQuery ownPosts(const std::string& userId);
std::string ownPostsList(const std::string& userId);
}  // namespace composer_actions

class PostQueue {
public:
    static PostQueue& shared();

    // ---- The queue
    // getOneDynamicWith: appends the post (a PendingPost dictionary: "dynamicId", "content",
    // "relative", "permission", "imagePath", "vedioPath", "vedioBg") under the signed-in user
    // and starts it when it is the only one. Also offline: the composer has closed, so the
    // post is kept; its turn ends as not sent and it waits in the box.
    void getOneDynamicWith(const nlohmann::json& post);
    // The same for a composer's post, as its entry (entryOf).
    void getOneDynamicWith(const ComposedPost& post);
    // The queue's entry of a composer's post, as it is stored and sent.
    static nlohmann::json entryOf(const ComposedPost& post);
    // The waiting posts; the first is being sent.
    const nlohmann::json& upDynamicArr() const { return waiting_; }
    // True while a post of the queue is on its way.
    bool isSendingPost() const { return sending_; }
    // Takes up the stored entries of `userId` that are not queued yet (what a quit cut
    // short) and starts them. Called as each sign-in opens.
    void resumeFor(const std::string& userId);
    // A new run (the app's launch): nothing of an earlier one is in memory.
    void reset();
    // The queue replaced by `list`, each entry the signed-in user's and not stored (tests).
    void setUpDynamicArr(const nlohmann::json& list);
    // When data of the running send last moved, on the app's clock.
    double lastMoved() const { return lastActivity_; }

    // ---- The box of unsent posts
    // Failed posts that the database could not take as unsent (a disk that takes no writes)
    // are kept for this run, so that the box still shows them and can send them again; the
    // user is told they were not saved. unsavedPosts: the user's, newest first. Each is
    // offered to the database again first: one it takes now is an unsent post like the
    // others and leaves this list.
    nlohmann::json unsavedPosts(const std::string& userId);
    // The box as it shows: this run's unsaved posts (newest first), then the stored ones.
    std::vector<UnsentPost> unsentPosts(const std::string& userId);
    // `now` in whole seconds, or the next second that none of the user's queued or unsent
    // posts (stored or not) uses: the id is the key of the unsent row, and two posts of one
    // second would share it.
    std::string freeDynamicId(const std::string& userId, double now);
    // A post of that list sent again or deleted leaves it, with the stored queue entry it
    // may still have.
    void forgetUnsavedPost(const std::string& userId, const std::string& dynamicId);
    // The user discards a post of the box: its files, its stored row and its queue entry go,
    // and an outcome of it not known yet is no longer looked up.
    void discardUnsentPost(const std::string& userId, const UnsentPost& post);
    // The box's 发送: the post goes again under the signed-in user. When an earlier send of
    // it has an outcome nothing could tell yet, it is looked up first: Done when the service
    // has it (the post leaves the box), Unknown when nothing can tell yet (it stays).
    void sendAgain(const UnsentPost& post, store_action::Done done);

    // ---- The mood composer
    // Publishes a mood post (its text as typed, its mentions and its mood code) under the
    // signed-in user (an action on the user's mood of the day, kMoodItem). Done: the service
    // took it, and the listener hears moodPublished (while its user is signed in) before
    // `done`; Refused: the service's answer ("-1" once a day, "0" refused), read by
    // moodOfTodayThere.
    static constexpr const char* kMoodItem = "mood";
    void publishMood(const std::string& content, const std::string& relative, const std::string& mood,
                     store_action::Done done);
    // The service refused the mood because the user published one today already ("-1").
    static bool moodOfTodayThere(const StoreOutcome& outcome);

    // ---- The listener (the home feed), held weakly: the queue's posts and the moods
    void setListener(std::weak_ptr<PostQueueListener> listener) { listener_ = std::move(listener); }
    std::shared_ptr<PostQueueListener> listener() const { return listener_.lock(); }

    // ---- The request of a post
    // The parts of a post's body, in order: "content" (escaped as typed text is) and
    // "relative" when not empty, "permission", an "image" part for each picture file, and
    // for a voice its "amr" file, "duration" and "bg" (when not empty). A file that is gone
    // is left out.
    static void appendPostParts(platform::HttpMultipartForm& form, const nlohmann::json& post);
    // The files a post owns: its picture files, and its voice's WAV and AMR files.
    static nlohmann::json postFiles(const nlohmann::json& post);
    // Deletes a sent or discarded post's files (postFiles); files already gone are skipped.
    static void deletePostFiles(const nlohmann::json& post);

    // The send's idle limit: no data moving for this long ends the wait for its reply (the
    // service is then asked whether it has the post).
    static constexpr double kPostUploadTimeout = 30.0;
    // The next post starts this long after the previous one ended.
    static constexpr double kNextPostDelay = 1.0;
    // Posted when a post came into the box or left it by itself (an outcome found later).
    static constexpr const char* kUnsentPostsChanged = "unsentPostsChanged";
    // What the user is told when a failed post could not be stored.
    static constexpr const char* kPostNotSavedText = "图说发布失败，且未能保存到本地，退出后将丢失，请在草稿箱中重新发送。";

    // The outcome of a post found by a later lookup (no screen waits for it): done, it leaves
    // the box (and the queue); seen not taken, a post that waited in the box only because its
    // outcome was not known goes again by itself, through the queue.
    void laterOutcome(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome);

    // ---- An outcome not known: what the box shows of a post, and the person's choice
    enum class Standing {
        Unsent,       // it did not go (or the service refused it): 发送 sends it
        NotKnownYet,  // it went and nothing could tell yet whether the service has it
        MaybeSent,    // it stayed not known past the bound: the person chooses
    };
    // How an unsent post of the signed-in user stands.
    static Standing standingOf(const UnsentPost& post);
    // The post a journal entry of a publish is about, in words ("图说“...”").
    static std::string describe(const store_action::Entry& entry);
    // The person's choice for a post that may already have been sent: publish it again as a
    // new post (its entry dropped), or let it go (it leaves the box with its files).
    void publishAgain(const store_action::Entry& entry, store_action::Done done);
    void letGo(const store_action::Entry& entry);

    // Told each time the service is seen to have published a post of the session's user
    // (from the queue, the box or the mood composer, or found by a lookup): the posts'
    // store puts it in the lists that show the user's own posts.
    static void setPublished(std::function<void(const ActionSession& session)> published);
    static void published(const ActionSession& session);

private:
    PostQueue() = default;
    struct Queued {
        std::string author;
        std::int64_t rowId = -1;  // the stored queue entry; -1 when it could not be stored
    };
    struct Unsaved {
        Queued entry;
        nlohmann::json post;
    };
    void willToUpOneDynamic();
    void toUpOneDynamic();
    // Ends the first entry with `outcome`: done, its files and rows go; otherwise it waits
    // in the box. The next entry starts kNextPostDelay seconds later.
    void oneDynamicDidUpSucOrErr(const StoreOutcome& outcome);
    void armWatchdog();
    // A post of this run that the database could not take as unsent.
    bool unsavedPost(const std::string& userId, const std::string& dynamicId) const;
    static bool storeUnsentPost(const nlohmann::json& post, const std::string& userId);

    nlohmann::json waiting_ = nlohmann::json::array();
    std::vector<Queued> queued_;
    std::vector<Unsaved> unsaved_;
    bool sending_ = false;
    std::shared_ptr<platform::Timer> watchdog_;
    double lastActivity_ = 0;  // app clock: the send began or last moved data
    std::weak_ptr<PostQueueListener> listener_;
    // Bumped by reset(): a send of an earlier run's queue ends without touching this one.
    unsigned long long run_ = 0;
};
