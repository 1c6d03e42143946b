#include "microlessons/LessonStore.h"

#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "core/Routes.h"
#include "homework/HomeworkScreen.h"
#include "tests/TestsScreen.h"

#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"

using namespace platform;
using store_action::Finish;
using store_action::Lookup;
using store_action::signedInUserId;

namespace {

constexpr double kRequestTimeout = 15;
constexpr double kSendTimeout = 30;

using store_action::valueOrNull;

// The newest numeric id of `rows`; 0 for none, nothing when a row has no numeric id.
std::optional<long long> newestOf(const Json& rows) {
    long long newest = 0;
    for (const auto& row : rows) {
        const auto id = store_action::numericId(row);
        if (!id) return std::nullopt;
        newest = std::max(newest, *id);
    }
    return newest;
}

// What a lookup of a lesson's comments read: the list comes whole in one reply, each comment
// a record with its id.
void readCommentRows(const Json& record, std::function<void(store_action::Read read)> told) {
    store_action::read(routes::lessonComments, {textOf(record, "lessonId")},
                       LessonStore::commentsQuery(valueFor(record, "openLesson") == true), [told](const Json* reply) {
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

// What an upload's lookup reads: the author's course lessons named like it (the service names a
// lesson by its file name up to the first "."), a page of courses at a time.
constexpr int kCoursesLookedAt = 50;

// The lessons of every course the search lists, each with the course it is in, read page by
// page to the list's end: whole when every page was a list of courses with ids, each with its
// lessons, each lesson with its id.
struct LessonWalk {
    std::string userId;
    std::string title;
    std::function<void(store_action::Read)> told;
    store_action::Read read;
};

void readLessonPage(std::shared_ptr<LessonWalk> walk, int page) {
    const Json param = {{"page", std::to_string(page)}, {"limit", std::to_string(kCoursesLookedAt)}, {"searchParam", walk->title}};
    store_action::read(routes::lessons, {walk->userId}, param, [walk, page](const Json* reply) {
        auto stop = [walk] {
            walk->read.whole = false;
            walk->told(std::move(walk->read));
        };
        if (!reply || !reply->is_array()) return stop();
        for (const auto& course : *reply) {
            const Json& lessons = valueFor(course, "resList");
            if (!course.is_object() || isNoValue(valueFor(course, "id")) || !lessons.is_array()) return stop();
            for (const auto& lesson : lessons) {
                if (!lesson.is_object() || !store_action::numericId(lesson)) return stop();
                Json row = lesson;
                row["courseId"] = valueFor(course, "id");
                walk->read.rows.push_back(std::move(row));
            }
        }
        if (reply->size() < std::size_t(kCoursesLookedAt)) {
            walk->read.whole = true;
            return walk->told(std::move(walk->read));
        }
        if (page >= store_action::kSafetyPages) return stop();
        readLessonPage(walk, page + 1);
    });
}

void readLessons(const std::string& userId, const std::string& title, std::function<void(store_action::Read)> told) {
    auto walk = std::make_shared<LessonWalk>();
    walk->userId = userId;
    walk->title = title;
    walk->told = std::move(told);
    readLessonPage(walk, 1);
}

// A lesson as an upload's lookup compares it: the course it is in, its name, its description
// and who uploaded it.
Json projectLesson(const Json& lesson) {
    return {{"courseId", valueOrNull(valueFor(lesson, "courseId"))},
            {"resourceName", valueOrNull(valueFor(lesson, "resourceName"))},
            {"description", valueOrNull(valueFor(lesson, "description"))},
            {"uid", valueOrNull(valueFor(lesson, "uid"))}};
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
                      const auto newest = read.whole ? newestOf(read.rows) : std::nullopt;
                      told(newest ? Json(*newest) : Json(nullptr));
                  });
              },
          .read = [](const Lookup& l, auto told) { readCommentRows(l.entry.record, told); },
          .project = &projectComment,
          .list = &commentsListOf,
          .applied = [](const Lookup& l, const Json&, auto told) { LessonStore::shared().commentFound(l, told); }},
    {},
    Offer{.describe = [](const Entry& e) { return store_action::inWords("评论“%@”", "一条评论", visibleTextOf(e.record, "typed")); },
          .again = [](const Entry& e, auto done) {
              LessonStore::shared().sendComment(textOf(e.record, "lessonId"), valueFor(e.record, "openLesson") == true,
                                                visibleTextOf(e.record, "typed"), textOf(e.wire(), "replyId"),
                                                visibleTextOf(e.record, "field"), done);
          }});
