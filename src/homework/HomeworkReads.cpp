/*
 * Sends the homework screens' reads and sorts what comes back into taken, failed or overtaken.
 * Reads into a list go through readPage, which lets HomeworkStore change the list while it is
 * still current; one-off reads go through readOnce, which hands the screen its records and leaves
 * no list behind. The homework and course lists carry a counter, `loads_`, that a first-page load
 * raises, so replies to earlier loads can be told apart. That counter must be updated after the
 * send and before its reply is handled.
 */
#include "homework/HomeworkReads.h"

#include "core/ListMerge.h"
#include "core/Records.h"
#include "core/Routes.h"
#include "homework/HomeworkScreen.h"  // the lists' page size

#include "platform/RunLoop.h"

using namespace platform;

namespace {

// A page that belongs to nobody now: nothing of it was taken.
PageResult overtakenPage() {
    PageResult page;
    page.overtaken = true;
    return page;
}

// Reads a page for `list` as pages::read does, told as HomeworkReads tells: a reply or a
// failure that comes once `current` (when given) says the list was started again since is
// overtaken, and so is one that comes after another sign-in. `take` takes a reply while the
// list is still current.
template <class List>
pages::Sent readPage(const std::shared_ptr<List>& list, PageAsk ask, std::function<bool(const List&)> current,
                     std::function<PageResult(List&, const Json&)> take, HomeworkReads::PageLoaded loaded,
                     ServiceRequest* sent) {
    // A reply after another sign-in must still reach `loaded`, as overtaken, so that the screen
    // can end its waiting state.
    ask.toldAfterSignOut = true;
    // The callbacks hold the list weakly: a read under way does not keep a closed screen's list
    // alive, and a list that is gone counts as no longer current.
    std::weak_ptr<List> weak = list;
    auto stillCurrent = [weak, current = std::move(current)] {
        auto held = weak.lock();
        return held && (!current || current(*held));
    };
    return pages::read<List>(
        list, ask,
        [stillCurrent, take = std::move(take)](const std::shared_ptr<List>& held, const Json& reply) {
            // Checked before `take` runs, because `take` changes the list: a stale reply must not
            // mix its rows into a list that has started again.
            return stillCurrent() ? take(*held, reply) : overtakenPage();
        },
        [stillCurrent, loaded = std::move(loaded)](const PageResult& page) {
            // Checked again here because a failure never passes through `take`. The whole result
            // is replaced, so a stale failure arrives with `overtaken` alone and not as an error
            // to show.
            loaded(page.overtaken || !stillCurrent() ? overtakenPage() : page);
        },
        sent);
}

SendOptions within(double timeout) {
    SendOptions options;
    options.timeout = timeout;
    return options;
}

}  // namespace

