#include "homework/HomeworkStore.h"

#include "core/ListMerge.h"
#include "core/Records.h"
#include "homework/HomeworkScreen.h"  // the lists' page size

#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

#include <algorithm>
#include <cctype>
#include <set>

using namespace platform;
using store_action::idsOf;
using store_action::signedInUserId;

namespace {

constexpr double kStarTimeout = 20;
constexpr double kSendTimeout = 30;
// The rows of a page of the homework lists, and how many pages a lookup reads at most.
constexpr int kListPage = 20;
constexpr int kPagesLookedAt = 10;

std::string bodyOf(const ServiceReply& reply) {
    return reply.json().is_string() ? trimmed(reply.json().get<std::string>()) : std::string();
}

store_action::ListQuery homeworkListOf(const std::string& userId, Json param = Json::object()) {
    store_action::ListQuery query;
    query.route = &routes::homeworkList;
    query.values = {userId};
    query.param = std::move(param);
    query.limit = kListPage;
    query.maxPages = kPagesLookedAt;
    query.pageKey = "page";
    return query;
}

store_action::ListQuery courseHomeworkOf(const std::string& courseId, const std::string& userId) {
    store_action::ListQuery query;
    query.route = &routes::courseHomework;
    query.values = {courseId, userId};
    query.limit = kListPage;
    query.maxPages = kPagesLookedAt;
    query.pageKey = "pageNum";
    return query;
}

// The class ids of a course homework's row.
std::set<std::string> classesOf(const Json& row) {
    std::set<std::string> classes;
    for (const auto& target : valueFor(row, "shareTargets")) classes.insert(textOf(target, "id"));
    return classes;
}

// The "shareTargets" of a course homework assigned to `classes`: each class by its id (as the
// homework's row gave it where the row names the class, else as the class list did) and name.
Json shareTargetsOf(const Json& row, const std::vector<SchoolClass>& classes) {
    Json targets = Json::array();
    for (const auto& schoolClass : classes) {
        Json id = valueFor(schoolClass.raw, "id");
        for (const auto& target : valueFor(row, "shareTargets"))
            if (target.is_object() && target.contains("id") && textOf(target, "id") == schoolClass.id) {
                id = target["id"];
                break;
            }
        targets.push_back({{"id", id}, {"isShare", "1"}, {"type", "CLAZZ"}, {"name", schoolClass.name}});
    }
    return targets;
}

using Lookup = store_action::Lookup;
using Finish = store_action::Finish;

// A page of homework: rows named by their id, each showing its text, time, counts or star;
// a row with none of them (an id and nulls) would show as an empty "[附件]" row.
const ListShape kHomeworkRows = ListShape{}.showing({"content", "dateline", "stdCount", "submitCount", "star"});
// A page of course homework: rows named by their id.
const ListShape kCourseHomeworkRows;

// A homework with the star or the read written into its row too, as a list shows it.
void setStar(Homework& homework, bool starred) {
    if (!homework.raw.is_object()) homework.raw = Json{{"id", homework.id}};
    homework.raw["star"] = starred ? "1" : "0";
    homework.star = starred;
}

}  // namespace

// ---- Lists

int HomeworkList::unreadCount() const {
    int unread = 0;
    for (std::size_t row = 0; row < size(); ++row) unread += at(row).unread();
    return unread;
}

std::shared_ptr<HomeworkList> HomeworkStore::makeList(HomeworkList::Kind kind) {
    prune();
    std::shared_ptr<HomeworkList> list(new HomeworkList(kind, rows_));
    lists_.push_back(list);
    return list;
}

std::shared_ptr<CourseHomeworkList> HomeworkStore::makeCourseList() {
    prune();
    std::shared_ptr<CourseHomeworkList> list(new CourseHomeworkList(courseRows_));
    courseLists_.push_back(list);
    return list;
}

std::shared_ptr<const CourseHomework> HomeworkStore::courseRecord(const std::string& id) const {
    const auto found = courseRows_.find(id);
    return found == courseRows_.end() ? nullptr : found->second;
}

