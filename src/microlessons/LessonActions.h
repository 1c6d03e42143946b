#pragma once

// The actions on a lesson, each with its lookup: a comment sent, one of the user's own
// comments removed, and a view logged. The service takes each, then the lessons' store
// publishes its effect (LessonStore::commentsListed, commentSent, commentRemoved).

#include "microlessons/LessonStore.h"

#include "store/StoreAction.h"

#include "platform/Values.h"

#include <string>

namespace lesson_actions {
extern const store_action::Action comment;
extern const store_action::Action removeComment;
extern const store_action::Action viewed;
}  // namespace lesson_actions

class LessonActions {
public:
    using Done = store_action::Done;

    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once, on the main thread, whoever is signed in by then (StoreOutcome::current says
    // whether that user still is); what it would show is published only while that user is.

    // Sends the comment `text` (as typed: escaped here) on the lesson; an open lesson's
    // comment carries the module "global_micro"; `replyId` names the comment answered, when
    // not empty. `fieldText` is what the input field holds as the request goes (its
    // "message" part). A comment is an action on its lesson: the same words sent again after
    // a failure look the first send up before they go; other words go once it has settled.
    // Done: the lesson's comments are read again and published. Refused: `message` is the
    // service's "message".
    static void sendComment(const std::string& lessonId, bool openLesson, const std::string& text,
                            const std::string& replyId, const std::string& fieldText, Done done);
    // Removes the user's own comment from the lesson; `listed` is the comment as the screen
    // listed it (null when unknown).
    static void removeComment(const std::string& lessonId, bool openLesson, const std::string& commentId,
                              const platform::Json& listed, Done done);
    // Logs one view of the lesson (`moduleType` as the screen has it; none when empty). Each
    // view is an action of its own; its reply changes nothing here.
    static void viewed(const std::string& lessonId, const std::string& moduleType, Done done);
};
