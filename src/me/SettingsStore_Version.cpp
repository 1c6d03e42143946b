// The settings store's version check (the about page's "检测新版本").

#include "me/SettingsStore.h"

#include "core/Routes.h"

using namespace platform;

bool SettingsStore::checkNewestVersion(const std::string& running, std::function<void(const VersionCheck& check)> told,
                                       const ActionSession& session) {
    using Kind = VersionCheck::Kind;
    const ServiceRequest sent = sendForSession(
        session, routes::newestVersion, {}, nullptr, SendOptions{},
        [running, told](const ServiceReply& answer) {
            const Json& reply = answer.json();
            // An empty object says nothing; anything else that offers nothing newer is
            // answered as the newest version.
            if (reply.is_object() && reply.empty()) return told({Kind::Silent, {}});
            auto offer = AppVersion::versionOfferFor(reply, running);
            if (!offer) return told({Kind::Newest, {}});
            told({Kind::Offer, *offer});
        },
        [told](RequestFailure) { told({Kind::Failed, {}}); });
    return bool(sent);
}