// A removal: the lesson's comments no longer list it.
const Action removeComment(
    "lessons", "remove comment", routes::lessonCommentRemove, Proof::Gone,
    Check{.read = [](const Lookup& l, auto told) { readCommentRows(l.entry.record, told); },
          .list = &commentsListOf,
          .applied = [](const Lookup& l, const Json&, auto told) { LessonStore::shared().removeFound(l, told); }},
    {},
    Offer{.describe = [](const Entry& e) {
              return store_action::inWords("删除评论“%@”", "删除一条评论", textOf(valueFor(e.record, "removed"), "message"));
          },
          .again = [](const Entry& e, auto done) {
              LessonStore::shared().removeComment(textOf(e.record, "lessonId"), valueFor(e.record, "openLesson") == true,
                                                  e.item, valueFor(e.record, "removed"), done);
          }});
// Nothing reads a view back: a view whose reply was lost stays unknown.
const Action viewed("lessons", "view", routes::lessonViewed);
// An upload: the lesson in its course, newer than the newest like it before the send, with its
// name, description and uploader.
const Action upload(
    "lessons", "upload", routes::lessonUpload, Proof::NewRow,
    Check{.baseline =
              [](const ActionSession& s, const Entry& e, std::function<void(Json)> told) {
                  readLessons(s.userId(), textOf(e.wire(), "title"), [told](store_action::Read read) {
                      if (!read.whole) return told(nullptr);
                      long long newest = 0;
                      for (const auto& row : read.rows) newest = std::max(newest, store_action::numericId(row).value_or(0));
                      told(newest);
                  });
              },
          .read = [](const Lookup& l, auto told) { readLessons(l.session.userId(), textOf(l.entry.wire(), "title"), told); },
          .project = &projectLesson,
          .list = [](const Entry& e) { return "lessons of " + e.userId; }},
    [](const ActionSession& s, const Entry& e, const StoreOutcome& o) { LessonStore::shared().uploadFoundLater(s, e, o); },
    Offer{.describe = [](const Entry& e) { return LessonStore::describeUpload(e); },
          .again = [](const Entry& e, auto done) { LessonStore::shared().uploadAgain(e, done); },
          .letGo = [](const Entry& e) { LessonStore::shared().letUploadGo(e); }});

}  // namespace lesson_actions

LessonStore& LessonStore::shared() {
    static LessonStore store;
    return store;
}

namespace {

// The item a comment is an action on: the lesson, in its module (an open lesson's comments
// are a list of their own).
std::string commentItem(const std::string& lessonId, bool openLesson) {
    return openLesson ? lessonId + " open" : lessonId;
}

}  // namespace


void LessonStore::publish(const ActionSession& session, LessonChange change) {
    if (session.current()) changes_.publish(change);
}

void LessonStore::readComments(const std::string& lessonId, bool openLesson,
                               std::function<void(const std::optional<Json>& comments)> told) {
    const std::string userId = ActionSession().userId();
    store_action::read(routes::lessonComments, {lessonId}, commentsQuery(openLesson),
                       [this, userId, lessonId, openLesson, told](const Json* reply) {
                           // A list of comments, each a record: anything else tells nothing.
                           if (!reply || !reply->is_array()) return told(std::nullopt);
                           for (const auto& comment : *reply)
                               if (!comment.is_object() || !comment.contains("id")) return told(std::nullopt);
                           commentsRead(userId, lessonId, openLesson, *reply);
                           told(*reply);
                       });
}

namespace {

std::string commentListKey(const std::string& userId, const std::string& lessonId, bool openLesson) {
    return userId + " " + lessonId + (openLesson ? " open" : "");
}

}  // namespace

