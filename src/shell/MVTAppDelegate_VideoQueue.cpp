// The video lesson upload queue of the application delegate: copy out of the photo
// library, conversion to MP4, size test, multipart upload and the state reports.

#include "shell/MVTAppDelegate.h"
#include "core/Routes.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "shell/InternationalControl.h"

#include "platform/BackgroundQueue.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PhotoLibrary.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/Values.h"
#include "platform/VideoExport.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

// The copy goes in pieces of this size, so memory use does not grow with the video. A 20000 byte
// asset is read as 8192, 8192 and 3616 bytes, and the next read of 0 ends the loop.
constexpr std::size_t kCopyChunk = 8192;
// The longest time the upload may go without data moving: a large video on a slow link
// runs for as long as it keeps moving.
constexpr double kUploadTimeout = 30.0;
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// One notification carries both the closing texts (success, failure, too large) and the running
// progress as a number in text form, so a listener has to tell them apart by content.
void postMicroState(const std::string& text) {
    platform::NotificationCenter::defaultCenter().postNotification(MVTAppDelegate::kToGetSubmitMicroState, text);
}

// An empty path, or one the file system cannot examine, counts as absent; the error code overload
// reports instead of throwing.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// A failed delete is ignored: the caller goes on and the file stays on disk.
void removeFile(const std::string& path) {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove(path, ec);
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes of non-ASCII text can be where char is signed.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The asset held in the slot: the path of the file the photo library gives.
std::string assetPath(const nlohmann::json& asset) { return asset.is_string() ? asset.get<std::string>() : ""; }

// ToUpMicroWith stores under this kind and resumeLesson selects by it. With another value, lessons
// already stored would no longer be found.
constexpr const char* kQueuedLesson = "lesson";

}  // namespace

void MVTAppDelegate::GetUpMicroAssetWith(const nlohmann::json& asset) {
    if (!upMicroArr_.is_array()) upMicroArr_ = nlohmann::json::array();
    // Picking again replaces the lesson: a slot holding "a" becomes one holding "b", not both. The
    // rest of the queue reads just the front item.
    if (!upMicroArr_.empty()) upMicroArr_.erase(upMicroArr_.size() - 1);
    upMicroArr_.push_back(asset);
    auto self = shared_from_this();
    platform::dispatchBackground([self] { self->getUpMicroData(); });
}

