#include "contacts/FriendActions.h"

#include "contacts/ContactsActionParts.h"
#include "contacts/ContactsCacheStore.h"
#include "contacts/ContactsShared.h"
#include "contacts/ContactsStore.h"

#include "core/Contact.h"
#include "core/Records.h"
#include "core/Routes.h"
#include "core/ServiceId.h"

#include <optional>

using namespace platform;
using store_action::Finish;

namespace {

using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;
using store_action::Read;

// ---- What the lookups read

// A person's profile, as the signed-in user sees it: read whole only when it is that
// person's (a profile of someone else, or none, says nothing of the relation).
void readProfile(const store_action::Lookup& lookup, std::function<void(Read)> told) {
    const std::string uid = textOf(lookup.entry.record, "uid");
    store_action::readItem(routes::spaceInfo, {lookup.session.userId(), uid}, nullptr, [uid, told](Read read) {
        const Json& named = isNoValue(valueFor(read.item, "uid")) ? valueFor(read.item, "id") : valueFor(read.item, "uid");
        const auto id = idNumberOf(named);
        if (!id || id != idNumberOf(Json(uid))) read.whole = false;
        told(std::move(read));
    });
}

// The relation a profile tells: "1" an application waits or they are friends (a number),
// "0" none (the profile names none: absent, null or empty), nothing for any other value.
Json projectRelation(const Json& profile) {
    const Json& status = valueFor(profile, "friendStatus");
    if (status.is_discarded() || status.is_null() || status == "") return {{"related", "0"}};
    if (idNumberOf(status)) return {{"related", "1"}};
    return {{"related", nullptr}};
}

// Whether the user's friends, as the contacts list them, hold `applicant`: nothing when the
// list cannot be read.
void readFriendship(const std::string& userId, const std::string& applicant,
                    std::function<void(std::optional<bool> listed)> told) {
    store_action::read(routes::contactGroups, {userId}, nullptr, [applicant, told](const Json* reply) {
        const Json& friends = reply ? valueFor(*reply, "friend") : Json();
        if (!friends.is_array()) return told(std::nullopt);
        // A friend is the person of the row's "userId", as the contacts list them.
        const std::string wanted = contactIdentity(Json(applicant));
        for (const auto& row : friends)
            if (const auto contact = Contact::fromJson(row); contact && !wanted.empty() && contact->identity == wanted)
                return told(true);
        told(false);
    });
}

// The applications to the user, the whole list as the route gives it, each named by its
// "friend_id" as its id. An empty list covers nothing: a list that held only this
// application reads so once it is answered, and so does an empty page. An acceptance is then
// proved by the applicant among the user's friends (a row of its own, not the application);
// a refusal, or an applicant not (yet) listed there, by nothing.
void readApplications(const store_action::Lookup& lookup, std::function<void(Read)> told) {
    const std::string userId = lookup.session.userId();
    const bool agreed = boolValue(valueFor(lookup.entry.record, "agree"));
    const auto application = FriendApplication::fromJson(valueFor(lookup.entry.record, "record"));
    const std::string applicant = application ? application->person.uid : "";
    store_action::read(routes::friendApplications, {userId}, nullptr, [told, userId, agreed, applicant](const Json* list) {
        Read read;
        if (!list || !list->is_array()) return told(Read{});
        for (const auto& row : *list) {
            const Json& id = valueFor(row, "friend_id");
            if (!row.is_object() || !idNumberOf(id)) return told(Read{});
            Json listed = row;
            listed["id"] = id;
            read.rows.push_back(std::move(listed));
        }
        read.whole = true;
        read.wholeList = true;
        if (!read.rows.empty()) return told(std::move(read));
        if (!agreed || applicant.empty()) return told(Read{});
        readFriendship(userId, applicant, [told, applicant](std::optional<bool> listed) {
            if (!listed || !*listed) return told(Read{});
            Read befriended;
            befriended.whole = true;
            befriended.wholeList = true;
            befriended.rows.push_back({{"id", "friend " + applicant}});
            told(std::move(befriended));
        });
    });
}

// ---- Found done by a lookup, in words, and sent again

// What a lookup found done goes to the store (for the session it was sent in), as its
// reply's effects would have.
void friendLookedUp(const store_action::Lookup& lookup, const Json&, std::function<void(Json fields)> told) {
    namespace actions = contacts_actions;
    auto& store = ContactsStore::shared();
    const ActionSession session = lookup.session;
    const Entry& entry = lookup.entry;
    const Json& record = entry.record;
    const std::string& action = entry.action;
    if (action == actions::applyForFriend.name()) {
        store.friendApplied(session, textOf(record, "uid"));
    } else if (action == actions::removeFriend.name()) {
        store.friendRemoved(session, valueFor(record, "entry"), Json());
    } else if (action == actions::answerApplication.name()) {
        if (boolValue(valueFor(record, "agree"))) store.friendAccepted(session, valueFor(record, "record"));
        store.applicationAnswered(session, entry.item);
    }
    told(Json::object());
}

std::string friendInWords(const Entry& entry) {
    namespace actions = contacts_actions;
    using store_action::inWords;
    const Json& record = entry.record;
    const std::string& action = entry.action;
    if (action == actions::applyForFriend.name())
        return inWords("好友申请“%@”", "一次好友申请", visibleTextOf(entry.wire(), "script"));
    if (action == actions::removeFriend.name())
        return inWords("删除好友“%@”", "删除一位好友", visibleTextOf(valueFor(record, "entry"), "name"));
    if (action == actions::answerApplication.name()) {
        const std::string name = visibleTextOf(valueFor(record, "record"), "name");
        return boolValue(valueFor(record, "agree")) ? inWords("同意“%@”的好友申请", "同意一个好友申请", name)
                                                    : inWords("拒绝“%@”的好友申请", "拒绝一个好友申请", name);
    }
    return "";
}

void friendAgain(const Entry& entry, store_action::Done done) {
    namespace actions = contacts_actions;
    const Json& record = entry.record;
    const std::string& action = entry.action;
    if (action == actions::applyForFriend.name())
        return FriendActions::applyForFriend(textOf(record, "uid"), textOf(entry.wire(), "script"), std::move(done));
    if (action == actions::removeFriend.name()) {
        const Json& person = valueFor(record, "entry");
        return FriendActions::removeFriend(
            {{"id", textOf(record, "uid")}, {"name", valueFor(person, "name")}, {"role", valueFor(person, "role")}},
            std::move(done));
    }
    if (action == actions::answerApplication.name()) {
        if (auto application = FriendApplication::fromJson(valueFor(record, "record")))
            return FriendActions::answerApplication(*application, boolValue(valueFor(record, "agree")), std::move(done));
    }
    // Nothing it kept can be sent again.
    store_action::cannotSendAgain(entry, std::move(done));
}

Offer friendOffer() { return Offer{.describe = &friendInWords, .again = &friendAgain}; }

}  // namespace

