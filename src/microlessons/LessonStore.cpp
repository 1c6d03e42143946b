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

// The rows a lookup reads that match what an action sent, and whether they are all newer
// than what the list held before the send: one newer row is the action's result; none,
// with every row read, is no result; two, or a row that cannot be told from an earlier one
// (no baseline), is unknown.
struct Matches {
    std::vector<Json> newer;
    bool undated = false;  // a row matched that no baseline tells from an earlier one
};

StoreOutcome::Kind decided(const Matches& matches, bool wholeList) {
    // A list read only in part may hold another match further on.
    if (!wholeList) return StoreOutcome::Kind::Unknown;
    if (matches.undated || matches.newer.size() > 1) return StoreOutcome::Kind::Unknown;
    return matches.newer.size() == 1 ? StoreOutcome::Kind::Done : StoreOutcome::Kind::NotSent;
}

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

}  // namespace

namespace lesson_actions {

using store_action::Action;
const Action comment(
    "lessons", "comment", routes::lessonComment,
    [](const Lookup& l, Finish f) { LessonStore::shared().lookUpComment(l, f); },
    [](const ActionSession& session, const store_action::Entry& entry, std::function<void(Json)> told) {
        const bool openLesson = valueFor(entry.record, "openLesson") == true;
        // The list the lesson's screen read when its 评论 tab opened, or after the last
        // comment went, is read once already: the comment is told apart from its newest.
        const std::string lessonId = textOf(entry.record, "lessonId");
        if (const auto held = LessonStore::shared().newestCommentRead(session.userId(), lessonId, openLesson))
            return told(Json(*held));
        store_action::read(routes::lessonComments, {lessonId},
                           LessonStore::commentsQuery(openLesson), [told](const Json* reply) {
                               const auto newest = reply && reply->is_array() ? newestOf(*reply) : std::nullopt;
                               told(newest ? Json(*newest) : Json(nullptr));
                           });
    });
const Action removeComment("lessons", "remove comment", routes::lessonCommentRemove,
                           [](const Lookup& l, Finish f) { LessonStore::shared().lookUpRemove(l, f); });
// Nothing reads a view back: a view whose reply was lost stays unknown.
const Action viewed("lessons", "view", routes::lessonViewed, {});
const Action upload(
    "lessons", "upload", routes::lessonUpload,
    [](const Lookup& l, Finish f) { LessonStore::shared().lookUpUpload(l, f); },
    [](const ActionSession& s, const store_action::Entry& e, std::function<void(Json)> told) {
        LessonStore::shared().uploadBaseline(s, e, std::move(told));
    },
    [](const ActionSession& s, const store_action::Entry& e, const StoreOutcome& o) {
        LessonStore::shared().uploadFoundLater(s, e, o);
    });

}  // namespace lesson_actions

LessonStore& LessonStore::shared() {
    static LessonStore store;
    return store;
}

bool LessonStore::running(const std::string& action, const std::string& itemId) const {
    if (action == "comment") return store_action::onItsWay(lesson_actions::comment, itemId);
    if (action == "remove") return store_action::onItsWay(lesson_actions::removeComment, itemId);
    return false;
}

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

namespace {

// An answer that is no record tells nothing of what the service did: the action's own
// lookup asks it, as after a lost reply.
void lookUpInstead(const store_action::Action& action, const std::string& item, const ActionSession& session,
                   const std::function<void(const Lookup&, Finish)>& lookUp, Finish finish) {
    auto entry = session.current() ? store_action::entryOf(action, item) : std::nullopt;
    if (!entry) return finish(store_action::unknown(session));
    lookUp(Lookup{session, *entry, [] { return false; }}, std::move(finish));
}

}  // namespace

// ---- A comment

