#pragma once

// The network banner: a short strip that slides up from the bottom edge of the key window
// to say the network is down, the service is busy, a request failed or a list is empty.
// Any screen shows it with shell::showNetworkMessage.

#include "shell/SharedService.h"

#include <memory>

namespace platform {
class Label;
}

namespace shell {

// Banner kinds: no network, service busy, request failed, list empty.
enum NetworkMessage : int {
    NetworkMessageNoNetwork = 0,
    NetworkMessageBusy = 1,
    NetworkMessageFailed = 2,
    NetworkMessageNoData = 3,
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

}  // namespace shell
