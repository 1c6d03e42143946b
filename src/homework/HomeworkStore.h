#pragma once

// The homework's and the tests' store: the homework the open screens show, in one place for
// every screen that shows them, and the effects that change it. The actions stand beside it,
// each with its lookup: a student's star and hand-in (HomeworkStudentActions.h), publishing
// homework and course homework (HomeworkPublish.h), assigning and deleting course homework
// (CourseHomeworkActions.h) and a test's answers (TestAnswers.h); the reads of the screens
// are HomeworkReads.h.
//
// A homework is a record read once from the row that brought it (core/Homework.h), kept
// by its id with the content its details read; a screen holds a list of the store (ordered
// ids) and draws each row from its record, keeping no copy of its own. An action is sent
// once for the user who took it and applied here once, whether or not its screen is still
// open; every open screen that shows the homework hears one change naming it and redraws
// from the record, and the screen that took it hears its outcome for what only it shows
// (its overlay, its alert, leaving).
//
// Nothing of these is kept on the device across runs: the lists, the details and the
// answer sheets load afresh from the service when they open.

#include "core/Exam.h"
#include "core/HandIn.h"
#include "core/Homework.h"
#include "core/RecordList.h"
#include "core/Question.h"
#include "core/SchoolClass.h"
#include "store/PageRead.h"
#include "store/ServiceRequest.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class HttpMultipartForm;
}

// A list of homework.
class HomeworkList : public RecordList<Homework> {
public:
    enum class Kind {
        All,      // a student's "全部"
        Starred,  // a student's "星标"
        Plain,    // the list of the other roles, without tabs
        Item,     // the one homework of a details screen
        Named,    // the homework another list's rows name (the notification centre's events)
    };
    Kind kind() const { return kind_; }
    // The rows still unread (a homework listed twice counts twice).
    int unreadCount() const;

private:
    friend class HomeworkStore;
    friend class HomeworkReads;
    HomeworkList(Kind kind, const Rows& rows) : RecordList(rows), kind_(kind) {}
    Kind kind_;
    // Counts the first pages asked for the list and its clear()s: a reply asked for before
    // the latest of them is not taken.
    int loads_ = 0;
};

// The homework of a course, as its list shows it.
class CourseHomeworkList : public RecordList<CourseHomework> {
private:
    friend class HomeworkStore;
    friend class HomeworkReads;
    using RecordList::RecordList;
    // As a homework list's.
    int loads_ = 0;
};

// Who answered one homework (the hand-in statistics), in the order the pages give them.
class HandInList {
public:
    const std::vector<HandIn>& rows() const { return rows_; }
    const std::string& homeworkId() const { return homeworkId_; }
    // Only the rows with answers are kept (the notification centre's list).
    bool answeredOnly() const { return answeredOnly_; }
    // The rows the service sent so far, kept or not: the next page follows them.
    std::size_t received() const { return received_; }

private:
    friend class HomeworkStore;
    friend class HomeworkReads;
    HandInList(std::string homeworkId, bool answeredOnly)
        : homeworkId_(std::move(homeworkId)), answeredOnly_(answeredOnly) {}
    std::string homeworkId_;
    bool answeredOnly_;
    std::vector<HandIn> rows_;
    std::size_t received_ = 0;
};

// The course groups of the test list or of the search, in the order the pages give them: a
// course with its tests, or with its lessons in the lesson search.
class ExamGroupList {
public:
    const std::vector<ExamGroup>& groups() const { return groups_; }

private:
    friend class HomeworkStore;
    friend class HomeworkReads;
    ExamGroupList() = default;
    std::vector<ExamGroup> groups_;
};

// A page of a homework list to read from the service.
struct HomeworkLoad {
    // The page asked for; `firstPage`: in place of the listed rows.
    int page = 1;
    bool firstPage = false;
    // The teachers whose homework the list shows (ids joined by ","), empty for all.
    std::string teacherIds;
};

// One change, as every screen showing the item hears it. For the homework and the course
// homework the store's record says what it is now.
struct HomeworkChange {
    enum class Kind {
        Starred,                  // `itemId`: the homework, starred or not
        HandedIn,                 // `itemId`: the homework the user answered
        Read,                     // `itemId`: the homework whose content came to the user
        Published,                // `itemId`: the new homework
        CourseHomeworkPublished,  // `itemId`: the course that has a new homework
        CourseHomeworkAssigned,   // `itemId`: the course homework, now with its new classes
        CourseHomeworkDeleted,    // `itemId`: the course homework, gone from every list
        TestAnswered,             // `itemId`: the test; `answers`, `completes` and `foundLater`
        // `itemId`: what an action was on (a homework, a test, a course, or
        // HomeworkPublish::kNewHomeworkItem for one being published) whose outcome the person
        // was told was not known yet, and which a later lookup found; `done` says how it ended.
        Settled,
    };
    Kind kind;
    std::string itemId;
    // Settled: the service took it, and what it made is applied already; false: it never
    // took it.
    bool done = false;
    // TestAnswered: the answer records as they were sent, and whether they complete the test.
    platform::Json answers = platform::Json::array();
    std::vector<TestAnswer> testAnswers() const { return TestAnswer::listOf(answers); }
    bool completes = false;
    // TestAnswered: a lookup found them, not the send's reply.
    bool foundLater = false;
};

// A multipart form as a composer sends it.
using FormParts = std::function<void(platform::HttpMultipartForm& form)>;

