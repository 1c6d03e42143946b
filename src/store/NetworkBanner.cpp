// The network banner's words, and the one the shell set to show them.

#include "store/NetworkBanner.h"

#include "core/FileDownload.h"
#include "core/MVTtirraDataBase.h"

#include <utility>

namespace shell {

namespace {

// Built on the first call, so a presenter can be set at any point of start-up; the reference lets
// the setter replace it in place.
NetworkBannerPresenter& bannerPresenter() {
    static NetworkBannerPresenter shown;
    return shown;
}

}  // namespace

const char* networkMessageText(int kind) {
    switch (kind) {
        case NetworkMessageNoNetwork: return "没有网络,请检查网络连接";
        case NetworkMessageBusy: return "网络堵车,请稍后再试";
        case NetworkMessageFailed: return "请求失败,请稍后再试";
        case NetworkMessageNoData: return "暂时没有数据";
        case NetworkMessageDiskFull: return "存储空间已满,文件未能保存";
        case NetworkMessageReadOnly: return "存储位置不可写入,文件未能保存";
        case NetworkMessageUnconfirmed: return "暂时无法确认是否已送达,稍后将自动确认";
        case NetworkMessageDataInUse: return "本地数据正被其他程序占用,请稍后再试";
        // Null, not an empty text, marks a kind without words of its own, so a caller must test
        // the result before using it.
        default: return nullptr;
    }
}

void setNetworkBannerPresenter(NetworkBannerPresenter presenter) { bannerPresenter() = std::move(presenter); }

void showNetworkMessage(int kind) {
    // Calling an empty std::function throws, so a banner told before a presenter is set is dropped
    // here.
    if (bannerPresenter()) bannerPresenter()(kind);
}

// Turns the database's fault into a banner kind: Busy, for example, becomes kind 7, and IOError
// becomes kind 4, told as a full disk.
void tellDataNotWritten(MVTDataBaseFault fault) {
    switch (fault) {
        case MVTDataBaseFault::Busy: return showNetworkMessage(NetworkMessageDataInUse);
        case MVTDataBaseFault::ReadOnly: return showNetworkMessage(NetworkMessageReadOnly);
        // A full disk, or one that fails: what a write that did not take has always said.
        case MVTDataBaseFault::Damaged:
        case MVTDataBaseFault::IOError:
        case MVTDataBaseFault::None: return showNetworkMessage(NetworkMessageDiskFull);
    }
}

void tellStorageFaultsWithBanner() {
    download::setStorageFaultTeller([](download::Outcome fault) {
        // Only DiskFull is told apart: any other outcome handed over is shown as a read-only
        // place.
        showNetworkMessage(fault == download::Outcome::DiskFull ? NetworkMessageDiskFull : NetworkMessageReadOnly);
    });
}

}  // namespace shell
