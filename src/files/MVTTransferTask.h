#pragma once

// The transfer manager's tasks: downloads of library files into the user's downloads
// folder and multipart uploads of pictures and videos to a library. Either kind reports
// its progress to the library screen that queued it and, through the relay, to its row on
// the transfer screen; the manager learns of an end by "downComplete" / "upLoadComplete".

#include "core/FileRecord.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/FileDownload.h"

namespace platform {
class Image;
}  // namespace platform

inline constexpr const char* kDownCompleteNotification = "downComplete";
inline constexpr const char* kUpLoadCompleteNotification = "upLoadComplete";

// The library screen told of a download's progress (progress −1: failed).
class MVTTaskFileDelegate {
public:
    virtual ~MVTTaskFileDelegate() = default;
    virtual void updateFileMangeView(float progress, const std::string& bytesPro, const std::string& fileName) = 0;
    // The download failed on a full or read-only disk, which the downloader has told in its
    // own words: the screen ends the download's progress without a word of its own.
    virtual void downloadNotStored(const std::string& fileName) { updateFileMangeView(-1, "", fileName); }
};

// The library screen told of an upload's progress (below 0: failed).
class MVTUploadFileDelegate {
public:
    virtual ~MVTUploadFileDelegate() = default;
    virtual void updateCellData(float progress, const std::string& fileName) = 0;
};

// What a task's relay hands its row: the progress as its "%f" text (below 0: failed) and,
// from a download, the bytes text.
struct TransferRelay {
    std::string progress;
    std::string bytesProgress;
};

// What the manager and the rows use of either kind of task.
class MVTTransferTask : public std::enable_shared_from_this<MVTTransferTask> {
public:
    virtual ~MVTTransferTask() = default;

    virtual bool isDownload() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // The name shown in lists: a download's stored name after its "^", an upload's name.
    virtual std::string shownName() const = 0;

    const std::string& url() const { return url_; }
    const std::string& filePath() const { return filePath_; }
    const std::string& fileName() const { return fileName_; }
    const std::string& bytesProgress() const { return bytesProgress_; }
    float progress() const { return progress_; }
    bool isWaitting() const { return isWaitting_; }
    bool isCompleted() const { return isCompleted_; }
    // It failed and waits for the user (an upload stays until deleted or sent again).
    bool isFailed() const { return failed_; }
    // The user whose list records the transfer (the one signed in when it was queued).
    const std::string& userId() const { return userId_; }

    // The relay: one handler kept on the task (the row that registered last).
    void receiveObject(std::function<void(const TransferRelay&)> handler) { relay_ = std::move(handler); }
    void sendObject(const TransferRelay& value) {
        if (auto handler = relay_) handler(value);
    }
    bool hasRelay() const { return static_cast<bool>(relay_); }

protected:
    std::string url_;
    std::string filePath_;
    std::string fileName_;
    std::string bytesProgress_;
    std::string userId_;
    float progress_ = 0;
    bool isWaitting_ = true;
    bool isCompleted_ = false;
    bool failed_ = false;
    std::function<void(const TransferRelay&)> relay_;
};

class MVTDownloadTask : public MVTTransferTask {
public:
    // Seconds without any byte moving (connecting included) before a download fails.
    static double idleTimeout();
    static void setIdleTimeout(double seconds);

    // Nothing when either is empty. An address without "http" in front gets "http://".
    static std::shared_ptr<MVTDownloadTask> initWithUrl(const std::string& url, const std::string& filePath);

    bool isDownload() const override { return true; }
    void start() override;
    void stop() override;
    // Stopped, its partial file gone, and waiting to start again from its first byte (its
    // account is not the one signed in any more).
    void putBack();
    std::string shownName() const override { return fileNameDealed_; }

    const std::string& fileNameDealed() const { return fileNameDealed_; }
    // The file's size as the library's list gave it: a body shorter than that is not the
    // file. Set before the task starts.
    const std::optional<std::uintmax_t>& listedSize() const { return listedSize_; }
    void setListedSize(std::optional<std::uintmax_t> size) { listedSize_ = size; }
    const std::string& bytesTotal() const { return bytesTotal_; }
    const std::string& error() const { return error_; }
    std::shared_ptr<MVTTaskFileDelegate> delegateUp() const { return delegateUp_.lock(); }
    void setDelegateUp(std::weak_ptr<MVTTaskFileDelegate> delegate) { delegateUp_ = std::move(delegate); }

