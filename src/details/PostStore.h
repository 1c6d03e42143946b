#pragma once

// The posts' store: the actions on a post (or on an item of another module that is
// praised and commented as posts are) and their effects, in one place for every screen that
// shows posts: the class and school circles, the detail screen, 与我相关, 提到我的, the class
// album's posts and the personal space. An action is sent once, applied to the user's
// cached copy of the post, and published as one change; every open screen that lists the
// item applies the change to its own rows and redraws. The screen that took the action
// hears its outcome too, for what only it shows (a toast, an alert, a heart growing).

#include "shell/ServiceRequest.h"
#include "shell/Store.h"
#include "shell/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// One change of a post or item, as every screen listing it applies it.
struct PostChange {
    enum class Kind {
        Praised,    // `fields`: "likeCount", "love", "likeUsers"
        Voted,      // `fields`: "vote"
        Commented,  // `fields`: "commentCount" and "comments" (the newest) when known, else "comment" alone
        Deleted,    // deleted here by the user; `fields`: the post as it was listed
        Gone,       // the service no longer has it
    };
    Kind kind;
    std::string module;  // "feed" for a post of the circles
    std::string itemId;
    platform::Json fields = platform::Json::object();

    bool isPost(const std::string& id) const { return module == "feed" && itemId == id; }
    // Writes `fields` into a listed copy of the item (Praised, Voted, Commented).
    void applyTo(platform::Json& record) const;
};

// A comment as its screen hands it over: a text, or a voice (AMR bytes and its seconds),
// answering another comment when `replyId` is set. `id` names this comment while it is
// being written, the same for every send of it (a second 发送 after a failure): the store
// looks an earlier send of it up before it sends again. Made by the store when empty.
struct CommentDraft {
    std::string text;
    std::string voice;
    int duration = 0;
    std::string replyId;
    std::string id;
};

// The actions on posts, as the send path knows them (each has its rows in the fault table).
namespace post_actions {
extern const store_action::Action praise;         // a post of the circles, toggled
extern const store_action::Action praiseItem;     // an item of another module
extern const store_action::Action remove;         // the user's own post
extern const store_action::Action vote;           // a post's vote answered
extern const store_action::Action comment;        // on a post
extern const store_action::Action commentItem;    // on an item of another module
extern const store_action::Action removeComment;  // the user's own comment
extern const store_action::Action forward;        // a post forwarded into the user's circle
}  // namespace post_actions

class PostStore {
public:
    using Done = store_action::Done;

    static PostStore& shared();

    // Every change while the token is held.
    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<PostChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once (on the main thread) while that user is signed in; its effects on the stored post
    // are that user's whoever is signed in by then. Done: the change is published (fields
    // as in PostChange; `already` for a praise the service had); Refused (`gone` when the
    // item is gone from the service, published as Gone); NotSent (why); Unknown.

    // Praises the item `itemId` of `module` ("feed" for a post) or takes the praise back, as
    // the service toggles it. `record` is the item as shown: its praisers and its count.
    void praise(const std::string& module, const std::string& itemId, const platform::Json& record, Done done);
    // Deletes the user's own post.
    void deletePost(const platform::Json& record, Done done);
    // Answers a post's vote with the chosen answers ("a,b"), or asks for its newest counts
    // (a read: Done, Refused or NotSent).
    void answerVote(const std::string& postId, const std::string& voteId, const std::string& answerIds, Done done);
    void refreshVote(const std::string& postId, const std::string& voteId, Done done);
    // True while `action` ("praise", "delete", "vote", "refresh vote") on the item is on
    // its way.
    bool running(const std::string& action, const std::string& itemId, const std::string& module = "feed") const;
    // Comments on the item (`record` as shown: its count and newest comments). Done: the
    // outcome's "comment" is the stored comment as the service gave it back (or found it
    // after a lost reply), "commentCount" and, for a post, "comments" the item's now.
    void comment(const std::string& module, const std::string& itemId, const platform::Json& record,
                 const CommentDraft& draft, Done done);
    // Deletes the user's own comment of that id on the item. `loaded`: the item's comments as a
    // screen has them, newest first; the newest comments are refilled from them.
    void deleteComment(const std::string& module, const std::string& itemId, const platform::Json& record,
                       const std::string& commentId, Done done, const platform::Json& loaded = platform::Json());

