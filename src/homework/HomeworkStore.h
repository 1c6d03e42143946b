#pragma once

// The homework's and the tests' store: the homework the open screens show, and the actions
// on homework (star, hand in, publish), on course homework (publish, assign to classes,
// delete) and on a test's answers, in one place for every screen that shows them.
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
#include "core/FilterChoice.h"
#include "core/HandIn.h"
#include "core/Homework.h"
#include "core/RecordList.h"
#include "core/Pupil.h"
#include "core/Question.h"
#include "core/SchoolClass.h"
#include "core/Subject.h"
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
    HandInList(std::string homeworkId, bool answeredOnly)
        : homeworkId_(std::move(homeworkId)), answeredOnly_(answeredOnly) {}
    std::string homeworkId_;
    bool answeredOnly_;
    std::vector<HandIn> rows_;
    std::size_t received_ = 0;
};

// What a page of a homework list brought.
struct HomeworkPage {
    // The reply was a page of the list; otherwise the list stays as it was.
    bool taken = false;
    // How many rows the reply held (malformed ones too): what a footer compares with its
    // page size.
    std::size_t received = 0;
    // For a page the store read: the service answered (the request did not fail on the way)
    // and the answer was still wanted; `nothing`: it came without a body.
    bool replied = false;
    bool nothing = false;
    // The answer came after another user signed in, or after the list was asked for its
    // first page again (or emptied) since: nobody's any more, the list stays as it was.
    bool overtaken = false;
    // A first page asked again became the list (a course's list takes it only when its first
    // row is new).
    bool replaced = false;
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
        // `itemId`: what an action was on (a homework, a test, a course, or kNewHomeworkItem
        // for one being published) whose outcome the person was told was not known yet, and which a later
        // lookup found; `done` says how it ended.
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

// What a read a screen asked for brought (HomeworkStore's reads for the screens).
template <class Records>
struct HomeworkRead {
    // The answer read, when it was of the read's kind.
    std::optional<Records> records;
    // The request failed on the way.
    bool failed = false;
    // Another user signed in meanwhile: nothing was taken.
    bool overtaken = false;
};

// A page of course groups to read for the test screens.
struct ExamQuery {
    int page = 1;
    FilterPicks filters;
    // The search text, when it is a search.
    std::string search;
    // The school lessons (the lesson search) rather than the tests.
    bool lessons = false;
};

// A multipart form as a composer sends it.
using FormParts = std::function<void(platform::HttpMultipartForm& form)>;

class HomeworkStore {
public:
    using Done = store_action::Done;

    static HomeworkStore& shared();

    // The rows a page of a course's homework list asks for.
    static constexpr int kCoursePageSize = 10;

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
    HomeworkPage take(HomeworkList& list, const platform::Json& reply, bool firstPage);
    // Reads a page of `list` (a student's "全部" or "星标", or the list of the other roles)
    // from the service for the signed-in user and takes it as take() does. Told once, on the
    // main thread, while the list is held, with what the list took; an answer that comes
    // after another sign-in, or after the list was asked for its first page again or emptied
    // (clear()), is told overtaken and not taken. Not sent (and never told) without network
    // or an address: the request is then false. cancel() on the request: nobody is told.
    using PageLoaded = std::function<void(const HomeworkPage& page)>;
    ServiceRequest loadPage(const std::shared_ptr<HomeworkList>& list, const HomeworkLoad& load, PageLoaded loaded);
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
    HomeworkPage takeCourse(CourseHomeworkList& list, const platform::Json& reply);
    // Takes the course's first page again: the list becomes the page only when its first row
    // is new (a homework, or values of one, the list does not hold); true when it did.
    bool takeCourseRefresh(CourseHomeworkList& list, const platform::Json& reply, HomeworkPage& page);
    // Reads page `page` of course `courseId`'s homework into `list` for the signed-in user:
    // a further page as takeCourse() takes it, or (`firstPage`) the first page again as
    // takeCourseRefresh() does (`replaced` says whether it became the list). Told as
    // loadPage() tells. False when nothing could be sent (no network); a course id that
    // cannot be part of the address is told, later, as a request that failed on the way.
    bool loadCoursePage(const std::shared_ptr<CourseHomeworkList>& list, const std::string& courseId, int page,
                        bool firstPage, PageLoaded loaded);

    // A new list of who answered homework `homeworkId`, empty.
    static std::shared_ptr<HandInList> makeHandInList(const std::string& homeworkId, bool answeredOnly);
    // Reads page `page` of the hand-ins of the list's homework for the signed-in user and
    // puts the rows after the listed ones (each pupil once; with `answeredOnly` those without
    // answers left out). Told as loadPage() tells (`taken` false also for a reply that is no
    // page of hand-ins); false when nothing could be sent (no network or no address).
    ServiceRequest loadHandIns(const std::shared_ptr<HandInList>& list, int page, PageLoaded loaded);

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

