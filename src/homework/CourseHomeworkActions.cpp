#include "homework/CourseHomeworkActions.h"

#include "homework/HomeworkLookups.h"

#include "core/Routes.h"

#include <set>

using namespace platform;
using namespace homework_lookups;
using store_action::idsOf;
using store_action::signedInUserId;

namespace {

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

// The course's homework, to its end (its rows come in no order of their ids): the homework
// listed there, or null.
void readAssigned(const store_action::Lookup& lookup, std::function<void(store_action::Read)> told) {
    const std::string hwId = lookup.entry.item;
    store_action::readToItsEnd(courseHomeworkOf(textOf(lookup.entry.record, "courseId"), lookup.session.userId()),
                          [hwId, told](store_action::Read read) {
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

void assignFound(const store_action::Lookup& lookup, const Json& found, std::function<void(Json)> told) {
    const Json targets = valueFor(valueFor(found, "homework"), "shareTargets");
    told(HomeworkStore::shared()
             .applied(lookup.session, {HomeworkChange::Kind::CourseHomeworkAssigned, lookup.entry.item}, true,
                      Json{{"shareTargets", targets}})
             .fields);
}

void deleteFound(const store_action::Lookup& lookup, std::function<void(Json)> told) {
    told(HomeworkStore::shared()
             .applied(lookup.session, {HomeworkChange::Kind::CourseHomeworkDeleted, lookup.entry.item})
             .fields);
}

// An assignment whose outcome stayed unknown, in words for the person's choice, and sent
// again as the person chose. Its screen closes once it went: a late "not taken" is told.
store_action::Offer assignOffer() {
    return store_action::Offer{
        .describe =
            [](const store_action::Entry& entry) {
                return store_action::inWords("布置作业“%@”", "布置一项作业",
                                             visibleTextOf(valueFor(entry.record, "homework"), "title"));
            },
        .again =
            [](const store_action::Entry& entry, store_action::Done done) {
                const Json& record = entry.record;
                std::vector<SchoolClass> classes;
                for (const auto& chosen : valueFor(record, "classes")) classes.push_back(SchoolClass::fromJson(chosen));
                const Json& wire = valueFor(record, "wire");
                CourseHomeworkActions::assignCourseHomework(CourseHomework::fromJson(valueFor(record, "homework")),
                                                            textOf(wire, "abolishIds"), textOf(wire, "publishIds"),
                                                            classes, std::move(done));
            }};
}

store_action::Offer deleteOffer() {
    return store_action::Offer{
        .describe =
            [](const store_action::Entry& entry) {
                return store_action::inWords("删除作业“%@”", "删除一项作业",
                                             visibleTextOf(valueFor(entry.record, "homework"), "title"));
            },
        .again =
            [](const store_action::Entry& entry, store_action::Done done) {
                CourseHomeworkActions::deleteCourseHomework(
                    CourseHomework::fromJson(valueFor(entry.record, "homework")), std::move(done));
            }};
}

}  // namespace

namespace homework_actions {

// Classes assigned: the course homework's classes on the service, as asked or as before.
const store_action::Action assign("homework", "assign", routes::courseHomeworkAssign, store_action::Proof::State,
                    store_action::Check{.read = [](const store_action::Lookup& l, auto told) { readAssigned(l, told); },
                          .project = &projectAssigned,
                          .applied = [](const store_action::Lookup& l, const Json& found,
                                        auto told) { assignFound(l, found, told); }},
                    store_action::storeLater<HomeworkStore>, assignOffer());
// A course homework deleted: the course's homework, read to its end, no longer lists it. Its
// removal of a homework an unknown publish made settles that publish.
const store_action::Action removeCourse(
    "homework", "delete course", routes::courseHomeworkDelete, store_action::Proof::Gone,
    store_action::Check{.read =
              [](const store_action::Lookup& l, auto told) {
                  store_action::readToItsEnd(courseHomeworkOf(textOf(l.entry.record, "courseId"), l.session.userId()),
                                        told);
              },
          .list = [](const store_action::Entry& e) { return courseHomeworkListOf(textOf(e.record, "courseId")); },
          .applied = [](const store_action::Lookup& l, const Json&, auto told) { deleteFound(l, told); }},
    store_action::storeLater<HomeworkStore>, deleteOffer());

}  // namespace homework_actions

void CourseHomeworkActions::assignCourseHomework(const CourseHomework& homework, const std::string& abolishIds,
                                                 const std::string& publishIds,
                                                 const std::vector<SchoolClass>& classes, store_action::Done done) {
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
        [hwId, shareTargets](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(HomeworkStore::shared().applied(session, {HomeworkChange::Kind::CourseHomeworkAssigned, hwId}, true,
                                                   Json{{"shareTargets", shareTargets}}));
        },
        std::move(done));
}

void CourseHomeworkActions::deleteCourseHomework(const CourseHomework& homework, store_action::Done done) {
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
        [deleted](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(HomeworkStore::shared().applied(session, deleted));
        },
        std::move(done));
}

bool CourseHomeworkActions::assigning(const std::string& hwId) {
    return store_action::onItsWay(homework_actions::assign, hwId);
}

bool CourseHomeworkActions::deletingCourse(const std::string& hwId) {
    return store_action::onItsWay(homework_actions::removeCourse, hwId);
}
