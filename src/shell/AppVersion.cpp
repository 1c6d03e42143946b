/*
 * Decides whether a service reply offers a newer version than the running one, shows the offer as
 * an alert and opens its address when the user accepts. versionOfferFor relies on compareVersions
 * and fills a VersionOffer; showVersionOffer copies its tag and address onto the alert;
 * openVersionOffer later reads both back from the alert, so no offer is stored in between. The one
 * lasting state is the version override.
 */
#include "shell/AppVersion.h"

#include "core/InternationalControl.h"

#include "platform/Application.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <cctype>
#include <vector>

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

namespace {

// One part of a version, as the text between two dots: its leading digits without their
// leading zeros, and the rest.
struct VersionPart {
    std::string number, rest;
};

// Yields at least one part, even for an empty text. "1.02b" becomes {"1", ""} and {"2", "b"}.
std::vector<VersionPart> versionParts(const std::string& version) {
    std::vector<VersionPart> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t dot = version.find('.', from);
        const std::string piece = version.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        std::size_t digits = 0;
        while (digits < piece.size() && std::isdigit(static_cast<unsigned char>(piece[digits]))) ++digits;
        std::string number = piece.substr(0, digits);
        // For a part of zeros alone the search gives npos, which min cuts to the length, so the
        // whole number is erased. "0" thus equals the empty VersionPart that stands in for a
        // missing part.
        number.erase(0, std::min(number.find_first_not_of('0'), number.size()));
        parts.push_back({number, piece.substr(digits)});
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return parts;
}

}  // namespace

// The first differing part decides. For "1.9" and "1.10" the first parts match, then "9" is
// shorter than "10", so the result is -1.
int AppVersion::compareVersions(const std::string& a, const std::string& b) {
    const auto x = versionParts(a), y = versionParts(b);
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const VersionPart p = i < x.size() ? x[i] : VersionPart{}, q = i < y.size() ? y[i] : VersionPart{};
        // Numbers of any length: the longer is larger, one length compares digit by digit.
        if (p.number.size() != q.number.size()) return p.number.size() < q.number.size() ? -1 : 1;
        if (int c = p.number.compare(q.number); c != 0) return c < 0 ? -1 : 1;
        if (int c = p.rest.compare(q.rest); c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}

std::optional<AppVersion::VersionOffer> AppVersion::versionOfferFor(const nlohmann::json& reply,
                                                                     const std::string& runningVersion) {
    if (!reply.is_object() || reply.empty()) return std::nullopt;
    // An empty offered version is turned down by the comparison below, since no running version
    // sorts before it.
    const std::string offered = platform::textOf(reply, "version");
    // 10.0 is newer than 2.0, and 1.9 is older than 1.10.
    if (compareVersions(runningVersion, offered) >= 0) return std::nullopt;
    if (!reply.contains("url")) return std::nullopt;
    // A reply without "force" makes the update optional; a value that reads as zero does too.
    const bool required = reply.contains("force") && platform::integerValue(platform::textOf(reply, "force")) != 0;
    VersionOffer offer;
    offer.tag = required ? kRequiredUpdateTag : kOptionalUpdateTag;
    offer.title = localized("版本更新") + "[" + offered + "]";
    offer.message = platform::visibleTextOf(reply, "info");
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
    // Tag and address must be on the alert before it is answered, because openVersionOffer has no
    // other source for them.
    alert->setTag(int(offer.tag));
    // The alert carries the address to its answer.
    alert->setAccessibilityHint(offer.url);
    alert->show();
}

// The button index depends on the alert: the optional one has "暂不更新" at 0 and "前往更新" at 1, the
// required one has its single button at 0. Alerts with other tags are ignored.
void AppVersion::openVersionOffer(platform::AlertView& alert, long index) {
    if ((alert.tag() == kOptionalUpdateTag && index == 1) || (alert.tag() == kRequiredUpdateTag && index == 0))
        platform::Application::shared().openURL(alert.accessibilityHint());
}
