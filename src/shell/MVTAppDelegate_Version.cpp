// The version check of the application delegate: at every launch the service names its
// newest version, and an older running version is offered or required to update.

#include "shell/MVTAppDelegate.h"
#include "core/Routes.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "shell/InternationalControl.h"

#include "platform/HttpJsonRequestOperation.h"
#include "platform/Values.h"

void MVTAppDelegate::toupdate() {
    const std::string running = bundleShortVersionString();
    auto request = MVTPublicMethod::requestWithMethod("GET", routes::newestVersion.url({}));
    if (!request) {
        showNetworkMessage(NetworkMessageNoNetwork);
        return;
    }
    std::weak_ptr<MVTAppDelegate> weakSelf = weak_from_this();
    auto operation = platform::HttpJsonRequestOperation::JSONRequestOperationWithRequest(
        *request,
        [weakSelf, running](platform::HttpJsonRequestOperation&, const nlohmann::json& reply) {
            auto self = weakSelf.lock();
            auto offer = versionOfferFor(reply, running);
            if (!self || !offer) return;
            showVersionOffer(*offer, weakSelf);
        },
        // A check that cannot reach the service stays silent; the next launch asks again.
        [](platform::HttpRequestOperation&, const platform::HttpError&) {});
    operation->start();
}

void MVTAppDelegate::alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) {
    openVersionOffer(alert, index);
    alert.setTag(0);
}
