#pragma once

// The lessons' store: the actions on a lesson and their effects, in one place for every
// screen that shows a lesson's comments: a comment sent, one of the user's own comments
// removed, a view logged. An action is sent once for the user who took it; its effect is
// published as one change that every open lesson screen applies to its own rows, and the
// screen that took it hears the outcome for what only it shows (its overlay, its alert).
// A reply lost on the way is never answered by sending again: the lesson's comments are
// read from the service and tell whether the action was done.
//
// The lesson upload is the upload queue's (UploadQueues): one stored lesson at a time, with
// the mark that its send began.

#include "shell/ServiceRequest.h"
#include "shell/Store.h"

#include "platform/Values.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// One change of a lesson's comments, as every screen showing them applies it.
struct LessonChange {
    enum class Kind {
        Comments,        // `comments`: the lesson's comments as the service lists them now
        CommentRemoved,  // `commentId` is gone from the lesson
    };
    Kind kind;
    std::string lessonId;
    std::string commentId;
    platform::Json comments = platform::Json::array();
};

// How an action ended, for the screen that took it.
struct LessonOutcome {
    enum class Kind {
        Done,     // the service acted: the change is published
        Refused,  // the service said no; `message` is its reason, when it gave one
        Failed,   // no answer of the route's kind, and the service could not tell
    };
    Kind kind = Kind::Failed;
    std::string message;
    RequestFailure failure = RequestFailure::NoReply;
};

class LessonStore {
public:
    using Done = std::function<void(const LessonOutcome& outcome)>;

    static LessonStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<LessonChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action is sent for the signed-in user and answered to `done` (main thread)
    // whoever is signed in by then; what it would show is published only while that user is
    // still signed in. False, and nothing sent, while the same action on the same item is on
    // its way, without an address or without a network (the caller shows why).

    // Sends the comment `text` (as typed: escaped here) on the lesson; an open lesson's comment
    // carries the module "global_micro"; `replyId` names the comment answered, when not empty.
    // `fieldText` is what the input field holds as the request goes (its "message" part).
    // `shown` is the comments the screen lists, to tell a lost reply's comment from earlier
    // ones of the same text. Done: the lesson's comments are read again and published.
    bool sendComment(const std::string& lessonId, bool openLesson, const std::string& text, const std::string& replyId,
                     const std::string& fieldText, const platform::Json& shown, Done done);
    // Removes the user's own comment from the lesson.
    bool removeComment(const std::string& lessonId, bool openLesson, const std::string& commentId, Done done);
    // Logs one view of the lesson (`moduleType` as the screen has it; none when empty). Its
    // reply changes nothing here, and a lost one is never sent again.
    bool viewed(const std::string& lessonId, const std::string& moduleType);
    // True while `action` ("comment", "remove", "view") on the item is on its way (a
    // comment's item is the lesson's id, a line feed and the comment's text as given).
    bool running(const std::string& action, const std::string& itemId) const;

private:
    LessonStore() = default;
    void publish(const ActionSession& session, LessonChange change);
    // The lesson's comments as the service lists them now, or nothing when it cannot tell.
    void readComments(const std::string& lessonId, bool openLesson,
                      std::function<void(const std::optional<platform::Json>& comments)> told);

    ChangeFeed<LessonChange> changes_;
    ActionsInFlight running_;
};