void HomeworkStore::listCourseRows(CourseHomeworkList& list, const Json& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) {
        auto homework = std::make_shared<const CourseHomework>(CourseHomework::fromJson(row));
        ids.push_back(homework->id);
        courseRows_[homework->id] = std::move(homework);
    }
    list.ids_ = std::move(ids);
}

HomeworkPage HomeworkStore::takeCourse(CourseHomeworkList& list, const Json& reply) {
    auto page = listmerge::append(list.rows(), reply, kCourseHomeworkRows);
    if (!page) return {};
    listCourseRows(list, page->rows);
    return {true, page->received};
}

bool HomeworkStore::takeCourseRefresh(CourseHomeworkList& list, const Json& reply, HomeworkPage& taken) {
    const Json listed = list.rows();
    auto page = listmerge::refresh(listed, reply, kCourseHomeworkRows);
    if (!page) return false;
    taken = {true, page->received};
    const Json& rows = page->pageRows;
    const bool firstIsNew =
        !rows.empty() && std::none_of(listed.begin(), listed.end(), [&](const Json& row) { return row == rows[0]; });
    if (firstIsNew) listCourseRows(list, page->rows);
    return firstIsNew;
}

std::shared_ptr<const Homework> HomeworkStore::record(const std::string& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : found->second;
}

Homework HomeworkStore::editable(const std::string& id) const {
    if (auto held = record(id)) return *held;
    Homework made = Homework::fromJson(Json{{"id", id}});
    return made;
}

void HomeworkStore::keep(Homework homework) {
    const std::string id = homework.id;
    rows_[id] = std::make_shared<const Homework>(std::move(homework));
}

namespace {

// Drops the records no live list of `lists` holds.
template <class List, class Rows>
void dropUnheld(std::vector<std::weak_ptr<List>>& lists, Rows& rows) {
    std::erase_if(lists, [](const auto& list) { return list.expired(); });
    std::set<std::string> held;
    for (const auto& weak : lists)
        if (auto list = weak.lock()) held.insert(list->ids().begin(), list->ids().end());
    std::erase_if(rows, [&held](const auto& row) { return !held.count(row.first); });
}

}  // namespace

void HomeworkStore::prune() {
    dropUnheld(lists_, rows_);
    dropUnheld(courseLists_, courseRows_);
}

HomeworkPage HomeworkStore::take(HomeworkList& list, const Json& reply, bool firstPage) {
    auto page = listmerge::take(list.rows(), reply, kHomeworkRows, firstPage);
    if (!page) return {};
    std::vector<std::string> ids;
    for (const auto& row : page->rows) {
        const std::string id = Homework::fromJson(row).id;
        auto held = record(id);
        Homework homework = held ? Homework::fromJson(listmerge::keepingValues(row, held->raw)) : Homework::fromJson(row);
        // What the details read and the hand-in stay with the homework.
        if (held) {
            homework.details = held->details;
            homework.handedIn = held->handedIn;
        }
        keep(std::move(homework));
        ids.push_back(id);
    }
    list.ids_ = std::move(ids);
    return {true, page->received};
}

