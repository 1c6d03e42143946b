#include "microlessons/LessonActions.h"

#include "microlessons/LessonReads.h"

#include "core/Routes.h"
#include "store/ServiceRequest.h"

#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"

#include <functional>
#include <optional>

using namespace platform;
using store_action::Finish;
using store_action::Lookup;
using store_action::signedInUserId;

namespace {

constexpr double kCommentTimeout = 15;
constexpr double kCommentSendTimeout = 30;

using store_action::valueOrNull;

// What a lookup of a lesson's comments read: the list comes whole in one reply, each comment
// a record with its id.
void readCommentRows(const Json& record, std::function<void(store_action::Read read)> told) {
    store_action::read(routes::lessonComments, {textOf(record, "lessonId")},
                       LessonReads::commentsQuery(valueFor(record, "openLesson") == true), [told](const Json* reply) {
                           store_action::Read read;
                           read.whole = reply && reply->is_array();
                           read.wholeList = read.whole;
                           if (read.whole)
                               for (const auto& comment : *reply) {
                                   if (!comment.is_object() || !store_action::numericId(comment)) read.whole = false;
                                   else read.rows.push_back(comment);
                               }
                           told(std::move(read));
                       });
}

// A comment as a comment's lookup compares it: its author and its text as the service keeps it.
Json projectComment(const Json& comment) {
    return {{"uid", valueOrNull(valueFor(comment, "uid"))}, {"message", valueOrNull(valueFor(comment, "message"))}};
}

std::string commentsListOf(const store_action::Entry& entry) { return "comments of lesson " + textOf(entry.record, "lessonId"); }

// The item a comment is an action on: the lesson, in its module (an open lesson's comments
// are a list of their own).
std::string commentItem(const std::string& lessonId, bool openLesson) {
    return openLesson ? lessonId + " open" : lessonId;
}

// The lesson's comments as the service lists them now, or nothing when it cannot tell; a
// whole list is kept as the newest read.
void readComments(const std::string& lessonId, bool openLesson,
                  std::function<void(const std::optional<Json>& comments)> told) {
    const std::string userId = ActionSession().userId();
    store_action::read(routes::lessonComments, {lessonId}, LessonReads::commentsQuery(openLesson),
                       [userId, lessonId, openLesson, told](const Json* reply) {
                           // A list of comments, each a record: anything else tells nothing.
                           if (!reply || !reply->is_array()) return told(std::nullopt);
                           for (const auto& comment : *reply)
                               if (!comment.is_object() || !comment.contains("id")) return told(std::nullopt);
                           LessonStore::shared().commentsRead(userId, lessonId, openLesson, *reply);
                           told(*reply);
                       });
}

// ---- What a lookup found done: its effects for the lookup's session, then `told`

void commentFound(const Lookup& lookup, std::function<void(Json fields)> told) {
    const std::string lessonId = textOf(lookup.entry.record, "lessonId");
    const ActionSession session = lookup.session;
    // The comments as the service lists them now, for every screen of the lesson.
    readComments(lessonId, valueFor(lookup.entry.record, "openLesson") == true,
                 [session, lessonId, told](const std::optional<Json>& comments) {
                     if (comments) LessonStore::shared().commentsListed(session, lessonId, *comments);
                     else LessonStore::shared().commentSent(session, lessonId);
                     told(Json::object());
                 });
}

void removeFound(const Lookup& lookup, std::function<void(Json fields)> told) {
    LessonStore::shared().commentRemoved(lookup.session, textOf(lookup.entry.record, "lessonId"), lookup.entry.item);
    told(Json::object());
}

using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;

}  // namespace

namespace lesson_actions {

using store_action::Action;
// A comment: the lesson's comments newer than its newest before the send, of the user and the
// text as sent.
const Action comment(
    "lessons", "comment", routes::lessonComment, Proof::NewRow,
    Check{.baseline =
              [](const ActionSession& session, const Entry& entry, std::function<void(Json)> told) {
                  // The list the lesson's screen read when its 评论 tab opened, or after the last
                  // comment went, is read once already: the comment is told apart from its newest.
                  const std::string lessonId = textOf(entry.record, "lessonId");
                  const bool openLesson = valueFor(entry.record, "openLesson") == true;
                  if (const auto held = LessonStore::shared().newestCommentRead(session.userId(), lessonId, openLesson))
                      return told(Json(*held));
                  readCommentRows(entry.record, [told](store_action::Read read) {
                      const auto newest = read.whole ? LessonStore::newestOf(read.rows) : std::nullopt;
                      told(newest ? Json(*newest) : Json(nullptr));
                  });
              },
          .read = [](const Lookup& l, auto told) { readCommentRows(l.entry.record, told); },
          .project = &projectComment,
          .list = &commentsListOf,
          .applied = [](const Lookup& l, const Json&, auto told) { commentFound(l, told); }},
    {},
    Offer{.describe = [](const Entry& e) { return store_action::inWords("评论“%@”", "一条评论", visibleTextOf(e.record, "typed")); },
          .again = [](const Entry& e, auto done) {
              LessonActions::sendComment(textOf(e.record, "lessonId"), valueFor(e.record, "openLesson") == true,
                                                visibleTextOf(e.record, "typed"), textOf(e.wire(), "replyId"),
                                                visibleTextOf(e.record, "field"), done);
          }});
// A removal: the lesson's comments no longer list it.
const Action removeComment(
    "lessons", "remove comment", routes::lessonCommentRemove, Proof::Gone,
    Check{.read = [](const Lookup& l, auto told) { readCommentRows(l.entry.record, told); },
          .list = &commentsListOf,
          .applied = [](const Lookup& l, const Json&, auto told) { removeFound(l, told); }},
    {},
    Offer{.describe = [](const Entry& e) {
              return store_action::inWords("删除评论“%@”", "删除一条评论", textOf(valueFor(e.record, "removed"), "message"));
          },
          .again = [](const Entry& e, auto done) {
              LessonActions::removeComment(textOf(e.record, "lessonId"), valueFor(e.record, "openLesson") == true,
                                                  e.item, valueFor(e.record, "removed"), done);
          }});
// Nothing reads a view back: a view whose reply was lost stays unknown.
const Action viewed("lessons", "view", routes::lessonViewed);

}  // namespace lesson_actions

