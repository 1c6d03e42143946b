// The lessons' upload queue (LessonUploadStore.h): copy out of the photo library, conversion to MP4, size test,
// the stored entry, the multipart upload through the send path and the state reports. One
// lesson per account: each lesson is its author's, from the pick to its outcome, and a
// switch of accounts never shows, sends, retries or cancels another account's lesson.

#include "microlessons/LessonUploadStore.h"

#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "core/InternationalControl.h"

#include "platform/BackgroundQueue.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PhotoLibrary.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/VideoExport.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace platform;
using store_action::signedInUserId;

namespace {

constexpr std::size_t kCopyChunk = 8192;
// The longest time the upload may go without data moving: a large video on a slow link
// runs for as long as it keeps moving.
constexpr double kUploadTimeout = 30.0;
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// The stored lesson's marks. Its outcome was a failure (refused, not sent, not found on the
// service): it waits for a retry or a cancel on the status screen.
constexpr const char* kLessonFailed = "failed";
// Written by earlier versions: its send began (it may have reached the service), and the ids
// of the lessons like it that the service held before.
constexpr const char* kLessonSendBegan = "sendBegan";
constexpr const char* kLessonsBefore = "lessonsBefore";

bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

void removeFile(const std::string& path) {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove(path, ec);
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string assetPath(const Json& asset) { return asset.is_string() ? asset.get<std::string>() : ""; }

// The file name the upload gives the video: the asset's name up to its first "." and ".mp4",
// or "微课.mp4" without one. The service names the lesson by it up to the first ".".
std::string uploadFileName(const Json& asset) {
    const std::string name = std::filesystem::path(assetPath(asset)).filename().string();
    if (name.empty()) return "微课.mp4";
    return name.substr(0, name.find('.')) + ".mp4";
}

// What names the uploaded lesson on the service, as the upload sends it.
Json uploadWire(const Json& asset, const std::string& courseId, const std::string& description) {
    const std::string fileName = uploadFileName(asset);
    return {{"fileName", fileName},
            {"title", fileName.substr(0, fileName.find('.'))},
            {"courseId", courseId},
            {"description", description}};
}

// What the lesson an upload makes shows in its course's list: the name the service gives it
// (its file's name up to the first ".", or "微课"), its description and its uploader.
Json uploadExpect(const Json& wire, const std::string& author) {
    const std::string title = textOf(wire, "title");
    return {{"courseId", valueFor(wire, "courseId")},
            {"resourceName", title.empty() ? std::string("微课") : title},
            {"description", valueFor(wire, "description")},
            {"uid", author}};
}

// The stored entry of `author` named by `draftId`, with its row id; null when none.
Json storedLesson(const std::string& author, const std::string& draftId) {
    for (const auto& stored : MVTtirraDataBase::selectUploadQueueEntries(LessonUploadStore::kQueuedLesson, author))
        if (textOf(valueFor(stored, "entry"), "draftId") == draftId) return stored;
    return nullptr;
}

StoreOutcome notSentNow(StoreOutcome::Why why) {
    StoreOutcome told;
    told.kind = StoreOutcome::Kind::NotSent;
    told.why = why;
    return told;
}

using store_action::Lookup;
using store_action::valueOrNull;

// What an upload's lookup reads: the author's course lessons named like it (the service names a
// lesson by its file name up to the first "."), a page of courses at a time.
constexpr int kCoursesLookedAt = 50;

// The lessons of every course the search lists, each with the course it is in, read page by
// page to the list's end: whole when every page was a list of courses with ids, each with its
// lessons, each lesson with its id.
struct LessonWalk {
    std::string userId;
    std::string title;
    std::function<void(store_action::Read)> told;
    store_action::Read read;
};

void readLessonPage(std::shared_ptr<LessonWalk> walk, int page) {
    const Json param = {{"page", std::to_string(page)}, {"limit", std::to_string(kCoursesLookedAt)}, {"searchParam", walk->title}};
    store_action::read(routes::lessons, {walk->userId}, param, [walk, page](const Json* reply) {
        auto stop = [walk] {
            walk->read.whole = false;
            walk->told(std::move(walk->read));
        };
        if (!reply || !reply->is_array()) return stop();
        for (const auto& course : *reply) {
            const Json& lessons = valueFor(course, "resList");
            if (!course.is_object() || isNoValue(valueFor(course, "id")) || !lessons.is_array()) return stop();
            for (const auto& lesson : lessons) {
                if (!lesson.is_object() || !store_action::numericId(lesson)) return stop();
                Json row = lesson;
                row["courseId"] = valueFor(course, "id");
                walk->read.rows.push_back(std::move(row));
            }
        }
        if (reply->size() < std::size_t(kCoursesLookedAt)) {
            walk->read.whole = true;
            return walk->told(std::move(walk->read));
        }
        if (page >= store_action::kSafetyPages) return stop();
        readLessonPage(walk, page + 1);
    });
}

void readLessons(const std::string& userId, const std::string& title, std::function<void(store_action::Read)> told) {
    auto walk = std::make_shared<LessonWalk>();
    walk->userId = userId;
    walk->title = title;
    walk->told = std::move(told);
    readLessonPage(walk, 1);
}

// A lesson as an upload's lookup compares it: the course it is in, its name, its description
// and who uploaded it.
Json projectLesson(const Json& lesson) {
    return {{"courseId", valueOrNull(valueFor(lesson, "courseId"))},
            {"resourceName", valueOrNull(valueFor(lesson, "resourceName"))},
            {"description", valueOrNull(valueFor(lesson, "description"))},
            {"uid", valueOrNull(valueFor(lesson, "uid"))}};
}

using store_action::Entry;
using store_action::Proof;

}  // namespace

namespace lesson_actions {

using store_action::Action;
using store_action::Check;
using store_action::Offer;
// An upload: the lesson in its course, newer than the newest like it before the send, with its
// name, description and uploader.
const Action upload(
    "lessons", "upload", routes::lessonUpload, Proof::NewRow,
    Check{.baseline =
              [](const ActionSession& s, const Entry& e, std::function<void(Json)> told) {
                  readLessons(s.userId(), textOf(e.wire(), "title"), [told](store_action::Read read) {
                      if (!read.whole) return told(nullptr);
                      long long newest = 0;
                      for (const auto& row : read.rows) newest = std::max(newest, store_action::numericId(row).value_or(0));
                      told(newest);
                  });
              },
          .read = [](const Lookup& l, auto told) { readLessons(l.session.userId(), textOf(l.entry.wire(), "title"), told); },
          .project = &projectLesson,
          .list = [](const Entry& e) { return "lessons of " + e.userId; }},
    [](const ActionSession& s, const Entry& e, const StoreOutcome& o) { LessonUploadStore::shared().uploadFoundLater(s, e, o); },
    Offer{.describe = [](const Entry& e) { return LessonUploadStore::describeUpload(e); },
          .again = [](const Entry& e, auto done) { LessonUploadStore::shared().uploadAgain(e, done); },
          .letGo = [](const Entry& e) { LessonUploadStore::shared().letUploadGo(e); }});

}  // namespace lesson_actions

LessonUploadStore& LessonUploadStore::shared() {
    static LessonUploadStore store;
    return store;
}

LessonUploadStore::QueuedLesson* LessonUploadStore::lessonOf(const std::string& author) {
    auto found = lessons_.find(author);
    return found == lessons_.end() ? nullptr : &found->second;
}

const LessonUploadStore::QueuedLesson* LessonUploadStore::lessonOf(const std::string& author) const {
    auto found = lessons_.find(author);
    return found == lessons_.end() ? nullptr : &found->second;
}

LessonUploadStore::QueuedLesson* LessonUploadStore::lessonOf(const std::string& author, const std::string& draftId) {
    auto* lesson = lessonOf(author);
    return lesson && lesson->draftId == draftId ? lesson : nullptr;
}

Json LessonUploadStore::upMicroArr() const {
    const auto* lesson = lessonOf(signedInUserId());
    return lesson ? Json::array({lesson->asset}) : Json::array();
}

std::string LessonUploadStore::upMicroAssetPath() const {
    const auto* lesson = lessonOf(signedInUserId());
    return lesson && lesson->asset.is_string() ? lesson->asset.get<std::string>() : "";
}

void LessonUploadStore::setUpMicroArr(const Json& list) {
    const std::string me = signedInUserId();
    if (!list.is_array() || list.empty()) {
        // No lesson waiting: its stored entry goes too (its journal entry, if its outcome is
        // not yet known, stays and is looked up as any other).
        if (const auto* lesson = lessonOf(me)) {
            const Json stored = storedLesson(me, lesson->draftId);
            if (!stored.is_null()) MVTtirraDataBase::deleteUploadQueueEntry(stored.value("rowId", std::int64_t{-1}));
        }
        lessons_.erase(me);
        return;
    }
    QueuedLesson& lesson = lessons_[me];
    if (lesson.draftId.empty()) {
        lesson.author = me;
        lesson.draftId = store_action::newDraftId();
        lesson.courseId = selectedCourseId_;
        lesson.description = microDetailsStr_;
    }
    lesson.asset = list.front();
}

std::string LessonUploadStore::MP4Path() const {
    const auto* lesson = lessonOf(signedInUserId());
    return lesson ? lesson->path : std::string();
}

void LessonUploadStore::setMP4Path(const std::string& path) {
    if (auto* lesson = lessonOf(signedInUserId())) lesson->path = path;
}

std::string LessonUploadStore::microResult() const {
    const auto* lesson = lessonOf(signedInUserId());
    return lesson ? lesson->result : std::string();
}

void LessonUploadStore::emptyQueue() {
    lessons_.clear();
    selectedCourseId_.clear();
    microDetailsStr_.clear();
}

// ---- Taking the video

void LessonUploadStore::GetUpMicroAssetWith(const Json& asset) {
    const std::string me = signedInUserId();
    QueuedLesson lesson;
    lesson.author = me;
    lesson.asset = asset;
    lesson.courseId = selectedCourseId_;
    lesson.description = microDetailsStr_;
    lesson.draftId = store_action::newDraftId();
    // A new lesson replaces the slot's: the last one's result is no longer shown.
    lessons_[me] = lesson;
    dispatchBackground([me, draftId = lesson.draftId, path = assetPath(asset)] {
        LessonUploadStore::shared().getUpMicroData(me, draftId, path);
    });
}

void LessonUploadStore::getUpMicroData(const std::string& author, const std::string& draftId, const std::string& picked) {
    const std::string url = PhotoLibrary::urlForAsset(picked);
    const auto ext = url.find("ext=");
    const std::string extension = ext == std::string::npos ? std::string() : url.substr(ext + 4);

    char name[64];
    std::snprintf(name, sizeof name, "%f.", platform::now() - kSecondsFrom1970To2001);
    const std::string tmpPath = (Paths::temporaryDirectory() / (name + extension)).string();
    // A copy that cannot be made ends like a failed conversion, so the status screen is told.
    auto giveUp = [author, draftId, tmpPath] {
        dispatchMain([author, draftId, tmpPath] { LessonUploadStore::shared().encodeFailed(author, draftId, tmpPath); });
    };

    std::string error;
    auto asset = PhotoLibrary::assetForURL(url, &error);
    if (!asset) {
        log("Can not get asset - %s", error.c_str());
        return giveUp();
    }
    {
        std::ofstream out(tmpPath, std::ios::binary | std::ios::trunc);
        if (!out) {
            log("Can not create tmp file.");
            return giveUp();
        }
        if (asset->size() != 0) {
            std::vector<std::uint8_t> buffer(kCopyChunk);
            long long offset = 0;
            for (;;) {
                error.clear();
                const std::size_t got = asset->getBytes(buffer.data(), offset, buffer.size(), &error);
                if (got == 0) break;
                out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(got));
                offset += static_cast<long long>(got);
            }
            out.flush();
            // A copy cut short by a read or write error would go out as a broken video.
            if (!error.empty() || !out) {
                log("Can not copy asset - %s", error.empty() ? "write failed" : error.c_str());
                return giveUp();
            }
        }
    }
    if (!fileExists(tmpPath)) return giveUp();
    const auto dot = tmpPath.rfind('.');
    const std::string kind = lowered(dot == std::string::npos ? std::string() : tmpPath.substr(dot + 1));
    if (kind == "mov") {
        encodeVideoWith(author, draftId, tmpPath);
    } else if (kind == "mp4") {
        dispatchMain([author, draftId, tmpPath] { LessonUploadStore::shared().toUpMicro(author, draftId, {"", tmpPath}); });
    } else {
        log("Can not convert a .%s video", kind.c_str());
        giveUp();
    }
}

