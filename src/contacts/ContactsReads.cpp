#include "contacts/ContactsReads.h"

#include "account/AccountStore.h"
#include "contacts/ContactsShared.h"
#include "contacts/ContactsStore.h"
#include "contacts/GroupsStore.h"

#include "core/Contact.h"
#include "core/GroupMember.h"
#include "core/MVTAccount.h"
#include "core/Records.h"
#include "core/Routes.h"
#include "store/Store.h"

#include "platform/Values.h"

using namespace platform;

namespace {

using Asked = ContactsReads::Asked;
using FetchSent = ContactsReads::FetchSent;

// Sends a read for `session`'s user: `read` hears the reply and `failed` a failure while that
// user is still signed in; `earlier`, when given, that the answer came for a user signed out
// since.
FetchSent sendFor(const ActionSession& session, const std::string& method, const std::string& url, const Json& param,
                  std::function<void(const Json& reply)> read, std::function<void()> failed,
                  std::function<void()> earlier = {}) {
    if (url.empty()) return FetchSent::NoAddress;
    const ServiceRequest sent = sendForSession(
        session, method, url, param, {}, [read](const ServiceReply& reply) { read(reply.json()); },
        [failed](RequestFailure) { failed(); }, std::move(earlier));
    return sent ? FetchSent::Sent : FetchSent::Offline;
}

// GETs the signed-in user's `route` (its one place filled with their id): `replied` hears
// the reply and `failed` a failure, while that user is still signed in.
FetchSent fetchMine(const Route& route, std::function<void(const ActionSession&, const Json&)> replied,
                    std::function<void()> failed) {
    const ActionSession session;
    return sendFor(
        session, "GET", route.url({session.userId()}), nullptr,
        [session, replied](const Json& reply) { replied(session, reply); }, std::move(failed));
}

// Sends a request for `session`'s user: `read` hears the reply while that user is still
// signed in; `told` hears a failure, or that the answer came for a user signed out since.
FetchSent ask(const ActionSession& session, const std::string& method, const std::string& url, const Json& param,
              std::function<void(const Json& reply)> read, std::function<void(Asked)> told) {
    return sendFor(
        session, method, url, param, std::move(read), [told] { told(Asked::Failed); }, [told] { told(Asked::Earlier); });
}

// The value under `key`, or "" when the row has none.
Json valueOrEmpty(const Json& row, const char* key) {
    const Json& value = platform::valueFor(row, key);
    return value.is_discarded() ? Json("") : value;
}

// The classes of the reply (a list of classes {"name", "id", "list"}), each a closed section
// of its members {"name", "userId"} in the order listed; entries that are no class are
// passed over, missing names and ids read as "".
ClassReceivers classReceiversOf(const Json& reply) {
    ClassReceivers receivers;
    auto sections = std::make_shared<ContactSections>();
    if (reply.is_array()) {
        for (const auto& entry : reply) {
            if (!entry.is_object()) continue;
            ContactSection section;
            const Json& list = platform::valueFor(entry, "list");
            if (list.is_array())
                for (const auto& member : list) {
                    auto person = Contact::valueOf(
                        Json{{"name", valueOrEmpty(member, "name")}, {"userId", valueOrEmpty(member, "id")}});
                    section.ids.push_back(static_cast<std::uint32_t>(sections->records.size()));
                    sections->records.push_back(std::move(*person));
                }
            section.listed = section.ids;
            section.countText = std::to_string(section.ids.size());
            receivers.classes.push_back(
                SchoolClass::fromJson(Json{{"name", valueOrEmpty(entry, "name")}, {"id", valueOrEmpty(entry, "id")}}));
            section.title = receivers.classes.back().name;
            sections->list.push_back(std::move(section));
        }
    }
    receivers.sections = std::move(sections);
    return receivers;
}

// A reply of the receiver list taken in for the signed-in user.
ContactsReads::ReceiversFetch receiversReplied(const Json& reply) {
    if (reply.is_null()) return ContactsReads::ReceiversFetch::Nothing;
    // Only a receiver list is kept: a refusal or sections of people none of whom has an
    // id changes neither the cache nor what is held.
    if (auto page = listmerge::page(reply, contacts::kReceiverSections)) {
        ContactsStore::shared().receiversListed(page->rows);
        return ContactsReads::ReceiversFetch::Listed;
    }
    return reply.is_object() ? ContactsReads::ReceiversFetch::Refused : ContactsReads::ReceiversFetch::Unusable;
}

}  // namespace

ContactsReads::FetchSent ContactsReads::fetchReceivers(std::function<void(ReceiversFetch)> done) {
    return fetchMine(
        routes::contactGroups, [done](const ActionSession&, const Json& reply) { done(receiversReplied(reply)); },
        [done] { done(ReceiversFetch::Failed); });
}

ContactsReads::FetchSent ContactsReads::fetchGroups(pages::Told done) {
    return fetchMine(
        routes::groups,
        [done](const ActionSession& session, const Json& reply) { done(GroupsStore::shared().groupsFetched(session, reply)); },
        [done] { done(PageResult{}); });
}

ContactsReads::FetchSent ContactsReads::fetchLetterLists(std::function<void(LetterFetch)> done) {
    return fetchMine(
        routes::receiversByKind,
        [done](const ActionSession& session, const Json& reply) {
            const auto page = listmerge::page(reply, ListShape::sections({"clazz", "friend"}, "userId"));
            if (!page || reply.empty()) return done(LetterFetch::Unlisted);
            const Json& taken = page->rows;
            const Json& clazz = valueFor(taken, "clazz");
            const Json& friends = valueFor(taken, "friend");
            const Json none = Json::array();
            auto& store = ContactsStore::shared();
            store.keepLetterList(session.userId(), ContactsStore::kClassType, clazz.is_array() ? clazz : none);
            store.keepLetterList(session.userId(), ContactsStore::kFriendType, friends.is_array() ? friends : none);
            const bool anybody = (clazz.is_array() && !clazz.empty()) || (friends.is_array() && !friends.empty());
            store.publish(session, ContactsChange{ContactsChange::Kind::LetterListsRead});
            done(anybody ? LetterFetch::Listed : LetterFetch::Nobody);
        },
        [done] { done(LetterFetch::Failed); });
}

