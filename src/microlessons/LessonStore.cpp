#include "microlessons/LessonStore.h"

#include "core/MVTAccount.h"
#include "core/Routes.h"

#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"

using namespace platform;

namespace {

constexpr double kRequestTimeout = 15;
constexpr double kSendTimeout = 30;

std::string key(const std::string& action, const std::string& itemId) { return action + " " + itemId; }

// How many of `comments` are `userId`'s with the text `message`.
long countOwn(const Json& comments, const std::string& userId, const std::string& message) {
    long n = 0;
    if (!comments.is_array()) return n;
    for (const auto& comment : comments)
        n += textOf(comment, "uid") == userId && textOf(comment, "message") == message;
    return n;
}

bool holds(const Json& comments, const std::string& commentId) {
    if (!comments.is_array()) return false;
    for (const auto& comment : comments)
        if (textOf(comment, "id") == commentId) return true;
    return false;
}

bool lostOnTheWay(RequestFailure failure) {
    return failure == RequestFailure::NoReply || failure == RequestFailure::NotTheReply;
}

}  // namespace

LessonStore& LessonStore::shared() {
    static LessonStore store;
    return store;
}

bool LessonStore::running(const std::string& action, const std::string& itemId) const {
    return running_.running(key(action, itemId));
}

void LessonStore::publish(const ActionSession& session, LessonChange change) {
    if (session.current()) changes_.publish(change);
}

void LessonStore::readComments(const std::string& lessonId, bool openLesson,
                               std::function<void(const std::optional<Json>& comments)> told) {
    SendOptions options;
    options.timeout = kRequestTimeout;
    auto sent = sendService(
        routes::lessonComments, {lessonId}, openLesson ? Json{{"moduleType", "global_micro"}} : Json(nullptr), options,
        [told](const ServiceReply& reply) {
            told(reply.json().is_array() ? std::optional<Json>(reply.json()) : std::nullopt);
        },
        [told](RequestFailure) { told(std::nullopt); });
    if (!sent) told(std::nullopt);
}

bool LessonStore::sendComment(const std::string& lessonId, bool openLesson, const std::string& text,
                              const std::string& replyId, const std::string& fieldText, const Json& shown, Done done) {
    // A second tap on the same comment is held back; another comment goes its own way.
    const std::string actionKey = key("comment", lessonId + "\n" + text);
    if (running_.running(actionKey)) return false;
    const ActionSession session;
    const std::string message = escapeTypedText(text);
    Json parameters = {{"msg", message}};
    if (openLesson) parameters["moduleType"] = "global_micro";
    if (!replyId.empty()) parameters["replyId"] = replyId;
    SendOptions options;
    options.timeout = kSendTimeout;
    options.multipart = [fieldText](HttpMultipartForm& form) { form.appendPart("message", escapeTypedText(fieldText)); };
    // Done: the comments as the service lists them now, for every screen of the lesson.
    auto applied = [this, session, lessonId, done](const std::optional<Json>& comments) {
        if (comments) publish(session, {LessonChange::Kind::Comments, lessonId, "", *comments});
        if (done) done({LessonOutcome::Kind::Done, "", RequestFailure::NoReply});
    };
    const long before = countOwn(shown, session.userId(), message);
    auto sent = sendService(
        routes::lessonComment, {session.userId(), lessonId}, parameters, options,
        [this, actionKey, lessonId, openLesson, applied, done](const ServiceReply& reply) {
            if (!reply.json().is_object()) {
                running_.end(actionKey);
                if (done) done({LessonOutcome::Kind::Failed, "", RequestFailure::NotTheReply});
                return;
            }
            if (!reply.succeeded()) {
                running_.end(actionKey);
                if (done) done({LessonOutcome::Kind::Refused, visibleTextOf(reply.json(), "message"), RequestFailure::NoReply});
                return;
            }
            readComments(lessonId, openLesson, [this, actionKey, applied](const std::optional<Json>& comments) {
                running_.end(actionKey);
                applied(comments);
            });
        },
        [this, actionKey, session, lessonId, openLesson, message, before, applied, done](RequestFailure failure) {
            if (!lostOnTheWay(failure)) {
                running_.end(actionKey);
                if (done) done({LessonOutcome::Kind::Failed, "", failure});
                return;
            }
            // It may have been taken: one more of the user's comments of that text says so.
            readComments(lessonId, openLesson,
                         [this, actionKey, session, message, before, applied, done, failure](const std::optional<Json>& comments) {
                             running_.end(actionKey);
                             if (comments && countOwn(*comments, session.userId(), message) > before)
                                 return applied(comments);
                             if (done) done({LessonOutcome::Kind::Failed, "", failure});
                         });
        });
    if (!sent) return false;
    running_.begin(actionKey);
    return true;
}

bool LessonStore::removeComment(const std::string& lessonId, bool openLesson, const std::string& commentId,
                                Done done) {
    const std::string actionKey = key("remove", commentId);
    if (running_.running(actionKey)) return false;
    const ActionSession session;
    auto removed = [this, session, lessonId, commentId, done] {
        publish(session, {LessonChange::Kind::CommentRemoved, lessonId, commentId});
        if (done) done({LessonOutcome::Kind::Done, "", RequestFailure::NoReply});
    };
    SendOptions options;
    options.timeout = kRequestTimeout;
    auto sent = sendService(
        routes::lessonCommentRemove, {session.userId(), commentId}, nullptr, options,
        [this, actionKey, removed, done](const ServiceReply& reply) {
            running_.end(actionKey);
            // An answer that is no record tells nothing, as before: the row stays.
            if (!reply.json().is_object()) return;
            if (reply.succeeded()) return removed();
            if (done) done({LessonOutcome::Kind::Refused, visibleTextOf(reply.json(), "message"), RequestFailure::NoReply});
        },
        [this, actionKey, lessonId, openLesson, commentId, removed, done](RequestFailure failure) {
            if (!lostOnTheWay(failure)) {
                running_.end(actionKey);
                if (done) done({LessonOutcome::Kind::Failed, "", failure});
                return;
            }
            // It may have been removed: the lesson's comments say whether it is still there.
            readComments(lessonId, openLesson, [this, actionKey, commentId, removed, done, failure](const std::optional<Json>& comments) {
                running_.end(actionKey);
                if (comments && !holds(*comments, commentId)) return removed();
                if (done) done({LessonOutcome::Kind::Failed, "", failure});
            });
        });
    if (!sent) return false;
    running_.begin(actionKey);
    return true;
}

bool LessonStore::viewed(const std::string& lessonId, const std::string& moduleType) {
    const std::string actionKey = key("view", lessonId);
    if (running_.running(actionKey)) return true;  // counted once while it is on its way
    const ActionSession session;
    SendOptions options;
    options.timeout = kRequestTimeout;
    auto sent = sendService(
        routes::lessonViewed, {session.userId(), lessonId},
        moduleType.empty() ? Json(nullptr) : Json{{"moduleType", moduleType}}, options,
        [this, actionKey](const ServiceReply&) { running_.end(actionKey); },
        [this, actionKey](RequestFailure) { running_.end(actionKey); });
    if (!sent) return false;
    running_.begin(actionKey);
    return true;
}