    // ---- What the homework screens read as they open, each answer read once into the
    // records the screen shows (the store keeps none of them but the content). A read is
    // told once, on the main thread, whatever became of it (HomeworkRead), unless cancel()ed.
    // Not sent (and never told) without network or when an id cannot be part of the
    // address: the request is then false.
    template <class Records>
    using Loaded = std::function<void(const HomeworkRead<Records>& read)>;

    // The lists of a course homework's chooser and of its class assignment.
    enum class Choices {
        Subjects,  // the user's subjects
        Courses,   // the user's courses of the subject `ownerId`
        Classes,   // the classes of the course `ownerId`
    };
    // Their rows, each read into a class record (a subject and a course come with an id and
    // a name as a class does); an answer that is no list has none.
    static ServiceRequest loadChoices(Choices list, const std::string& ownerId, double timeout,
                                      Loaded<std::vector<SchoolClass>> loaded);
    // The subjects of the subject grid; an answer that is no list is none of its kind.
    static ServiceRequest loadSubjects(Loaded<std::vector<Subject>> loaded);
    // The teachers the homework list can be filtered by; as none of its kind unless a list.
    static ServiceRequest loadTeachers(Loaded<std::vector<Person>> loaded);
    // The signed-in user's own answer to homework `hwId`; as none of its kind unless a list.
    static ServiceRequest loadOwnAnswer(const std::string& hwId, Loaded<HandIn> loaded);
    // The content of homework `hwId`, taken as takeContent() takes it, also when nobody
    // waits for it any more.
    ServiceRequest loadContent(const std::string& hwId, Loaded<Content> loaded);
    // The classes the user sends homework to, the pupils of class `classId`, and the pupils
    // named `name` (an answer without a body finds nobody); each as none of its kind unless
    // a list of them.
    static ServiceRequest loadRecipientClasses(Loaded<std::vector<SchoolClass>> loaded);
    static ServiceRequest loadClassPupils(const std::string& classId, Loaded<std::vector<Pupil>> loaded);
    static ServiceRequest searchPupils(const std::string& name, Loaded<std::vector<Pupil>> loaded);

    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once, on the main thread, whoever is signed in by then (StoreOutcome::current says
    // whether that user still is).

    // Stars the homework `hwId` (`star` true) or takes the star away.
    void star(const std::string& hwId, bool star, Done done);
    // Hands in the user's answer to homework `hwId`.
    void handIn(const std::string& hwId, FormParts parts, Done done);
    // The homework `hwId` was read by the signed-in user: the lists showing it as unread
    // drop their mark.
    void contentRead(const std::string& hwId);
    // Publishes a homework of the text `content`, written at `dateline`, to `recipients`
    // people; the lists show it, read and with no hand-in yet, once the service gives its id.
    // An action on the user's homework being written (kNewHomeworkItem), whose form is what
    // it sends: the same sent again after a failure is looked up before it goes again; other
    // content goes once the earlier has settled. Done: `fields` is its row for the homework
    // list.
    static constexpr const char* kNewHomeworkItem = "new homework";
    void publish(const std::string& content, const std::string& dateline, int recipients, FormParts parts, Done done);
    // Publishes a course homework titled `title` to course `courseId`: an action on the
    // course, whose form is what it sends (as publish). Done: the subject grid hears
    // "publishNewHM", the tab bar "reloadTimer".
    void publishCourseHomework(const std::string& courseId, const std::string& title, const std::string& content,
                               FormParts parts, Done done);
    // Assigns the course homework to the classes `publishIds` and withdraws it from
    // `abolishIds` (ids joined by ","); `classes` are its classes once done, in order.
    void assignCourseHomework(const CourseHomework& homework, const std::string& abolishIds,
                              const std::string& publishIds, const std::vector<SchoolClass>& classes, Done done);
    // Deletes the course homework.
    void deleteCourseHomework(const CourseHomework& homework, Done done);
    // Hands in the answer records `answers` to test `examId` (titled `title`); `completes`: no
    // question is left unanswered once they are in. Answers an earlier send of the test was
    // found to have handed in (its outcome not known until this send) do not go again.
    void answerTest(const std::string& examId, const platform::Json& answers, bool completes, Done done,
                    const std::string& title = "");
    // The same for answers as a sheet holds them.
    void answerTest(const std::string& examId, const std::vector<TestAnswer>& answers, bool completes, Done done,
                    const std::string& title = "");

    // True while the action on the item is on its way (whatever its content): the star of
    // the homework, its hand-in, its assignment, the course's delete, the test's answers.
    bool starring(const std::string& hwId) const;
    bool handingIn(const std::string& hwId) const;
    bool assigning(const std::string& hwId) const;
    bool deletingCourse(const std::string& hwId) const;
    bool answering(const std::string& examId) const;

    // ---- The test screens' reads

    // Each reads for the signed-in user with the tests' 15-second limit and is told once, on
    // the main thread, while that user is still signed in; an answer that comes after another
    // sign-in goes to `earlier` instead (the screen takes its overlay down). The request is
    // false when nothing was sent (no network, an id that cannot be one segment of the
    // address); cancel() on it: nobody is told.
    static constexpr double kTestReadTimeout = 15;

    // The pupils who completed test `examId`: the rows that are records, in order (none for
    // a reply that is no list); nothing when the read failed on the way.
    ServiceRequest readTestPupils(const std::string& examId,
                                  std::function<void(const std::optional<std::vector<Person>>& pupils)> told,
                                  std::function<void()> earlier);

    // What a test screen's read brought: the record read from the answer, or nothing when
    // the read failed on the way or the answer was none of its kind.
    template <class Record>
    using TestTold = std::function<void(const std::optional<Record>& read)>;

    // The filter picker's options from `route` (the open lessons' options are everyone's;
    // the others' are asked for `owner`).
    ServiceRequest readFilterOptions(const Route& route, const std::string& owner, bool openLessons,
                                     TestTold<FilterOptions> told, std::function<void()> earlier);
    // The course groups asked for a page of the test list and the search.
    static constexpr int kExamGroupsPerPage = 15;
    // A page of the signed-in user's tests (the test list, the search) or school lessons (the
    // search), for the screen to take into the groups it holds when the page arrives.
    ServiceRequest readExamPage(const ExamQuery& query, TestTold<ExamPage> told, std::function<void()> earlier);
    // The questions of test `examId` as `answerer` answered them; an empty list or no body is
    // a sheet without questions, anything but a list none.
    ServiceRequest readTestSheet(const std::string& answerer, const std::string& examId,
                                 TestTold<std::vector<Question>> told, std::function<void()> earlier);

    // What a lookup found done (after a lost reply, at the next start, sign-in and pull) is
    // applied for its session as the reply would have been; `told` hears what changed.
    using Found = std::function<void(platform::Json fields)>;
    void starFound(const store_action::Lookup& lookup, const platform::Json& found, Found told);
    void handInFound(const store_action::Lookup& lookup, const platform::Json& found, Found told);
    void publishFound(const store_action::Lookup& lookup, const platform::Json& found, Found told);
    void coursePublishFound(const store_action::Lookup& lookup, const platform::Json& found, Found told);
    void assignFound(const store_action::Lookup& lookup, const platform::Json& found, Found told);
    void deleteFound(const store_action::Lookup& lookup, Found told);
    void answersFound(const store_action::Lookup& lookup, const platform::Json& found, Found told);
    // An outcome a later lookup found: the screens still open hear it (HomeworkChange::Settled).
    void settledLater(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome);
    // An action whose outcome stayed unknown, in words for the person's choice ("" when what it
    // sent cannot be sent again), and sent again as the person chose.
    static std::string describe(const store_action::Entry& entry);
    void sendAgain(const store_action::Entry& entry, Done done);

    // What a paged read of the homework routes asks for: page `page` of the usual size,
    // with the list's filter when it has one ("flag", "teacherId").
    static platform::Json pageQuery(int page, const std::string& flag = "", const std::string& teacherIds = "");

    // A homework publish's answer: the new homework's id, digits that are not all "0".
    static bool isPublishedReply(const std::string& body);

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
    // The course homework `rows` (as a page merged them), each read into its record: the list.
    void listCourseRows(CourseHomeworkList& list, const platform::Json& rows);
    // Applies a change for `session` (unless a newer action overtook the lookup that found
    // it) and gives the outcome that tells it.
    StoreOutcome applied(const ActionSession& session, HomeworkChange change, bool apply = true,
                         const platform::Json& row = platform::Json());
    StoreOutcome published(const ActionSession& session, const platform::Json& row, const std::string& id, bool apply);
    StoreOutcome coursePublished(const ActionSession& session, const std::string& courseId, const std::string& title,
                                 bool apply);

    ChangeFeed<HomeworkChange> changes_;
    HomeworkList::Rows rows_;
    std::vector<std::weak_ptr<HomeworkList>> lists_;
    CourseHomeworkList::Rows courseRows_;
    std::vector<std::weak_ptr<CourseHomeworkList>> courseLists_;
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
