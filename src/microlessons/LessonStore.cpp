/*
 * Passes changes of a lesson's comments to the observing screens and remembers the highest comment
 * id of each list read. The effect methods each build one change and leave the session check to
 * publish. commentsRead writes the id map and newestCommentRead reads it, both through
 * commentListKey so that their keys agree.
 */
#include "microlessons/LessonStore.h"

#include <algorithm>

using namespace platform;

LessonStore& LessonStore::shared() {
    static LessonStore store;
    return store;
}

void LessonStore::publish(const ActionSession& session, LessonChange change) {
    // A change whose session is no longer current is dropped, not held for later.
    if (session.current()) changes_.publish(change);
}

// ---- The effects on a lesson's comments

void LessonStore::commentsListed(const ActionSession& session, const std::string& lessonId, const Json& comments) {
    publish(session, {LessonChange::Kind::Comments, lessonId, "", LessonComment::listOf(comments)});
}

void LessonStore::commentSent(const ActionSession& session, const std::string& lessonId) {
    publish(session, {LessonChange::Kind::CommentSent, lessonId, ""});
}

void LessonStore::commentRemoved(const ActionSession& session, const std::string& lessonId,
                                 const std::string& commentId) {
    publish(session, {LessonChange::Kind::CommentRemoved, lessonId, commentId});
}

std::optional<long long> LessonStore::newestOf(const Json& rows) {
    long long newest = 0;
    for (const auto& row : rows) {
        const auto id = store_action::numericId(row);
        // One unnumbered row voids the whole result, as the maximum of the rest could be too low.
        if (!id) return std::nullopt;
        newest = std::max(newest, *id);
    }
    return newest;
}

namespace {

std::string commentListKey(const std::string& userId, const std::string& lessonId, bool openLesson) {
    // The suffix keeps two lists under one lesson id apart: "5 31 open" and "5 31".
    return userId + " " + lessonId + (openLesson ? " open" : "");
}

}  // namespace

void LessonStore::commentsRead(const std::string& userId, const std::string& lessonId, bool openLesson,
                               const Json& list) {
    const std::string key = commentListKey(userId, lessonId, openLesson);
    // Only a whole list of numbered comments tells its newest.
    const auto newest = list.is_array() ? newestOf(list) : std::nullopt;
    // An empty list stores 0 and still counts as read: the optional is tested, not its number.
    if (newest) newestComments_[key] = *newest;
    else newestComments_.erase(key);
}

std::optional<long long> LessonStore::newestCommentRead(const std::string& userId, const std::string& lessonId,
                                                        bool openLesson) const {
    const auto found = newestComments_.find(commentListKey(userId, lessonId, openLesson));
    if (found == newestComments_.end()) return std::nullopt;
    return found->second;
}

void LessonStore::forgetCommentsRead() { newestComments_.clear(); }
