/*
 * Fetches one resource into a file and turns the downloader's result into a single notification.
 * download() remembers the name and path, clears the old file and starts the transfer with a
 * handler that ends in post(). post() drops the finished download, then announces success or
 * failure, with user info only for a disk fault. isToldStorageFault() is the receiving side's
 * check of that user info.
 */
#include "core/MVTDownLoadView.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <system_error>

namespace {
constexpr double kDownloadTimeout = 30.0;
}  // namespace

// The object must already be owned by a shared_ptr, because shared_from_this() throws
// std::bad_weak_ptr otherwise.
void MVTDownLoadView::download(const std::string& url, const std::string& fileName,
                               const std::string& notificationN) {
    notificationName_ = notificationN;
    openPath_ = fileName;
    std::error_code ec;
    if (!openPath_.empty() && std::filesystem::exists(openPath_, ec)) {
        platform::log("file Exist");
        std::filesystem::remove(openPath_, ec);
    }
    // The handler holds this object until the download ends.
    auto self = shared_from_this();
    // expect_ is read here, so a later setExpect() does not reach a download already started.
    download_ = download::FileDownload::start(url, openPath_, expect_, kDownloadTimeout,
                                              [self](const download::Result& result) { self->post(result); });
}

void MVTDownLoadView::post(const download::Result& result) {
    // This object holds the download while the handler holds this object; letting go here ends
    // that mutual hold.
    download_.reset();
    const bool stored = result.outcome == download::Outcome::Stored;
    nlohmann::json info = nullptr;
    if (download::isStorageFault(result.outcome)) info = {{kStorageFaultKey, true}};
    platform::NotificationCenter::defaultCenter().postNotification(notificationName_,
                                                                   stored ? "downloadSuccess" : "downloadFailed", info);
}

bool isToldStorageFault(const nlohmann::json& userInfo) {
    // The type is checked first because value() throws on anything but an object, and post() sends
    // null for success and for failures that are no disk fault.
    return userInfo.is_object() && userInfo.value(MVTDownLoadView::kStorageFaultKey, false);
}
