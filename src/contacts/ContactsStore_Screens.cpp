// What the contacts screens ask the service for, asked here: the screens keep their overlays,
// banners and alerts and hear what became of it.

#include "contacts/ContactsStore.h"

#include "core/MVTAccount.h"
#include "core/Routes.h"
#include "shell/AccountSession.h"

#include "platform/Values.h"

using namespace platform;

namespace {

using Asked = ContactsStore::Asked;
using FetchSent = ContactsStore::FetchSent;

// Sends a request for `session`'s user: `read` hears the reply while that user is still
// signed in; `told` hears a failure, or that the answer came for a user signed out since.
FetchSent ask(const ActionSession& session, const std::string& method, const std::string& url, const Json& param,
              std::function<void(const Json& reply)> read, std::function<void(Asked)> told) {
    if (url.empty()) return FetchSent::NoAddress;
    auto sent = sendForSession(
        session, method, url, param, {}, [read](const ServiceReply& reply) { read(reply.json()); },
        [told](RequestFailure) { told(Asked::Failed); }, [told] { told(Asked::Earlier); });
    return sent ? FetchSent::Sent : FetchSent::Offline;
}

}  // namespace

ContactsStore::FetchSent ContactsStore::searchUsers(
    const std::string& text, std::function<void(Asked, std::vector<std::shared_ptr<const FoundPerson>>)> done) {
    const ActionSession session;
    return ask(
        session, "POST", routes::userSearch.url({session.userId()}), Json{{"search", trimmed(text)}},
        [done](const Json& reply) {
            // A list with rows is a search that found, whether or not anyone is offered.
            if (!reply.is_array() || reply.empty()) return done(Asked::Unusable, {});
            done(Asked::Read, FoundPerson::listOf(reply));
        },
        [done](Asked outcome) { done(outcome, {}); });
}

ContactsStore::FetchSent ContactsStore::fetchMembers(
    const std::string& groupId, const std::string& forumId, const std::string& fieldId, bool userGroup,
    std::function<void(Asked, std::shared_ptr<const GroupMemberList>)> done) {
    const ActionSession session;
    return ask(
        session, "GET", routes::groupMembers.url({forumId, fieldId}), nullptr,
        [this, groupId, userGroup, done](const Json& reply) {
            // Only a dictionary with a value at one of its ranks is a list; anything else
            // changes nothing and is the load's failure.
            auto members = membersFetched(groupId, userGroup, reply);
            done(members ? Asked::Read : Asked::Failed, members);
        },
        [done](Asked outcome) { done(outcome, nullptr); });
}

ContactsStore::FetchSent ContactsStore::checkMembership(const std::string& groupId, std::function<void(Asked)> done) {
    const ActionSession session;
    return ask(
        session, "GET", routes::groupMembers.url({groupId, session.userId()}), nullptr,
        [done](const Json&) { done(Asked::Read); }, done);
}

ContactsStore::FetchSent ContactsStore::fetchProfile(const std::string& groupId, const std::string& groupType,
                                                     std::function<void(Asked, std::shared_ptr<const GroupProfile>)> done) {
    const ActionSession session;
    return ask(
        session, "GET", routes::groupData.url({session.userId(), groupId, groupType}), nullptr,
        [this, groupId, done](const Json& reply) {
            // No group data changes nothing: the service's error reply says nothing more,
            // any other (a dictionary without the profile's keys, another shape) is the
            // load's failure.
            auto profile = profileFetched(groupId, reply);
            done(profile ? Asked::Read : GroupProfile::isError(reply) ? Asked::Unusable : Asked::Failed, profile);
        },
        [done](Asked outcome) { done(outcome, nullptr); });
}

ContactsStore::FetchSent ContactsStore::fetchCreateGroupAllowed(std::function<void(Asked, bool)> done) {
    const ActionSession session;
    auto& account = MVTAccount::sharedInstance();
    // The sign-in request escapes each credential as one path segment; the URL holds the
    // password, so it is never logged. Its address already carries the query.
    auto request = AccountSession::signInRequest(account.userName().value_or(""), account.password().value_or(""));
    if (!request) return FetchSent::NoAddress;
    return ask(
        session, request->httpMethod(), request->url(), nullptr,
        [done](const Json& reply) {
            const Json& allowed = valueFor(valueFor(reply, "configs"), "createForum");
            done(Asked::Read, !allowed.is_discarded() && boolValue(allowed));
        },
        [done](Asked outcome) { done(outcome, false); });
}
