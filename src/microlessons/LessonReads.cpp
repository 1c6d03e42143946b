#include "microlessons/LessonReads.h"

#include "microlessons/LessonStore.h"

#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "core/Routes.h"
#include "homework/HomeworkScreen.h"
#include "store/ServiceRequest.h"
#include "tests/TestsScreen.h"

using namespace platform;

Json LessonReads::commentsQuery(bool openLesson) {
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
                    const Json& parameters, double timeout, LessonReads::StillWanted wanted,
                    std::function<std::optional<std::size_t>(List& list, const Json& reply)> take,
                    LessonReads::PageTold told) {
    if (!path) return false;
    const ActionSession session;
    std::weak_ptr<List> weak = list;
    auto shared = std::make_shared<LessonReads::PageTold>(std::move(told));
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
    return Json{{"page", std::to_string(page)}, {"limit", std::to_string(LessonReads::kListPage)}};
}

}  // namespace

std::shared_ptr<LessonCourseList> LessonReads::makeCourseList() {
    return std::shared_ptr<LessonCourseList>(new LessonCourseList());
}

std::shared_ptr<LessonList> LessonReads::makeLessonList() { return std::shared_ptr<LessonList>(new LessonList()); }

bool LessonReads::loadSchoolPage(const std::shared_ptr<LessonCourseList>& list, const LessonQuery& query,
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

bool LessonReads::loadOpenPage(const std::shared_ptr<LessonList>& list, const LessonQuery& query, StillWanted wanted,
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

bool LessonReads::loadCourseChoices(const std::shared_ptr<LessonCourseList>& list, int page, PageTold told) {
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
                         std::function<Value(const Json& reply)> read, LessonReads::ReadTold<Value> told) {
    if (!path) return LessonSent::NoAddress;
    const ActionSession session;
    auto shared = std::make_shared<LessonReads::ReadTold<Value>>(std::move(told));
    SendOptions options;
    options.timeout = LessonReads::kReadTimeout;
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

LessonSent LessonReads::loadLesson(const std::string& lessonId, ReadTold<std::optional<Lesson>> told) {
    return readForScreen<std::optional<Lesson>>(
        routes::lessonInfo.path({homework::currentUserId(), lessonId}), nullptr,
        [](const Json& reply) {
            // A record without any of a lesson's keys ({}, each null) is no lesson: the load failed.
            return Lesson::isLesson(reply) ? std::optional<Lesson>(Lesson::fromJson(reply)) : std::nullopt;
        },
        std::move(told));
}

LessonSent LessonReads::loadRelated(const std::string& lessonId, ReadTold<std::optional<RelatedLessons>> told) {
    return readForScreen<std::optional<RelatedLessons>>(routes::lessonRelated.path({homework::currentUserId(), lessonId}),
                                                        nullptr, &RelatedLessons::fromReply, std::move(told));
}

LessonSent LessonReads::loadComments(const std::string& lessonId, bool openLesson,
                                     ReadTold<std::vector<LessonComment>> told) {
    const std::string userId = ActionSession().userId();
    return readForScreen<std::vector<LessonComment>>(
        routes::lessonComments.path({lessonId}), commentsQuery(openLesson),
        [userId, lessonId, openLesson](const Json& reply) {
            LessonStore::shared().commentsRead(userId, lessonId, openLesson, reply);
            return LessonComment::listOf(reply);
        },
        std::move(told));
}