    // Forwards the post `record` with the user's words `message` to the audience
    // `permission`. `draftId` names this forward while its screen has it: a second 发送
    // after a failure looks the first up before it goes. Done: the service took it.
    void forward(const platform::Json& record, const std::string& message, const std::string& permission,
                 const std::string& draftId, Done done);
    void lookUpForward(const store_action::Lookup& lookup, store_action::Finish finish);

    // Effects of actions whose requests their screens send (comments): applied to the
    // stored post of `session`'s user and published while that user is signed in.
    void commentsChanged(const ActionSession& session, const std::string& module, const std::string& itemId,
                         const std::string& count, const platform::Json& newest);
    void praiseChanged(const ActionSession& session, const std::string& module, const std::string& itemId,
                       const std::string& count, bool loved, const platform::Json& praisers);
    void voteChanged(const ActionSession& session, const std::string& postId, const platform::Json& vote);
    void postGone(const ActionSession& session, const std::string& module, const std::string& itemId);
    void postDeleted(const ActionSession& session, const platform::Json& record);

    // The class circle's pages as the service sends them, kept in the user's cache: a page
    // after the listed ones (written later, on the cache's writer), and a refresh (the
    // cache emptied first when it `replaces` what was kept); answers the cache's first page.
    void keepPage(const ActionSession& session, const platform::Json& posts);
    platform::Json keepRefresh(const ActionSession& session, const platform::Json& posts, bool replaces);
    // A listed post's counts, praisers and newest comments as a refresh brought them.
    void keepCounts(const ActionSession& session, const platform::Json& post);

    // The praisers of `record` once the user praised it (first) or took the praise back.
    static platform::Json praisersAfter(const platform::Json& record, bool loved, const std::string& userId,
                                        const std::string& name);

    // The lookups of the actions (after a lost reply, at the next start, sign-in and pull).
    void lookUpPraise(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpDelete(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpVote(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpComment(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpCommentDelete(const store_action::Lookup& lookup, store_action::Finish finish);

private:
    PostStore() = default;
    void publish(const ActionSession& session, PostChange change);
    static Done toldInItsSession(Done done);
    // A vote's answer or its newest counts: the stored vote takes it, or stays on a refusal.
    void voteAnswered(const ActionSession& session, const std::string& postId, const ServiceReply& reply,
                      const store_action::Finish& finish);
    // The item's count and newest comments once `row` is its newest comment, or once the
    // comment of that id is gone; published and stored for the session's user. `counted`: the
    // count as the service gave it after storing the comment (else the count before, plus one).
    platform::Json commentAdded(const ActionSession& session, const std::string& module, const std::string& itemId,
                                const platform::Json& record, const platform::Json& row,
                                const std::optional<long long>& counted = std::nullopt);
    platform::Json commentRemoved(const ActionSession& session, const std::string& module, const std::string& itemId,
                                  const platform::Json& record, const std::string& commentId,
                                  const platform::Json& loaded = platform::Json());
    // A comment stored by the service (from its reply, or as the item's comments list it).
    platform::Json commentStored(const ActionSession& session, const std::string& module, const std::string& itemId,
                                 const platform::Json& record, const platform::Json& comment, bool listed,
                                 const std::optional<long long>& counted = std::nullopt);
    // Asks the service for the post's praise and comment counts.
    void lookUpState(const ActionSession& session, const std::string& postId,
                     std::function<void(const std::optional<platform::Json>& state)> told);

    ChangeFeed<PostChange> changes_;
};