// Runs off the main thread because it copies the whole video. Failures, and a finished MP4, go
// back to the main thread, where the slot and paths are changed; an empty slot ends it without a
// report.
void MVTAppDelegate::getUpMicroData() {
    const nlohmann::json slot = upMicroArr_;
    if (!slot.is_array() || slot.empty()) return;
    const std::string url = platform::PhotoLibrary::urlForAsset(assetPath(slot.front()));
    // Takes everything behind "ext=", so "...&ext=MOV" gives "MOV"; a parameter after it would end
    // up in the file name. With no "ext=" the name ends in its dot, the kind below is empty and
    // the video is refused.
    const auto ext = url.find("ext=");
    const std::string extension = ext == std::string::npos ? std::string() : url.substr(ext + 4);

    char name[64];
    std::snprintf(name, sizeof name, "%f.", platform::now() - kSecondsFrom1970To2001);
    const std::string tmpPath = (platform::Paths::temporaryDirectory() / (name + extension)).string();
    auto self = shared_from_this();
    // A copy that cannot be made ends like a failed conversion, so the status screen is told.
    auto giveUp = [self, tmpPath] { platform::dispatchMain([self, tmpPath] { self->encodeFailed(tmpPath); }); };

    std::string error;
    auto asset = platform::PhotoLibrary::assetForURL(url, &error);
    if (!asset) {
        platform::log("Can not get asset - %s", error.c_str());
        return giveUp();
    }
    {
        // The enclosing block closes the file before the conversion or the upload opens it.
        std::ofstream out(tmpPath, std::ios::binary | std::ios::trunc);
        if (!out) {
            platform::log("Can not create tmp file.");
            return giveUp();
        }
        if (asset->size() != 0) {
            std::vector<std::uint8_t> buffer(kCopyChunk);
            long long offset = 0;
            for (;;) {
                // A read of 0 bytes means either the end or an error, and the text alone tells
                // which. It is cleared before each read so that what is tested after the loop
                // comes from the last one.
                error.clear();
                const std::size_t got = asset->getBytes(buffer.data(), offset, buffer.size(), &error);
                if (got == 0) break;
                out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(got));
                offset += static_cast<long long>(got);
            }
            // Bytes still buffered may fail to reach the disk, for example when it is full.
            // Flushing first makes that show in the stream's state tested below.
            out.flush();
            // A copy cut short by a read or write error would go out as a broken video.
            if (!error.empty() || !out) {
                platform::log("Can not copy asset - %s", error.empty() ? "write failed" : error.c_str());
                return giveUp();
            }
        }
    }
    if (!fileExists(tmpPath)) return giveUp();
    // The last dot counts, since the number in the name has one of its own: "123.500000.MOV" gives
    // "mov".
    const auto dot = tmpPath.rfind('.');
    const std::string kind = lowered(dot == std::string::npos ? std::string() : tmpPath.substr(dot + 1));
    if (kind == "mov") {
        encodeVideoWith(tmpPath);
    } else if (kind == "mp4") {
        platform::dispatchMain([self, tmpPath] {
            self->setMP4Path(tmpPath);
            // No conversion took place, so there is no source to delete: the first path is empty
            // and the second is the file to upload.
            self->ToUpMicroWith({"", tmpPath});
        });
    } else {
        platform::log("Can not convert a .%s video", kind.c_str());
        giveUp();
    }
}