namespace contacts_actions {

using store_action::Action;
// An application, and a friend removed: the relation the person's profile shows.
const Action applyForFriend("contacts", "apply", routes::friendApply, Proof::State,
                            Check{.read = &readProfile,
                                  .project = &projectRelation,
                                  .applied = &friendLookedUp,
                                  .earlier = [](const Json& detail) {
                                      return contacts::earlierState(detail, {{"related", "1"}}, {{"related", "0"}});
                                  }},
                            {}, friendOffer());
const Action removeFriend("contacts", "remove friend", routes::friendRemove, Proof::State,
                          Check{.read = &readProfile,
                                .project = &projectRelation,
                                .applied = &friendLookedUp,
                                .earlier = [](const Json& detail) {
                                    return contacts::earlierState(detail, {{"related", "0"}}, {{"related", "1"}});
                                }},
                          {}, friendOffer());
// An application answered (yes or no) leaves the list of applications.
const Action answerApplication("contacts", "answer", routes::friendApplicationAnswer, Proof::Gone,
                               Check{.read = &readApplications, .applied = &friendLookedUp}, {}, friendOffer());

}  // namespace contacts_actions

bool FriendActions::applyingForFriend(const std::string& uid) {
    return store_action::onItsWay(contacts_actions::applyForFriend, uid);
}

