#include "homework/HomeworkReads.h"

#include "core/ListMerge.h"
#include "core/Records.h"
#include "core/Routes.h"
#include "homework/HomeworkScreen.h"  // the lists' page size

#include "platform/RunLoop.h"

using namespace platform;

namespace {

// Reads a page for `list` from the service for `session`'s user and tells `loaded` once, on
// the main thread, while the list is held: `take` reads the answer into the list while that
// user is still signed in and `current` (when given) says it is still the list's; otherwise,
// or when the request failed while it was not, it is told overtaken.
template <class List>
ServiceRequest readPage(const ActionSession& session, const Route& route, std::initializer_list<Json> values,
                        const Json& query, double timeout, const std::shared_ptr<List>& list,
                        std::function<bool(const List&)> current, std::function<HomeworkPage(List&, const Json&)> take,
                        HomeworkReads::PageLoaded loaded) {
    std::weak_ptr<List> weak = list;
    auto told = std::make_shared<HomeworkReads::PageLoaded>(std::move(loaded));
    auto wanted = [weak, current = std::move(current)]() -> std::shared_ptr<List> {
        auto held = weak.lock();
        return held && (!current || current(*held)) ? held : nullptr;
    };
    SendOptions options;
    options.timeout = timeout;
    return sendForSession(
        session, route, values, query, options,
        [weak, wanted, take = std::move(take), told](const ServiceReply& reply) {
            if (!weak.lock()) return;
            HomeworkPage page;
            if (auto held = wanted()) {
                page = take(*held, reply.json());
                page.replied = true;
                page.nothing = reply.json().is_null();
            } else {
                page.overtaken = true;
            }
            (*told)(page);
        },
        [weak, wanted, told](RequestFailure) {
            if (!weak.lock()) return;
            HomeworkPage page;
            page.overtaken = !wanted();
            (*told)(page);
        },
        [weak, told] {
            if (!weak.lock()) return;
            HomeworkPage page;
            page.overtaken = true;
            (*told)(page);
        });
}

}  // namespace

namespace {

// Reads `route` once for a screen and tells `loaded` once, on the main thread, what `read`
// made of the answer.
template <class Records>
ServiceRequest readOnce(const Route& route, std::initializer_list<Json> values, const Json& param, double timeout,
                        std::function<std::optional<Records>(const ServiceReply&)> read,
                        HomeworkReads::Loaded<Records> loaded) {
    const ActionSession session;
    SendOptions options;
    options.timeout = timeout;
    auto told = std::make_shared<HomeworkReads::Loaded<Records>>(std::move(loaded));
    return sendForSession(
        session, route, values, param, options,
        [read = std::move(read), told](const ServiceReply& reply) {
            HomeworkRead<Records> answer;
            answer.records = read(reply);
            (*told)(answer);
        },
        [told](RequestFailure) {
            HomeworkRead<Records> answer;
            answer.failed = true;
            (*told)(answer);
        },
        [told] {
            HomeworkRead<Records> answer;
            answer.overtaken = true;
            (*told)(answer);
        });
}

// The rows of a list answer, each read into its record; nothing for an answer that is no
// list of them.
template <class Record>
std::optional<std::vector<Record>> recordsOfPage(const ServiceReply& reply, const ListShape& shape) {
    const auto page = listmerge::page(reply.json(), shape);
    if (!page) return std::nullopt;
    std::vector<Record> records;
    for (const auto& row : page->pageRows) records.push_back(Record::fromJson(row));
    return records;
}

}  // namespace

ServiceRequest HomeworkReads::loadChoices(Choices list, const std::string& ownerId, double timeout,
                                          Loaded<std::vector<SchoolClass>> loaded) {
    auto read = [](const ServiceReply& reply) { return std::optional(SchoolClass::listFromJson(reply.json())); };
    const std::string userId = ActionSession().userId();
    switch (list) {
        case Choices::Courses:
            return readOnce<std::vector<SchoolClass>>(routes::userCourses, {userId}, {{"subjectId", ownerId}}, timeout,
                                                      read, std::move(loaded));
        case Choices::Classes:
            return readOnce<std::vector<SchoolClass>>(routes::courseClasses, {ownerId}, nullptr, timeout, read,
                                                      std::move(loaded));
        case Choices::Subjects:
            break;
    }
    return readOnce<std::vector<SchoolClass>>(routes::userSubjects, {userId}, nullptr, timeout, read,
                                              std::move(loaded));
}

ServiceRequest HomeworkReads::loadSubjects(Loaded<std::vector<Subject>> loaded) {
    return readOnce<std::vector<Subject>>(
        routes::userSubjects, {ActionSession().userId()}, {{"homework", "1"}}, 0,
        [](const ServiceReply& reply) { return Subject::listFromJson(reply.json()); }, std::move(loaded));
}

ServiceRequest HomeworkReads::loadTeachers(Loaded<std::vector<Person>> loaded) {
    return readOnce<std::vector<Person>>(
        routes::homeworkTeachers, {ActionSession().userId()}, nullptr, homework::kRequestTimeout,
        [](const ServiceReply& reply) { return recordsOfPage<Person>(reply, ListShape::byId("uid")); },
        std::move(loaded));
}

ServiceRequest HomeworkReads::loadOwnAnswer(const std::string& hwId, Loaded<HandIn> loaded) {
    const std::string userId = ActionSession().userId();
    return readOnce<HandIn>(
        routes::homeworkAnswers, {userId, hwId}, pageQuery(1), homework::kRequestTimeout,
        [](const ServiceReply& reply) { return HandIn::ownAnswer(reply.json()); }, std::move(loaded));
}

