#pragma once

// The lessons' store: the actions on a lesson and their effects, in one place for every
// screen that shows a lesson's comments (a comment sent, one of the user's own comments
// removed, a view logged), and the teacher's lesson upload. Every action goes through the
// send path (store/StoreAction.h) for the user who took it; its effect is published as one
// change that every open lesson screen applies to its own rows, and the screen that took it
// hears the one outcome for what only it shows (its overlay, its alert). A reply lost on the
// way is answered by a lookup, never by sending again.
//
// The upload: one picked video per account, copied out of the photo library, converted to
// MP4 when it is a QuickTime movie, refused from 524,288,000 bytes on, stored (with its
// author) before it goes and uploaded as a multipart form with progress. Every step is
// reported by the notification "toGetSubmitMicroState" with a text object, for the author's
// own session only: the fraction sent ("%f"), or the localized "上传成功", "上传失败",
// "转码失败", "视频过大，不支持", or kUnconfirmed when its reply was lost and the service
// could not yet tell whether it took the lesson. The upload screens and the status screen
// are views of this queue.

#include "core/Lesson.h"
#include "core/RecordList.h"
#include "store/StoreAction.h"
#include "core/FilterChoice.h"

#include "platform/Values.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

// One change of a lesson's comments, as every screen showing them applies it.
struct LessonChange {
    enum class Kind {
        Comments,        // `comments`: the lesson's comments as the service lists them now
        CommentRemoved,  // `commentId` is gone from the lesson
        CommentSent,     // a comment is on the service (its list could not be read)
    };
    Kind kind;
    std::string lessonId;
    std::string commentId;
    std::vector<LessonComment> comments{};  // only for Comments
};

// A lesson list's rows in order (the courses of the school's list, the open lessons, the
// teacher's courses to upload to), as the lessons' store reads its pages into it. The list
// keeps its records: no two screens share a row of these lists.
template <class Record>
class LessonRecordList : public RecordList<Record> {
private:
    friend class LessonStore;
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

// How a page of a lesson list came back.
struct LessonPage {
    // Failed on the way.
    bool failed = true;
    // A reply without a body.
    bool empty = false;
    // How many rows a page held; nothing when the reply was no page (the list is as before).
    std::optional<std::size_t> received;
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

class LessonStore {
public:
    using Done = store_action::Done;

