#include "homework/HomeworkStore.h"

#include "core/ListMerge.h"
#include "core/Records.h"
#include "homework/HomeworkScreen.h"  // the lists' page size
#include "core/InternationalControl.h"

#include "platform/HttpMultipartForm.h"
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
// The rows of a page of the homework lists a lookup reads.
constexpr int kListPage = 20;

std::string bodyOf(const ServiceReply& reply) {
    return reply.json().is_string() ? trimmed(reply.json().get<std::string>()) : std::string();
}

store_action::ListQuery homeworkListOf(const std::string& userId, Json param = Json::object()) {
    store_action::ListQuery query;
    query.route = &routes::homeworkList;
    query.values = {userId};
    query.param = std::move(param);
    query.limit = kListPage;
    query.pageKey = "page";
    return query;
}

store_action::ListQuery courseHomeworkOf(const std::string& courseId, const std::string& userId) {
    store_action::ListQuery query;
    query.route = &routes::courseHomework;
    query.values = {courseId, userId};
    query.limit = kListPage;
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

namespace {

using store_action::Read;

// ---- What the lookups read, and what of it they compare

// An answer of a test as the sheet holds it and as it was sent: its text, or the JSON text
// of a list (the blanks); none for no value.
Json answerText(const Json& answer) {
    if (isNoValue(answer)) return Json();
    return answer.is_string() ? answer : Json(answer.dump());
}

// A test sheet's state for the answer records `answers`: each question's answer as sent,
// or (`before`) no answer yet.
Json sheetState(const Json& answers, bool before) {
    Json state = Json::object();
    for (const auto& answer : answers) {
        const std::string id = visibleTextOf(answer, "id");
        if (!id.empty()) state[id] = before ? Json("") : answerText(valueFor(answer, "answer"));
    }
    return state;
}

// Files as a hand-in compares them: each by its kind and size, a voice with its length, in
// one order.
std::string joinedFiles(std::vector<std::string> files) {
    std::sort(files.begin(), files.end());
    std::string joined;
    for (const auto& file : files) joined += (joined.empty() ? "" : ",") + file;
    return joined;
}

// The ids of a set of classes, in order, joined by ",".
std::string joinedIds(const std::set<std::string>& ids) {
    std::string joined;
    for (const auto& id : ids) joined += (joined.empty() ? "" : ",") + id;
    return joined;
}

// The course homework list's name for the results of its publishes.
std::string courseHomeworkListOf(const std::string& courseId) { return "course homework of " + courseId; }

// The row of `id` among `rows`; null when none.
Json rowWithId(const Json& rows, const std::string& id) {
    for (const auto& row : rows)
        if (store_action::sameField(valueFor(row, "id")) == id) return row;
    return nullptr;
}

// The user's starred homework, to its end: the homework listed there or not.
void readStar(const Lookup& lookup, std::function<void(Read)> told) {
    const std::string hwId = lookup.entry.item;
    store_action::readToItsEnd(homeworkListOf(lookup.session.userId(), {{"flag", "3"}}), [hwId, told](Read read) {
        read.item = Json{{"starred", rowWithId(read.rows, hwId)}};
        told(std::move(read));
    });
}

Json projectStar(const Json& item) { return Json{{"star", valueFor(item, "starred").is_object() ? "1" : "0"}}; }

// The user's own answer to the homework, as its answers list gives it: a list of hand-in rows.
void readHandIn(const Lookup& lookup, std::function<void(Read)> told) {
    store_action::read(routes::homeworkAnswers, {lookup.session.userId(), lookup.entry.item},
                       HomeworkStore::pageQuery(1), [told](const Json* reply) {
                           Read read;
                           read.whole = reply && reply->is_array() &&
                                        std::all_of(reply->begin(), reply->end(), [](const Json& row) { return row.is_object(); });
                           if (read.whole) read.item = Json{{"answers", *reply}};
                           told(std::move(read));
                       });
}

// The files of the hand-in the rows show ("" for none): a hand-in row lists them under
// "answers", an earlier form of the list gives the files themselves. A file without its kind
// or size, or files that are no list, leave it unread (null).
Json projectHandIn(const Json& item) {
    const Json none{{"files", nullptr}};
    const Json& rows = valueFor(item, "answers");
    if (!rows.is_array()) return none;
    std::vector<std::string> files;
    auto add = [&files](const Json& file) {
        const std::string kind = visibleTextOf(file, "fileType"), size = visibleTextOf(file, "size");
        if (kind.empty() || size.empty()) return false;
        files.push_back(kind + ":" + size);
        if (kind != "audio") return true;
        const std::string duration = visibleTextOf(file, "duration");
        if (duration.empty()) return false;
        files.push_back("duration:" + duration);
        return true;
    };
    for (const auto& row : rows) {
        if (!row.contains("answers")) {
            if (!add(row)) return none;
            continue;
        }
        if (!row["answers"].is_array()) return none;
        for (const auto& file : row["answers"])
            if (!add(file)) return none;
    }
    return Json{{"files", joinedFiles(std::move(files))}};
}

// The files a hand-in's form carries, as projectHandIn reads them on the service.
std::string filesOfForm(const HttpMultipartForm& form) {
    std::vector<std::string> files;
    for (const auto& part : form.parts()) {
        const auto size = std::to_string(part.file.empty() ? part.bytes.size() : part.fileSize);
        if (part.name == "amr") files.push_back("audio:" + size);
        else if (part.name == "image") files.push_back("image:" + size);
        else if (part.name == "duration") files.push_back("duration:" + part.bytes);
    }
    return joinedFiles(std::move(files));
}

// A homework of the user's homework list as a publish's lookup compares it.
Json projectHomework(const Json& row) {
    const auto orNull = [](const Json& value) { return isNoValue(value) ? Json() : value; };
    return Json{{"teacherId", orNull(valueFor(row, "teacherId"))},
                {"content", orNull(valueFor(row, "content"))},
                {"stdCount", orNull(valueFor(row, "stdCount"))}};
}

// A course homework of its course's list as a publish's lookup compares it.
Json projectCourseHomework(const Json& row) {
    const auto orNull = [](const Json& value) { return isNoValue(value) ? Json() : value; };
    return Json{{"title", orNull(valueFor(row, "title"))}, {"content", orNull(valueFor(row, "content"))}};
}

// The course's homework, to its end (its rows come in no order of their ids): the homework
// listed there, or null.
void readAssigned(const Lookup& lookup, std::function<void(Read)> told) {
    const std::string hwId = lookup.entry.item;
    store_action::readToItsEnd(courseHomeworkOf(textOf(lookup.entry.record, "courseId"), lookup.session.userId()),
                          [hwId, told](Read read) {
                              read.item = Json{{"homework", rowWithId(read.rows, hwId)}};
                              told(std::move(read));
                          });
}

// The classes a course homework is assigned to, ids in order; unread (null) when it is not
// listed, or its classes are no list or one without an id.
Json projectAssigned(const Json& item) {
    const Json none{{"classes", nullptr}};
    const Json& targets = valueFor(valueFor(item, "homework"), "shareTargets");
    if (!targets.is_array()) return none;
    std::set<std::string> ids;
    for (const auto& target : targets) {
        const std::string id = visibleTextOf(target, "id");
        if (id.empty()) return none;
        ids.insert(id);
    }
    return Json{{"classes", joinedIds(ids)}};
}

// The user's sheet of the test: every question with its id.
void readSheet(const Lookup& lookup, std::function<void(Read)> told) {
    store_action::read(routes::testSheet, {lookup.session.userId(), lookup.entry.item}, nullptr,
                       [told](const Json* reply) {
                           Read read;
                           read.whole = reply && reply->is_array() && !reply->empty() &&
                                        std::all_of(reply->begin(), reply->end(), [](const Json& question) {
                                            return question.is_object() && !visibleTextOf(question, "id").empty();
                                        });
                           if (read.whole) read.item = Json{{"questions", *reply}};
                           told(std::move(read));
                       });
}

// Each question's answer on the sheet: "" for a question the sheet gives none (no
// "stdAnswer"), null for an answer that is there without a value.
Json projectSheet(const Json& item) {
    Json state = Json::object();
    for (const auto& question : valueFor(item, "questions")) {
        const std::string id = visibleTextOf(question, "id");
        if (id.empty()) continue;
        state[id] = question.contains("stdAnswer") ? answerText(question["stdAnswer"]) : Json("");
    }
    return state;
}

}  // namespace

namespace homework_actions {

using store_action::Action;
using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;

namespace {

// A late outcome goes to the store and its screens; an unknown past the bound is offered in
// the store's words. A composer closes once its send went (`offer(true)`): a late "not taken"
// is told when no composer waits for it any more.
constexpr auto later = &store_action::storeLater<HomeworkStore>;
Offer offer(bool screenCloses = false) { return store_action::storeOffer<HomeworkStore>(screenCloses); }

}  // namespace

// A star is a toggle: the user's starred homework, read to its end, lists it or not.
const Action star("homework", "star", routes::homeworkStar, Proof::State,
                  Check{.toggle = true,
                        .read = [](const Lookup& l, auto told) { readStar(l, told); },
                        .project = &projectStar,
                        .applied = [](const Lookup& l, const Json& found,
                                      auto told) { HomeworkStore::shared().starFound(l, found, told); }},
                  later, offer());
// A hand-in: the user's own answer on the service is the one sent (its files by kind and size).
const Action handIn("homework", "hand in", routes::homeworkHandIn, Proof::State,
                    Check{.read = [](const Lookup& l, auto told) { readHandIn(l, told); },
                          .project = &projectHandIn,
                          .applied = [](const Lookup& l, const Json& found,
                                        auto told) { HomeworkStore::shared().handInFound(l, found, told); }},
                    later, [] {
                        // The recording and pictures are kept while the outcome is open:
                        // past the bound they can go again as they went.
                        Offer kept = offer();
                        kept.keepsFiles = true;
                        return kept;
                    }());
// A homework: the user's homework newer than the newest before the send, with its text and
// its recipients' count.
const Action publish(
    "homework", "publish", routes::homeworkPublish, Proof::NewRow,
    Check{.baseline = [](const ActionSession& session, const Entry&,
                         std::function<void(Json)> told) { store_action::newestId(homeworkListOf(session.userId()), told); },
          .read = [](const Lookup& l,
                     auto told) { store_action::readNewer(homeworkListOf(l.session.userId()), l.entry, told); },
          .project = &projectHomework,
          .list = [](const Entry& e) { return "homework of " + e.userId; },
          .applied = [](const Lookup& l, const Json& found,
                        auto told) { HomeworkStore::shared().publishFound(l, found, told); }},
    later, offer(true));
// A course homework: the course's homework newer than the newest before the send, under
// its title and text.
const Action publishCourse(
    "homework", "publish course", routes::courseHomeworkPublish, Proof::NewRow,
    Check{.baseline =
              [](const ActionSession& session, const Entry& entry, std::function<void(Json)> told) {
                  store_action::newestId(courseHomeworkOf(textOf(entry.record, "courseId"), session.userId()), told);
              },
          .read =
              [](const Lookup& l, auto told) {
                  store_action::readNewer(courseHomeworkOf(textOf(l.entry.record, "courseId"), l.session.userId()),
                                          l.entry, told);
              },
          .project = &projectCourseHomework,
          .list = [](const Entry& e) { return courseHomeworkListOf(textOf(e.record, "courseId")); },
          .applied = [](const Lookup& l, const Json& found,
                        auto told) { HomeworkStore::shared().coursePublishFound(l, found, told); }},
    later, offer(true));
// Classes assigned: the course homework's classes on the service, as asked or as before.
const Action assign("homework", "assign", routes::courseHomeworkAssign, Proof::State,
                    Check{.read = [](const Lookup& l, auto told) { readAssigned(l, told); },
                          .project = &projectAssigned,
                          .applied = [](const Lookup& l, const Json& found,
                                        auto told) { HomeworkStore::shared().assignFound(l, found, told); }},
                    later, offer(true));
// A course homework deleted: the course's homework, read to its end, no longer lists it. Its
// removal of a homework an unknown publish made settles that publish.
const Action removeCourse(
    "homework", "delete course", routes::courseHomeworkDelete, Proof::Gone,
    Check{.read =
              [](const Lookup& l, auto told) {
                  store_action::readToItsEnd(courseHomeworkOf(textOf(l.entry.record, "courseId"), l.session.userId()),
                                        told);
              },
          .list = [](const Entry& e) { return courseHomeworkListOf(textOf(e.record, "courseId")); },
          .applied = [](const Lookup& l, const Json&, auto told) { HomeworkStore::shared().deleteFound(l, told); }},
    later, offer());
// A test's answers: the user's sheet holds each answer sent.
const Action answerTest("homework", "answer test", routes::testAnswer, Proof::State,
                        Check{.read = [](const Lookup& l, auto told) { readSheet(l, told); },
                              .project = &projectSheet,
                              .applied = [](const Lookup& l, const Json& found,
                                            auto told) { HomeworkStore::shared().answersFound(l, found, told); }},
                        later, offer());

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

bool HomeworkStore::starring(const std::string& hwId) const { return store_action::onItsWay(homework_actions::star, hwId); }

bool HomeworkStore::handingIn(const std::string& hwId) const {
    return store_action::onItsWay(homework_actions::handIn, hwId);
}

bool HomeworkStore::assigning(const std::string& hwId) const {
    return store_action::onItsWay(homework_actions::assign, hwId);
}

bool HomeworkStore::deletingCourse(const std::string& hwId) const {
    return store_action::onItsWay(homework_actions::removeCourse, hwId);
}

bool HomeworkStore::answering(const std::string& examId) const {
    return store_action::onItsWay(homework_actions::answerTest, examId);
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
    // The outcome tells what changed: the answers taken, else the homework's row.
    const bool answers = change.kind == HomeworkChange::Kind::TestAnswered;
    StoreOutcome told = store_action::outcome(
        StoreOutcome::Kind::Done, session,
        answers ? Json{{"answers", change.answers}, {"completes", change.completes}} : row);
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
    // A toggle: the state it asks for, against the state the screen showed.
    request.asked = {{"star", star ? "1" : "0"}};
    request.before = {{"star", star ? "0" : "1"}};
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

void HomeworkStore::starFound(const Lookup& lookup, const Json&, std::function<void(Json)> told) {
    const bool star = textOf(valueFor(lookup.entry.record, "asked"), "star") == "1";
    told(applied(lookup.session, {HomeworkChange::Kind::Starred, lookup.entry.item}, true, Json{{"star", star}}).fields);
}

// ---- Hand in

void HomeworkStore::handIn(const std::string& hwId, FormParts parts, Done done) {
    using namespace store_action;
    const std::string url = routes::homeworkHandIn.url({signedInUserId(), hwId});
    // The form is made once: what it carries is what the lookup compares.
    auto form = std::make_shared<HttpMultipartForm>();
    if (parts) parts(*form);
    Request request;
    request.item = hwId;
    request.url = url.empty() ? url : url + "?default=false";
    if (request.url.empty()) request.values = {signedInUserId(), hwId};
    request.options.timeout = kSendTimeout;
    request.options.multipart = [form](HttpMultipartForm& target) { target.appendParts(*form); };
    // The user's answer on the service is then these files; before, none (unless the store
    // saw the homework answered already: then what was there is not known here).
    request.asked = {{"files", filesOfForm(*form)}};
    auto held = record(hwId);
    if (!held || !held->answered()) request.before = {{"files", ""}};
    // Its words, for the person's choice past the bound.
    if (held && held->content) request.record = {{"title", *held->content}};
    const HomeworkChange handedIn{HomeworkChange::Kind::HandedIn, hwId};
    send(
        homework_actions::handIn, std::move(request),
        [this, handedIn](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(applied(session, handedIn));
        },
        std::move(done));
}

void HomeworkStore::handInFound(const Lookup& lookup, const Json&, std::function<void(Json)> told) {
    told(applied(lookup.session, {HomeworkChange::Kind::HandedIn, lookup.entry.item}).fields);
}

// ---- Publish

void HomeworkStore::publish(const std::string& content, const std::string& dateline, int recipients, FormParts parts,
                            Done done) {
    using namespace store_action;
    // Its row for the homework list, but for its id.
    const Json row = {{"content", content},
                      {"dateline", dateline},
                      {"submitCount", "0"},
                      {"stdCount", std::to_string(recipients)},
                      {"readed", "1"}};
    const std::string userId = signedInUserId();
    Request request;
    request.item = kNewHomeworkItem;
    request.values = {userId};
    request.options.timeout = kSendTimeout;
    request.options.multipart = std::move(parts);
    // The service answers the new homework's id as bare text.
    request.options.plainReply = true;
    request.record = {{"row", row}};
    // What the list shows of it: its teacher, its text and how many it went to.
    request.expect = {{"teacherId", userId}, {"content", content}, {"stdCount", std::to_string(recipients)}};
    send(
        homework_actions::publish, std::move(request),
        [this, row](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            const std::string body = bodyOf(reply);
            if (!isPublishedReply(body)) return finish(refusal(session, reply));
            StoreOutcome told = published(session, row, body, true);
            told.result = body;
            finish(std::move(told));
        },
        std::move(done));
}

StoreOutcome HomeworkStore::published(const ActionSession& session, const Json& row, const std::string& id, bool apply) {
    Json listed = row;
    listed["id"] = id;
    return applied(session, {HomeworkChange::Kind::Published, id}, apply, listed);
}

void HomeworkStore::publishFound(const Lookup& lookup, const Json& found, std::function<void(Json)> told) {
    told(published(lookup.session, valueFor(lookup.entry.record, "row"), visibleTextOf(found, "id"), true).fields);
}

// ---- Course homework

void HomeworkStore::publishCourseHomework(const std::string& courseId, const std::string& title,
                                          const std::string& content, FormParts parts, Done done) {
    using namespace store_action;
    Request request;
    request.item = courseId;
    request.values = {courseId};
    request.options.timeout = kSendTimeout;
    request.options.multipart = std::move(parts);
    // The service answers the new homework's id as bare text; "0" is a refusal.
    request.options.plainReply = true;
    request.record = {{"courseId", courseId}};
    request.expect = {{"title", title}, {"content", content}};
    send(
        homework_actions::publishCourse, std::move(request),
        [this, courseId, title](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            const std::string id = bodyOf(reply);
            if (integerValue(id) == 0) return finish(refusal(session, reply));
            StoreOutcome told = coursePublished(session, courseId, title, true);
            told.result = id;
            finish(std::move(told));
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

void HomeworkStore::coursePublishFound(const Lookup& lookup, const Json&, std::function<void(Json)> told) {
    const Json& record = lookup.entry.record;
    told(coursePublished(lookup.session, textOf(record, "courseId"), visibleTextOf(valueFor(record, "expect"), "title"),
                         true)
             .fields);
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
    std::set<std::string> asked = classesOf(record);
    const std::set<std::string> before = asked;
    for (const auto& id : idsOf(abolishIds)) asked.erase(id);
    for (const auto& id : idsOf(publishIds)) asked.insert(id);
    Json chosen = Json::array();
    for (const auto& schoolClass : classes) chosen.push_back(schoolClass.raw);
    // What it is sent again from: the homework as listed and the classes chosen.
    request.record = {{"courseId", courseId}, {"homework", record}, {"classes", chosen},
                      {"wire", {{"abolishIds", abolishIds}, {"publishIds", publishIds}}}};
    request.asked = {{"classes", joinedIds(asked)}};
    request.before = {{"classes", joinedIds(before)}};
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

void HomeworkStore::assignFound(const Lookup& lookup, const Json& found, std::function<void(Json)> told) {
    const Json targets = valueFor(valueFor(found, "homework"), "shareTargets");
    told(applied(lookup.session, {HomeworkChange::Kind::CourseHomeworkAssigned, lookup.entry.item}, true,
                 Json{{"shareTargets", targets}})
             .fields);
}

void HomeworkStore::deleteCourseHomework(const CourseHomework& homework, Done done) {
    using namespace store_action;
    const std::string courseId = textOf(homework.raw, "courseId"), hwId = textOf(homework.raw, "id");
    Request request;
    request.item = hwId;
    request.values = {hwId};
    request.param = {{"courseId", courseId}};
    request.record = {{"courseId", courseId}, {"homework", homework.raw}};
    // The homework as listed: a publish whose outcome is unknown and that made it is settled
    // by its removal.
    request.removed = homework.raw;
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

void HomeworkStore::deleteFound(const Lookup& lookup, std::function<void(Json)> told) {
    told(applied(lookup.session, {HomeworkChange::Kind::CourseHomeworkDeleted, lookup.entry.item}).fields);
}

// ---- Tests

void HomeworkStore::answerTest(const std::string& examId, const Json& answers, bool completes, Done done,
                               const std::string& title) {
    using namespace store_action;
    Request request;
    request.item = examId;
    request.values = {signedInUserId()};
    request.param = {{"answers", answers.dump()}, {"examId", examId}};
    request.record = {{"answers", answers}, {"completes", completes}, {"title", title}};
    // The sheet then holds each answer as sent, where it held none before.
    request.asked = sheetState(answers, false);
    request.before = sheetState(answers, true);
    // An earlier send of this test's answers found taken: what it handed in goes no more.
    request.revise = [](const std::vector<Settled>& earlier, Json& param, Json& record) {
        Json left = Json::array();
        for (const auto& answer : valueFor(record, "answers")) {
            const std::string id = visibleTextOf(answer, "id");
            const bool taken = std::any_of(earlier.begin(), earlier.end(), [&](const Settled& each) {
                const Json& held = valueFor(valueFor(each.entry.record, "asked"), id);
                return each.outcome.done() && !held.is_null() && held == answerText(valueFor(answer, "answer"));
            });
            if (!taken) left.push_back(answer);
        }
        if (left.empty()) return false;
        param["answers"] = left.dump();
        record["answers"] = left;
        record["asked"] = sheetState(left, false);
        record["before"] = sheetState(left, true);
        return true;
    };
    HomeworkChange answered{HomeworkChange::Kind::TestAnswered, examId};
    answered.answers = answers;
    answered.completes = completes;
    send(
        homework_actions::answerTest, std::move(request),
        [this, answered](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (textOf(reply.json(), "result") != "success") return finish(refusal(session, reply));
            finish(applied(session, answered));
        },
        std::move(done));
}

void HomeworkStore::answerTest(const std::string& examId, const std::vector<TestAnswer>& answers, bool completes,
                               Done done, const std::string& title) {
    Json records = Json::array();
    for (const auto& answer : answers) records.push_back(answer.json());
    answerTest(examId, records, completes, std::move(done), title);
}

void HomeworkStore::answersFound(const Lookup& lookup, const Json&, std::function<void(Json)> told) {
    const Json& record = lookup.entry.record;
    HomeworkChange answered{HomeworkChange::Kind::TestAnswered, lookup.entry.item};
    answered.answers = valueFor(record, "answers");
    answered.completes = valueFor(record, "completes") == true;
    answered.foundLater = true;
    told(applied(lookup.session, answered).fields);
}

// ---- Outcomes that come late, and those that stay unknown

void HomeworkStore::settledLater(const ActionSession& session, const store_action::Entry& entry,
                                 const StoreOutcome& outcome) {
    // What the service took was applied as the lookup found it; the screen that sent it
    // and is still open hears how it ended.
    if (outcome.unknown()) return;
    HomeworkChange settled{HomeworkChange::Kind::Settled, entry.item};
    settled.done = outcome.done();
    publishChange(session, std::move(settled));
}

std::string HomeworkStore::describe(const store_action::Entry& entry) {
    using store_action::inWords;
    const Json& record = entry.record;
    // Files published cannot be sent again from what the journal keeps: nothing is offered for
    // them. A hand-in's files are kept.
    if (entry.action == homework_actions::star.name())
        return localized(textOf(valueFor(record, "asked"), "star") == "1" ? "给作业加星标" : "取消作业星标");
    if (entry.action == homework_actions::publish.name())
        return store_action::keptPartsOf(entry)
                   ? inWords("作业“%@”", "一项作业", visibleTextOf(valueFor(record, "row"), "content"))
                   : std::string();
    if (entry.action == homework_actions::publishCourse.name())
        return store_action::keptPartsOf(entry)
                   ? inWords("作业“%@”", "一项作业", visibleTextOf(valueFor(record, "expect"), "title"))
                   : std::string();
    if (entry.action == homework_actions::assign.name())
        return inWords("布置作业“%@”", "布置一项作业", visibleTextOf(valueFor(record, "homework"), "title"));
    if (entry.action == homework_actions::removeCourse.name())
        return inWords("删除作业“%@”", "删除一项作业", visibleTextOf(valueFor(record, "homework"), "title"));
    if (entry.action == homework_actions::answerTest.name())
        return inWords("测验“%@”的答案", "一份测验答案", visibleTextOf(record, "title"));
    if (entry.action == homework_actions::handIn.name())
        return inWords("作业“%@”的答案", "一份作业答案", visibleTextOf(record, "title"));
    return "";
}

void HomeworkStore::sendAgain(const store_action::Entry& entry, Done done) {
    const Json& record = entry.record;
    if (entry.action == homework_actions::star.name())
        return star(entry.item, textOf(valueFor(record, "asked"), "star") == "1", std::move(done));
    if (entry.action == homework_actions::publish.name()) {
        const Json& row = valueFor(record, "row");
        return publish(visibleTextOf(row, "content"), visibleTextOf(row, "dateline"),
                       static_cast<int>(integerValue(valueFor(row, "stdCount"))), store_action::keptPartsOf(entry),
                       std::move(done));
    }
    if (entry.action == homework_actions::publishCourse.name()) {
        const Json& expect = valueFor(record, "expect");
        return publishCourseHomework(textOf(record, "courseId"), visibleTextOf(expect, "title"),
                                     visibleTextOf(expect, "content"), store_action::keptPartsOf(entry), std::move(done));
    }
    if (entry.action == homework_actions::assign.name()) {
        std::vector<SchoolClass> classes;
        for (const auto& chosen : valueFor(record, "classes")) classes.push_back(SchoolClass::fromJson(chosen));
        const Json& wire = valueFor(record, "wire");
        return assignCourseHomework(CourseHomework::fromJson(valueFor(record, "homework")), textOf(wire, "abolishIds"),
                                    textOf(wire, "publishIds"), classes, std::move(done));
    }
    if (entry.action == homework_actions::removeCourse.name())
        return deleteCourseHomework(CourseHomework::fromJson(valueFor(record, "homework")), std::move(done));
    if (entry.action == homework_actions::answerTest.name())
        return answerTest(entry.item, valueFor(record, "answers"), valueFor(record, "completes") == true,
                          std::move(done), visibleTextOf(record, "title"));
    // Its files as they went (the send path sends nothing again when they are not kept so).
    if (entry.action == homework_actions::handIn.name())
        return handIn(entry.item, store_action::keptPartsOf(entry), std::move(done));
}