ServiceRequest HomeworkReads::loadContent(const std::string& hwId, Loaded<HomeworkStore::Content> loaded) {
    return readOnce<HomeworkStore::Content>(
        routes::homeworkContent, {ActionSession().userId(), hwId}, nullptr, homework::kRequestTimeout,
        [hwId](const ServiceReply& reply) { return std::optional(HomeworkStore::shared().takeContent(hwId, reply)); },
        std::move(loaded));
}

ServiceRequest HomeworkReads::loadRecipientClasses(Loaded<std::vector<SchoolClass>> loaded) {
    return readOnce<std::vector<SchoolClass>>(
        routes::homeworkClasses, {ActionSession().userId()}, nullptr, homework::kRequestTimeout,
        [](const ServiceReply& reply) { return recordsOfPage<SchoolClass>(reply, ListShape{}); }, std::move(loaded));
}

ServiceRequest HomeworkReads::loadClassPupils(const std::string& classId, Loaded<std::vector<Pupil>> loaded) {
    return readOnce<std::vector<Pupil>>(
        routes::homeworkClassStudents, {classId}, nullptr, homework::kRequestTimeout,
        [](const ServiceReply& reply) { return recordsOfPage<Pupil>(reply, ListShape::byId("uid")); },
        std::move(loaded));
}

ServiceRequest HomeworkReads::searchPupils(const std::string& name, Loaded<std::vector<Pupil>> loaded) {
    return readOnce<std::vector<Pupil>>(
        routes::homeworkStudentSearch, {ActionSession().userId()}, {{"name", name}, {"limit", "100"}},
        homework::kRequestTimeout,
        [](const ServiceReply& reply) -> std::optional<std::vector<Pupil>> {
            // No body finds nobody.
            if (reply.json().is_null()) return std::vector<Pupil>();
            return recordsOfPage<Pupil>(reply, ListShape::byId("uid"));
        },
        std::move(loaded));
}

ServiceRequest HomeworkReads::loadPage(const std::shared_ptr<HomeworkList>& list, const HomeworkLoad& load,
                                      PageLoaded loaded) {
    if (!list) return {};
    const ActionSession session;
    const int ticket = list->loads_ + (load.firstPage ? 1 : 0);
    const std::string flag = list->kind() == HomeworkList::Kind::Starred ? "3" : "";
    ServiceRequest sent = readPage<HomeworkList>(
        session, routes::homeworkList, {session.userId()}, pageQuery(load.page, flag, load.teacherIds),
        homework::kRequestTimeout, list, [ticket](const HomeworkList& held) { return held.loads_ == ticket; },
        [firstPage = load.firstPage](HomeworkList& held, const Json& reply) {
            return HomeworkStore::shared().take(held, reply, firstPage);
        },
        std::move(loaded));
    if (sent) list->loads_ = ticket;
    return sent;
}

bool HomeworkReads::loadCoursePage(const std::shared_ptr<CourseHomeworkList>& list, const std::string& courseId,
                                   int page, bool firstPage, PageLoaded loaded) {
    if (!list) return false;
    const ActionSession session;
    const int ticket = list->loads_ + (firstPage ? 1 : 0);
    if (routes::courseHomework.url({courseId, session.userId()}).empty()) {
        // A course (or user) id that cannot be one segment: the page fails as on the way.
        list->loads_ = ticket;
        std::weak_ptr<CourseHomeworkList> weak = list;
        RunLoop::main().post([weak, loaded = std::move(loaded)] {
            if (weak.lock()) loaded(HomeworkPage{});
        });
        return true;
    }
    const Json query = {{"limit", std::to_string(kCoursePageSize)}, {"pageNum", std::to_string(page)}};
    const ServiceRequest sent = readPage<CourseHomeworkList>(
        session, routes::courseHomework, {courseId, session.userId()}, query, 0, list,
        [ticket](const CourseHomeworkList& held) { return held.loads_ == ticket; },
        [firstPage](CourseHomeworkList& held, const Json& reply) {
            auto& store = HomeworkStore::shared();
            HomeworkPage taken;
            if (!firstPage) return store.takeCourse(held, reply);
            taken.replaced = store.takeCourseRefresh(held, reply, taken);
            return taken;
        },
        std::move(loaded));
    if (!sent) return false;
    list->loads_ = ticket;
    return true;
}

std::shared_ptr<HandInList> HomeworkReads::makeHandInList(const std::string& homeworkId, bool answeredOnly) {
    return std::shared_ptr<HandInList>(new HandInList(homeworkId, answeredOnly));
}

ServiceRequest HomeworkReads::loadHandIns(const std::shared_ptr<HandInList>& list, int page, PageLoaded loaded) {
    if (!list) return {};
    const ActionSession session;
    return readPage<HandInList>(
        session, routes::homeworkAnswers, {session.userId(), list->homeworkId()}, pageQuery(page),
        homework::kRequestTimeout, list, {},
        [](HandInList& held, const Json& reply) {
            HomeworkPage taken;
            if (const auto received = HandIn::appendPage(held.rows_, reply, held.answeredOnly_)) {
                taken.taken = true;
                taken.received = *received;
                held.received_ += *received;
            }
            return taken;
        },
        std::move(loaded));
}

Json HomeworkReads::pageQuery(int page, const std::string& flag, const std::string& teacherIds) {
    Json query = {{"limit", std::to_string(homework::kPageSize)}, {"page", std::to_string(page)}};
    if (!flag.empty()) query["flag"] = flag;
    if (!teacherIds.empty()) query["teacherId"] = teacherIds;
    return query;
}
