// The home feed's voice stop and files: files are fetched under the download overlay and
// opened in the web page screen (the voice itself is played as in every post list).

#include "feed/MVTHomeViewController.h"

#include "parts/PostRecord.h"

#include "shell/AttachmentDownloadOverlay.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

using namespace platform;

void MVTHomeViewController::toStopHomeAudioPlay() { voiceStopped(); }

// ---- Files

void MVTHomeViewController::toDownLoadAttachWith(const std::string& resourceId, const std::string& name,
                                                 const std::string& type) {
    // The id and the type name the cached file: anything but plain names is not fetched.
    if (!post::isPlainName(resourceId) || !post::isPlainName(type)) return;
    downloadOverlay()->toDownLoadAttachsWith(resourceId, type, name);
}

void MVTHomeViewController::openDownLoadFileWith(const std::string& path, const std::string& name) {
    downloadOverlay()->openDownLoadFileWith(path, name);
}

void MVTHomeViewController::toCancelDownLoad() { downloadOverlay()->toCancelDownLoad(); }
