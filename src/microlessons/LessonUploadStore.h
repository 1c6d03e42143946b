#pragma once

// The teacher's lesson upload: one picked video per account, copied out of the photo library,
// converted to MP4 when it is a QuickTime movie, refused from 524,288,000 bytes on, stored
// (with its author) before it goes and uploaded as a multipart form with progress, through
// the send path (store/StoreAction.h) for its author. Every step is reported by the
// notification "toGetSubmitMicroState" with a text object, for the author's own session
// only: the fraction sent ("%f"), or the localized "上传成功", "上传失败", "转码失败",
// "视频过大，不支持", or kUnconfirmed when its reply was lost and the service could not yet
// tell whether it took the lesson. The upload screens and the status screen are views of
// this queue.

#include "store/StoreAction.h"

#include "platform/Values.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class LessonUploadStore {
public:
    using Done = store_action::Done;

    static LessonUploadStore& shared();

    // An upload's outcome found by a later lookup (next start, sign-in, pull, or once the
    // service can no longer be acting on it).
    void uploadFoundLater(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome);
    // An upload whose outcome stayed unknown, in the person's words; sent again at the person's
    // choice, or let go (its slot emptied).
    static std::string describeUpload(const store_action::Entry& entry);
    void uploadAgain(const store_action::Entry& entry, Done done);
    void letUploadGo(const store_action::Entry& entry);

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
    // author's next sign-in).
    void emptyQueue();

private:
    LessonUploadStore() = default;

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

    std::map<std::string, QueuedLesson> lessons_;
    // What hears a lesson sent again at the person's choice, by its author.
    std::map<std::string, Done> again_;
    std::string selectedCourseId_;
    std::string microDetailsStr_;
};

// The upload, as the send path knows it.
namespace lesson_actions {
extern const store_action::Action upload;
}  // namespace lesson_actions