namespace {

// Reads a page for `list` from the service for `session`'s user and tells `loaded` once, on
// the main thread, while the list is held: `take` reads the answer into the list while that
// user is still signed in and `current` (when given) says it is still the list's; otherwise,
// or when the request failed while it was not, it is told overtaken.
template <class List>
ServiceRequest readPage(const ActionSession& session, const Route& route, std::initializer_list<Json> values,
                        const Json& query, double timeout, const std::shared_ptr<List>& list,
                        std::function<bool(const List&)> current, std::function<HomeworkPage(List&, const Json&)> take,
                        HomeworkStore::PageLoaded loaded) {
    std::weak_ptr<List> weak = list;
    auto told = std::make_shared<HomeworkStore::PageLoaded>(std::move(loaded));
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
                        HomeworkStore::Loaded<Records> loaded) {
    const ActionSession session;
    SendOptions options;
    options.timeout = timeout;
    auto told = std::make_shared<HomeworkStore::Loaded<Records>>(std::move(loaded));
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

ServiceRequest HomeworkStore::loadChoices(Choices list, const std::string& ownerId, double timeout,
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

ServiceRequest HomeworkStore::loadSubjects(Loaded<std::vector<Subject>> loaded) {
    return readOnce<std::vector<Subject>>(
        routes::userSubjects, {ActionSession().userId()}, {{"homework", "1"}}, 0,
        [](const ServiceReply& reply) { return Subject::listFromJson(reply.json()); }, std::move(loaded));
}

ServiceRequest HomeworkStore::loadTeachers(Loaded<std::vector<Person>> loaded) {
    return readOnce<std::vector<Person>>(
        routes::homeworkTeachers, {ActionSession().userId()}, nullptr, homework::kRequestTimeout,
        [](const ServiceReply& reply) { return recordsOfPage<Person>(reply, ListShape::byId("uid")); },
        std::move(loaded));
}

ServiceRequest HomeworkStore::loadOwnAnswer(const std::string& hwId, Loaded<HandIn> loaded) {
    const std::string userId = ActionSession().userId();
    return readOnce<HandIn>(
        routes::homeworkAnswers, {userId, hwId}, pageQuery(1), homework::kRequestTimeout,
        [](const ServiceReply& reply) { return HandIn::ownAnswer(reply.json()); }, std::move(loaded));
}

ServiceRequest HomeworkStore::loadContent(const std::string& hwId, Loaded<Content> loaded) {
    return readOnce<Content>(
        routes::homeworkContent, {ActionSession().userId(), hwId}, nullptr, homework::kRequestTimeout,
        [this, hwId](const ServiceReply& reply) { return std::optional(takeContent(hwId, reply)); },
        std::move(loaded));
}

ServiceRequest HomeworkStore::loadRecipientClasses(Loaded<std::vector<SchoolClass>> loaded) {
    return readOnce<std::vector<SchoolClass>>(
        routes::homeworkClasses, {ActionSession().userId()}, nullptr, homework::kRequestTimeout,
        [](const ServiceReply& reply) { return recordsOfPage<SchoolClass>(reply, ListShape{}); }, std::move(loaded));
}

ServiceRequest HomeworkStore::loadClassPupils(const std::string& classId, Loaded<std::vector<Pupil>> loaded) {
    return readOnce<std::vector<Pupil>>(
        routes::homeworkClassStudents, {classId}, nullptr, homework::kRequestTimeout,
        [](const ServiceReply& reply) { return recordsOfPage<Pupil>(reply, ListShape::byId("uid")); },
        std::move(loaded));
}

ServiceRequest HomeworkStore::searchPupils(const std::string& name, Loaded<std::vector<Pupil>> loaded) {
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

ServiceRequest HomeworkStore::loadPage(const std::shared_ptr<HomeworkList>& list, const HomeworkLoad& load,
                                      PageLoaded loaded) {
    if (!list) return {};
    const ActionSession session;
    const int ticket = list->loads_ + (load.firstPage ? 1 : 0);
    const std::string flag = list->kind() == HomeworkList::Kind::Starred ? "3" : "";
    ServiceRequest sent = readPage<HomeworkList>(
        session, routes::homeworkList, {session.userId()}, pageQuery(load.page, flag, load.teacherIds),
        homework::kRequestTimeout, list, [ticket](const HomeworkList& held) { return held.loads_ == ticket; },
        [this, firstPage = load.firstPage](HomeworkList& held, const Json& reply) {
            return take(held, reply, firstPage);
        },
        std::move(loaded));
    if (sent) list->loads_ = ticket;
    return sent;
}

bool HomeworkStore::loadCoursePage(const std::shared_ptr<CourseHomeworkList>& list, const std::string& courseId,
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
        [this, firstPage](CourseHomeworkList& held, const Json& reply) {
            HomeworkPage taken;
            if (!firstPage) return takeCourse(held, reply);
            taken.replaced = takeCourseRefresh(held, reply, taken);
            return taken;
        },
        std::move(loaded));
    if (!sent) return false;
    list->loads_ = ticket;
    return true;
}

std::shared_ptr<HandInList> HomeworkStore::makeHandInList(const std::string& homeworkId, bool answeredOnly) {
    return std::shared_ptr<HandInList>(new HandInList(homeworkId, answeredOnly));
}

ServiceRequest HomeworkStore::loadHandIns(const std::shared_ptr<HandInList>& list, int page, PageLoaded loaded) {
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

void HomeworkStore::insert(HomeworkList& list, std::size_t row, const std::string& id) {
    if (!record(id)) return;
    list.ids_.insert(list.ids_.begin() + static_cast<long>(std::min(row, list.ids_.size())), id);
}

void HomeworkStore::remove(HomeworkList& list, const std::string& id) { std::erase(list.ids_, id); }

void HomeworkStore::clear(HomeworkList& list, std::size_t from) {
    if (from == 0) ++list.loads_;
    if (from < list.ids_.size()) list.ids_.erase(list.ids_.begin() + static_cast<long>(from), list.ids_.end());
}

void HomeworkStore::hold(HomeworkList& list, const std::string& id) {
    if (!record(id)) keep(editable(id));
    list.ids_ = {id};
}

void HomeworkStore::holdNamed(HomeworkList& list, const std::vector<std::pair<std::string, std::optional<bool>>>& homework) {
    list.ids_.clear();
    for (const auto& [id, star] : homework) {
        if (id.empty()) continue;
        Homework named = editable(id);
        if (star && !named.star) setStar(named, *star);
        keep(std::move(named));
        list.ids_.push_back(id);
    }
}

HomeworkStore::Content HomeworkStore::takeContent(const std::string& hwId, const ServiceReply& reply) {
    const Json& body = reply.json();
    if (!body.is_null() && !body.is_object()) return Content::NoHomework;
    // A reply that is no refusal has read the homework on the service.
    const bool gone = reply.hasSuccess() && !reply.succeeded();
    // One that holds none of a content's keys ({}, each null) tells nothing of it: not
    // whether it was answered, nor that it was read.
    if (!gone && !body.is_null() && !Homework::Content::isContent(body)) return Content::NoHomework;
    if (!hwId.empty() && !body.is_null() && !gone) {
        Homework homework = editable(hwId);
        homework.details = Homework::Content::fromJson(body);
        keep(std::move(homework));
    }
    contentRead(hwId);
    if (body.is_null()) return Content::Nothing;
    return gone ? Content::Gone : Content::Taken;
}

namespace homework_actions {

using store_action::Action;
const Action star("homework", "star", routes::homeworkStar,
                  [](const Lookup& l, Finish f) { HomeworkStore::shared().lookUpStar(l, f); });
const Action handIn("homework", "hand in", routes::homeworkHandIn,
                    [](const Lookup& l, Finish f) { HomeworkStore::shared().lookUpHandIn(l, f); });
const Action publish(
    "homework", "publish", routes::homeworkPublish,
    [](const Lookup& l, Finish f) { HomeworkStore::shared().lookUpPublish(l, f); },
    [](const ActionSession& session, const store_action::Entry&, std::function<void(Json)> told) {
        store_action::newestId(homeworkListOf(session.userId()), told);
    });
const Action publishCourse(
    "homework", "publish course", routes::courseHomeworkPublish,
    [](const Lookup& l, Finish f) { HomeworkStore::shared().lookUpPublishCourse(l, f); },
    [](const ActionSession& session, const store_action::Entry& entry, std::function<void(Json)> told) {
        store_action::newestId(courseHomeworkOf(textOf(entry.record, "courseId"), session.userId()), told);
    });
const Action assign("homework", "assign", routes::courseHomeworkAssign,
                    [](const Lookup& l, Finish f) { HomeworkStore::shared().lookUpAssign(l, f); });
const Action removeCourse("homework", "delete course", routes::courseHomeworkDelete,
                          [](const Lookup& l, Finish f) { HomeworkStore::shared().lookUpDeleteCourse(l, f); });
const Action answerTest("homework", "answer test", routes::testAnswer,
                        [](const Lookup& l, Finish f) { HomeworkStore::shared().lookUpAnswerTest(l, f); });

}  // namespace homework_actions

Json HomeworkStore::pageQuery(int page, const std::string& flag, const std::string& teacherIds) {
    Json query = {{"limit", std::to_string(homework::kPageSize)}, {"page", std::to_string(page)}};
    if (!flag.empty()) query["flag"] = flag;
    if (!teacherIds.empty()) query["teacherId"] = teacherIds;
    return query;
}

bool HomeworkStore::isPublishedReply(const std::string& body) {
    const std::string text = trimmed(body);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    return text.find_first_not_of('0') != std::string::npos;
}

HomeworkStore& HomeworkStore::shared() {
    static HomeworkStore store;
    return store;
}

bool HomeworkStore::running(const std::string& action, const std::string& itemId) const {
    namespace actions = homework_actions;
    if (action == "star") return store_action::onItsWay(actions::star, itemId);
    if (action == "hand in") return store_action::onItsWay(actions::handIn, itemId);
    if (action == "publish") return store_action::onItsWay(actions::publish, itemId);
    if (action == "publish course") return store_action::onItsWay(actions::publishCourse, itemId);
    if (action == "assign") return store_action::onItsWay(actions::assign, itemId);
    if (action == "delete") return store_action::onItsWay(actions::removeCourse, itemId);
    if (action == "answer") return store_action::onItsWay(actions::answerTest, itemId);
    return false;
}

void HomeworkStore::publishChange(const ActionSession& session, HomeworkChange change) {
    // What it would show belongs to the user it was sent for.
    if (session.current()) changes_.publish(change);
}

void HomeworkStore::applyToRecord(const ActionSession& session, const HomeworkChange& change, const Json& row) {
    if (!session.current() || change.itemId.empty()) return;
    using Kind = HomeworkChange::Kind;
    switch (change.kind) {
    case Kind::Starred: {
        Homework homework = editable(change.itemId);
        setStar(homework, valueFor(row, "star") == true);
        keep(std::move(homework));
        break;
    }
    case Kind::HandedIn: {
        Homework homework = editable(change.itemId);
        homework.handedIn = true;
        keep(std::move(homework));
        break;
    }
    case Kind::Published: {
        Homework homework = Homework::fromJson(row);
        keep(std::move(homework));
        break;
    }
    case Kind::CourseHomeworkAssigned:
        if (auto held = courseRecord(change.itemId)) {
            Json assigned = held->raw;
            assigned["shareTargets"] = valueFor(row, "shareTargets");
            courseRows_[change.itemId] = std::make_shared<const CourseHomework>(CourseHomework::fromJson(assigned));
        }
        break;
    case Kind::CourseHomeworkDeleted:
        for (const auto& weak : courseLists_)
            if (auto list = weak.lock()) std::erase(list->ids_, change.itemId);
        courseRows_.erase(change.itemId);
        break;
    default:
        break;
    }
}

StoreOutcome HomeworkStore::applied(const ActionSession& session, HomeworkChange change, bool apply, const Json& row) {
    // The outcome tells what changed: the change's own fields, else the homework's row.
    const bool ownFields = change.fields.is_object() && !change.fields.empty();
    StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Done, session, ownFields ? change.fields : row);
    if (apply) {
        applyToRecord(session, change, row);
        publishChange(session, std::move(change));
    }
    return told;
}

// ---- Star

void HomeworkStore::star(const std::string& hwId, bool star, Done done) {
    using namespace store_action;
    Request request;
    request.item = hwId;
    request.values = {signedInUserId(), hwId};
    request.param = {{"flag", star ? "1" : "0"}};
    request.options.timeout = kStarTimeout;
    request.record = {{"wire", {{"star", star}}}};
    const HomeworkChange starred{HomeworkChange::Kind::Starred, hwId};
    send(
        homework_actions::star, std::move(request),
        [this, starred, star](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(applied(session, starred, true, Json{{"star", star}}));
        },
        std::move(done));
}

void HomeworkStore::contentRead(const std::string& hwId) {
    if (hwId.empty()) return;
    if (auto held = record(hwId); held && held->unread()) {
        Homework homework = *held;
        homework.raw["readed"] = "1";
        homework.read = true;
        keep(std::move(homework));
    }
    publishChange(ActionSession(), {HomeworkChange::Kind::Read, hwId});
}

void HomeworkStore::lookUpStar(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const std::string hwId = lookup.entry.item;
    const bool star = valueFor(lookup.entry.wire(), "star") == true;
    const HomeworkChange starred{HomeworkChange::Kind::Starred, hwId};
    // The user's starred homework lists it when the star was taken.
    findInPages(homeworkListOf(lookup.session.userId(), {{"flag", "3"}}),
                [hwId](const Json& row) { return textOf(row, "id") == hwId; },
                [this, lookup, star, starred, finish](bool read, const Json* row) {
                    if (!read) return finish(unknown(lookup.session));
                    if ((row != nullptr) != star) return finish(notTaken(lookup.session));
                    finish(applied(lookup.session, starred, !lookup.overtaken(), Json{{"star", star}}));
                });
}

// ---- Hand in

void HomeworkStore::handIn(const std::string& hwId, FormParts parts, Done done) {
    using namespace store_action;
    const std::string url = routes::homeworkHandIn.url({signedInUserId(), hwId});
    Request request;
    request.item = hwId;
    request.url = url.empty() ? url : url + "?default=false";
    if (request.url.empty()) request.values = {signedInUserId(), hwId};
    request.options.timeout = kSendTimeout;
    request.options.multipart = std::move(parts);
    const HomeworkChange handedIn{HomeworkChange::Kind::HandedIn, hwId};
    send(
        homework_actions::handIn, std::move(request),
        [this, handedIn](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(applied(session, handedIn));
        },
        std::move(done));
}

void HomeworkStore::lookUpHandIn(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const HomeworkChange handedIn{HomeworkChange::Kind::HandedIn, lookup.entry.item};
    // The homework's content says whether the user has answered it.
    read(routes::homeworkContent, {lookup.session.userId(), lookup.entry.item}, nullptr,
         [this, lookup, handedIn, finish](const Json* reply) {
             const ServiceReply content = ServiceReply::fromJson(reply ? *reply : Json());
             if (!content.succeeded() || !reply->contains("isAnswered")) return finish(unknown(lookup.session));
             if (integerValue(textOf(*reply, "isAnswered")) == 0) return finish(notTaken(lookup.session));
             finish(applied(lookup.session, handedIn, !lookup.overtaken()));
         });
}

// ---- Publish

void HomeworkStore::publish(const std::string& content, const std::string& dateline, int recipients,
                            const std::string& draftId, FormParts parts, Done done) {
    using namespace store_action;
    // Its row for the homework list, but for its id.
    const Json row = {{"content", content},
                      {"dateline", dateline},
                      {"submitCount", "0"},
                      {"stdCount", std::to_string(recipients)},
                      {"readed", "1"}};
    Request request;
    request.item = draftId;
    request.values = {signedInUserId()};
    request.options.timeout = kSendTimeout;
    request.options.multipart = std::move(parts);
    // The service answers the new homework's id as bare text.
    request.options.plainReply = true;
    // What the list shows of it: its text and how many it went to.
    request.record = {{"row", row}, {"wire", {{"content", valueFor(row, "content")}, {"stdCount", valueFor(row, "stdCount")}}}};
    send(
        homework_actions::publish, std::move(request),
        [this, row](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            const std::string body = bodyOf(reply);
            if (!isPublishedReply(body)) return finish(refusal(session, reply));
            finish(published(session, row, body, true));
        },
        std::move(done));
}

StoreOutcome HomeworkStore::published(const ActionSession& session, const Json& row, const std::string& id, bool apply) {
    Json listed = row;
    listed["id"] = id;
    return applied(session, {HomeworkChange::Kind::Published, id}, apply, listed);
}

void HomeworkStore::lookUpPublish(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const Json wire = lookup.entry.wire();
    const Json row = valueFor(lookup.entry.record, "row");
    const std::string userId = lookup.session.userId();
    // The user's homework newer than the newest before the send, with its text and its
    // recipients' count.
    auto matches = [userId, wire](const Json& listed) {
        return textOf(listed, "teacherId") == userId && textOf(listed, "content") == textOf(wire, "content") &&
               textOf(listed, "stdCount") == textOf(wire, "stdCount");
    };
    findNewer(homeworkListOf(userId), lookup.entry.baseline(), matches,
              [this, lookup, row, finish](const Found& found) {
                  if (found.kind == StoreOutcome::Kind::NotSent) return finish(notTaken(lookup.session));
                  if (found.kind != StoreOutcome::Kind::Done) return finish(unknown(lookup.session));
                  finish(published(lookup.session, row, textOf(found.row, "id"), !lookup.overtaken()));
              });
}

// ---- Course homework

void HomeworkStore::publishCourseHomework(const std::string& courseId, const std::string& title,
                                          const std::string& content, const std::string& draftId, FormParts parts,
                                          Done done) {
    using namespace store_action;
    Request request;
    request.item = draftId;
    request.values = {courseId};
    request.options.timeout = kSendTimeout;
    request.options.multipart = std::move(parts);
    // The service answers the new homework's id as bare text; "0" is a refusal.
    request.options.plainReply = true;
    request.record = {{"courseId", courseId}, {"wire", {{"title", title}, {"content", content}}}};
    send(
        homework_actions::publishCourse, std::move(request),
        [this, courseId, title](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (integerValue(bodyOf(reply)) == 0) return finish(refusal(session, reply));
            finish(coursePublished(session, courseId, title, true));
        },
        std::move(done));
}

StoreOutcome HomeworkStore::coursePublished(const ActionSession& session, const std::string& courseId,
                                            const std::string& title, bool apply) {
    StoreOutcome told =
        applied(session, {HomeworkChange::Kind::CourseHomeworkPublished, courseId}, apply, Json{{"title", title}});
    if (apply && session.current()) {
        auto& center = NotificationCenter::defaultCenter();
        center.postNotification("publishNewHM");
        center.postNotification("reloadTimer");
    }
    return told;
}

void HomeworkStore::lookUpPublishCourse(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const std::string courseId = textOf(lookup.entry.record, "courseId");
    const Json wire = lookup.entry.wire();
    // The course's homework newer than the newest before the send, under its title and text.
    auto matches = [wire](const Json& listed) {
        return textOf(listed, "title") == textOf(wire, "title") && textOf(listed, "content") == textOf(wire, "content");
    };
    findNewer(courseHomeworkOf(courseId, lookup.session.userId()), lookup.entry.baseline(), matches,
              [this, lookup, courseId, wire, finish](const Found& found) {
                  if (found.kind == StoreOutcome::Kind::NotSent) return finish(notTaken(lookup.session));
                  if (found.kind != StoreOutcome::Kind::Done) return finish(unknown(lookup.session));
                  finish(coursePublished(lookup.session, courseId, textOf(wire, "title"), !lookup.overtaken()));
              });
}

void HomeworkStore::assignCourseHomework(const CourseHomework& homework, const std::string& abolishIds,
                                         const std::string& publishIds, const std::vector<SchoolClass>& classes,
                                         Done done) {
    using namespace store_action;
    const Json& record = homework.raw;
    const Json shareTargets = shareTargetsOf(record, classes);
    const std::string courseId = textOf(record, "courseId"), hwId = textOf(record, "id");
    Request request;
    request.item = hwId;
    request.values = {courseId, hwId};
    request.param = {{"abolishIds", abolishIds}, {"publishIds", publishIds}, {"type", "course_homework"},
                     {"uid", signedInUserId()}};
    std::vector<std::string> before;
    for (const auto& id : classesOf(record)) before.push_back(id);
    request.record = {{"courseId", courseId},
                      {"before", before},
                      {"shareTargets", shareTargets},
                      {"wire", {{"abolishIds", abolishIds}, {"publishIds", publishIds}}}};
    send(
        homework_actions::assign, std::move(request),
        // A "success" that reads false is the service refusing the change.
        [this, hwId, shareTargets](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(applied(session, {HomeworkChange::Kind::CourseHomeworkAssigned, hwId}, true,
                           Json{{"shareTargets", shareTargets}}));
        },
        std::move(done));
}

void HomeworkStore::lookUpAssign(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const std::string hwId = lookup.entry.item;
    const Json record = lookup.entry.record;
    // The homework's classes on the service: as asked, the change was made; as before, it
    // was not; anything else cannot be told.
    findInPages(courseHomeworkOf(textOf(record, "courseId"), lookup.session.userId()),
                [hwId](const Json& row) { return textOf(row, "id") == hwId; },
                [this, lookup, hwId, record, finish](bool read, const Json* row) {
                    if (!read || !row) return finish(unknown(lookup.session));
                    const std::set<std::string> now = classesOf(*row);
                    std::set<std::string> before;
                    for (const auto& id : valueFor(record, "before")) before.insert(textOf(id));
                    std::set<std::string> asked = before;
                    for (const auto& id : idsOf(textOf(lookup.entry.wire(), "abolishIds"))) asked.erase(id);
                    for (const auto& id : idsOf(textOf(lookup.entry.wire(), "publishIds"))) asked.insert(id);
                    if (now == asked && now != before)
                        return finish(applied(lookup.session, {HomeworkChange::Kind::CourseHomeworkAssigned, hwId},
                                              !lookup.overtaken(), Json{{"shareTargets", valueFor(*row, "shareTargets")}}));
                    if (now == before) return finish(notTaken(lookup.session));
                    finish(unknown(lookup.session));
                });
}

void HomeworkStore::deleteCourseHomework(const CourseHomework& homework, Done done) {
    using namespace store_action;
    const std::string courseId = textOf(homework.raw, "courseId"), hwId = textOf(homework.raw, "id");
    Request request;
    request.item = hwId;
    request.values = {hwId};
    request.param = {{"courseId", courseId}};
    request.record = {{"courseId", courseId}};
    const HomeworkChange deleted{HomeworkChange::Kind::CourseHomeworkDeleted, hwId};
    send(
        homework_actions::removeCourse, std::move(request),
        // Only a "success" that reads true is a delete; false is the service refusing.
        [this, deleted](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(applied(session, deleted));
        },
        std::move(done));
}

void HomeworkStore::lookUpDeleteCourse(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const std::string hwId = lookup.entry.item;
    const HomeworkChange deleted{HomeworkChange::Kind::CourseHomeworkDeleted, hwId};
    // Deleted when the course no longer lists it.
    findInPages(courseHomeworkOf(textOf(lookup.entry.record, "courseId"), lookup.session.userId()),
                [hwId](const Json& row) { return textOf(row, "id") == hwId; },
                [this, lookup, deleted, finish](bool read, const Json* row) {
                    if (!read) return finish(unknown(lookup.session));
                    if (row) return finish(notTaken(lookup.session));
                    finish(applied(lookup.session, deleted, !lookup.overtaken()));
                });
}

// ---- Tests

void HomeworkStore::answerTest(const std::string& examId, const Json& answers, bool completes, Done done) {
    using namespace store_action;
    Request request;
    request.item = examId;
    request.values = {signedInUserId()};
    request.param = {{"answers", answers.dump()}, {"examId", examId}};
    request.record = {{"answers", answers}, {"completes", completes}};
    const HomeworkChange answered{HomeworkChange::Kind::TestAnswered, examId,
                                  Json{{"answers", answers}, {"completes", completes}}};
    send(
        homework_actions::answerTest, std::move(request),
        [this, answered](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (textOf(reply.json(), "result") != "success") return finish(refusal(session, reply));
            finish(applied(session, answered));
        },
        std::move(done));
}

void HomeworkStore::lookUpAnswerTest(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const Json answers = valueFor(lookup.entry.record, "answers");
    const HomeworkChange answered{HomeworkChange::Kind::TestAnswered, lookup.entry.item,
                                  Json{{"answers", answers}, {"completes", valueFor(lookup.entry.record, "completes")}}};
    // The user's sheet: an answer to every question sent, they were taken; to none of them,
    // they were not.
    read(routes::testSheet, {lookup.session.userId(), lookup.entry.item}, nullptr,
         [this, lookup, answers, answered, finish](const Json* reply) {
             if (!reply || !reply->is_array() || reply->empty()) return finish(unknown(lookup.session));
             std::set<std::string> stored;
             for (const auto& question : *reply) {
                 if (!question.is_object()) return finish(unknown(lookup.session));
                 if (!isNoValue(valueFor(question, "stdAnswer"))) stored.insert(textOf(question, "id"));
             }
             std::size_t found = 0;
             for (const auto& record : answers) found += stored.count(textOf(record, "id"));
             if (found == 0) return finish(notTaken(lookup.session));
             if (found < answers.size()) return finish(unknown(lookup.session));
             finish(applied(lookup.session, answered, !lookup.overtaken()));
         });
}
