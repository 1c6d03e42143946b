#include "homework/HomeworkStore.h"

#include "core/Records.h"

#include "platform/NotificationCenter.h"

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

std::string key(const std::string& action, const std::string& itemId) { return action + " " + itemId; }

std::string bodyOf(const ServiceReply& reply) {
    return reply.json().is_string() ? trimmed(reply.json().get<std::string>()) : std::string();
}

}  // namespace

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
    return running_.running(key(action, itemId));
}

void HomeworkStore::publishChange(const ActionSession& session, HomeworkChange change) {
    // What it would show belongs to the user it was sent for.
    if (session.current()) changes_.publish(change);
}

StoreOutcome HomeworkStore::applied(const ActionSession& session, HomeworkChange change) {
    StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Done, session, change.fields);
    publishChange(session, std::move(change));
    return told;
}

bool HomeworkStore::star(const std::string& hwId, bool star, Done done) {
    using namespace store_action;
    const HomeworkChange starred{HomeworkChange::Kind::Starred, hwId, Json{{"star", star ? "1" : "0"}}};
    SendOptions options;
    options.timeout = kStarTimeout;
    return send(
        running_, key("star", hwId), routes::homeworkStar, {signedInUserId(), hwId}, Json{{"flag", star ? "1" : "0"}},
        options,
        [this, starred](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(applied(session, starred));
        },
        // A lost answer: the user's starred homework lists it when the star was taken.
        [this, hwId, star, starred](const ActionSession& session, Finish finish) {
            findInPages(routes::homeworkList, {session.userId()}, Json{{"flag", "3"}}, "page", kListPage, kPagesLookedAt,
                        [hwId](const Json& row) { return textOf(row, "id") == hwId; },
                        [this, session, star, starred, finish](bool read, const Json* row) {
                            if (!read || (row != nullptr) != star) return finish(outcome(StoreOutcome::Kind::Failed, session));
                            finish(applied(session, starred));
                        });
        },
        std::move(done));
}

void HomeworkStore::contentRead(const std::string& hwId) {
    if (!hwId.empty()) publishChange(ActionSession(), {HomeworkChange::Kind::Read, hwId});
}

bool HomeworkStore::handIn(const std::string& hwId, FormParts parts, Done done) {
    using namespace store_action;
    const std::string url = routes::homeworkHandIn.url({signedInUserId(), hwId});
    SendOptions options;
    options.timeout = kSendTimeout;
    options.multipart = std::move(parts);
    const HomeworkChange handedIn{HomeworkChange::Kind::HandedIn, hwId};
    return send(
        running_, key("hand in", hwId), routes::homeworkHandIn, url.empty() ? url : url + "?default=false", nullptr,
        options,
        [this, handedIn](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(applied(session, handedIn));
        },
        // A lost answer: the homework's content says whether the user has answered it.
        [this, hwId, handedIn](const ActionSession& session, Finish finish) {
            read(routes::homeworkContent, {session.userId(), hwId}, nullptr,
                 [this, session, handedIn, finish](const Json* reply) {
                     if (reply && integerValue(textOf(*reply, "isAnswered")) != 0) return finish(applied(session, handedIn));
                     finish(outcome(StoreOutcome::Kind::Failed, session));
                 });
        },
        std::move(done));
}

bool HomeworkStore::publish(const Json& row, FormParts parts, Done done) {
    using namespace store_action;
    SendOptions options;
    options.timeout = kSendTimeout;
    options.multipart = std::move(parts);
    // The service answers the new homework's id as bare text.
    options.plainReply = true;
    auto published = [this, row](const ActionSession& session, const std::string& id) {
        Json listed = row;
        listed["id"] = id;
        return applied(session, {HomeworkChange::Kind::Published, id, listed});
    };
    return send(
        running_, key("publish", ""), routes::homeworkPublish, {signedInUserId()}, nullptr, options,
        [published](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            const std::string body = bodyOf(reply);
            if (!isPublishedReply(body)) return finish(refusal(session, reply));
            finish(published(session, body));
        },
        // A lost answer: the user's newest homework holds it, under its text, when it went out.
        // A homework of a voice or pictures alone cannot be told from another.
        [row, published](const ActionSession& session, Finish finish) {
            const std::string content = textOf(row, "content");
            if (content.empty()) return finish(outcome(StoreOutcome::Kind::Failed, session));
            read(routes::homeworkList, {session.userId()}, Json{{"page", "1"}, {"limit", std::to_string(kListPage)}},
                 [session, content, published, finish](const Json* reply) {
                     if (reply && reply->is_array())
                         for (const auto& listed : *reply)
                             if (textOf(listed, "content") == content) return finish(published(session, textOf(listed, "id")));
                     finish(outcome(StoreOutcome::Kind::Failed, session));
                 });
        },
        std::move(done));
}

