#pragma once

// The lessons' store: what the open lesson screens are told of a lesson's comments (a
// comment sent, one of the user's own comments removed) and the newest comment of each list
// read, in one place for every screen that shows them, and the effects that change them. The
// teacher's lesson upload is a queue of its own (LessonUploadStore.h). The comment actions and the view stand beside it, each with its
// lookup (LessonActions.h); the reads of the lesson screens are LessonReads.h. Every action
// goes through the send path (store/StoreAction.h) for the user who took it; its effect is
// published here as one change that every open lesson screen applies to its own rows, and the
// screen that took it hears the one outcome for what only it shows (its overlay, its alert).
// A reply lost on the way is answered by a lookup, never by sending again.

#include "core/Lesson.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

// One change of a lesson's comments, as every screen showing them applies it.
struct LessonChange {
    enum class Kind {
        Comments,        // `comments`: the lesson's comments as the service lists them now
        CommentRemoved,  // `commentId` is gone from the lesson
        CommentSent,     // a comment is on the service (its list could not be read)
    };
    Kind kind;
    std::string lessonId;
    std::string commentId;
    std::vector<LessonComment> comments{};  // only for Comments
};

class LessonStore {
public:
    static LessonStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<LessonChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // ---- The effects on a lesson's comments, published while `session`'s user is signed in

    // The lesson's comments as the service lists them now (`comments`, a list of records).
    void commentsListed(const ActionSession& session, const std::string& lessonId, const platform::Json& comments);
    // A comment is on the service, though its list could not be read.
    void commentSent(const ActionSession& session, const std::string& lessonId);
    // The comment `commentId` is gone from the lesson.
    void commentRemoved(const ActionSession& session, const std::string& lessonId, const std::string& commentId);

    // Keeps the newest comment id of a list of the lesson read for `userId` (a whole list of
    // numbered comments; anything else forgets it).
    void commentsRead(const std::string& userId, const std::string& lessonId, bool openLesson, const platform::Json& list);
    // The newest comment id of the lesson's list as it was last read for `userId` in this
    // run (the 评论 tab's read, the read after a send): what a comment sent now is told apart
    // from, without reading the list once more. Nothing while no whole list was read.
    std::optional<long long> newestCommentRead(const std::string& userId, const std::string& lessonId,
                                               bool openLesson) const;
    // The newest numeric id of `rows`; 0 for none, nothing when a row has no numeric id.
    static std::optional<long long> newestOf(const platform::Json& rows);

    // A launch: nothing an earlier run read is in memory.
    void forgetCommentsRead();

private:
    LessonStore() = default;
    void publish(const ActionSession& session, LessonChange change);
    std::map<std::string, long long> newestComments_;

    ChangeFeed<LessonChange> changes_;
};