void LessonStore::sendComment(const std::string& lessonId, bool openLesson, const std::string& text,
                              const std::string& replyId, const std::string& fieldText, const std::string& draftId,
                              Done done) {
    using namespace store_action;
    const std::string message = escapeTypedText(text);
    Request request;
    request.item = draftId;
    request.values = {signedInUserId(), lessonId};
    request.param = {{"msg", message}};
    if (openLesson) request.param["moduleType"] = "global_micro";
    if (!replyId.empty()) request.param["replyId"] = replyId;
    request.options.timeout = kSendTimeout;
    request.options.multipart = [field = escapeTypedText(fieldText)](HttpMultipartForm& form) {
        form.appendPart("message", field);
    };
    // The comments list its text as it was sent, escaped, under its author.
    request.record = {{"lessonId", lessonId}, {"openLesson", openLesson}, {"wire", {{"msg", message}, {"replyId", replyId}}}};
    send(
        lesson_actions::comment, std::move(request),
        [this, lessonId, openLesson, draftId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.json().is_object())
                return lookUpInstead(lesson_actions::comment, draftId, session,
                                     [this](const Lookup& l, Finish f) { lookUpComment(l, f); }, finish);
            if (!reply.succeeded()) return finish(refusal(session, reply));
            // Taken: the comments as the service lists them now, for every screen of the lesson.
            readComments(lessonId, openLesson, [this, session, lessonId, finish](const std::optional<Json>& comments) {
                if (comments) publish(session, {LessonChange::Kind::Comments, lessonId, "", LessonComment::listOf(*comments)});
                finish(outcome(StoreOutcome::Kind::Done, session));
            });
        },
        std::move(done));
}

void LessonStore::lookUpComment(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const std::string lessonId = textOf(lookup.entry.record, "lessonId");
    const std::string message = textOf(lookup.entry.wire(), "msg");
    const auto baseline = lookup.entry.baseline();
    readComments(lessonId, valueFor(lookup.entry.record, "openLesson") == true,
                 [this, lookup, lessonId, message, baseline, finish](const std::optional<Json>& comments) {
                     if (!comments) return finish(unknown(lookup.session));
                     // The user's comments of the text as sent, newer than the newest before.
                     Matches matches;
                     for (const auto& comment : *comments) {
                         const auto id = numericId(comment);
                         if (!id) return finish(unknown(lookup.session));
                         if (textOf(comment, "uid") != lookup.session.userId() || textOf(comment, "message") != message)
                             continue;
                         if (!baseline) matches.undated = true;
                         else if (*id > *baseline) matches.newer.push_back(comment);
                     }
                     switch (decided(matches, true)) {
                     case StoreOutcome::Kind::Done:
                         if (!lookup.overtaken()) publish(lookup.session, {LessonChange::Kind::Comments, lessonId, "", LessonComment::listOf(*comments)});
                         return finish(outcome(StoreOutcome::Kind::Done, lookup.session));
                     case StoreOutcome::Kind::NotSent: return finish(notTaken(lookup.session));
                     default: return finish(unknown(lookup.session));
                     }
                 });
}

// ---- Removing one's own comment