void LessonStore::commentsRead(const std::string& userId, const std::string& lessonId, bool openLesson,
                               const Json& list) {
    const std::string key = commentListKey(userId, lessonId, openLesson);
    // Only a whole list of numbered comments tells its newest.
    const auto newest = list.is_array() ? newestOf(list) : std::nullopt;
    if (newest) newestComments_[key] = *newest;
    else newestComments_.erase(key);
}

std::optional<long long> LessonStore::newestCommentRead(const std::string& userId, const std::string& lessonId,
                                                        bool openLesson) const {
    const auto found = newestComments_.find(commentListKey(userId, lessonId, openLesson));
    if (found == newestComments_.end()) return std::nullopt;
    return found->second;
}

// ---- A comment

void LessonStore::sendComment(const std::string& lessonId, bool openLesson, const std::string& text,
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
    request.options.timeout = kSendTimeout;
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
        [this, lessonId, openLesson](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // An answer that is no record tells nothing of what the service did: it is asked.
            if (!reply.json().is_object()) return finish(notTheReply(session));
            if (!reply.succeeded()) {
                // A comment's reason is its "message" alone.
                StoreOutcome told = refusal(session, reply);
                told.message = visibleTextOf(reply.json(), "message");
                return finish(std::move(told));
            }
            // Taken: the comments as the service lists them now, for every screen of the lesson.
            readComments(lessonId, openLesson, [this, session, lessonId, finish](const std::optional<Json>& comments) {
                if (comments) publish(session, {LessonChange::Kind::Comments, lessonId, "", LessonComment::listOf(*comments)});
                finish(outcome(StoreOutcome::Kind::Done, session));
            });
        },
        std::move(done));
}

void LessonStore::commentFound(const Lookup& lookup, std::function<void(Json fields)> told) {
    const std::string lessonId = textOf(lookup.entry.record, "lessonId");
    const ActionSession session = lookup.session;
    // The comments as the service lists them now, for every screen of the lesson.
    readComments(lessonId, valueFor(lookup.entry.record, "openLesson") == true,
                 [this, session, lessonId, told](const std::optional<Json>& comments) {
                     LessonChange change{comments ? LessonChange::Kind::Comments : LessonChange::Kind::CommentSent,
                                         lessonId, "", comments ? LessonComment::listOf(*comments)
                                                                : std::vector<LessonComment>{}};
                     publish(session, change);
                     told(Json::object());
                 });
}

// ---- Removing one's own comment

