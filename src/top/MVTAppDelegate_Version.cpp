// The version check of the application delegate: at every launch the service names its
// newest version, and an older running version is offered or required to update.

#include "top/MVTAppDelegate.h"

#include "me/SettingsStore.h"
#include "core/InternationalControl.h"

void MVTAppDelegate::toupdate() {
    std::weak_ptr<MVTAppDelegate> weakSelf = weak_from_this();
    // The check is nobody's: its offer stands whoever signs in meanwhile. One that cannot
    // reach the service stays silent; the next launch asks again.
    const bool sent = SettingsStore::shared().checkNewestVersion(
        bundleShortVersionString(),
        [weakSelf](const SettingsStore::VersionCheck& check) {
            if (check.kind == SettingsStore::VersionCheck::Kind::Offer && weakSelf.lock())
                showVersionOffer(check.offer, weakSelf);
        },
        ActionSession::anyone());
    if (!sent) showNetworkMessage(NetworkMessageNoNetwork);
}

void MVTAppDelegate::alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) {
    openVersionOffer(alert, index);
    alert.setTag(0);
}
