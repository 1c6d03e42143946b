#include "files/MVTTransferTask.h"

#include "files/FileStore.h"
#include "files/MVTDownLoadViewController.h"

#include "core/FileDownload.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/InternationalControl.h"
#include "store/StoreAction.h"

#include "platform/JsonText.h"
#include "platform/BackgroundQueue.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PhotoLibrary.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/HttpClient.h"
#include "platform/HttpRequestOperation.h"

#include <cstdio>

using namespace platform;

namespace {

double gDownloadIdleTimeout = 5.0;

TransferRelay transferRelayNumber(float progress, const std::string& bytes = {}) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(progress));
    return {text, bytes};
}

}  // namespace

std::string filesShownName(const std::string& path) {
    const std::string last = std::filesystem::path(path).filename().string();
    const auto caret = last.find('^');
    return caret == std::string::npos ? last : last.substr(caret + 1);
}

download::Expect libraryFileExpect(std::optional<std::uintmax_t> listedSize) {
    download::Expect expect = download::Expect::file();
    expect.emptyIsFile = true;
    expect.listedSize = listedSize;
    return expect;
}

// ---- Downloads --------------------------------------------------------------------------

double MVTDownloadTask::idleTimeout() { return gDownloadIdleTimeout; }
void MVTDownloadTask::setIdleTimeout(double seconds) { gDownloadIdleTimeout = seconds; }

std::shared_ptr<MVTDownloadTask> MVTDownloadTask::initWithUrl(const std::string& url, const std::string& filePath) {
    if (url.empty() || filePath.empty()) return nullptr;
    auto task = std::make_shared<MVTDownloadTask>();
    task->isWaitting_ = true;
    task->isCompleted_ = false;
    task->url_ = url.rfind("http", 0) == 0 ? url : "http://" + url;
    task->filePath_ = filePath;
    task->fileNameDealed_ = filesShownName(filePath);
    task->userId_ = MVTAccount::sharedInstance().userId().value_or("");
    return task;
}

std::string MVTDownloadTask::formatByteCount(long long bytes) {
    // In the user's language, as the platform's formatter words it.
    if (bytes == 0) return localized("零 KB");
    if (bytes == 1) return localized("1 字节");
    if (bytes < 1000) return std::to_string(bytes) + " " + localized("字节");
    const char* units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    int unit = -1;
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    // Kilobytes whole, larger units with one decimal, as the platform's file-size style.
    if (unit == 0)
        std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

void MVTDownloadTask::start() {
    if (!isWaitting_ && download_) return;
    isWaitting_ = false;
    std::weak_ptr<MVTTransferTask> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<MVTDownloadTask>(weak.lock()); };
    // The limit is the time without data moving (connecting included), never the whole
    // download: a large file on a slow link keeps going while bytes come. A body shorter
    // than the size the list gave is a failed download; what the file holds is never
    // judged by how it looks.
    download_ = download::FileDownload::start(
        url_, filePath_, libraryFileExpect(listedSize_), gDownloadIdleTimeout,
        [self](const download::Result& result) {
            auto task = self();
            if (!task) return;
            if (result.outcome == download::Outcome::Stored) task->finished(static_cast<long long>(result.bytes));
            else task->failed(result.why, download::isStorageFault(result.outcome));
        },
        [self](long long done, long long expected) {
            if (auto task = self()) task->progressChanged(done, expected);
        });
}

void MVTDownloadTask::stop() {
    if (download_) download_->cancel();
}

void MVTDownloadTask::putBack() {
    if (isCompleted_) return;
    stop();
    download_.reset();
    isWaitting_ = true;
    progress_ = 0;
    bytesProgress_.clear();
}

void MVTDownloadTask::progressChanged(long long received, long long expected) {
    if (isCompleted_) return;
    // Without a length the share is unknown: nothing is reported until the end.
    if (expected <= 0) return;
    // Exactly 1 only once the exchange ended well (every byte in, a good status): an error
    // page of the full length must not pass for the file. A share that rounds to 1 stays below.
    progress_ = std::min(0.999999f, static_cast<float>(static_cast<double>(received) / expected));
    bytesProgress_ = formatByteCount(received) + "/" + formatByteCount(expected);
    updateFileMangeView(progress_, bytesProgress_);
    updateCell(progress_, bytesProgress_);
}