// ---- A comment

void LessonActions::sendComment(const std::string& lessonId, bool openLesson, const std::string& text,
                                const std::string& replyId, const std::string& fieldText, Done done) {
    using namespace store_action;
    const std::string message = escapeTypedText(text);
    Request request;
    // A comment is an action on its lesson; its words (and the comment it answers) are what it
    // sends. The same words while an earlier send of them is pending are that send (looked up,
    // never sent twice); other words are another action, sent once the earlier has settled.
    request.item = commentItem(lessonId, openLesson);
    request.values = {signedInUserId(), lessonId};
    request.param = {{"msg", message}};
    if (openLesson) request.param["moduleType"] = "global_micro";
    if (!replyId.empty()) request.param["replyId"] = replyId;
    request.options.timeout = kCommentSendTimeout;
    request.options.multipart = [field = escapeTypedText(fieldText)](HttpMultipartForm& form) {
        form.appendPart("message", field);
    };
    request.record = {{"lessonId", lessonId},
                      {"openLesson", openLesson},
                      {"wire", {{"msg", message}, {"replyId", replyId}}},
                      {"typed", text},
                      {"field", fieldText}};
    // The comments list its text as it was sent, escaped, under its author.
    request.expect = {{"uid", signedInUserId()}, {"message", message}};
    send(
        lesson_actions::comment, std::move(request),
        [lessonId, openLesson](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // An answer that is no record tells nothing of what the service did: it is asked.
            if (!reply.json().is_object()) return finish(notTheReply(session));
            if (!reply.succeeded()) {
                // A comment's reason is its "message" alone.
                StoreOutcome told = refusal(session, reply);
                told.message = visibleTextOf(reply.json(), "message");
                return finish(std::move(told));
            }
            // Taken: the comments as the service lists them now, for every screen of the lesson.
            readComments(lessonId, openLesson, [session, lessonId, finish](const std::optional<Json>& comments) {
                if (comments) LessonStore::shared().commentsListed(session, lessonId, *comments);
                finish(outcome(StoreOutcome::Kind::Done, session));
            });
        },
        std::move(done));
}

// ---- Removing one's own comment

void LessonActions::removeComment(const std::string& lessonId, bool openLesson, const std::string& commentId,
                                  const Json& listed, Done done) {
    using namespace store_action;
    Request request;
    request.item = commentId;
    request.values = {signedInUserId(), commentId};
    request.options.timeout = kCommentTimeout;
    request.record = {{"lessonId", lessonId}, {"openLesson", openLesson}};
    // The comment as listed: a comment whose outcome is unknown and that made it is settled
    // by its removal.
    if (listed.is_object() && !listed.empty()) {
        request.removed = listed;
        request.record["removed"] = listed;
    }
    send(
        lesson_actions::removeComment, std::move(request),
        [lessonId, commentId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.json().is_object()) return finish(notTheReply(session));
            if (!reply.succeeded()) return finish(refusal(session, reply));
            LessonStore::shared().commentRemoved(session, lessonId, commentId);
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

// ---- A view

void LessonActions::viewed(const std::string& lessonId, const std::string& moduleType, Done done) {
    using namespace store_action;
    Request request;
    // Every view is counted once: each is an action of its own.
    request.item = newDraftId();
    request.values = {signedInUserId(), lessonId};
    if (!moduleType.empty()) request.param = {{"moduleType", moduleType}};
    request.options.timeout = kCommentTimeout;
    request.record = {{"lessonId", lessonId}, {"wire", {{"moduleType", moduleType}}}};
    send(
        lesson_actions::viewed, std::move(request),
        [](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            finish(reply.refused() ? refusal(session, reply) : outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}
