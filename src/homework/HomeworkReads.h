#pragma once

// What the homework and test screens read of the service: the pages of the homework lists
// (taken into the store's lists), the hand-ins, and the answers a screen reads as it opens,
// each read once into records for the screen.

#include "homework/HomeworkStore.h"

#include "core/Exam.h"
#include "core/FilterChoice.h"
#include "core/HandIn.h"
#include "core/Pupil.h"
#include "core/Question.h"
#include "core/SchoolClass.h"
#include "core/Subject.h"
#include "store/PageRead.h"
#include "store/ServiceRequest.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a read a screen asked for brought (HomeworkReads).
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

class HomeworkReads {
public:
    // The rows a page of a course's homework list asks for.
    static constexpr int kCoursePageSize = 10;

    // Reads a page of `list` (a student's "全部" or "星标", or the list of the other roles)
    // from the service for the signed-in user and takes it as HomeworkStore::take does. Told once, on the
    // main thread, while the list is held, with what the list took; an answer that comes
    // after another sign-in, or after the list was asked for its first page again or emptied
    // (HomeworkStore::clear), is told overtaken and not taken. Not sent (and never told) without network
    // or an address: the request is then false. cancel() on the request: nobody is told.
    using PageLoaded = pages::Told;
    static ServiceRequest loadPage(const std::shared_ptr<HomeworkList>& list, const HomeworkLoad& load,
                                   PageLoaded loaded);

    // Reads page `page` of course `courseId`'s homework into `list` for the signed-in user:
    // a further page as HomeworkStore::takeCourse takes it, or (`firstPage`) the first page again as
    // HomeworkStore::takeCourseRefresh does (the whole list moved when it became the list). Told as
    // loadPage() tells. False when nothing could be sent (no network); a course id that
    // cannot be part of the address is told, later, as a request that failed on the way.
    static bool loadCoursePage(const std::shared_ptr<CourseHomeworkList>& list, const std::string& courseId, int page,
                        bool firstPage, PageLoaded loaded);

    // A new list of who answered homework `homeworkId`, empty.
    static std::shared_ptr<HandInList> makeHandInList(const std::string& homeworkId, bool answeredOnly);
    // Reads page `page` of the hand-ins of the list's homework for the signed-in user and
    // puts the rows after the listed ones (each pupil once; with `answeredOnly` those without
    // answers left out). Told as loadPage() tells (`taken` false also for a reply that is no
    // page of hand-ins); false when nothing could be sent (no network or no address).
    static ServiceRequest loadHandIns(const std::shared_ptr<HandInList>& list, int page, PageLoaded loaded);

    // ---- What the homework screens read as they open, each answer read once into the
    // records the screen shows (the store keeps none of them but the content, HomeworkStore::takeContent). A read is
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
    // The content of homework `hwId`, taken as HomeworkStore::takeContent takes it, also when nobody
    // waits for it any more.
    static ServiceRequest loadContent(const std::string& hwId, Loaded<HomeworkStore::Content> loaded);
    // The classes the user sends homework to, the pupils of class `classId`, and the pupils
    // named `name` (an answer without a body finds nobody); each as none of its kind unless
    // a list of them.
    static ServiceRequest loadRecipientClasses(Loaded<std::vector<SchoolClass>> loaded);
    static ServiceRequest loadClassPupils(const std::string& classId, Loaded<std::vector<Pupil>> loaded);
    static ServiceRequest searchPupils(const std::string& name, Loaded<std::vector<Pupil>> loaded);

    // ---- The test screens' reads

    // Each reads for the signed-in user with the tests' 15-second limit and is told once, on
    // the main thread, while that user is still signed in; an answer that comes after another
    // sign-in goes to `earlier` instead (the screen takes its overlay down). The request is
    // false when nothing was sent (no network, an id that cannot be one segment of the
    // address), except for the pupils, the sheet and the filter options: an id of theirs that
    // cannot be one segment is told on the next turn as a read that failed. cancel() on it:
    // nobody is told.
    static constexpr double kTestReadTimeout = 15;

    // The pupils who completed test `examId`: the rows that are records, in order (none for
    // a reply that is no list); nothing when the read failed on the way.
    static ServiceRequest readTestPupils(const std::string& examId,
                                  std::function<void(const std::optional<std::vector<Person>>& pupils)> told,
                                  std::function<void()> earlier);

    // What a test screen's read brought: the record read from the answer, or nothing when
    // the read failed on the way or the answer was none of its kind.
    template <class Record>
    using TestTold = std::function<void(const std::optional<Record>& read)>;

    // The filter picker's options from `route` (the open lessons' options are everyone's;
    // the others' are asked for `owner`).
    static ServiceRequest readFilterOptions(const Route& route, const std::string& owner, bool openLessons,
                                     TestTold<FilterOptions> told, std::function<void()> earlier);
    // The course groups asked for a page of the test list and the search.
    static constexpr int kExamGroupsPerPage = 15;
    // A new list of course groups for the test list or the search, empty.
    static std::shared_ptr<ExamGroupList> makeExamList();
    // Whether the screen that asked for a page still wants it when it comes.
    using StillWanted = std::function<bool()>;
    // Reads a page of the signed-in user's tests (the test list, the search) or school
    // lessons (the search) into `list`, taken as HomeworkStore::takeExamPage takes it (page 1
    // the first page) while `wanted` (when given) says the screen still wants it. Told once,
    // while the list lives, what came of it: a failure on the way, or a reply that comes once
    // another user signed in, as not taken (`failed`, `overtaken`). False when nothing was
    // sent (no network, no address).
    static bool loadExamPage(const std::shared_ptr<ExamGroupList>& list, const ExamQuery& query, StillWanted wanted,
                             PageLoaded loaded);
    // The questions of test `examId` as `answerer` answered them; an empty list or no body is
    // a sheet without questions, anything but a list none.
    static ServiceRequest readTestSheet(const std::string& answerer, const std::string& examId,
                                 TestTold<std::vector<Question>> told, std::function<void()> earlier);

    // What a paged read of the homework routes asks for: page `page` of the usual size,
    // with the list's filter when it has one ("flag", "teacherId").
    static platform::Json pageQuery(int page, const std::string& flag = "", const std::string& teacherIds = "");
};