// Takes over the temporary copy at path. It is deleted when the export ends, by ToUpMicroWith
// after a success and by encodeFailed otherwise.
void MVTAppDelegate::encodeVideoWith(const std::string& path) {
    auto self = shared_from_this();
    if (!platform::VideoExport::supportsMediumQuality(path)) {
        platform::log("No medium quality export for %s", path.c_str());
        platform::dispatchMain([self, path] { self->encodeFailed(path); });
        return;
    }
    const std::string name = "micro-" + platform::formatDate(platform::now(), "yyyy-MM-dd-HH:mm:ss") + ".mp4";
    const std::string output = (platform::Paths::documentsDirectory() / name).string();
    platform::dispatchBackground([self, path, output] {
        const auto began = std::chrono::steady_clock::now();
        std::string error;
        if (platform::VideoExport::exportMediumQualityMP4(path, output, &error)) {
            platform::log("Successful!");
            platform::log("encoding time = %f s",
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            platform::dispatchMain([self, path, output] {
                self->setMP4Path(output);
                self->ToUpMicroWith({path, output});
            });
        } else {
            platform::log("Export failed: %s", error.c_str());
            platform::dispatchMain([self, path] { self->encodeFailed(path); });
        }
    });
}

void MVTAppDelegate::encodeFailed(const std::string& path) {
    platform::log("转码失败");
    if (fileExists(path)) removeFile(path);
    // Emptying the slot also deletes the stored queue entry, through setUpMicroArr. It happens
    // before the report, so a listener that reacts at once finds the slot free.
    setUpMicroArr(nlohmann::json::array());
    postMicroState(localized("转码失败"));
}

// Expects the source to delete first and the MP4 to upload second. The order matters: swapped, the
// converted video would be the one removed.
void MVTAppDelegate::ToUpMicroWith(const std::vector<std::string>& paths) {
    const std::string first = paths.size() > 0 ? paths[0] : "";
    const std::string second = paths.size() > 1 ? paths[1] : "";
    if (fileExists(first)) removeFile(first);
    if (!fileExists(second)) return;
    std::error_code ec;
    const auto size = std::filesystem::file_size(second, ec);
    // The error is tested first because file_size then returns the largest unsigned value, which
    // the cast turns into -1, and that would pass as small enough. A file of exactly
    // kMaxMicroBytes is refused.
    if (ec || static_cast<long long>(size) >= kMaxMicroBytes) {
        postMicroState(localized("视频过大，不支持"));
        return;
    }
    // Stored before it goes: a quit during the upload leaves it to go on at the next sign-in
    // of the user who picked it. One lesson at a time, so it replaces any earlier one.
    forgetLesson();
    const std::string author = signedInUserId();
    // Holds what resumeLesson needs to rebuild the slot and fields after a restart; it reads these
    // same keys, so change both together.
    const nlohmann::json entry = {{"path", second},
                                  {"asset", upMicroArr_.is_array() && !upMicroArr_.empty() ? upMicroArr_.front() : ""},
                                  {"courseId", selectedCourseId_},
                                  {"description", microDetailsStr_}};
    queuedLesson_ = {author, MVTtirraDataBase::insertUploadQueueEntry(kQueuedLesson, author, entry,
                                                                      nlohmann::json::array({second}))};
    startUpMicroWith(second);
}

// The user who picked the lesson stays its author even if another has signed in since. The author
// is settled here, before the switch to the background, and passed along.
void MVTAppDelegate::startUpMicroWith(const std::string& path) {
    auto self = shared_from_this();
    const std::string author = queuedLesson_.author.empty() ? signedInUserId() : queuedLesson_.author;
    platform::dispatchBackground([self, path, author] { self->upMicroWith(path, author); });
}

void MVTAppDelegate::upMicroWith(const std::string& path, const std::string& author) {
    auto self = shared_from_this();
    auto failed = [self, path] { platform::dispatchMain([self, path] { self->upMicroFailed(path); }); };
    const std::string url =
        routes::lessonUpload.url({author.empty() ? "(null)" : author});
    auto client = MVTPublicMethod::clientWithUrl(url);
    // Without a network there is no client; the upload ends as failed so it can be retried.
    if (!client) return failed();
    client->setAuthorizationHeaderWithUsername(MVTPublicMethod::kServiceUser, MVTPublicMethod::kServicePassword);

    // The slot is read here, off the main thread, as it stands when the upload begins.
    const nlohmann::json slot = upMicroArr_;
    std::string fileName = "微课.mp4";
    if (slot.is_array() && !slot.empty()) {
        const std::string assetName = std::filesystem::path(assetPath(slot.front())).filename().string();
        // Cuts at the first dot and puts the type really sent behind it: "clip.v2.MOV" becomes
        // "clip.mp4". A name without a dot is kept whole.
        fileName = assetName.substr(0, assetName.find('.')) + ".mp4";
    }
    const std::string courseId = selectedCourseId_;
    const std::string description = microDetailsStr_;
    // The video is not read here: its part streams from the file while the request goes out.
    bool fileRead = false;
    // The block captures local variables by reference and fileRead is tested right after, so it
    // has to run within this call, not later.
    auto request = client->multipartFormRequestWithMethod(
        "POST", url, nullptr, [&](platform::HttpMultipartForm& form) {
            // The name is escaped because it may hold non-ASCII characters, as the default name
            // does. The part names are what goes over the wire, so respelling one changes the
            // request.
            fileRead = form.appendPartWithFile("vedio", path, platform::percentEscape(fileName),
                                               "application/octet-stream", static_cast<std::uintmax_t>(kMaxMicroBytes));
            form.appendPart("courseId", courseId);
            form.appendPart("isCanView", "1");
            form.appendPart("description", description);
        });
    // Sending the fields without the video would only look like an upload.
    if (!fileRead) {
        platform::log("Can not read %s", path.c_str());
        return failed();
    }
    request.setTimeoutInterval(kUploadTimeout);
    auto operation = client->JSONRequestOperationWithRequest(
        std::move(request),
        [self, path](platform::HttpJsonRequestOperation&, const nlohmann::json& reply) {
            // A reply that arrives can still be a refusal. The distinction matters because
            // upMicroSuccess deletes the video.
            const bool accepted = ServiceReply::fromJson(reply).succeeded();
            if (accepted)
                self->upMicroSuccess(path);
            else
                self->upMicroFailed(path);
        },
        [self, path](platform::HttpRequestOperation&, const platform::HttpError&) { self->upMicroFailed(path); });
    operation->setUploadProgressBlock([](long long done, long long expected) {
        // Without a known total there is no fraction to report, and zero would be divided by.
        if (expected <= 0) return;
        // 524288 of 2097152 bytes is posted as "0.250000". Reaching 1 means the bytes have gone
        // out, not that the service accepted them; that is reported by upMicroSuccess.
        const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(expected));
        char text[32];
        std::snprintf(text, sizeof text, "%f", fraction);
        postMicroState(text);
        platform::log("upData poss = %f", fraction);
    });
    operation->start();
}

