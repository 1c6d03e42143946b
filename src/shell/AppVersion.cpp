#include "shell/AppVersion.h"

#include "shell/InternationalControl.h"
#include "shell/MVTIntroViewController.h"

#include "platform/Application.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"

#ifndef TIRRA_APP_VERSION
#define TIRRA_APP_VERSION "1.0.0"
#endif

namespace {

std::string& versionOverride() {
    static std::string version;
    return version;
}

}  // namespace

std::string AppVersion::bundleShortVersionString() {
    return versionOverride().empty() ? std::string(TIRRA_APP_VERSION) : versionOverride();
}

void AppVersion::setBundleShortVersionString(const std::string& version) { versionOverride() = version; }

std::optional<AppVersion::VersionOffer> AppVersion::versionOfferFor(const nlohmann::json& reply,
                                                                     const std::string& runningVersion) {
    if (!reply.is_object() || reply.empty()) return std::nullopt;
    const std::string offered = platform::textOf(reply, "version");
    // Compared run by run as numbers, as the intro compares versions: 10.0 is newer than
    // 2.0, and 1.9 is older than 1.10.
    if (MVTIntroViewController::compareVersions(runningVersion, offered) >= 0) return std::nullopt;
    if (!reply.contains("url")) return std::nullopt;
    const bool required = reply.contains("force") && platform::integerValue(platform::textOf(reply, "force")) != 0;
    VersionOffer offer;
    offer.tag = required ? kRequiredUpdateTag : kOptionalUpdateTag;
    offer.title = localized("版本更新") + "[" + offered + "]";
    offer.message = platform::textOf(reply, "info");
    offer.url = platform::textOf(reply, "url");
    return offer;
}

void AppVersion::showVersionOffer(const VersionOffer& offer, std::weak_ptr<platform::AlertViewDelegate> delegate) {
    auto alert = std::make_shared<platform::AlertView>();
    if (offer.tag == kRequiredUpdateTag)
        alert->initWithTitle(offer.title, offer.message, std::move(delegate), "", {localized("更新版本")});
    else
        alert->initWithTitle(offer.title, offer.message, std::move(delegate), localized("暂不更新"),
                             {localized("前往更新")});
    alert->setTag(int(offer.tag));
    // The alert carries the address to its answer.
    alert->setAccessibilityHint(offer.url);
    alert->show();
}

void AppVersion::openVersionOffer(platform::AlertView& alert, long index) {
    if ((alert.tag() == kOptionalUpdateTag && index == 1) || (alert.tag() == kRequiredUpdateTag && index == 0))
        platform::Application::shared().openURL(alert.accessibilityHint());
}