bool HomeworkStore::publishCourseHomework(const std::string& courseId, const std::string& title,
                                          const std::string& content, FormParts parts, Done done) {
    using namespace store_action;
    SendOptions options;
    options.timeout = kSendTimeout;
    options.multipart = std::move(parts);
    // The service answers the new homework's id as bare text; "0" is a refusal.
    options.plainReply = true;
    auto published = [this, courseId, title](const ActionSession& session) {
        StoreOutcome told = applied(session, {HomeworkChange::Kind::CourseHomeworkPublished, courseId, Json{{"title", title}}});
        if (session.current()) {
            auto& center = NotificationCenter::defaultCenter();
            center.postNotification("publishNewHM");
            center.postNotification("reloadTimer");
        }
        return told;
    };
    return send(
        running_, key("publish course", courseId), routes::courseHomeworkPublish, {courseId}, nullptr, options,
        [published](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (integerValue(bodyOf(reply)) == 0) return finish(refusal(session, reply));
            finish(published(session));
        },
        // A lost answer: the course's newest homework holds it, under its title and text.
        [courseId, title, content, published](const ActionSession& session, Finish finish) {
            read(routes::courseHomework, {courseId, session.userId()},
                 Json{{"pageNum", "1"}, {"limit", std::to_string(kListPage)}},
                 [session, title, content, published, finish](const Json* reply) {
                     if (reply && reply->is_array())
                         for (const auto& listed : *reply)
                             if (textOf(listed, "title") == title && textOf(listed, "content") == content)
                                 return finish(published(session));
                     finish(outcome(StoreOutcome::Kind::Failed, session));
                 });
        },
        std::move(done));
}

bool HomeworkStore::assignCourseHomework(const Json& record, const std::string& abolishIds,
                                         const std::string& publishIds, const Json& shareTargets, Done done) {
    using namespace store_action;
    const std::string courseId = textOf(record, "courseId"), hwId = textOf(record, "id");
    const Json param{{"abolishIds", abolishIds},
                     {"publishIds", publishIds},
                     {"type", "course_homework"},
                     {"uid", signedInUserId()}};
    auto assigned = [this, hwId](const ActionSession& session, const Json& targets) {
        return applied(session, {HomeworkChange::Kind::CourseHomeworkAssigned, hwId, Json{{"shareTargets", targets}}});
    };
    return send(
        running_, key("assign", hwId), routes::courseHomeworkAssign, {courseId, hwId}, param, {},
        // A "success" that reads false is the service refusing the change.
        [assigned, shareTargets](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(assigned(session, shareTargets));
        },
        // A lost answer: the homework's classes on the service say whether the change was made.
        [courseId, hwId, abolishIds, publishIds, assigned](const ActionSession& session, Finish finish) {
            findInPages(routes::courseHomework, {courseId, session.userId()}, Json::object(), "pageNum", kListPage,
                        kPagesLookedAt, [hwId](const Json& row) { return textOf(row, "id") == hwId; },
                        [session, abolishIds, publishIds, assigned, finish](bool read, const Json* row) {
                            if (!read || !row) return finish(outcome(StoreOutcome::Kind::Failed, session));
                            std::set<std::string> classes;
                            for (const auto& target : valueFor(*row, "shareTargets")) classes.insert(textOf(target, "id"));
                            for (const auto& id : idsOf(publishIds))
                                if (!classes.count(id)) return finish(outcome(StoreOutcome::Kind::Failed, session));
                            for (const auto& id : idsOf(abolishIds))
                                if (classes.count(id)) return finish(outcome(StoreOutcome::Kind::Failed, session));
                            finish(assigned(session, valueFor(*row, "shareTargets")));
                        });
        },
        std::move(done));
}

bool HomeworkStore::deleteCourseHomework(const Json& record, Done done) {
    using namespace store_action;
    const std::string courseId = textOf(record, "courseId"), hwId = textOf(record, "id");
    const HomeworkChange deleted{HomeworkChange::Kind::CourseHomeworkDeleted, hwId};
    return send(
        running_, key("delete", hwId), routes::courseHomeworkDelete, {hwId}, Json{{"courseId", courseId}}, {},
        // Only a "success" that reads true is a delete; false is the service refusing.
        [this, deleted](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(applied(session, deleted));
        },
        // A lost answer: the homework is deleted when the course no longer lists it.
        [this, courseId, hwId, deleted](const ActionSession& session, Finish finish) {
            findInPages(routes::courseHomework, {courseId, session.userId()}, Json::object(), "pageNum", kListPage,
                        kPagesLookedAt, [hwId](const Json& row) { return textOf(row, "id") == hwId; },
                        [this, session, deleted, finish](bool read, const Json* row) {
                            if (read && !row) return finish(applied(session, deleted));
                            finish(outcome(StoreOutcome::Kind::Failed, session));
                        });
        },
        std::move(done));
}

bool HomeworkStore::answerTest(const std::string& examId, const Json& answers, bool completes, Done done) {
    using namespace store_action;
    const HomeworkChange answered{HomeworkChange::Kind::TestAnswered, examId,
                                  Json{{"answers", answers}, {"completes", completes}}};
    return send(
        running_, key("answer", examId), routes::testAnswer, {signedInUserId()},
        Json{{"answers", answers.dump()}, {"examId", examId}}, {},
        [this, answered](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (textOf(reply.json(), "result") != "success") return finish(refusal(session, reply));
            finish(applied(session, answered));
        },
        // A lost answer: the user's sheet holds an answer to every question sent when they
        // were taken.
        [this, examId, answers, answered](const ActionSession& session, Finish finish) {
            read(routes::testSheet, {session.userId(), examId}, nullptr,
                 [this, session, answers, answered, finish](const Json* reply) {
                     if (!reply || !reply->is_array() || reply->empty())
                         return finish(outcome(StoreOutcome::Kind::Failed, session));
                     std::set<std::string> stored;
                     for (const auto& question : *reply)
                         if (question.is_object() && question.contains("stdAnswer")) stored.insert(textOf(question, "id"));
                     for (const auto& record : answers)
                         if (!stored.count(textOf(record, "id"))) return finish(outcome(StoreOutcome::Kind::Failed, session));
                     finish(applied(session, answered));
                 });
        },
        std::move(done));
}