void MVTDownloadTask::finished(long long received) {
    bytesTotal_ = formatByteCount(received);
    if (isCompleted_) return;
    // A reply without a length (or one whose last report did not come) ends here: every
    // byte is in the file, so it completes now.
    progress_ = 1.0f;
    bytesProgress_ = formatByteCount(received) + "/" + formatByteCount(received);
    // The transfer manager hears of the end first (through the row's relay and
    // "downComplete") and lets the task go, so that the library redrawing next finds the
    // file in place and no task for it: its row reads 查看, not 下载中.
    updateCell(progress_, bytesProgress_);
    updateFileMangeView(progress_, bytesProgress_);
}

void MVTDownloadTask::failed(const std::string& why, bool storageFault) {
    if (isCompleted_) return;
    error_ = why;
    const std::string text = localized("失败");
    if (!storageFault) updateFileMangeView(-1, text);
    else if (auto delegate = delegateUp_.lock()) delegate->downloadNotStored(fileNameDealed_);
    updateCell(-1, text);
    isCompleted_ = true;
    MVTDownLoadViewController::shareDownLoadViewController()->taskFiledDetail(
        std::static_pointer_cast<MVTTransferTask>(shared_from_this()));
}

void MVTDownloadTask::updateFileMangeView(float progress, const std::string& bytesPro) {
    if (auto delegate = delegateUp_.lock()) delegate->updateFileMangeView(progress, bytesPro, fileNameDealed_);
}

void MVTDownloadTask::updateCell(float progress, const std::string& bytesPro) {
    sendObject(transferRelayNumber(progress, bytesPro));
    if (progress == 1.0f && !isCompleted_) complete();
}

void MVTDownloadTask::complete() {
    isCompleted_ = true;
    auto self = shared_from_this();
    NotificationCenter::defaultCenter().postNotification(kDownCompleteNotification, nullptr, nullptr,
                                                         std::static_pointer_cast<MVTTransferTask>(self));
}

// ---- Uploads ----------------------------------------------------------------------------

std::shared_ptr<MVTUpLoadTask> MVTUpLoadTask::initWithData(std::shared_ptr<Image> image, std::filesystem::path video,
                                                           int type, const std::string& fileName, const UploadFields& parms,
                                                           const std::string& fileUpUrl) {
    auto task = std::make_shared<MVTUpLoadTask>();
    task->image_ = std::move(image);
    task->video_ = std::move(video);
    task->fileType_ = type;
    task->fileName_ = fileName;
    task->parms_ = parms;
    task->upFileUrl_ = fileUpUrl;
    task->draftId_ = store_action::newDraftId();
    task->isWaitting_ = true;
    task->userId_ = MVTAccount::sharedInstance().userId().value_or("");
    return task;
}

void MVTUpLoadTask::upFileProess(float progress, const std::string& fileName) {
    if (auto delegate = delegateFile_.lock()) delegate->updateCellData(progress, fileName);
}

void MVTUpLoadTask::upCellProess(float progress) { sendObject(transferRelayNumber(progress)); }

void MVTUpLoadTask::uploadProgressed(long long sent, long long total) {
    if (stopped_ || total <= 0 || isCompleted_) return;
    // The body sent is not yet the upload done: 1 waits for the service's answer.
    progress_ = std::min(0.999f, static_cast<float>(static_cast<double>(sent) / total));
    upFileProess(progress_, fileName_);
    upCellProess(progress_);
}

void MVTUpLoadTask::reportFailure() {
    deleteTempFile();
    failed_ = true;
    unknown_ = false;
    isWaitting_ = false;
    // Kept as failed: offered again, never sent by itself.
    FileStore::shared().failed(*this);
    if (stopped_) return;
    upFileProess(-1, fileName_);
    upCellProess(-1);
}

void MVTUpLoadTask::markUnknown() {
    deleteTempFile();
    unknown_ = true;
    failed_ = false;
    isWaitting_ = false;
    progress_ = 0;
    FileStore::shared().unconfirmed(*this);
    if (stopped_) return;
    // The row says it waits for its outcome (its relay's handler reads the task).
    sendObject(transferRelayNumber(0));
}

void MVTUpLoadTask::complete() {
    deleteTempFile();
    if (isCompleted_) return;
    logText("yes we win--->" + fileName_);
    progress_ = 1.0f;
    isCompleted_ = true;
    failed_ = unknown_ = false;
    upFileProess(1.0f, fileName_);
    upCellProess(1.0f);
    NotificationCenter::defaultCenter().postNotification(kUpLoadCompleteNotification, nullptr, nullptr,
                                                         std::static_pointer_cast<MVTTransferTask>(shared_from_this()));
}

