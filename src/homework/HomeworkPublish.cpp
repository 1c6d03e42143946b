#include "homework/HomeworkPublish.h"

#include "homework/HomeworkLookups.h"

#include "core/InternationalControl.h"
#include "core/Routes.h"

#include "platform/NotificationCenter.h"

#include <algorithm>
#include <cctype>

using namespace platform;
using namespace homework_lookups;
using store_action::signedInUserId;

namespace {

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

// The homework the service made, as the lists show it.
StoreOutcome published(const ActionSession& session, const Json& row, const std::string& id) {
    Json listed = row;
    listed["id"] = id;
    return HomeworkStore::shared().applied(session, {HomeworkChange::Kind::Published, id}, true, listed);
}

// The course's new homework: the subject grid and the tab bar hear it.
StoreOutcome coursePublished(const ActionSession& session, const std::string& courseId, const std::string& title) {
    StoreOutcome told = HomeworkStore::shared().applied(session, {HomeworkChange::Kind::CourseHomeworkPublished, courseId},
                                                        true, Json{{"title", title}});
    if (session.current()) {
        auto& center = NotificationCenter::defaultCenter();
        center.postNotification("publishNewHM");
        center.postNotification("reloadTimer");
    }
    return told;
}

void publishFound(const store_action::Lookup& lookup, const Json& found, std::function<void(Json)> told) {
    told(published(lookup.session, valueFor(lookup.entry.record, "row"), visibleTextOf(found, "id")).fields);
}

void coursePublishFound(const store_action::Lookup& lookup, const Json&, std::function<void(Json)> told) {
    const Json& record = lookup.entry.record;
    told(coursePublished(lookup.session, textOf(record, "courseId"), visibleTextOf(valueFor(record, "expect"), "title"))
             .fields);
}

// A publish whose outcome stayed unknown, in words for the person's choice, and sent again
// as the person chose: its pictures and voice are kept beside the journal while its outcome
// is open. Its composer closes once it went: a late "not taken" is told.
store_action::Offer publishOffer() {
    return store_action::Offer{
        .describe =
            [](const store_action::Entry& entry) {
                return store_action::inWords("作业“%@”", "一项作业",
                                             visibleTextOf(valueFor(entry.record, "row"), "content"));
            },
        .again =
            [](const store_action::Entry& entry, store_action::Done done) {
                const Json& row = valueFor(entry.record, "row");
                HomeworkPublish::publish(visibleTextOf(row, "content"), visibleTextOf(row, "dateline"),
                                         static_cast<int>(integerValue(valueFor(row, "stdCount"))),
                                         store_action::keptPartsOf(entry), std::move(done));
            },
        .keepsFiles = true};
}

store_action::Offer coursePublishOffer() {
    return store_action::Offer{
        .describe =
            [](const store_action::Entry& entry) {
                return store_action::inWords("作业“%@”", "一项作业",
                                             visibleTextOf(valueFor(entry.record, "expect"), "title"));
            },
        .again =
            [](const store_action::Entry& entry, store_action::Done done) {
                const Json& expect = valueFor(entry.record, "expect");
                HomeworkPublish::publishCourseHomework(textOf(entry.record, "courseId"), visibleTextOf(expect, "title"),
                                                       visibleTextOf(expect, "content"),
                                                       store_action::keptPartsOf(entry), std::move(done));
            },
        .keepsFiles = true};
}

}  // namespace

namespace homework_actions {

// A homework: the user's homework newer than the newest before the send, with its text and
// its recipients' count.
const store_action::Action publish(
    "homework", "publish", routes::homeworkPublish, store_action::Proof::NewRow,
    store_action::Check{.baseline = [](const ActionSession& session, const store_action::Entry&,
                         std::function<void(Json)> told) { store_action::newestId(homeworkListOf(session.userId()), told); },
          .read = [](const store_action::Lookup& l,
                     auto told) { store_action::readNewer(homeworkListOf(l.session.userId()), l.entry, told); },
          .project = &projectHomework,
          .list = [](const store_action::Entry& e) { return "homework of " + e.userId; },
          .applied = [](const store_action::Lookup& l, const Json& found,
                        auto told) { publishFound(l, found, told); }},
    store_action::storeLater<HomeworkStore>, publishOffer());
// A course homework: the course's homework newer than the newest before the send, under
// its title and text.
const store_action::Action publishCourse(
    "homework", "publish course", routes::courseHomeworkPublish, store_action::Proof::NewRow,
    store_action::Check{.baseline =
              [](const ActionSession& session, const store_action::Entry& entry, std::function<void(Json)> told) {
                  store_action::newestId(courseHomeworkOf(textOf(entry.record, "courseId"), session.userId()), told);
              },
          .read =
              [](const store_action::Lookup& l, auto told) {
                  store_action::readNewer(courseHomeworkOf(textOf(l.entry.record, "courseId"), l.session.userId()),
                                          l.entry, told);
              },
          .project = &projectCourseHomework,
          .list = [](const store_action::Entry& e) { return courseHomeworkListOf(textOf(e.record, "courseId")); },
          .applied = [](const store_action::Lookup& l, const Json& found,
                        auto told) { coursePublishFound(l, found, told); }},
    store_action::storeLater<HomeworkStore>, coursePublishOffer());

}  // namespace homework_actions

void HomeworkPublish::publish(const std::string& content, const std::string& dateline, int recipients,
                              FormParts parts, store_action::Done done) {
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
        [row](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            const std::string body = bodyOf(reply);
            if (!isPublishedReply(body)) return finish(refusal(session, reply));
            StoreOutcome told = published(session, row, body);
            told.result = body;
            finish(std::move(told));
        },
        std::move(done));
}

void HomeworkPublish::publishCourseHomework(const std::string& courseId, const std::string& title,
                                            const std::string& content, FormParts parts,
                                            store_action::Done done) {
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
        [courseId, title](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            const std::string id = bodyOf(reply);
            if (integerValue(id) == 0) return finish(refusal(session, reply));
            StoreOutcome told = coursePublished(session, courseId, title);
            told.result = id;
            finish(std::move(told));
        },
        std::move(done));
}

bool HomeworkPublish::isPublishedReply(const std::string& body) {
    const std::string text = trimmed(body);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    return text.find_first_not_of('0') != std::string::npos;
}
