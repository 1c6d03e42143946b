#include "microlessons/LessonStore.h"

#include "core/Routes.h"

#include <algorithm>
#include <functional>

using namespace platform;
using store_action::Lookup;

namespace {

using store_action::valueOrNull;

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

using store_action::Entry;
using store_action::Proof;

}  // namespace

namespace lesson_actions {

using store_action::Action;
using store_action::Check;
using store_action::Offer;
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

void LessonStore::publish(const ActionSession& session, LessonChange change) {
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
        if (!id) return std::nullopt;
        newest = std::max(newest, *id);
    }
    return newest;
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