    void updateFileMangeView(float progress, const std::string& bytesPro);
    void updateCell(float progress, const std::string& bytesPro);
    // The size text of a byte count: decimal multiples ("1.2 MB", "999 bytes").
    static std::string formatByteCount(long long bytes);

private:
    void progressChanged(long long received, long long expected);
    void finished(long long received);
    void failed(const std::string& why, bool storageFault);
    void complete();

    std::string fileNameDealed_;
    std::optional<std::uintmax_t> listedSize_;
    std::string bytesTotal_;
    std::string error_;
    std::weak_ptr<MVTTaskFileDelegate> delegateUp_;
    std::shared_ptr<download::FileDownload> download_;
};

class MVTUpLoadTask : public MVTTransferTask {
public:
    // The request's limit of seconds without data moving.
    static constexpr double kUploadTimeout = 30;

    // `content`: for type 1 a picture (shared_ptr<Image> in `image`), otherwise a video
    // of the photo library by its file (`video`).
    static std::shared_ptr<MVTUpLoadTask> initWithData(std::shared_ptr<platform::Image> image,
                                                       std::filesystem::path video, int type,
                                                       const std::string& fileName, const UploadFields& parms,
                                                       const std::string& fileUpUrl);

    bool isDownload() const override { return false; }
    void start() override;
    // Nothing more of it is reported. A request already on its way is not taken back (a
    // change sent to the service ends by its outcome, which the files' store applies).
    void stop() override;
    std::string shownName() const override { return fileName_; }

    int fileType() const { return fileType_; }
    const std::shared_ptr<platform::Image>& image() const { return image_; }
    const std::filesystem::path& video() const { return video_; }
    const UploadFields& parms() const { return parms_; }
    const std::string& upFileUrl() const { return upFileUrl_; }
    std::shared_ptr<MVTUploadFileDelegate> delegateFile() const { return delegateFile_.lock(); }
    void setDelegateFile(std::weak_ptr<MVTUploadFileDelegate> delegate) { delegateFile_ = std::move(delegate); }
    // The temporary copy of a video, while it exists.
    const std::filesystem::path& tempFile() const { return tempFile_; }
    // The upload's own id until its outcome is known: every send of it is the same action on
    // the same item, so that a later one looks an earlier one up before it goes.
    const std::string& draftId() const { return draftId_; }
    // Its outcome is not known yet (its reply was lost and the service could not tell): it
    // stays, marked, and is looked up again; it is never shown as failed.
    bool isUnknown() const { return unknown_; }

    void upFileProess(float progress, const std::string& fileName);
    void upCellProess(float progress);

    // The upload as the files' store keeps it across quits (nothing kept: row -1).
    const KeptUpload& kept() const { return kept_; }
    KeptUpload& kept() { return kept_; }
    void setKept(KeptUpload kept) { kept_ = std::move(kept); }
    // The task of a kept upload, taken up after a quit; nothing for one it cannot send.
    static std::shared_ptr<MVTUpLoadTask> restored(const KeptUpload& kept);
    // Shown failed (an entry that a quit left failed).
    void markFailed();
    // A failed or unconfirmed upload sent again at the user's request (or, unconfirmed, once
    // the service is seen not to hold it): it waits for its turn.
    void retry();
    // The video's copy in the temporary folder, in 8192-byte reads (background queue).
    static std::filesystem::path videoAssetURLToTempFile(const std::filesystem::path& video, std::string* error);

    // What the files' store tells of its send: the body going out, the service took it
    // (1 reported, "upLoadComplete" posted), it failed (-1 reported, kept as failed), or its
    // outcome is not known yet.
    void uploadProgressed(long long sent, long long total);
    void complete();
    void reportFailure();
    void markUnknown();

private:
    void startmovieWithTempFileName(const std::filesystem::path& path);
    void deleteTempFile();

    int fileType_ = 1;
    std::shared_ptr<platform::Image> image_;
    std::filesystem::path video_;
    std::filesystem::path tempFile_;
    UploadFields parms_;
    std::string upFileUrl_;
    std::string draftId_;
    bool stopped_ = false;
    bool unknown_ = false;
    KeptUpload kept_;
    std::weak_ptr<MVTUploadFileDelegate> delegateFile_;
};

// The text after the first "^" of a path's last component (the whole component without one).
std::string filesShownName(const std::string& path);

// What a library file must be: any file, which may be empty, and not shorter than the size
// its list gave (when it gave one).
download::Expect libraryFileExpect(std::optional<std::uintmax_t> listedSize = std::nullopt);