ContactsReads::FetchSent ContactsReads::fetchClassReceivers(std::function<void(ClassesFetch, ClassReceivers)> done) {
    return fetchMine(
        routes::classReceivers,
        [done](const ActionSession&, const Json& reply) {
            if (reply.is_null()) return done(ClassesFetch::Nobody, {});
            done(ClassesFetch::Listed, classReceiversOf(reply));
        },
        [done] { done(ClassesFetch::Failed, {}); });
}

ContactsReads::FetchSent ContactsReads::fetchMemberIds(
    const std::string& groupId, std::function<void(MemberIdsFetch, std::vector<std::string>)> done) {
    const ActionSession session;
    return sendFor(
        session, "GET", routes::groupMemberIds.url({groupId, session.userId()}), nullptr,
        [done](const Json& reply) {
            auto ids = GroupMember::idsOf(reply);
            if (!ids) return done(MemberIdsFetch::Unusable, {});
            done(MemberIdsFetch::Listed, std::move(*ids));
        },
        [done] { done(MemberIdsFetch::Failed, {}); });
}

ContactsReads::FetchSent ContactsReads::fetchApplications(pages::Told done) {
    return fetchMine(
        routes::friendApplications,
        [done](const ActionSession&, const Json& reply) {
            // Applications are named by their friend_id; a reply that is no list of them
            // leaves the applications held as they were, one without a body holds none.
            PageResult page = ContactsStore::shared().applicationsFetched(reply);
            page.noBody = reply.is_null();
            if (page.noBody) ContactsStore::shared().applicationsUnread();
            done(page);
        },
        [done] {
            PageResult failed;
            failed.failed = true;
            done(failed);
        });
}

ContactsReads::FetchSent ContactsReads::fetchNotices(const std::shared_ptr<NoticeBook>& list, const std::string& groupId,
                                                     const std::string& fieldId, bool older, ServiceRequest& request,
                                                     pages::Told done) {
    if (!list) return FetchSent::NoAddress;
    Json parameters{{"limit", kNoticePageSize}};
    // The page after the last announcement held, named by its "rescourseId".
    if (older && !list->empty()) parameters[kNoticePagingKey] = parameterTextOf(list->at(list->size() - 1).raw, "rescourseId");
    return pages::read<NoticeBook>(
        list, PageAsk(routes::groupNotices, {ActionSession().userId(), groupId, fieldId}, std::move(parameters)),
        [groupId, older](const std::shared_ptr<NoticeBook>& held, const Json& reply) {
            return GroupsStore::shared().noticesFetched(*held, groupId, reply, !older);
        },
        std::move(done), &request);
}

ContactsReads::FetchSent ContactsReads::searchUsers(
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

ContactsReads::FetchSent ContactsReads::fetchMembers(
    const std::string& groupId, const std::string& forumId, const std::string& fieldId, bool userGroup,
    std::function<void(Asked, std::shared_ptr<const GroupMemberList>)> done) {
    const ActionSession session;
    return ask(
        session, "GET", routes::groupMembers.url({forumId, fieldId}), nullptr,
        [groupId, userGroup, done](const Json& reply) {
            // Only a dictionary with a value at one of its ranks is a list; anything else
            // changes nothing and is the load's failure.
            auto members = GroupsStore::shared().membersFetched(groupId, userGroup, reply);
            done(members ? Asked::Read : Asked::Failed, members);
        },
        [done](Asked outcome) { done(outcome, nullptr); });
}

ContactsReads::FetchSent ContactsReads::fetchProfile(
    const std::string& groupId, const std::string& groupType,
    std::function<void(Asked, std::shared_ptr<const GroupProfile>)> done) {
    const ActionSession session;
    return ask(
        session, "GET", routes::groupData.url({session.userId(), groupId, groupType}), nullptr,
        [groupId, done](const Json& reply) {
            // No group data changes nothing: the service's error reply says nothing more,
            // any other (a dictionary without the profile's keys, another shape) is the
            // load's failure.
            auto profile = GroupsStore::shared().profileFetched(groupId, reply);
            done(profile ? Asked::Read : GroupProfile::isError(reply) ? Asked::Unusable : Asked::Failed, profile);
        },
        [done](Asked outcome) { done(outcome, nullptr); });
}

ContactsReads::FetchSent ContactsReads::fetchCreateGroupAllowed(std::function<void(Asked, bool)> done) {
    auto& account = MVTAccount::sharedInstance();
    // The sign-in's answer carries the account's settings.
    const ServiceRequest sent = AccountStore::signIn(
        ActionSession(), account.userName().value_or(""), account.password().value_or(""),
        [done](const SignInOutcome& signedIn) {
            if (signedIn.kind == SignInOutcome::Kind::NotReached) return done(Asked::Failed, false);
            // The answer's settings say, whether or not it signs the account in.
            const Json& allowed = valueFor(signedIn.configs, "createForum");
            done(Asked::Read, !allowed.is_discarded() && boolValue(allowed));
        },
        [done] { done(Asked::Earlier, false); });
    // Nothing goes out while the network is down; the screen tells it as it tells a request
    // that could not be made.
    return sent ? FetchSent::Sent : FetchSent::NoAddress;
}
