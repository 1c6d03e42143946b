#pragma once

// The homework's and the tests' store: the actions on homework (star, hand in, publish), on
// course homework (publish, assign to classes, delete) and on a test's answers, in one place
// for every screen that shows them. An action is sent once for the user who took it and
// applied whether or not its screen is still open; every open screen that shows the item
// hears one change and redraws, and the screen that took it hears its outcome for what only
// it shows (its overlay, its alert, leaving).
//
// Nothing of these actions is kept on the device across runs: the lists, the details and
// the answer sheets load afresh from the service when they open.

#include "shell/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class HttpMultipartForm;
}

// One change, as every screen showing the item applies it.
struct HomeworkChange {
    enum class Kind {
        Starred,                  // `itemId`: the homework; `fields`: "star" ("1" starred, "0" not)
        HandedIn,                 // `itemId`: the homework the user answered
        Read,                     // `itemId`: the homework whose content came to the user
        Published,                // `itemId`: the new homework; `fields`: its row for the homework list
        CourseHomeworkPublished,  // `itemId`: the course; `fields`: "title"
        CourseHomeworkAssigned,   // `itemId`: the course homework; `fields`: "shareTargets"
        CourseHomeworkDeleted,    // `itemId`: the course homework
        TestAnswered,             // `itemId`: the test; `fields`: "answers" (the records), "completes"
    };
    Kind kind;
    std::string itemId;
    platform::Json fields = platform::Json::object();
};

// A multipart form as a composer sends it.
using FormParts = std::function<void(platform::HttpMultipartForm& form)>;

class HomeworkStore {
public:
    using Done = store_action::Done;

    static HomeworkStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<HomeworkChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once, on the main thread, whoever is signed in by then (StoreOutcome::current says
    // whether that user still is).

    // Stars the homework `hwId` (`star` true) or takes the star away.
    void star(const std::string& hwId, bool star, Done done);
    // Hands in the user's answer to homework `hwId`.
    void handIn(const std::string& hwId, FormParts parts, Done done);
    // The content of homework `hwId` came to the signed-in user, which reads it on the
    // service: every list showing it drops its unread mark, whether or not the screen that
    // asked is still open.
    void contentRead(const std::string& hwId);
    // Publishes a homework; `row` is its row for the homework list but for its id ("content",
    // "dateline", "stdCount", ...). `draftId` names this homework while its composer has it
    // (a second 发布 after a failure is looked up before it goes again). Done: `fields` is
    // the row with the new homework's id.
    void publish(const platform::Json& row, const std::string& draftId, FormParts parts, Done done);
    // Publishes a course homework titled `title` to course `courseId`. Done: the subject
    // grid hears "publishNewHM", the tab bar "reloadTimer".
    void publishCourseHomework(const std::string& courseId, const std::string& title, const std::string& content,
                               const std::string& draftId, FormParts parts, Done done);
    // Assigns the course homework `record` to the classes `publishIds` and withdraws it from
    // `abolishIds` (ids joined by ","); `shareTargets` is its class list once done.
    void assignCourseHomework(const platform::Json& record, const std::string& abolishIds,
                              const std::string& publishIds, const platform::Json& shareTargets, Done done);
    // Deletes the course homework `record`.
    void deleteCourseHomework(const platform::Json& record, Done done);
    // Hands in the answer records `answers` to test `examId`; `completes`: no question is
    // left unanswered once they are in.
    void answerTest(const std::string& examId, const platform::Json& answers, bool completes, Done done);

    // True while `action` ("star", "hand in", "publish", "publish course", "assign",
    // "delete", "answer") on `itemId` is on its way.
    bool running(const std::string& action, const std::string& itemId = "") const;

    // The lookups of the actions (after a lost reply, at the next start, sign-in and pull).
    void lookUpStar(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpHandIn(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpPublish(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpPublishCourse(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpAssign(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpDeleteCourse(const store_action::Lookup& lookup, store_action::Finish finish);
    void lookUpAnswerTest(const store_action::Lookup& lookup, store_action::Finish finish);

    // A homework publish's answer: the new homework's id, digits that are not all "0".
    static bool isPublishedReply(const std::string& body);

private:
    HomeworkStore() = default;
    void publishChange(const ActionSession& session, HomeworkChange change);
    // Applies a change for `session` (unless a newer action overtook the lookup that found
    // it) and gives the outcome that tells it.
    StoreOutcome applied(const ActionSession& session, HomeworkChange change, bool apply = true);
    StoreOutcome published(const ActionSession& session, const platform::Json& row, const std::string& id, bool apply);
    StoreOutcome coursePublished(const ActionSession& session, const std::string& courseId, const std::string& title,
                                 bool apply);

    ChangeFeed<HomeworkChange> changes_;
};

// The actions on homework and tests, as the send path knows them.
namespace homework_actions {
extern const store_action::Action star;
extern const store_action::Action handIn;
extern const store_action::Action publish;
extern const store_action::Action publishCourse;
extern const store_action::Action assign;
extern const store_action::Action removeCourse;
extern const store_action::Action answerTest;
}  // namespace homework_actions
