#pragma once

// What the lesson screens read of the service: the pages of the lesson lists (the school's
// courses, the open lessons, the teacher's courses to upload to), read into lists the screens
// hold, and what a lesson's screen reads as it opens (the lesson, what goes with it, its
// comments).

#include "core/FilterChoice.h"
#include "core/Lesson.h"
#include "core/RecordList.h"
#include "store/PageRead.h"

#include "platform/Values.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A lesson list's rows in order (the courses of the school's list, the open lessons, the
// teacher's courses to upload to), as the lesson reads take its pages into it. The list
// keeps its records: no two screens share a row of these lists.
template <class Record>
class LessonRecordList : public RecordList<Record> {
private:
    friend class LessonReads;
    LessonRecordList() = default;
};
using LessonList = LessonRecordList<Lesson>;
using LessonCourseList = LessonRecordList<LessonCourse>;

// What a page of a lesson list asks for.
struct LessonQuery {
    int page = 1;
    FilterPicks filters;
    // The search text while a search is on.
    std::optional<std::string> search;
};

// How a read of a lesson's screen came back: `failed` on the way; `current` false once the
// user who asked is no longer signed in (nothing of it applies then).
template <class Value>
struct LessonRead {
    bool current = true;
    bool failed = true;
    Value value{};
};

// Whether a read went: not without an address (an id that cannot be one segment of it) or
// while the network is down.
enum class LessonSent { Sent, NoAddress, Offline };

class LessonReads {
public:
    // ---- The lesson lists
    static constexpr int kListPage = 15;
    using PageTold = pages::Told;
    // A page that a newer load overtook is not taken when this says so.
    using StillWanted = std::function<bool()>;
    static std::shared_ptr<LessonCourseList> makeCourseList();
    static std::shared_ptr<LessonList> makeLessonList();
    // A list without rows (a new filter shows none until its first page).
    template <class Record>
    static void emptyList(LessonRecordList<Record>& list) {
        list.ids_.clear();
        list.ownRecords().clear();
    }
    // Reads a page of the school's courses with their lessons (searched through the path, the
    // teacher as "teacherId"), or of the open lessons of all schools (the search unescaped in
    // "searchParam", the topic as "tagId"), into `list`: the first page becomes the list, a
    // further one comes after its rows; a reply that is no page leaves the list, except during
    // a search, which then found nothing. False when nothing was sent (no network).
    static bool loadSchoolPage(const std::shared_ptr<LessonCourseList>& list, const LessonQuery& query,
                               StillWanted wanted, PageTold told);
    static bool loadOpenPage(const std::shared_ptr<LessonList>& list, const LessonQuery& query, StillWanted wanted,
                             PageTold told);
    // Reads page `page` of the teacher's own courses into `list` after its rows: every item
    // of a list reply is a course (one that is no dictionary shows none); anything else is a
    // failure.
    static constexpr double kCoursesTimeout = 20;
    static bool loadCourseChoices(const std::shared_ptr<LessonCourseList>& list, int page, PageTold told);

    // ---- What a lesson's screen reads
    static constexpr double kReadTimeout = 15;
    template <class Value>
    using ReadTold = std::function<void(const LessonRead<Value>& read)>;
    // The lesson `lessonId` itself (the news centre opens a lesson by its id): nothing for a
    // reply that is no record.
    static LessonSent loadLesson(const std::string& lessonId, ReadTold<std::optional<Lesson>> told);
    // What the service recommends beside the open lesson `lessonId`: nothing for a reply that
    // is no record.
    static LessonSent loadRelated(const std::string& lessonId, ReadTold<std::optional<RelatedLessons>> told);
    // The lesson's comments as the service lists them (none for a reply that is no list);
    // the newest of a whole list is kept in the store (LessonStore::commentsRead).
    static LessonSent loadComments(const std::string& lessonId, bool openLesson,
                                   ReadTold<std::vector<LessonComment>> told);
    // What the lesson's comment list is asked with: an open lesson's comments are those of
    // the module "global_micro".
    static platform::Json commentsQuery(bool openLesson);
};
