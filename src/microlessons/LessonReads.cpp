#include "microlessons/LessonReads.h"

#include "microlessons/LessonStore.h"

#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "core/Routes.h"
#include "homework/HomeworkScreen.h"
#include "store/PageRead.h"
#include "store/ServiceRequest.h"
#include "tests/TestsScreen.h"

using namespace platform;

Json LessonReads::commentsQuery(bool openLesson) {
    return openLesson ? Json{{"moduleType", "global_micro"}} : Json(nullptr);
}

// ---- The lesson lists


namespace {

// Reads a page of `list` (`url` its address, empty when an id cannot be one segment of it)
// and, while the list lives and its user is still signed in, tells what came: the reply is
// taken by `take` while the screen still wants it; an overtaken page is told (its screen
// stops waiting) but not taken.
template <class List>
bool readLessonPage(const std::shared_ptr<List>& list, const Route& route, std::string url, const Json& parameters,
                    double timeout, LessonReads::StillWanted wanted,
                    std::function<PageResult(List& list, const Json& reply)> take, LessonReads::PageTold told) {
    SendOptions options;
    options.timeout = timeout;
    PageAsk ask(route, {}, parameters, options);
    ask.url = std::move(url);
    return pages::read<List>(
               list, ask,
               [wanted = std::move(wanted), take = std::move(take)](const std::shared_ptr<List>& held,
                                                                     const Json& reply) {
                   return !wanted || wanted() ? take(*held, reply) : PageResult{};
               },
               std::move(told)) == pages::Sent::Sent;
}

// Takes a page into `list` by the one list merge (the first page becomes the list); during a
// search a reply that is no page empties it. Only the listed lessons are kept.
PageResult takeLessonPage(LessonList& list, LessonList::Rows& records, std::vector<std::string>& ids,
                          const Json& reply, const LessonQuery& query) {
    PageResult taken = pages::merge(list, ids, records, reply, PageRules{ListShape{}, query.page == 1 ? pages::Placement::Instead : pages::Placement::After});
    if (!taken.taken && query.search && !query.search->empty()) {
        ids.clear();
        taken.change = ListChange::all();
    }
    pages::dropUnlisted(records, ids);
    return taken;
}

// The same for courses, each with its lessons under "resList". A course names no id: each row
// of a page is a course of its own, held under its place in the list, and none takes another's
// values. The first page is merged into an empty list, which becomes the list once it is taken.
PageResult takeCoursePage(LessonCourseList::Rows& records, std::vector<std::string>& ids, const Json& reply,
                          const LessonQuery& query) {
    const bool firstPage = query.page == 1;
    std::vector<std::string> placed = firstPage ? std::vector<std::string>{} : ids;
    pages::KeyedRules<std::string> rules;
    rules.shape = ListShape::nested("resList");
    rules.placement = pages::Placement::After;
    rules.keyOf = [next = placed.size()](const Json&) mutable { return std::optional(std::to_string(next++)); };
    LessonCourseList::Rows filed;
    rules.keep = [&filed](const std::string& key, Json row) {
        filed[key] = std::make_shared<const LessonCourse>(LessonCourse::fromJson(row));
        return true;
    };
    std::vector<std::string> changed;
    PageResult taken = pages::merge(placed, reply, rules, changed);
    if (!taken.taken) {
        if (query.search && !query.search->empty()) {
            ids.clear();
            records.clear();
            taken.change = ListChange::all();
        }
        return taken;
    }
    if (firstPage) records.clear();
    for (auto& [key, course] : filed) records[key] = std::move(course);
    ids = std::move(placed);
    taken.change = ListChange::all();
    return taken;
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
    std::string url = routes::lessons.url({homework::currentUserId()});
    if (!url.empty() && query.search) url += "?searchParam=" + MVTPublicMethod::encodeURLWhenChinese(*query.search);
    return readLessonPage<LessonCourseList>(
        list, routes::lessons, std::move(url), parameters, quiz::kRequestTimeout, std::move(wanted),
        [query](LessonCourseList& held, const Json& reply) {
            return takeCoursePage(held.ownRecords(), held.ids_, reply, query);
        },
        std::move(told));
}

bool LessonReads::loadOpenPage(const std::shared_ptr<LessonList>& list, const LessonQuery& query, StillWanted wanted,
                               PageTold told) {
    Json parameters = pageParameters(query.page);
    query.filters.addParameters(parameters);
    if (query.search) parameters["searchParam"] = *query.search;
    return readLessonPage<LessonList>(
        list, routes::openLessons, routes::openLessons.url({}), parameters, quiz::kRequestTimeout, std::move(wanted),
        [query](LessonList& held, const Json& reply) {
            return takeLessonPage(held, held.ownRecords(), held.ids_, reply, query);
        },
        std::move(told));
}

bool LessonReads::loadCourseChoices(const std::shared_ptr<LessonCourseList>& list, int page, PageTold told) {
    return readLessonPage<LessonCourseList>(
        list, routes::lessonCourses, routes::lessonCourses.url({homework::currentUserId()}), pageParameters(page),
        kCoursesTimeout, {},
        [](LessonCourseList& held, const Json& reply) {
            PageResult taken;
            if (!reply.is_array()) return taken;
            for (const auto& course : reply) {
                const std::string key = std::to_string(held.ids_.size());
                held.ownRecords()[key] = std::make_shared<const LessonCourse>(LessonCourse::fromJson(course));
                held.ids_.push_back(key);
            }
            taken.taken = true;
            taken.received = reply.size();
            // The courses come after the listed ones.
            if (!reply.empty()) taken.change = ListChange::all();
            return taken;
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
