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
        Commented,  // `fields`: "commentCount", and "comments" (the newest) when known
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

// How an action ended, for the screen that took it.
struct PostOutcome {
    enum class Kind {
        Done,         // the service acted: the change is published
        AlreadyDone,  // the service had it already (a second praise): published as done
        Gone,         // the item is gone from the service: published as Gone
        Refused,      // the service said no; `message` is its reason, when it gave one
        Failed,       // no answer of the route's kind; `failure` says what is known
    };
    Kind kind = Kind::Failed;
    std::string message;
    RequestFailure failure = RequestFailure::NoReply;
    platform::Json reply;   // the service's answer, when one came
    platform::Json fields;  // what changed (as in PostChange)
};

class PostStore {
public:
    using Done = std::function<void(const PostOutcome& outcome)>;

    static PostStore& shared();

    // Every change while the token is held.
    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<PostChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action is sent for the signed-in user and answered to `done` (on the main thread)
    // whoever is signed in by then; its effects on the stored post are that user's. False,
    // and nothing sent, while the same action on the same item is on its way, without an
    // address or without a network (the caller shows why).

    // Praises the item `itemId` of `module` ("feed" for a post) or takes the praise back, as
    // the service toggles it. `record` is the item as shown: its praisers and its count.
    bool praise(const std::string& module, const std::string& itemId, const platform::Json& record, Done done);
    // Deletes the user's own post.
    bool deletePost(const platform::Json& record, Done done);
    // Answers a post's vote with the chosen answers ("a,b"), or asks for its newest counts.
    bool answerVote(const std::string& postId, const std::string& voteId, const std::string& answerIds, Done done);
    bool refreshVote(const std::string& postId, const std::string& voteId, Done done);
    // True while `action` ("praise", "delete", "vote", "refresh vote") on the item is on
    // its way.
    bool running(const std::string& action, const std::string& itemId, const std::string& module = "feed") const;

    // Effects of actions whose requests their screens send (comments): applied to the
    // stored post of `session`'s user and published while that user is signed in.
    void commentsChanged(const ActionSession& session, const std::string& module, const std::string& itemId,
                         const std::string& count, const platform::Json& newest);
    void praiseChanged(const ActionSession& session, const std::string& module, const std::string& itemId,
                       const std::string& count, bool loved, const platform::Json& praisers);
    void voteChanged(const ActionSession& session, const std::string& postId, const platform::Json& vote);
    void postGone(const ActionSession& session, const std::string& module, const std::string& itemId);
    void postDeleted(const ActionSession& session, const platform::Json& record);

    // An action of an earlier run whose reply never came (ActionJournal): the service is
    // asked what it holds of the item, and that is applied; then `finished`.
    void reconcile(const platform::Json& entry, std::function<void()> finished);

    // The praisers of `record` once the user praised it (first) or took the praise back.
    static platform::Json praisersAfter(const platform::Json& record, bool loved, const std::string& userId,
                                        const std::string& name);

private:
    PostStore() = default;
    void publish(const ActionSession& session, PostChange change);
    // What an action does once its reply is lost (it left, and the service may have acted):
    // it asks the service what it now holds and tells that, never sending the action again.
    using Lookup = std::function<void(const ActionSession&, Done)>;
    bool sendAction(const std::string& key, const Route& route, std::initializer_list<platform::Json> values,
                    const platform::Json& param, std::function<void(const ActionSession&, const ServiceReply&)> answered,
                    Done done, Lookup lookup = {}, const platform::Json& detail = platform::Json::object());
    // A vote's answer or its newest counts: the stored vote takes it, or stays on a refusal.
    void voteAnswered(const ActionSession& session, const std::string& postId, const ServiceReply& reply,
                      const Done& done);
    // Asks the service for the post's praise and comment counts.
    void lookUpState(const ActionSession& session, const std::string& postId,
                     std::function<void(const std::optional<platform::Json>& state)> told);

    ChangeFeed<PostChange> changes_;
    ActionsInFlight running_;
};