void LessonUploadStore::encodeVideoWith(const std::string& author, const std::string& draftId, const std::string& path) {
    if (!VideoExport::supportsMediumQuality(path)) {
        log("No medium quality export for %s", path.c_str());
        dispatchMain([author, draftId, path] { LessonUploadStore::shared().encodeFailed(author, draftId, path); });
        return;
    }
    const std::string name = "micro-" + formatDate(platform::now(), "yyyy-MM-dd-HH:mm:ss") + ".mp4";
    const std::string output = (Paths::documentsDirectory() / name).string();
    dispatchBackground([author, draftId, path, output] {
        const auto began = std::chrono::steady_clock::now();
        std::string error;
        if (VideoExport::exportMediumQualityMP4(path, output, &error)) {
            log("Successful!");
            log("encoding time = %f s", std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            dispatchMain([author, draftId, path, output] { LessonUploadStore::shared().toUpMicro(author, draftId, {path, output}); });
        } else {
            log("Export failed: %s", error.c_str());
            dispatchMain([author, draftId, path] { LessonUploadStore::shared().encodeFailed(author, draftId, path); });
        }
    });
}

void LessonUploadStore::encodeFailed(const std::string& author, const std::string& draftId, const std::string& path) {
    log("转码失败");
    if (fileExists(path)) removeFile(path);
    // The slot empties, unless another lesson took it meanwhile.
    if (lessonOf(author, draftId)) lessons_.erase(author);
    postMicroState(author, localized("转码失败"));
}

void LessonUploadStore::ToUpMicroWith(const std::vector<std::string>& paths) {
    const std::string me = signedInUserId();
    if (!lessonOf(me)) setUpMicroArr(Json::array({""}));
    toUpMicro(me, lessonOf(me)->draftId, paths);
}

void LessonUploadStore::toUpMicro(const std::string& author, const std::string& draftId, const std::vector<std::string>& paths) {
    const std::string first = paths.size() > 0 ? paths[0] : "";
    const std::string second = paths.size() > 1 ? paths[1] : "";
    if (fileExists(first)) removeFile(first);
    if (!fileExists(second)) return;
    QueuedLesson* lesson = lessonOf(author, draftId);
    if (!lesson) {
        // Cancelled while it was copied or converted: nobody owns the copy.
        removeFile(second);
        return;
    }
    lesson->path = second;
    std::error_code ec;
    const auto size = std::filesystem::file_size(second, ec);
    if (ec || static_cast<long long>(size) >= kMaxMicroBytes) {
        postMicroState(author, localized("视频过大，不支持"));
        return;
    }
    // Stored before it goes: a quit before its send began leaves it to go at the author's
    // next sign-in. One lesson at a time, so it replaces any earlier one.
    for (const auto& stored : MVTtirraDataBase::selectUploadQueueEntries(kQueuedLesson, author))
        MVTtirraDataBase::deleteUploadQueueEntry(stored.value("rowId", std::int64_t{-1}));
    const Json entry = {{"path", second},
                        {"asset", lesson->asset},
                        {"courseId", lesson->courseId},
                        {"description", lesson->description},
                        {"draftId", draftId}};
    lesson->rowId = MVTtirraDataBase::insertUploadQueueEntry(kQueuedLesson, author, entry, Json::array({second}));
    // Converted while another account is signed in: it waits for its author.
    if (author != signedInUserId()) return;
    upMicroWith(*lesson);
}

// ---- The upload

void LessonUploadStore::startUpMicroWith(const std::string&) {
    QueuedLesson* lesson = lessonOf(signedInUserId());
    // Still being copied or converted: it goes by itself once it is.
    if (!lesson || lesson->path.empty()) return;
    upMicroWith(*lesson);
}

void LessonUploadStore::upMicroWith(QueuedLesson& lesson) {
    using namespace store_action;
    // A send control takes one tap until its outcome.
    if (onItsWay(lesson_actions::upload, lesson.draftId)) return;
    const std::string author = lesson.author, draftId = lesson.draftId, path = lesson.path;
    lesson.result.clear();
    const Json stored = storedLesson(author, draftId);
    const Json& entry = valueFor(stored, "entry");
    const Json wire = uploadWire(lesson.asset, lesson.courseId, lesson.description);
    // An earlier version's send of it, never heard of, joins the journal first: this send
    // looks it up as its own before it goes.
    if (entry.contains(kLessonSendBegan)) journalEarlierSend(lesson, entry);
    markLesson(author, draftId, {{kLessonFailed, nullptr}});
    // Sending the fields without the video would only look like an upload.
    const std::string fileName = textOf(wire, "fileName");
    if (HttpMultipartForm probe; !probe.appendPartWithFile("vedio", path, percentEscape(fileName), "application/octet-stream",
                                                           static_cast<std::uintmax_t>(kMaxMicroBytes))) {
        log("Can not read %s", path.c_str());
        return RunLoop::main().post([this, author, draftId] { uploadEnded(author, draftId, notSentNow(StoreOutcome::Why::NoAddress)); });
    }
    Request request;
    request.item = draftId;
    request.values = {author};
    request.options.timeout = kUploadTimeout;
    // The video is not read here: its part streams from the file while the request goes out.
    request.options.multipart = [path, fileName, wire](HttpMultipartForm& form) {
        form.appendPartWithFile("vedio", path, percentEscape(fileName), "application/octet-stream",
                                static_cast<std::uintmax_t>(kMaxMicroBytes));
        form.appendPart("courseId", textOf(wire, "courseId"));
        form.appendPart("isCanView", "1");
        form.appendPart("description", textOf(wire, "description"));
    };
    request.options.uploadProgress = [this, author, draftId](long long sent, long long expected) {
        if (expected <= 0 || !lessonOf(author, draftId)) return;
        const double fraction = std::min(1.0, static_cast<double>(sent) / static_cast<double>(expected));
        char text[32];
        std::snprintf(text, sizeof text, "%f", fraction);
        postMicroState(author, text);
        log("upData poss = %f", fraction);
    };
    request.record = {{"wire", wire}};
    request.expect = uploadExpect(wire, author);
    send(
        lesson_actions::upload, std::move(request),
        [](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        [this, author, draftId](const StoreOutcome& told) {
            uploadEnded(author, draftId, told);
            // Sent again at the person's choice: told as a send is.
            if (auto again = again_.extract(author); !again.empty() && again.mapped()) again.mapped()(told);
        });
}

void LessonUploadStore::journalEarlierSend(const QueuedLesson& lesson, const Json& entry) {
    using namespace store_action;
    const std::string author = lesson.author, draftId = lesson.draftId;
    if (!entryOf(lesson_actions::upload, draftId, author)) {
        const Json wire = uploadWire(lesson.asset, lesson.courseId, lesson.description);
        Json record = {{"wire", wire}, {"expect", uploadExpect(wire, author)}};
        // The lessons like it that the service held before its send: a like one newer than
        // the newest of them is its result.
        if (const Json& before = valueFor(entry, kLessonsBefore); before.is_array()) {
            long long newest = 0;
            for (const auto& id : before) newest = std::max(newest, idNumberOf(id).value_or(0));
            record["baseline"] = newest;
        }
        const std::string key = "lessons upload " + draftId + " " + author;
        if (!MVTtirraDataBase::insertJournalEntry({{"key", key},
                                                   {"user", author},
                                                   {"store", "lessons"},
                                                   {"action", "upload"},
                                                   {"item", draftId},
                                                   {"state", "sending"},
                                                   {"record", record},
                                                   {"began", 0}}))
            logText("journal: the upload " + key + " an earlier version began could not be noted");
    }
    markLesson(author, draftId, {{kLessonSendBegan, nullptr}, {kLessonsBefore, nullptr}});
}

void LessonUploadStore::uploadEnded(const std::string& author, const std::string& draftId, const StoreOutcome& outcome) {
    QueuedLesson* lesson = lessonOf(author, draftId);
    switch (outcome.kind) {
    case StoreOutcome::Kind::Done: {
        log("上传成功");
        const Json stored = storedLesson(author, draftId);
        removeFile(lesson ? lesson->path : textOf(valueFor(stored, "entry"), "path"));
        if (!stored.is_null()) MVTtirraDataBase::deleteUploadQueueEntry(stored.value("rowId", std::int64_t{-1}));
        if (lesson) lessons_.erase(author);
        return postMicroState(author, localized("上传成功"));
    }
    case StoreOutcome::Kind::Unknown:
        // Kept, and looked up again at the next start, sign-in and pull, and before a retry.
        log("上传结果待确认");
        if (lesson) postMicroState(author, localized(kUnconfirmed));
        return;
    case StoreOutcome::Kind::NotSent:
        // The same lesson is on its way already: its own outcome tells.
        if (outcome.why == StoreOutcome::Why::OnItsWay) return;
        // It did not go: what would show it on the service could not be read first (or no
        // network). Told as the network's failure; it waits for 重新上传.
        if ((outcome.why == StoreOutcome::Why::NoBaseline || outcome.why == StoreOutcome::Why::NoNetwork) &&
            author == signedInUserId())
            store_action::tellNotDone(outcome);
        break;
    case StoreOutcome::Kind::Refused: break;
    }
    log("mp4Path = %s \n上传失败", lesson ? lesson->path.c_str() : "");
    // The outcome is known: at the next start it waits for a retry, never sent by itself.
    markLesson(author, draftId, {{kLessonFailed, true}});
    if (lesson) postMicroState(author, localized("上传失败"));
}

void LessonUploadStore::uploadFoundLater(const ActionSession&, const store_action::Entry& entry, const StoreOutcome& outcome) {
    uploadEnded(entry.userId, entry.item, outcome);
}

std::string LessonUploadStore::describeUpload(const store_action::Entry& entry) {
    return store_action::inWords("上传微课“%@”", "上传一节微课", textOf(entry.wire(), "title"));
}

void LessonUploadStore::uploadAgain(const store_action::Entry& entry, Done done) {
    QueuedLesson* lesson = lessonOf(entry.userId, entry.item);
    // The lesson is no longer in its author's slot (or its author is not signed in): nothing
    // can go.
    if (!lesson || lesson->path.empty() || entry.userId != signedInUserId()) {
        if (done) RunLoop::main().post([done] { done(notSentNow(StoreOutcome::Why::NoAddress)); });
        return;
    }
    again_[entry.userId] = std::move(done);
    upMicroWith(*lesson);
}

void LessonUploadStore::letUploadGo(const store_action::Entry& entry) {
    // As 取消上传: the lesson, its file and its stored entry go, and the slot is free.
    const Json stored = storedLesson(entry.userId, entry.item);
    QueuedLesson* lesson = lessonOf(entry.userId, entry.item);
    removeFile(lesson ? lesson->path : textOf(valueFor(stored, "entry"), "path"));
    if (!stored.is_null()) MVTtirraDataBase::deleteUploadQueueEntry(stored.value("rowId", std::int64_t{-1}));
    if (lesson) lessons_.erase(entry.userId);
}

std::int64_t LessonUploadStore::markLesson(const std::string& author, const std::string& draftId, const Json& fields) {
    const Json stored = storedLesson(author, draftId);
    if (stored.is_null()) return -1;
    const std::int64_t rowId = stored.value("rowId", std::int64_t{-1});
    Json entry = stored["entry"];
    for (const auto& [name, value] : fields.items()) {
        if (value.is_null()) entry.erase(name);
        else entry[name] = value;
    }
    if (entry != stored["entry"]) MVTtirraDataBase::updateUploadQueueEntry(rowId, entry);
    return rowId;
}

void LessonUploadStore::resumeLesson(const std::string& userId) {
    using namespace store_action;
    if (userId.empty()) return;
    if (QueuedLesson* lesson = lessonOf(userId)) {
        // Kept from before a switch. One converted while another account was signed in never
        // left: it goes now that its author is back.
        const Json stored = storedLesson(userId, lesson->draftId);
        const Json& entry = valueFor(stored, "entry");
        if (!stored.is_null() && !lesson->path.empty() && lesson->result.empty() && !entry.contains(kLessonFailed) &&
            !onItsWay(lesson_actions::upload, lesson->draftId) && !entryOf(lesson_actions::upload, lesson->draftId))
            upMicroWith(*lesson);
        return;
    }
    for (const auto& stored : MVTtirraDataBase::selectUploadQueueEntries(kQueuedLesson, userId)) {
        const std::int64_t rowId = stored.value("rowId", std::int64_t{-1});
        Json entry = stored["entry"];
        const std::string path = textOf(entry, "path");
        if (lessonOf(userId) || !fileExists(path)) {
            MVTtirraDataBase::deleteUploadQueueEntry(rowId);  // a second one, or its file is gone
            continue;
        }
        QueuedLesson lesson;
        lesson.author = userId;
        lesson.asset = entry.value("asset", Json(""));
        lesson.path = path;
        lesson.courseId = textOf(entry, "courseId");
        lesson.description = visibleTextOf(entry, "description");
        lesson.draftId = textOf(entry, "draftId");
        lesson.rowId = rowId;
        if (lesson.draftId.empty()) {
            // Stored by an earlier version: named from now on.
            lesson.draftId = newDraftId();
            entry["draftId"] = lesson.draftId;
            MVTtirraDataBase::updateUploadQueueEntry(rowId, entry);
        }
        lessons_[userId] = lesson;
    }
    QueuedLesson* lesson = lessonOf(userId);
    if (!lesson) return;
    const Json stored = storedLesson(userId, lesson->draftId);
    const Json& entry = valueFor(stored, "entry");
    // Failed before (refused, not found, not sent): it waits for the status screen's retry or
    // cancel, never sent again by itself.
    if (entry.contains(kLessonFailed)) return postMicroState(userId, localized("上传失败"));
    // Its send began and its outcome never came: the journal's lookup tells (an earlier
    // version's send joins the journal first); meanwhile it is not known.
    if (entry.contains(kLessonSendBegan)) journalEarlierSend(*lesson, entry);
    if (entryOf(lesson_actions::upload, lesson->draftId, userId)) return postMicroState(userId, localized(kUnconfirmed));
    // It never left: it goes now, once.
    upMicroWith(*lesson);
}

void LessonUploadStore::postMicroState(const std::string& author, const std::string& text) {
    if (QueuedLesson* lesson = lessonOf(author))
        for (const char* key : {"转码失败", "视频过大，不支持", "上传失败", "上传成功", kUnconfirmed})
            if (text == localized(key)) lesson->result = text;
    // Another account's lesson is not shown: its state waits for its author's session.
    if (author != signedInUserId()) return;
    NotificationCenter::defaultCenter().postNotification(kToGetSubmitMicroState, text);
}

namespace {
// The lesson a user queued goes on (or is shown again) once that user is signed in again.
[[maybe_unused]] const bool lessonsResumerSet = (store_action::setResumer("lessons", [](const std::string& userId) {
    LessonUploadStore::shared().resumeLesson(userId);
}), true);
}  // namespace