bool FriendActions::removingFriend(const std::string& uid) {
    return store_action::onItsWay(contacts_actions::removeFriend, uid);
}

bool FriendActions::answeringApplication(const std::string& friendId) {
    return store_action::onItsWay(contacts_actions::answerApplication, friendId);
}

void FriendActions::applyForFriend(const std::string& uid, const std::string& script, Done done) {
    store_action::Request request;
    request.item = uid;
    // Both ids stay one segment of the route; a person without a usable id cannot be asked.
    const auto mine = pathSegment(contacts::accountUserId()), person = pathSegment(uid);
    if (mine && person) request.url = routes::friendApply.urlOfSegments({*mine, *person});
    else request.values = {contacts::accountUserId(), ""};
    request.param = Json{{"script", script}};
    // Any reply counts as sent (the service may answer with plain text), except an object
    // whose "success" says no.
    request.options.plainReply = true;
    request.record = {{"uid", uid}, {"wire", {{"script", script}}}};
    // Applied: the person's profile shows a relation (an application waits).
    request.asked = {{"related", "1"}};
    request.before = {{"related", "0"}};
    store_action::send(
        contacts_actions::applyForFriend, std::move(request),
        [uid](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (replyRefuses(contacts::plainBody(reply))) return finish(contacts::refused(session, reply));
            ContactsStore::shared().friendApplied(session, uid);
            finish(contacts::doneFor(session));
        },
        std::move(done));
}

void FriendActions::removeFriend(const Json& person, Done done) {
    const Json& idValue = isNoValue(valueFor(person, "id")) ? valueFor(person, "uid") : valueFor(person, "id");
    const std::string uid = visibleTextOf(idValue);
    const Json entry = ContactsCacheStore::friendEntry(valueFor(person, "name"), valueFor(person, "role"), idValue);
    store_action::Request request;
    request.item = uid;
    request.values = {contacts::accountUserId(), idValue};
    request.record = {{"uid", uid}, {"entry", entry}};
    // Removed: the person's profile shows no relation any more.
    request.asked = {{"related", "0"}};
    request.before = {{"related", "1"}};
    store_action::send(
        contacts_actions::removeFriend, std::move(request),
        [entry](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(contacts::refused(session, reply));
            ContactsStore::shared().friendRemoved(session, entry, reply.json());
            StoreOutcome outcome = contacts::doneFor(session);
            outcome.reply = reply.json();
            finish(std::move(outcome));
        },
        std::move(done));
}

void FriendActions::answerApplication(const FriendApplication& application, bool agree, Done done) {
    // What is sent and kept for a lookup is the application as the list gave it.
    const Json& record = application.raw;
    const std::string friendId = textOf(record, "friend_id");
    store_action::Request request;
    request.item = friendId;
    request.values = {contacts::accountUserId()};
    request.param = Json{{"ids", valueFor(record, "friend_id").is_discarded() ? Json("") : record["friend_id"]},
                         {"agree", agree ? "true" : "false"}};
    // The service answers with a bare true or false: answered only when it is exactly "true".
    request.options.plainReply = true;
    request.record = {{"record", record}, {"agree", agree}};
    // The applications are read whole as the list of them opens: what else it held.
    request.heldOthers = store_action::othersListed(request, ContactsStore::shared().applications()->ids());
    store_action::send(
        contacts_actions::answerApplication, std::move(request),
        [record, agree, friendId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (reply.json() != "true") return finish(contacts::refused(session, reply));
            if (agree) ContactsStore::shared().appendAcceptedFriend(session, record);
            ContactsStore::shared().applicationAnswered(session, friendId);
            finish(contacts::doneFor(session));
        },
        std::move(done));
}
