#pragma once

#include "core/FileDownload.h"

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

// Downloads one resource into a file (through download::FileDownload) and announces the
// outcome with a notification named by the caller, whose object is "downloadSuccess" or
// "downloadFailed". A failure for a full or read-only disk, which the downloader has told
// already, carries {"storageFault": true} as its user info: the screen says nothing more.
// The caller observes the name, starts the download and lets the object go: the running
// download keeps it alive until it ends.
class MVTDownLoadView : public std::enable_shared_from_this<MVTDownLoadView> {
public:
    MVTDownLoadView() = default;

    // The service's whole answer for a resource it does not have.
    static constexpr const char* kServiceNotFound = download::kServiceNotFound;
    // The user info key of a failure the downloader told as a disk fault.
    static constexpr const char* kStorageFaultKey = "storageFault";

    // What the file must be (the voice lists: an AMR voice). Set before download().
    void setExpect(download::Expect expect) { expect_ = std::move(expect); }

    // (URL text, full destination path, notification name). An existing file at the
    // destination is deleted first, so a failed download leaves no file behind.
    void download(const std::string& url, const std::string& fileName, const std::string& notificationN);

    const std::string& openPath() const { return openPath_; }
    const std::string& notificationName() const { return notificationName_; }
    std::shared_ptr<download::FileDownload> connection() const { return download_; }

private:
    void post(const download::Result& result);

    std::string openPath_;
    std::string notificationName_;
    download::Expect expect_;
    std::shared_ptr<download::FileDownload> download_;
};

// Whether a "downloadFailed" notification is one the downloader told as a disk fault.
bool isToldStorageFault(const nlohmann::json& userInfo);