void LessonStore::removeComment(const std::string& lessonId, bool openLesson, const std::string& commentId,
                                const Json& listed, Done done) {
    using namespace store_action;
    Request request;
    request.item = commentId;
    request.values = {signedInUserId(), commentId};
    request.options.timeout = kRequestTimeout;
    request.record = {{"lessonId", lessonId}, {"openLesson", openLesson}};
    // The comment as listed: a comment whose outcome is unknown and that made it is settled
    // by its removal.
    if (listed.is_object() && !listed.empty()) {
        request.removed = listed;
        request.record["removed"] = listed;
    }
    send(
        lesson_actions::removeComment, std::move(request),
        [this, lessonId, commentId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.json().is_object()) return finish(notTheReply(session));
            if (!reply.succeeded()) return finish(refusal(session, reply));
            publish(session, {LessonChange::Kind::CommentRemoved, lessonId, commentId});
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

void LessonStore::removeFound(const Lookup& lookup, std::function<void(Json fields)> told) {
    publish(lookup.session, {LessonChange::Kind::CommentRemoved, textOf(lookup.entry.record, "lessonId"), lookup.entry.item});
    told(Json::object());
}

// ---- A view

void LessonStore::viewed(const std::string& lessonId, const std::string& moduleType, Done done) {
    using namespace store_action;
    Request request;
    // Every view is counted once: each is an action of its own.
    request.item = newDraftId();
    request.values = {signedInUserId(), lessonId};
    if (!moduleType.empty()) request.param = {{"moduleType", moduleType}};
    request.options.timeout = kRequestTimeout;
    request.record = {{"lessonId", lessonId}, {"wire", {{"moduleType", moduleType}}}};
    send(
        lesson_actions::viewed, std::move(request),
        [](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            finish(reply.refused() ? refusal(session, reply) : outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

Json LessonStore::commentsQuery(bool openLesson) {
    return openLesson ? Json{{"moduleType", "global_micro"}} : Json(nullptr);
}

// ---- The lesson lists

namespace {

// The key a list row is held under: a lesson's id; a course, which may name none, its place.
std::string rowKey(const Lesson& lesson, std::size_t) { return lesson.id; }
std::string rowKey(const LessonCourse&, std::size_t place) { return std::to_string(place); }

// Sends a page's request and, while the list lives and its user is still signed in, tells
// what came: the reply is taken by `take` while the screen still wants it.
template <class List>
bool readLessonPage(const std::shared_ptr<List>& list, const std::string& method, const std::optional<std::string>& path,
                    const Json& parameters, double timeout, LessonStore::StillWanted wanted,
                    std::function<std::optional<std::size_t>(List& list, const Json& reply)> take,
                    LessonStore::PageTold told) {
    if (!path) return false;
    const ActionSession session;
    std::weak_ptr<List> weak = list;
    auto shared = std::make_shared<LessonStore::PageTold>(std::move(told));
    SendOptions options;
    options.timeout = timeout;
    const ServiceRequest sent = sendForSession(
        session, method, homework::serviceUrl(*path), parameters, options,
        [weak, shared, wanted, take](const ServiceReply& reply) {
            auto held = weak.lock();
            if (!held) return;
            LessonPage page;
            page.failed = false;
            page.empty = reply.json().is_null();
            // An overtaken page is told (its screen stops waiting) but not taken.
            if (!wanted || wanted()) page.received = take(*held, reply.json());
            (*shared)(page);
        },
        [weak, shared](RequestFailure) {
            if (weak.lock()) (*shared)(LessonPage{});
        });
    return bool(sent);
}

// Takes a page into `list` by the one list merge (the first page becomes the list); during a
// search a reply that is no page empties it.
template <class Record>
std::optional<std::size_t> takeLessonPage(LessonRecordList<Record>& list, typename RecordList<Record>::Rows& records,
                                          std::vector<std::string>& ids, const Json& reply, const ListShape& shape,
                                          const LessonQuery& query) {
    const auto page = listmerge::take(list.rows(), reply, shape, query.page == 1);
    if (!page) {
        if (query.search && !query.search->empty()) {
            ids.clear();
            records.clear();
        }
        return std::nullopt;
    }
    typename RecordList<Record>::Rows taken;
    std::vector<std::string> order;
    for (const auto& row : page->rows) {
        auto record = std::make_shared<const Record>(Record::fromJson(row));
        order.push_back(rowKey(*record, order.size()));
        taken[order.back()] = std::move(record);
    }
    records = std::move(taken);
    ids = std::move(order);
    return page->received;
}

Json pageParameters(int page) {
    return Json{{"page", std::to_string(page)}, {"limit", std::to_string(LessonStore::kListPage)}};
}

}  // namespace

std::shared_ptr<LessonCourseList> LessonStore::makeCourseList() {
    return std::shared_ptr<LessonCourseList>(new LessonCourseList());
}

std::shared_ptr<LessonList> LessonStore::makeLessonList() { return std::shared_ptr<LessonList>(new LessonList()); }

bool LessonStore::loadSchoolPage(const std::shared_ptr<LessonCourseList>& list, const LessonQuery& query,
                                 StillWanted wanted, PageTold told) {
    Json parameters = pageParameters(query.page);
    query.filters.addParameters(parameters);
    auto path = routes::lessons.path({homework::currentUserId()});
    if (path && query.search) *path += "?searchParam=" + MVTPublicMethod::encodeURLWhenChinese(*query.search);
    return readLessonPage<LessonCourseList>(
        list, "GET", path, parameters, quiz::kRequestTimeout, std::move(wanted),
        [query](LessonCourseList& held, const Json& reply) {
            // A page of courses, each with its lessons under "resList".
            return takeLessonPage<LessonCourse>(held, held.ownRecords(), held.ids_, reply, ListShape::nested("resList"), query);
        },
        std::move(told));
}

bool LessonStore::loadOpenPage(const std::shared_ptr<LessonList>& list, const LessonQuery& query, StillWanted wanted,
                               PageTold told) {
    Json parameters = pageParameters(query.page);
    query.filters.addParameters(parameters);
    if (query.search) parameters["searchParam"] = *query.search;
    return readLessonPage<LessonList>(
        list, "POST", routes::openLessons.path({}).value_or(""), parameters, quiz::kRequestTimeout, std::move(wanted),
        [query](LessonList& held, const Json& reply) {
            return takeLessonPage<Lesson>(held, held.ownRecords(), held.ids_, reply, ListShape{}, query);
        },
        std::move(told));
}

bool LessonStore::loadCourseChoices(const std::shared_ptr<LessonCourseList>& list, int page, PageTold told) {
    return readLessonPage<LessonCourseList>(
        list, "GET", routes::lessonCourses.path({homework::currentUserId()}), pageParameters(page), kCoursesTimeout,
        {},
        [](LessonCourseList& held, const Json& reply) -> std::optional<std::size_t> {
            if (!reply.is_array()) return std::nullopt;
            for (const auto& course : reply) {
                const std::string key = std::to_string(held.ids_.size());
                held.ownRecords()[key] = std::make_shared<const LessonCourse>(LessonCourse::fromJson(course));
                held.ids_.push_back(key);
            }
            return reply.size();
        },
        std::move(told));
}

// ---- What a lesson's screen reads

namespace {

template <class Value>
LessonSent readForScreen(const std::optional<std::string>& path, const Json& parameters,
                         std::function<Value(const Json& reply)> read, LessonStore::ReadTold<Value> told) {
    if (!path) return LessonSent::NoAddress;
    const ActionSession session;
    auto shared = std::make_shared<LessonStore::ReadTold<Value>>(std::move(told));
    SendOptions options;
    options.timeout = LessonStore::kReadTimeout;
    const ServiceRequest sent = sendForSession(
        session, "GET", homework::serviceUrl(*path), parameters, options,
        [shared, read](const ServiceReply& reply) {
            LessonRead<Value> got;
            got.failed = false;
            got.value = read(reply.json());
            (*shared)(got);
        },
        [shared](RequestFailure) { (*shared)(LessonRead<Value>{}); },
        // Its screen still hears of it (it stops waiting) but is given nothing.
        [shared] {
            LessonRead<Value> got;
            got.current = false;
            (*shared)(got);
        });
    return sent ? LessonSent::Sent : LessonSent::Offline;
}

}  // namespace

LessonSent LessonStore::loadLesson(const std::string& lessonId, ReadTold<std::optional<Lesson>> told) {
    return readForScreen<std::optional<Lesson>>(
        routes::lessonInfo.path({homework::currentUserId(), lessonId}), nullptr,
        [](const Json& reply) {
            // A record without any of a lesson's keys ({}, each null) is no lesson: the load failed.
            return Lesson::isLesson(reply) ? std::optional<Lesson>(Lesson::fromJson(reply)) : std::nullopt;
        },
        std::move(told));
}

LessonSent LessonStore::loadRelated(const std::string& lessonId, ReadTold<std::optional<RelatedLessons>> told) {
    return readForScreen<std::optional<RelatedLessons>>(routes::lessonRelated.path({homework::currentUserId(), lessonId}),
                                                        nullptr, &RelatedLessons::fromReply, std::move(told));
}

LessonSent LessonStore::loadComments(const std::string& lessonId, bool openLesson,
                                     ReadTold<std::vector<LessonComment>> told) {
    const std::string userId = ActionSession().userId();
    return readForScreen<std::vector<LessonComment>>(
        routes::lessonComments.path({lessonId}), commentsQuery(openLesson),
        [this, userId, lessonId, openLesson](const Json& reply) {
            commentsRead(userId, lessonId, openLesson, reply);
            return LessonComment::listOf(reply);
        },
        std::move(told));
}
