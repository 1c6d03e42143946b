#pragma once

// The network banner's words: a short strip that says the network is down, the service is
// busy, a request failed, a list is empty, or a file could not be saved on a full or
// read-only disk. Any screen, store or the send path tells one with shell::showNetworkMessage;
// the downloads tell a disk's fault through it. Nothing here draws: the app's shell shows the
// banner (shell::showNetworkMessagesInBanner, as the app's delegate is made).

#include <functional>

enum class MVTDataBaseFault;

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

// The words of a banner of that kind (the key localized() looks up); nothing for any other
// kind, whose banner keeps the words it had.
const char* networkMessageText(int kind);

// The one that shows the banner of a kind; none until the app's shell sets it, and then a
// banner told is shown nowhere.
using NetworkBannerPresenter = std::function<void(int kind)>;
void setNetworkBannerPresenter(NetworkBannerPresenter presenter);

// The app's banner of that kind.
void showNetworkMessage(int kind);

// The banner that tells a write the local database did not take, by what kept it: another
// program's lock, a file or folder that takes no writes, a full or failing disk.
void tellDataNotWritten(MVTDataBaseFault fault);

// Makes the banner the app's one word for a file not saved on a full or read-only disk
// (download::setStorageFaultTeller). The app does this as it launches.
void tellStorageFaultsWithBanner();

}  // namespace shell