void MVTAppDelegate::upMicroSuccess(const std::string& path) {
    platform::log("上传成功");
    // The file goes before the stored entry. If the app quits in between, resumeLesson finds the
    // file missing and drops the entry, so the lesson is not sent twice.
    if (fileExists(path)) removeFile(path);
    setUpMicroArr(nlohmann::json::array());
    postMicroState(localized("上传成功"));
}

// Emptying the slot is how a lesson ends, so its stored entry goes with it; anything that is not
// an array counts as empty. A filled list leaves the entry alone.
void MVTAppDelegate::setUpMicroArr(const nlohmann::json& list) {
    upMicroArr_ = list;
    if (!list.is_array() || list.empty()) forgetLesson();
}

void MVTAppDelegate::forgetLesson() {
    // A negative row id means that nothing is stored for this lesson.
    if (queuedLesson_.rowId >= 0) MVTtirraDataBase::deleteUploadQueueEntry(queuedLesson_.rowId);
    queuedLesson_ = {};
}

void MVTAppDelegate::resumeLesson(const std::string& userId) {
    if (upMicroArr_.is_array() && !upMicroArr_.empty()) return;  // one lesson at a time
    // The first entry whose file still exists fills the slot, and the others are deleted. With
    // rows 5 (file gone), 7 and 9, row 7 is taken up and rows 5 and 9 go.
    for (const auto& stored : MVTtirraDataBase::selectUploadQueueEntries(kQueuedLesson, userId)) {
        const std::int64_t rowId = stored.value("rowId", std::int64_t{-1});
        const nlohmann::json& entry = stored["entry"];
        const std::string path = platform::textOf(entry, "path");
        if (!upMicroArr_.empty() || !fileExists(path)) {
            MVTtirraDataBase::deleteUploadQueueEntry(rowId);  // a second one, or its file is gone
            continue;
        }
        // An entry without an asset still puts an empty string in the slot. The slot then counts
        // as taken, which the test above and the start below rely on.
        upMicroArr_ = nlohmann::json::array({entry.value("asset", nlohmann::json(""))});
        MP4Path_ = path;
        selectedCourseId_ = platform::textOf(entry, "courseId");
        microDetailsStr_ = platform::textOf(entry, "description");
        queuedLesson_ = {userId, rowId};
    }
    // The stored file has already been converted and measured, so it goes straight to the upload.
    // ToUpMicroWith would store the entry anew.
    if (!upMicroArr_.empty()) startUpMicroWith(MP4Path_);
}

// Unlike upMicroSuccess, this leaves the file, the slot and the stored entry in place, so the
// lesson can be sent again in this run or taken up by resumeLesson after a restart.
void MVTAppDelegate::upMicroFailed(const std::string& path) {
    platform::log("mp4Path = %s \n上传失败", path.c_str());
    postMicroState(localized("上传失败"));
}