void LessonStore::removeComment(const std::string& lessonId, bool openLesson, const std::string& commentId, Done done) {
    using namespace store_action;
    Request request;
    request.item = commentId;
    request.values = {signedInUserId(), commentId};
    request.options.timeout = kRequestTimeout;
    request.record = {{"lessonId", lessonId}, {"openLesson", openLesson}};
    send(
        lesson_actions::removeComment, std::move(request),
        [this, lessonId, commentId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.json().is_object())
                return lookUpInstead(lesson_actions::removeComment, commentId, session,
                                     [this](const Lookup& l, Finish f) { lookUpRemove(l, f); }, finish);
            if (!reply.succeeded()) return finish(refusal(session, reply));
            publish(session, {LessonChange::Kind::CommentRemoved, lessonId, commentId});
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

void LessonStore::lookUpRemove(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const std::string lessonId = textOf(lookup.entry.record, "lessonId");
    const std::string commentId = lookup.entry.item;
    // Removed when the lesson no longer lists it.
    readComments(lessonId, valueFor(lookup.entry.record, "openLesson") == true,
                 [this, lookup, lessonId, commentId, finish](const std::optional<Json>& comments) {
                     if (!comments) return finish(unknown(lookup.session));
                     for (const auto& comment : *comments)
                         if (textOf(comment, "id") == commentId) return finish(notTaken(lookup.session));
                     if (!lookup.overtaken())
                         publish(lookup.session, {LessonChange::Kind::CommentRemoved, lessonId, commentId});
                     finish(outcome(StoreOutcome::Kind::Done, lookup.session));
                 });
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

// ---- The upload's lookup

namespace {

// What an upload's lookup reads: the author's course lessons named like it (the service
// names a lesson by its file name up to the first ".").
constexpr int kLessonsLookedAt = 50;

Json lessonsQuery(const std::string& title) {
    return {{"page", "1"}, {"limit", std::to_string(kLessonsLookedAt)}, {"searchParam", title}};
}

}  // namespace

void LessonStore::uploadBaseline(const ActionSession& session, const store_action::Entry& entry,
                                 std::function<void(Json)> told) {
    store_action::read(routes::lessons, {session.userId()}, lessonsQuery(textOf(entry.wire(), "title")),
                       [told](const Json* reply) {
                           if (!reply || !reply->is_array()) return told(nullptr);
                           long long newest = 0;
                           for (const auto& course : *reply) {
                               const Json& lessons = valueFor(course, "resList");
                               if (!course.is_object() || !lessons.is_array()) return told(nullptr);
                               const auto inCourse = newestOf(lessons);
                               if (!inCourse) return told(nullptr);
                               newest = std::max(newest, *inCourse);
                           }
                           told(newest);
                       });
}

void LessonStore::lookUpUpload(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const Json wire = lookup.entry.wire();
    const std::string author = lookup.session.userId();
    const auto baseline = lookup.entry.baseline();
    // A lesson stored by an earlier version names the like lessons the service held before
    // its send instead of the newest id.
    const Json before = valueFor(lookup.entry.record, "lessonsBefore");
    read(routes::lessons, {author}, lessonsQuery(textOf(wire, "title")), [lookup, wire, author, baseline, before,
                                                                           finish](const Json* reply) {
        if (!reply || !reply->is_array()) return finish(unknown(lookup.session));
        const std::string title = textOf(wire, "title");
        Matches matches;
        for (const auto& course : *reply) {
            // A course that names no id cannot be told from the one looked in.
            if (!course.is_object() || isNoValue(valueFor(course, "id"))) return finish(unknown(lookup.session));
            if (textOf(course, "id") != textOf(wire, "courseId")) continue;
            const Json& lessons = valueFor(course, "resList");
            if (!lessons.is_array()) return finish(unknown(lookup.session));
            for (const auto& lesson : lessons) {
                const auto id = numericId(lesson);
                if (!id) return finish(unknown(lookup.session));
                // Its name, its description and (where the list names one) its uploader.
                const std::string name = textOf(lesson, "resourceName");
                if (name != title && !(title.empty() && name == "微课")) continue;
                if (textOf(lesson, "description") != textOf(wire, "description")) continue;
                if (lesson.contains("uid") && textOf(lesson, "uid") != author) continue;
                if (baseline) {
                    if (*id > *baseline) matches.newer.push_back(lesson);
                } else if (before.is_array()) {
                    if (std::find(before.begin(), before.end(), Json(textOf(lesson, "id"))) == before.end())
                        matches.newer.push_back(lesson);
                } else {
                    matches.undated = true;
                }
            }
        }
        // A full page may go on past what was read.
        const bool wholeList = reply->size() < std::size_t(kLessonsLookedAt);
        switch (decided(matches, wholeList)) {
        case StoreOutcome::Kind::Done: return finish(outcome(StoreOutcome::Kind::Done, lookup.session));
        case StoreOutcome::Kind::NotSent: return finish(notTaken(lookup.session));
        default: return finish(unknown(lookup.session));
        }
    });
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
    quiz::addFilterParameters(parameters, query.filters.level, query.filters.subject, query.filters.third);
    auto path = routes::lessons.path({homework::currentUserId()});
    if (path && query.search) *path += "?searchParam=" + MVTPublicMethod::encodeURLWhenChinese(*query.search);
    return readLessonPage<LessonCourseList>(
        list, "GET", path, parameters, quiz::kRequestTimeout, std::move(wanted),
        [query](LessonCourseList& held, const Json& reply) {
            // A page of courses, each with its lessons under "resList".
            return takeLessonPage<LessonCourse>(held, held.records, held.ids_, reply, ListShape::nested("resList"), query);
        },
        std::move(told));
}

bool LessonStore::loadOpenPage(const std::shared_ptr<LessonList>& list, const LessonQuery& query, StillWanted wanted,
                               PageTold told) {
    Json parameters = pageParameters(query.page);
    quiz::addFilterParameters(parameters, query.filters.level, query.filters.subject, Json());
    if (query.search) parameters["searchParam"] = *query.search;
    if (quiz::isFilterSet(query.filters.third)) parameters["tagId"] = parameterTextOf(query.filters.third, "id");
    return readLessonPage<LessonList>(
        list, "POST", routes::openLessons.path({}).value_or(""), parameters, quiz::kRequestTimeout, std::move(wanted),
        [query](LessonList& held, const Json& reply) {
            return takeLessonPage<Lesson>(held, held.records, held.ids_, reply, ListShape{}, query);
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
                held.records[key] = std::make_shared<const LessonCourse>(LessonCourse::fromJson(course));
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
