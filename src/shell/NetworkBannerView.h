#pragma once

// The network banner (store/NetworkBanner.h) drawn: one label that slides up from the bottom
// edge of the key window with the banner's words. The app sets this up as its delegate is
// made; a test that shows banners without the app does too.

#include "core/SharedService.h"

#include <memory>

namespace platform {
class Label;
}

namespace shell {

class NetworkBannerView : public SharedInstance<NetworkBannerView> {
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

// Every banner told (shell::showNetworkMessage) shown by the app's one banner view.
void showNetworkMessagesInBanner();

}  // namespace shell