    static LessonStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<LessonChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once, on the main thread, whoever is signed in by then (StoreOutcome::current says
    // whether that user still is); what it would show is published only while that user is.

    // Sends the comment `text` (as typed: escaped here) on the lesson; an open lesson's
    // comment carries the module "global_micro"; `replyId` names the comment answered, when
    // not empty. `fieldText` is what the input field holds as the request goes (its
    // "message" part). A comment is an action on its lesson: the same words sent again after
    // a failure look the first send up before they go; other words go once it has settled.
    // Done: the lesson's comments are read again and published. Refused: `message` is the
    // service's "message".
    void sendComment(const std::string& lessonId, bool openLesson, const std::string& text, const std::string& replyId,
                     const std::string& fieldText, Done done);
    // What the lesson's comment list is asked with: an open lesson's comments are those of
    // the module "global_micro".
    static platform::Json commentsQuery(bool openLesson);
    // Removes the user's own comment from the lesson; `listed` is the comment as the screen
    // listed it (null when unknown).
    void removeComment(const std::string& lessonId, bool openLesson, const std::string& commentId,
                       const platform::Json& listed, Done done);
    // Logs one view of the lesson (`moduleType` as the screen has it; none when empty). Each
    // view is an action of its own; its reply changes nothing here.
    void viewed(const std::string& lessonId, const std::string& moduleType, Done done);

    // A comment or its removal a lookup found done (after a lost reply, at the next start,
    // sign-in and pull): its effects for the lookup's session, then `told`.
    void commentFound(const store_action::Lookup& lookup, std::function<void(platform::Json fields)> told);
    void removeFound(const store_action::Lookup& lookup, std::function<void(platform::Json fields)> told);
    // An upload's outcome found by a later lookup (next start, sign-in, pull, or once the
    // service can no longer be acting on it).
    void uploadFoundLater(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome);
    // An upload whose outcome stayed unknown, in the person's words; sent again at the person's
    // choice, or let go (its slot emptied).
    static std::string describeUpload(const store_action::Entry& entry);
    void uploadAgain(const store_action::Entry& entry, Done done);
    void letUploadGo(const store_action::Entry& entry);

    // ---- The lesson lists -------------------------------------------------------------
    static constexpr int kListPage = 15;
    using PageTold = std::function<void(const LessonPage& page)>;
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
    bool loadSchoolPage(const std::shared_ptr<LessonCourseList>& list, const LessonQuery& query, StillWanted wanted,
                        PageTold told);
    bool loadOpenPage(const std::shared_ptr<LessonList>& list, const LessonQuery& query, StillWanted wanted,
                      PageTold told);
    // Reads page `page` of the teacher's own courses into `list` after its rows: every item
    // of a list reply is a course (one that is no dictionary shows none); anything else is a
    // failure.
    static constexpr double kCoursesTimeout = 20;
    bool loadCourseChoices(const std::shared_ptr<LessonCourseList>& list, int page, PageTold told);

    // ---- What a lesson's screen reads
    static constexpr double kReadTimeout = 15;
    template <class Value>
    using ReadTold = std::function<void(const LessonRead<Value>& read)>;
    // The lesson `lessonId` itself (the news centre opens a lesson by its id): nothing for a
    // reply that is no record.
    LessonSent loadLesson(const std::string& lessonId, ReadTold<std::optional<Lesson>> told);
    // What the service recommends beside the open lesson `lessonId`: nothing for a reply that
    // is no record.
    LessonSent loadRelated(const std::string& lessonId, ReadTold<std::optional<RelatedLessons>> told);
    // The lesson's comments as the service lists them (none for a reply that is no list).
    LessonSent loadComments(const std::string& lessonId, bool openLesson, ReadTold<std::vector<LessonComment>> told);

    // ---- The lesson upload -------------------------------------------------------------
    static constexpr const char* kToGetSubmitMicroState = "toGetSubmitMicroState";
    static constexpr long long kMaxMicroBytes = 524288000;
    // The state of a lesson whose reply was lost and whose lookup could not yet tell (the
    // localized text of this key).
    static constexpr const char* kUnconfirmed = "上传结果待确认";
    // What the store keeps of each queued lesson in the upload queue table ("lesson").
    static constexpr const char* kQueuedLesson = "lesson";

    // What the upload form chooses for the next lesson: its course and its description.
    const std::string& selectedCourseId() const { return selectedCourseId_; }
    void setSelectedCourseId(const std::string& id) { selectedCourseId_ = id; }
    const std::string& microDetailsStr() const { return microDetailsStr_; }
    void setMicroDetailsStr(const std::string& text) { microDetailsStr_ = text; }

    // The signed-in user's slot: the picked video's asset (its file path), or nothing. Not
    // empty while that user's lesson is converted, uploaded, waits for a retry or was refused.
    platform::Json upMicroArr() const;
    // The file path of the asset in the signed-in user's slot; empty when there is none.
    std::string upMicroAssetPath() const;
    // An empty list empties the signed-in user's slot: the lesson's stored entry goes too
    // (its file is the caller's). A list with an asset puts that asset in the slot.
    void setUpMicroArr(const platform::Json& list);
    // The converted file of the signed-in user's lesson; empty when none.
    std::string MP4Path() const;
    void setMP4Path(const std::string& path);
    // The last result reported for the signed-in user's lesson ("上传失败", kUnconfirmed, ...),
    // empty while it is on its way: a status screen opened later shows it.
    std::string microResult() const;

    // Takes the picked video into the signed-in user's slot, with the chosen course and
    // description, and copies it on a background queue.
    void GetUpMicroAssetWith(const platform::Json& asset);
    // [file to delete first, file to upload] of the signed-in user's lesson: deletes the
    // first, then refuses the second when too large, or stores the lesson and uploads it.
    void ToUpMicroWith(const std::vector<std::string>& paths);
    // The status screen's 重新上传 of the signed-in user's lesson (`path` its MP4Path): one
    // whose outcome is not yet known is looked up first and sent only when the service is
    // seen not to hold it; one on its way sends nothing more.
    void startUpMicroWith(const std::string& path);
    // The lesson of `userId` (signed in now) stored by an earlier run, back into the slot
    // (once its file is still there; otherwise forgotten): one that never left goes now; one
    // whose outcome is not known is told so and looked up with the journal's other entries;
    // a failed one waits for the status screen's retry or cancel. None is sent again by itself.
    void resumeLesson(const std::string& userId);
    // A launch: nothing of an earlier run is in memory (what it stored goes on at its
    // author's next sign-in), nor the newest comment of any list it read.
    void emptyQueue();

    // The newest comment id of the lesson's list as it was last read for `userId` in this
    // run (the 评论 tab's read, the read after a send): what a comment sent now is told apart
    // from, without reading the list once more. Nothing while no whole list was read.
    std::optional<long long> newestCommentRead(const std::string& userId, const std::string& lessonId,
                                               bool openLesson) const;

private:
    LessonStore() = default;
    void publish(const ActionSession& session, LessonChange change);
    // Keeps the newest comment id of a list of the lesson read for `userId`.
    void commentsRead(const std::string& userId, const std::string& lessonId, bool openLesson, const platform::Json& list);
    std::map<std::string, long long> newestComments_;
    // The lesson's comments as the service lists them now, or nothing when it cannot tell.
    void readComments(const std::string& lessonId, bool openLesson,
                      std::function<void(const std::optional<platform::Json>& comments)> told);

    // One account's lesson in the upload slot.
    struct QueuedLesson {
        std::string author;
        platform::Json asset = "";  // the photo library asset: its file path
        std::string path;           // the MP4 to upload, once copied or converted
        std::string courseId;
        std::string description;
        std::string draftId;        // names it on the send path, from the pick to its outcome
        std::int64_t rowId = -1;    // its stored entry
        std::string result;         // the last result told of it; empty while on its way
    };
    QueuedLesson* lessonOf(const std::string& author);
    const QueuedLesson* lessonOf(const std::string& author) const;
    // The lesson `draftId` of `author`, when it is still the one in that author's slot.
    QueuedLesson* lessonOf(const std::string& author, const std::string& draftId);
    void getUpMicroData(const std::string& author, const std::string& draftId, const std::string& assetPath);
    void encodeVideoWith(const std::string& author, const std::string& draftId, const std::string& path);
    void encodeFailed(const std::string& author, const std::string& draftId, const std::string& path);
    void toUpMicro(const std::string& author, const std::string& draftId, const std::vector<std::string>& paths);
    // Sends the lesson (its author signed in): a multipart form with the "vedio" file part,
    // "courseId", "isCanView" 1 and "description", the video streamed from its file, with a
    // 30-second idle limit and its progress posted.
    void upMicroWith(QueuedLesson& lesson);
    // A lesson stored by an earlier version whose send began and whose outcome that version
    // never heard (`entry` as stored): it joins the journal as an entry of that version (its
    // baseline the newest of the lessons like it the service held before), looked up with
    // the others, and by any send of it first.
    void journalEarlierSend(const QueuedLesson& lesson, const platform::Json& entry);
    void uploadEnded(const std::string& author, const std::string& draftId, const StoreOutcome& outcome);
    // Writes `fields` into the author's stored entry named by `draftId` (a null value takes
    // the field away); its row id, or -1 when there is none.
    std::int64_t markLesson(const std::string& author, const std::string& draftId, const platform::Json& fields);
    // Posts "toGetSubmitMicroState" with `text` for `author`'s lesson, while that author is
    // signed in; a result is kept as the lesson's.
    void postMicroState(const std::string& author, const std::string& text);

    ChangeFeed<LessonChange> changes_;
    std::map<std::string, QueuedLesson> lessons_;
    // What hears a lesson sent again at the person's choice, by its author.
    std::map<std::string, Done> again_;
    std::string selectedCourseId_;
    std::string microDetailsStr_;
};

// The actions on lessons, as the send path knows them.
namespace lesson_actions {
extern const store_action::Action comment;
extern const store_action::Action removeComment;
extern const store_action::Action viewed;
extern const store_action::Action upload;
}  // namespace lesson_actions
