/*
 * Sends one GET for the school's adverts and hands the parsed reply to the caller, provided the
 * session that asked is still the current one.
 */
#include "feed/AdvertRequest.h"

#include "shell/ServiceRequest.h"

#include "core/MVTAccount.h"
#include "core/Routes.h"

#include "platform/Log.h"

bool askForAdverts(double timeout, std::size_t maxBytes, std::function<void(const AdvertsListed& listed)> told) {
    auto& account = MVTAccount::sharedInstance();
    const std::string url = routes::advert.url({account.schoolId().value_or("")});
    if (url.empty()) return false;
    SendOptions options;
    options.timeout = timeout;
    options.maxBytes = maxBytes;
    // Taken before sending and copied into the reply handler, so a reply that arrives after a
    // change of user is dropped.
    const SessionStamp session;
    const ServiceRequest sent = sendService(
        "GET", url, platform::Json{{"role", account.role().value_or("")}}, options,
        [session, told = std::move(told)](const ServiceReply& reply) {
            if (session.current()) told(AdvertsListed::fromReply(reply.json()));
        },
        [](RequestFailure) { platform::log("err = advert request failed"); });
    return bool(sent);
}