namespace {

// Reads `route` once for a screen and tells `loaded` once, on the main thread, what `read`
// made of the answer.
template <class Records>
ServiceRequest readOnce(const Route& route, std::initializer_list<Json> values, const Json& param, double timeout,
                        std::function<std::optional<Records>(const ServiceReply&)> read,
                        HomeworkReads::Loaded<Records> loaded) {
    // The session is taken at the call, so the reply is judged against the user who asked and not
    // whoever is signed in when it comes.
    const ActionSession session;
    SendOptions options;
    options.timeout = timeout;
    // Three callbacks need the one `loaded`, which is moved in once; sharing it lets whichever of
    // them runs tell it.
    auto told = std::make_shared<HomeworkReads::Loaded<Records>>(std::move(loaded));
    return sendForSession(
        session, route, values, param, options,
        [read = std::move(read), told](const ServiceReply& reply) {
            HomeworkRead<Records> answer;
            // When `read` gives nothing, `records` stays empty with both flags false. That is how
            // a screen tells an answer of the wrong kind from a failed request.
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
    // No list and an empty list differ: the first gives nothing, the second an empty vector, which
    // a screen can show as "no rows".
    if (!page) return std::nullopt;
    std::vector<Record> records;
    for (const auto& row : page->pageRows) records.push_back(Record::fromJson(row));
    return records;
}

}  // namespace

ServiceRequest HomeworkReads::loadChoices(Choices list, const std::string& ownerId, double timeout,
                                          Loaded<std::vector<SchoolClass>> loaded) {
    // Always wrapped in an optional, so for these choices `records` is set whenever an answer
    // came, even one that held no list.
    auto read = [](const ServiceReply& reply) { return std::optional(SchoolClass::listFromJson(reply.json())); };
    const std::string userId = ActionSession().userId();
    // `ownerId` is a subject for Courses and a course for Classes, and is ignored for Subjects.
    // Subjects leaves the switch for the return below it, so every path returns a request.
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
    // The ticket is the counter value this read belongs to. With `loads_` at 4, a further page
    // keeps ticket 4 while a first page gets 5; once 5 is stored, a page still under way with
    // ticket 4 no longer matches and is told overtaken.
    const int ticket = list->loads_ + (load.firstPage ? 1 : 0);
    const std::string flag = list->kind() == HomeworkList::Kind::Starred ? "3" : "";
    ServiceRequest sent;
    readPage<HomeworkList>(
        list,
        PageAsk(routes::homeworkList, {ActionSession().userId()}, pageQuery(load.page, flag, load.teacherIds),
                within(homework::kRequestTimeout)),
        [ticket](const HomeworkList& held) { return held.loads_ == ticket; },
        [firstPage = load.firstPage](HomeworkList& held, const Json& reply) {
            return HomeworkStore::shared().take(held, reply, firstPage);
        },
        std::move(loaded), &sent);
    // Stored only when the request went out, so a first page that could not be sent leaves the
    // earlier reads valid. A first page's reply handled before this line would find the old count
    // and be dropped.
    if (sent) list->loads_ = ticket;
    return sent;
}

bool HomeworkReads::loadCoursePage(const std::shared_ptr<CourseHomeworkList>& list, const std::string& courseId,
                                   int page, bool firstPage, PageLoaded loaded) {
    if (!list) return false;
    const int ticket = list->loads_ + (firstPage ? 1 : 0);
    // Shared because two paths may tell it: the page read, or the posted failure below when no
    // address could be made.
    auto told = std::make_shared<PageLoaded>(std::move(loaded));
    const Json query = {{"limit", std::to_string(kCoursePageSize)}, {"pageNum", std::to_string(page)}};
    const pages::Sent sent = readPage<CourseHomeworkList>(
        list, PageAsk(routes::courseHomework, {courseId, ActionSession().userId()}, query),
        [ticket](const CourseHomeworkList& held) { return held.loads_ == ticket; },
        [firstPage](CourseHomeworkList& held, const Json& reply) {
            auto& store = HomeworkStore::shared();
            // A refresh and a further page are taken by different store methods, so `firstPage`
            // must reach the callback as well as the ticket.
            return firstPage ? store.takeCourseRefresh(held, reply) : store.takeCourse(held, reply);
        },
        [told](const PageResult& taken) { (*told)(taken); }, nullptr);
    // Nothing went out and `loaded` will not be told; `loads_` is untouched, so a page under way
    // still counts.
    if (sent == pages::Sent::Offline) return false;
    list->loads_ = ticket;
    if (sent == pages::Sent::NoAddress) {
        // A course (or user) id that cannot be one segment: the page fails as on the way.
        std::weak_ptr<CourseHomeworkList> weak = list;
        // Posted rather than told at once, so the caller has its `true` back before it hears of
        // the failure. The list is held weakly here too: if it is gone by then, nobody is told.
        RunLoop::main().post([weak, told] {
            PageResult failed;
            failed.failed = true;
            if (weak.lock()) (*told)(failed);
        });
    }
    return true;
}

std::shared_ptr<HandInList> HomeworkReads::makeHandInList(const std::string& homeworkId, bool answeredOnly) {
    return std::shared_ptr<HandInList>(new HandInList(homeworkId, answeredOnly));
}

ServiceRequest HomeworkReads::loadHandIns(const std::shared_ptr<HandInList>& list, int page, PageLoaded loaded) {
    if (!list) return {};
    ServiceRequest sent;
    readPage<HandInList>(
        list,
        PageAsk(routes::homeworkAnswers, {ActionSession().userId(), list->homeworkId()}, pageQuery(page),
                within(homework::kRequestTimeout)),
        {},
        [](HandInList& held, const Json& reply) { return HomeworkStore::shared().takeHandIns(held, reply); },
        std::move(loaded), &sent);
    return sent;
}

Json HomeworkReads::pageQuery(int page, const std::string& flag, const std::string& teacherIds) {
    // Numbers go as strings, and an empty filter is left out rather than sent empty: pageQuery(2,
    // "3") has "limit", "page" as "2" and "flag" as "3", but no "teacherId".
    Json query = {{"limit", std::to_string(homework::kPageSize)}, {"page", std::to_string(page)}};
    if (!flag.empty()) query["flag"] = flag;
    if (!teacherIds.empty()) query["teacherId"] = teacherIds;
    return query;
}