class HomeworkStore {
public:
    static HomeworkStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<HomeworkChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // ---- Homework and lists

    // A new list of that kind for a screen, empty.
    std::shared_ptr<HomeworkList> makeList(HomeworkList::Kind kind);
    // The record of a homework; null when the store holds none.
    std::shared_ptr<const Homework> record(const std::string& id) const;
    // Takes a page of a homework list into `list`, read by the one list merge: only rows
    // that name themselves and show something, each read once into a record. The first page
    // (`firstPage`) becomes the list; a further one comes after its rows, a homework listed
    // already taking the page's values in its place. A row of a homework the store holds
    // keeps what the page gives no value for. A reply that is no page changes nothing.
    PageResult take(HomeworkList& list, const platform::Json& reply, bool firstPage);
    // The homework `id` at `row` of the list (past the end: last), as a screen puts back a
    // row; nothing when the store holds no record of it.
    void insert(HomeworkList& list, std::size_t row, const std::string& id);
    // Takes every row of the homework out of the list.
    void remove(HomeworkList& list, const std::string& id);
    // Drops the list's rows from `from` on; emptying it overtakes a load on its way.
    void clear(HomeworkList& list, std::size_t from = 0);
    // The list holds the one homework `id` (a details screen's).
    void hold(HomeworkList& list, const std::string& id);
    // The list holds the homework the rows of another list name, by id and, where a row
    // tells it, its star; a homework the store holds keeps the star it has.
    void holdNamed(HomeworkList& list, const std::vector<std::pair<std::string, std::optional<bool>>>& homework);

    // A new list of a course's homework for a screen, empty.
    std::shared_ptr<CourseHomeworkList> makeCourseList();
    std::shared_ptr<const CourseHomework> courseRecord(const std::string& id) const;
    void clear(CourseHomeworkList& list) {
        list.ids_.clear();
        ++list.loads_;
    }
    // Takes a further page of a course's homework after the list's rows, as take() does.
    PageResult takeCourse(CourseHomeworkList& list, const platform::Json& reply);
    // Takes the course's first page again: the list becomes the page only when its first row
    // is new (a homework, or values of one, the list does not hold); then the whole list
    // moved, else nothing did.
    PageResult takeCourseRefresh(CourseHomeworkList& list, const platform::Json& reply);
    // Takes a page of a homework's hand-ins (no body: a page without rows) after the list's
    // rows by the one page merge: a pupil, named by the uid, listed already takes the page's
    // values in its place (keeping what the page gives no value for), the others come after;
    // in a list of answers only, a row without answers is left out. A reply that is no page
    // leaves the list as it was.
    PageResult takeHandIns(HandInList& list, const platform::Json& reply);

    // ---- The tests' lists of course groups

    // Takes a page of course groups (`lessons`: each with its lessons, else with its tests)
    // by the one page merge: only groups that keep a test or lesson with an id. A group names
    // no id, so none takes another's place: the first page (`firstPage`) becomes the list, a
    // further one comes after its groups. A reply that is no page, and no body, leave the
    // list as it was.
    PageResult takeExamPage(ExamGroupList& list, const platform::Json& reply, bool lessons, bool firstPage);
    void clear(ExamGroupList& list) { list.groups_.clear(); }
    // The test `examId` of the list has one more pupil who completed it (a count that is none
    // counts from 0): where the list shows it (section, row), or nothing when it does not.
    std::optional<std::pair<std::size_t, std::size_t>> countCompleted(ExamGroupList& list, const std::string& examId);
    // What the content of a homework was.
    enum class Content {
        Nothing,     // no body: nothing to show
        NoHomework,  // another kind of reply: the details stay as after a failed load
        Gone,        // the service refused it: the homework is no more
        Taken,       // its description, files and hand-in are in the record
    };
    // The content of homework `hwId` came to the signed-in user (a reply of its content
    // route), which reads it on the service: every list showing it drops its unread mark,
    // whether or not the screen that asked is still open.
    Content takeContent(const std::string& hwId, const ServiceReply& reply);
    // The homework `hwId` was read by the signed-in user: the lists showing it as unread
    // drop their mark.
    void contentRead(const std::string& hwId);

    // ---- Effects: the one way the actions change the records and the lists

    // Applies a change for `session` (unless a newer action overtook the lookup that found
    // it: `apply` false) and gives the outcome that tells it: the answers taken, else `row`.
    StoreOutcome applied(const ActionSession& session, HomeworkChange change, bool apply = true,
                         const platform::Json& row = platform::Json());
    // An outcome a later lookup found: the screens still open hear it (HomeworkChange::Settled).
    void settledLater(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome);

private:
    HomeworkStore() = default;
    void publishChange(const ActionSession& session, HomeworkChange change);
    // The record of `id` to change: a copy of the held one (or a new one of that id),
    // put in place by keep().
    Homework editable(const std::string& id) const;
    void keep(Homework homework);
    // Writes the change into the homework's record, for the session's user.
    void applyToRecord(const ActionSession& session, const HomeworkChange& change, const platform::Json& row);
    // Drops the records no live list holds.
    void prune();

    ChangeFeed<HomeworkChange> changes_;
    HomeworkList::Rows rows_;
    std::vector<std::weak_ptr<HomeworkList>> lists_;
    CourseHomeworkList::Rows courseRows_;
    std::vector<std::weak_ptr<CourseHomeworkList>> courseLists_;
};