std::shared_ptr<MVTUpLoadTask> MVTUpLoadTask::restored(const KeptUpload& kept) {
    const int type = kept.type();
    const std::string content = kept.content();
    if (content.empty()) return nullptr;
    auto task = initWithData(nullptr, type == 1 ? std::filesystem::path() : std::filesystem::path(content), type,
                             kept.fileName(), kept.fields(), kept.url());
    task->setKept(kept);
    // An entry an earlier version kept has no draft id: it keeps the one just made (the
    // files' store writes it with the entry).
    if (const std::string draft = kept.draft(); !draft.empty()) task->draftId_ = draft;
    task->unknown_ = kept.unknown();
    return task;
}

void MVTUpLoadTask::markFailed() {
    failed_ = true;
    unknown_ = false;
    isWaitting_ = false;
    progress_ = 0;
}

void MVTUpLoadTask::retry() {
    if (!failed_ && !unknown_) return;
    FileStore::shared().retried(*this);
    failed_ = false;
    unknown_ = false;
    stopped_ = false;
    isWaitting_ = true;
    progress_ = 0;
}

void MVTUpLoadTask::deleteTempFile() {
    if (tempFile_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(tempFile_, ec);
    tempFile_.clear();
}

std::filesystem::path MVTUpLoadTask::videoAssetURLToTempFile(const std::filesystem::path& video, std::string* error) {
    const std::string url = PhotoLibrary::urlForAsset(video);
    auto asset = PhotoLibrary::assetForURL(url, error);
    if (!asset) {
        logText("Can not get asset - " + (error ? *error : std::string()));
        return {};
    }
    std::string extension;
    if (const auto at = url.find("ext="); at != std::string::npos) extension = url.substr(at + 4);
    const double seconds = platform::Clock::current()->now() - 978307200.0;  // since 1 January 2001
    char name[96];
    std::snprintf(name, sizeof name, "%f.", seconds);
    const auto path = Paths::temporaryDirectory() / (name + extension);
    logText("Writing to " + path.string());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        logText("Can not create tmp file.");
        if (error) *error = "Can not create tmp file.";
        return {};
    }
    std::uint8_t buffer[8192];
    long long offset = 0;
    bool ok = true;
    for (;;) {
        std::string readError;
        const std::size_t got = asset->getBytes(buffer, offset, sizeof buffer, &readError);
        if (got == 0) {
            ok = readError.empty();
            break;
        }
        if (std::fwrite(buffer, 1, got, out) != got) {
            ok = false;
            break;
        }
        offset += static_cast<long long>(got);
    }
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (error) *error = "copy failed";
        return {};
    }
    return path;
}

void MVTUpLoadTask::start() {
    if (!isWaitting_) return;
    isWaitting_ = false;
    if (fileType_ == 1) {
        // A kept picture goes as it was kept; one the store could not keep, as it is now.
        const std::string kept = kept_.content();
        auto bytes = !kept.empty() ? readFile(kept)
                     : image_      ? std::optional<std::string>(MVTPublicMethod::imageData(image_))
                                   : std::nullopt;
        if (!bytes) {
            reportFailure();
            return;
        }
        FileStore::shared().upload(std::static_pointer_cast<MVTUpLoadTask>(shared_from_this()), std::move(*bytes));
        return;
    }
    std::weak_ptr<MVTTransferTask> weak = weak_from_this();
    const auto video = video_;
    BackgroundQueue::shared().async([weak, video] {
        std::string error;
        auto copy = videoAssetURLToTempFile(video, &error);
        dispatchMain([weak, copy] {
            auto task = std::static_pointer_cast<MVTUpLoadTask>(weak.lock());
            if (!task) {
                std::error_code ec;
                if (!copy.empty()) std::filesystem::remove(copy, ec);
                return;
            }
            task->startmovieWithTempFileName(copy);
        });
    });
}

void MVTUpLoadTask::startmovieWithTempFileName(const std::filesystem::path& path) {
    tempFile_ = path;
    // A task deleted while its copy ran is never sent; its copy goes.
    if (stopped_) {
        deleteTempFile();
        return;
    }
    if (path.empty()) {
        reportFailure();
        return;
    }
    auto bytes = readFile(path);
    if (!bytes) {
        reportFailure();
        return;
    }
    // The copy stays while its body is on the way; it goes with the outcome.
    FileStore::shared().upload(std::static_pointer_cast<MVTUpLoadTask>(shared_from_this()), std::move(*bytes));
}

void MVTUpLoadTask::stop() {
    stopped_ = true;
    deleteTempFile();
}

