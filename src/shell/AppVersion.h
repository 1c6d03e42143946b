#pragma once

// The app's running version and the update the service may offer for it.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform {
class AlertView;
class AlertViewDelegate;
}  // namespace platform

class AppVersion {
public:
    // The running version (the bundle's "CFBundleShortVersionString"): the build's version
    // unless a test put another in its place (an empty text restores the build's).
    static std::string bundleShortVersionString();
    static void setBundleShortVersionString(const std::string& version);

    // The one comparison of version texts (the update offer, the intro pages, the database
    // and preferences steps at launch): part by part between the dots, each part's leading
    // digits as a number of any length ("1.10" after "1.9", "1.01" as "1.1"), then what
    // follows them as text; a missing part counts as "0" ("2.0" is "2.0.0"). Negative, zero
    // or positive.
    static int compareVersions(const std::string& a, const std::string& b);

    static constexpr long kOptionalUpdateTag = 100;
    static constexpr long kRequiredUpdateTag = 200;
    // What a version reply asks for: the alert's tag, title and message and the download
    // address; nothing when the reply is empty, names no address, or the running version
    // is not older, its runs of digits compared as numbers.
    struct VersionOffer {
        long tag = 0;
        std::string title, message, url;
    };
    static std::optional<VersionOffer> versionOfferFor(const nlohmann::json& reply, const std::string& runningVersion);
    // The offer's alert: "暂不更新"/"前往更新" (100) or the single "更新版本" (200), carrying
    // the address as its accessibility hint.
    static void showVersionOffer(const VersionOffer& offer, std::weak_ptr<platform::AlertViewDelegate> delegate);
    // Opens the address of a version alert when `index` is its update button.
    static void openVersionOffer(platform::AlertView& alert, long index);
};
