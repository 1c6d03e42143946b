#pragma once

// The network banner: a short strip that slides up from the bottom edge of the key window
// to say the network is down, the service is busy, a request failed, a list is empty, or a
// file could not be saved on a full or read-only disk. Any screen shows it with
// shell::showNetworkMessage; the downloads tell a disk's fault through it.

#include "core/SharedService.h"

#include <memory>

enum class MVTDataBaseFault;

namespace platform {
class Label;
}

namespace shell {

// Banner kinds: no network, service busy, request failed, list empty, disk full, disk
// read-only, an action's outcome not yet known, the local data held by another program.
enum NetworkMessage : int {
    NetworkMessageNoNetwork = 0,
    NetworkMessageBusy = 1,
    NetworkMessageFailed = 2,
    NetworkMessageNoData = 3,
    NetworkMessageDiskFull = 4,
    NetworkMessageReadOnly = 5,
    // An action left and its reply was lost: whether the service took it is looked up again.
    NetworkMessageUnconfirmed = 6,
    // Another program holds the local database's lock: nothing could be written to it.
    NetworkMessageDataInUse = 7,
};

class NetworkBanner : public SharedInstance<NetworkBanner> {
public:
    // Slides the banner of that kind up from the bottom edge of the key window (0.4 s),
    // keeps it 1 s and slides it down (0.4 s). A call while a banner shows is dropped.
    // Any other kind shows the banner with the text it had.
    void show(int kind);
    // The banner label; nothing before the first banner.
    std::shared_ptr<platform::Label> label() const { return label_; }

private:
    std::shared_ptr<platform::Label> label_;
};

// The app's banner of that kind.
inline void showNetworkMessage(int kind) { NetworkBanner::shared()->show(kind); }

// The banner that tells a write the local database did not take, by what kept it: another
// program's lock, a file or folder that takes no writes, a full or failing disk.
void tellDataNotWritten(MVTDataBaseFault fault);

// Makes the banner the app's one word for a file not saved on a full or read-only disk
// (download::setStorageFaultTeller). The app does this as it launches.
void tellStorageFaultsWithBanner();

}  // namespace shell
