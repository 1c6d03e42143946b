#include "contacts/ContactsStore.h"

#include "contacts/ContactsCacheStore.h"
#include "contacts/GroupShared.h"
#include "contacts/MVTGroupListViewController.h"

#include "core/MVTAccount.h"
#include "core/Records.h"
#include "core/Routes.h"
#include "core/ServiceId.h"

#include "platform/JsonText.h"
#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/NotificationCenter.h"

#include <set>
#include <sstream>

using namespace platform;

namespace {

constexpr const char* kContactsJournal = "contacts";
// The group requests that the Parts time longer than the usual 15 seconds.
constexpr double kContactsSlowTimeout = 30;
// Pages of announcements read to find one, and their size.
constexpr int kNoticeLookupPage = 50;
constexpr int kNoticeLookupPages = 10;

bool contactsReplyLost(RequestFailure failure) {
    return failure == RequestFailure::NoReply || failure == RequestFailure::NotTheReply;
}

std::string plainBody(const ServiceReply& reply) {
    return reply.json().is_string() ? reply.json().get<std::string>() : reply.json().dump();
}

std::string me() { return MVTAccount::sharedInstance().userId().value_or(""); }

// "cancel=..&admin=..&uids=.." read back.
struct MemberOperation {
    bool cancel = false, admin = false;
    std::vector<std::string> uids;
};

MemberOperation memberOperationOf(const std::string& query) {
    MemberOperation operation;
    std::stringstream pairs(query);
    for (std::string pair; std::getline(pairs, pair, '&');) {
        const auto at = pair.find('=');
        const std::string key = pair.substr(0, at), value = at == std::string::npos ? "" : pair.substr(at + 1);
        if (key == "cancel") operation.cancel = value == "true";
        else if (key == "admin") operation.admin = value == "true";
        else if (key == "uids") {
            std::stringstream ids(value);
            for (std::string id; std::getline(ids, id, ',');)
                if (!id.empty()) operation.uids.push_back(std::to_string(integerValue(id)));
        }
    }
    return operation;
}

// The ids of people in a member list reply, in either of its shapes, or of a list of ids.
std::set<std::string> memberIdsOf(const Json& value) {
    std::set<std::string> ids;
    if (value.is_array()) {
        for (const auto& entry : value)
            ids.insert(std::to_string(entry.is_object() ? Person::fromJson(entry).uidNumber() : integerValue(entry)));
    } else if (value.is_object() && value.contains("uid")) {
        ids.insert(std::to_string(Person::fromJson(value).uidNumber()));
    } else if (value.is_object()) {
        for (const auto& [key, inner] : value.items()) {
            (void)key;
            for (const auto& id : memberIdsOf(inner)) ids.insert(id);
        }
    }
    return ids;
}

}  // namespace

ContactsStore::ContactsStore() {
    ActionJournal::setReconciler(kContactsJournal, [this](const Json& entry, std::function<void()> finished) {
        reconcile(entry, std::move(finished));
    });
}

ContactsStore& ContactsStore::shared() {
    static ContactsStore store;
    return store;
}

namespace {
// Made before the first sign-in asks the journal.
[[maybe_unused]] const bool contactsStoreMade = (ContactsStore::shared(), true);
}  // namespace

bool ContactsStore::running(const std::string& action, const std::string& item) const {
    return running_.running(action + " " + item);
}

void ContactsStore::publish(const ActionSession& session, ContactsChange change) {
    change.userId = session.userId();
    if (session.current()) changes_.publish(change);
}

void ContactsStore::post(const ActionSession& session, const char* name, const Json& object) {
    if (session.current()) NotificationCenter::defaultCenter().postNotification(name, object);
}

bool ContactsStore::send(Action action, Done done) {
    if (action.url.empty() || running_.running(action.key)) return false;
    const ActionSession session;
    std::string journal;
    if (!action.journal.is_null())
        journal = ActionJournal::begin(kContactsJournal, textOf(action.journal, "action"), action.key,
                                       session.userId(), action.journal);
    auto shared = std::make_shared<Action>(std::move(action));
    auto finish = [this, shared, session, journal, done](Result result, bool known) {
        running_.end(shared->key);
        if (!journal.empty() && known) ActionJournal::end(journal);
        if (result.kind == Result::Kind::Done && shared->effect) shared->effect(session, result.reply);
        if (session.current() && done) done(result);
    };
    auto sent = sendService(
        std::string(shared->route->method), shared->url, shared->param, shared->options,
        [finish, shared](const ServiceReply& reply) {
            Result result;
            result.reply = reply.json();
            result.kind = shared->read(reply) ? Result::Kind::Done : Result::Kind::Refused;
            finish(result, true);
        },
        [finish, shared, session](RequestFailure failure) {
            if (!contactsReplyLost(failure) || !shared->lookup) return finish(Result{}, true);
            // The service may have acted: it is asked, the action never sent again.
            shared->lookup(session, [finish](std::optional<bool> acted) {
                Result result;
                if (acted == true) result.kind = Result::Kind::Done;
                finish(result, acted.has_value());
            });
        });
    if (!sent) {
        if (!journal.empty()) ActionJournal::end(journal);
        return false;
    }
    running_.begin(shared->key);
    return true;
}

// ---- Friends

void ContactsStore::lookUpRelation(const ActionSession& session, const std::string& uid,
                                   std::function<void(std::optional<Json>)> told) {
    auto sent = sendService(
        routes::spaceInfo, {session.userId(), uid}, nullptr, {},
        [told](const ServiceReply& reply) {
            if (!reply.isObject() || !reply.succeeded()) return told(std::nullopt);
            told(reply.json());
        },
        [told](RequestFailure) { told(std::nullopt); });
    if (!sent) told(std::nullopt);
}

bool ContactsStore::applyForFriend(const std::string& uid, const std::string& script, Done done) {
    Action action;
    action.key = "apply " + uid;
    action.route = &routes::friendApply;
    // Both ids stay one segment of the route; a person without a usable id cannot be asked.
    const auto mine = pathSegment(me()), person = pathSegment(uid);
    if (mine && person) action.url = routes::friendApply.urlOfSegments({*mine, *person});
    action.param = Json{{"script", script}};
    // Any reply counts as sent (the service may answer with plain text), except an object
    // whose "success" says no.
    action.options.plainReply = true;
    action.read = [](const ServiceReply& reply) { return !replyRefuses(plainBody(reply)); };
    // A lost reply: the profile says whether an application waits (or they are friends).
    action.lookup = [this, uid](const ActionSession& session, Told told) {
        lookUpRelation(session, uid, [told](std::optional<Json> info) {
            if (!info) return told(std::nullopt);
            told(!isNoValue(valueFor(*info, "friendStatus")) && !visibleTextOf(*info, "friendStatus").empty());
        });
    };
    return send(std::move(action), std::move(done));
}

bool ContactsStore::removeFriend(const Json& person, Done done) {
    const Json& idValue = isNoValue(valueFor(person, "id")) ? valueFor(person, "uid") : valueFor(person, "id");
    const std::string uid = visibleTextOf(idValue);
    const Json entry = ContactsCacheStore::friendEntry(valueFor(person, "name"), valueFor(person, "role"), idValue);
    Action action;
    action.key = "remove friend " + uid;
    action.route = &routes::friendRemove;
    action.url = routes::friendRemove.url({me(), idValue});
    action.read = [](const ServiceReply& reply) { return reply.succeeded(); };
    // A lost reply: the profile says whether they are friends still.
    action.lookup = [this, uid](const ActionSession& session, Told told) {
        lookUpRelation(session, uid, [told](std::optional<Json> info) {
            if (!info) return told(std::nullopt);
            const Json& status = valueFor(*info, "friendStatus");
            told(isNoValue(status) || visibleTextOf(status).empty());
        });
    };
    action.effect = [this, entry](const ActionSession& session, const Json& reply) {
        friendRemoved(session, entry, reply);
    };
    action.journal = Json{{"action", "remove friend"}, {"uid", uid}, {"entry", entry}};
    return send(std::move(action), std::move(done));
}

void ContactsStore::friendRemoved(const ActionSession& session, const Json& entry, const Json& reply) {
    // The person leaves the friends of the cache, found by who they are: the profile's id
    // is text where the cache may hold a number.
    ContactsCacheStore::removePerson(session.userId(), valueFor(entry, "userId"));
    // The lists hear of it with the person as the reply names them, or as the profile did.
    const bool named = reply.is_object() && reply.contains("id");
    const Json removed =
        named ? ContactsCacheStore::friendEntry(valueFor(reply, "name"), valueFor(reply, "role"), valueFor(reply, "id"))
              : entry;
    post(session, kReceiversChanged, removed);
    post(session, kReceiversChangedHd, removed);
    publish(session, {ContactsChange::Kind::FriendRemoved, "", "", removed});
}

void ContactsStore::lookUpApplication(const ActionSession& session, const std::string& friendId, Told told) {
    auto sent = sendService(
        routes::friendApplications, {session.userId()}, nullptr, {},
        [told, friendId](const ServiceReply& reply) {
            const Json& list = reply.json();
            if (!list.is_array()) return told(std::nullopt);
            for (const auto& record : list)
                if (textOf(record, "friend_id") == friendId) return told(false);
            told(true);
        },
        [told](RequestFailure) { told(std::nullopt); });
    if (!sent) told(std::nullopt);
}

bool ContactsStore::answerApplication(const Json& record, bool agree, Done done) {
    const std::string friendId = textOf(record, "friend_id");
    Action action;
    action.key = "answer " + friendId;
    action.route = &routes::friendApplicationAnswer;
    action.url = routes::friendApplicationAnswer.url({me()});
    action.param = Json{{"ids", valueFor(record, "friend_id").is_discarded() ? Json("") : record["friend_id"]},
                        {"agree", agree ? "true" : "false"}};
    // The service answers with a bare true or false: answered only when it is exactly "true".
    action.options.plainReply = true;
    action.read = [](const ServiceReply& reply) { return reply.json() == "true"; };
    // A lost reply: an application no longer listed was answered.
    action.lookup = [this, friendId](const ActionSession& session, Told told) {
        lookUpApplication(session, friendId, told);
    };
    if (agree)
        action.effect = [this, record](const ActionSession& session, const Json&) { friendAccepted(session, record); };
    action.journal = Json{{"action", "answer"}, {"record", record}, {"agree", agree}};
    return send(std::move(action), std::move(done));
}

bool ContactsStore::friendAccepted(const ActionSession& session, const Json& record) {
    const Json entry =
        ContactsCacheStore::friendEntry(valueFor(record, "name"), valueFor(record, "role"), valueFor(record, "uid"));
    if (ContactsCacheStore::appendFriend(session.userId(), entry) != ContactsCacheStore::FriendChange::Written)
        return false;
    publish(session, {ContactsChange::Kind::FriendAdded, "", "", entry});
    return true;
}

bool ContactsStore::saveAcceptedFriend(const Json& record) { return friendAccepted(ActionSession(), record); }

bool ContactsStore::receiversFetched(const Json& reply) { return ContactsCacheStore::writeObject(me(), reply); }

void ContactsStore::friendWroteFirst(const Json& entry) { ContactsCacheStore::addFriendOnce(me(), entry); }

// ---- Groups

void ContactsStore::lookUpGroupData(const ActionSession& session, const std::string& groupId,
                                    const std::string& fieldId, std::function<void(std::optional<Json>)> told) {
    auto sent = sendService(
        routes::groupData, {session.userId(), groupId, fieldId}, nullptr, {},
        [told](const ServiceReply& reply) {
            if (!reply.isObject()) return told(std::nullopt);
            told(reply.json());
        },
        [told](RequestFailure) { told(std::nullopt); });
    if (!sent) told(std::nullopt);
}

void ContactsStore::refreshGroups(const ActionSession& session) {
    auto sent = sendService(
        routes::groups, {session.userId()}, nullptr, {},
        [this, session](const ServiceReply& reply) {
            // Only a list of groups is a group list: anything else leaves the cache alone.
            if (!reply.json().is_array()) return;
            const Json cache{{"group", reply.json()}};
            writeFileAtomically(MVTGroupListViewController::cachePath(session.userId()),
                                cache.dump(2, ' ', false, Json::error_handler_t::replace));
            post(session, kGroupListChanged);
        },
        [](RequestFailure) {});
    (void)sent;
}

bool ContactsStore::createGroup(const std::string& uids, Done done) {
    Action action;
    action.key = "create group " + uids;
    action.route = &routes::groupCreate;
    action.url = routes::groupCreate.url({me()});
    action.param = Json{{"fuids", uids}};
    action.read = [](const ServiceReply& reply) { return reply.succeeded(); };
    // A lost reply: nothing names the group the service may have made. The group lists
    // read what the service holds now; the person is told that it failed.
    action.lookup = [this](const ActionSession& session, Told told) {
        refreshGroups(session);
        told(std::nullopt);
    };
    action.effect = [this](const ActionSession& session, const Json&) { refreshGroups(session); };
    // Until its outcome is known the user's group list may be out of date: the next start
    // reads it again.
    action.journal = Json{{"action", "groups"}};
    return send(std::move(action), std::move(done));
}

bool ContactsStore::operateMembers(const std::string& groupId, const std::string& query, Done done, bool profileToo) {
    Action action;
    action.key = "operate " + groupId + " " + query;
    action.route = &routes::groupMemberOperate;
    action.url = groups::memberOperateUrl(groupId, me(), query);
    action.read = [](const ServiceReply& reply) { return reply.succeeded(); };
    // A lost reply: the members (or the administrators) as the service lists them now.
    action.lookup = [groupId, query](const ActionSession& session, Told told) {
        const MemberOperation operation = memberOperationOf(query);
        if (operation.uids.empty()) return told(std::nullopt);
        auto judge = [operation, told](const std::set<std::string>& listed) {
            bool all = true, none = true;
            for (const auto& uid : operation.uids) (listed.count(uid) ? none : all) = false;
            // Added: all of them listed; taken away: none of them.
            told(operation.cancel ? none : all);
        };
        if (!operation.admin) {
            auto sent = sendService(
                routes::groupMemberIds, {groupId, session.userId()}, nullptr, {},
                [judge, told](const ServiceReply& reply) {
                    if (!reply.json().is_array()) return told(std::nullopt);
                    judge(memberIdsOf(reply.json()));
                },
                [told](RequestFailure) { told(std::nullopt); });
            if (!sent) told(std::nullopt);
            return;
        }
        // Administrators are those of a user group.
        auto sent = sendService(
            routes::groupMembers, {groupId, "3"}, nullptr, {},
            [judge, told](const ServiceReply& reply) {
                if (!reply.isObject()) return told(std::nullopt);
                judge(memberIdsOf(valueFor(reply.json(), "admin")));
            },
            [told](RequestFailure) { told(std::nullopt); });
        if (!sent) told(std::nullopt);
    };
    action.effect = [this, profileToo](const ActionSession& session, const Json&) {
        if (profileToo) post(session, kGroupDetailChanged);
        post(session, kMemberListChanged);
    };
    return send(std::move(action), std::move(done));
}

bool ContactsStore::renameGroup(const std::string& groupId, const std::string& fieldId, const std::string& name,
                                Done done) {
    Action action;
    action.key = "rename " + groupId;
    action.route = &routes::groupRename;
    action.url = routes::groupRename.url({groupId, me()});
    action.param = Json{{"name", name}};
    action.read = [](const ServiceReply& reply) { return reply.succeeded(); };
    action.lookup = [this, groupId, fieldId, name](const ActionSession& session, Told told) {
        lookUpGroupData(session, groupId, fieldId, [told, name](std::optional<Json> data) {
            if (!data || data->contains("mesage")) return told(std::nullopt);
            told(visibleTextOf(*data, "name") == name);
        });
    };
    action.effect = [this](const ActionSession& session, const Json&) {
        post(session, kGroupListChanged);
        post(session, kGroupDetailChanged);
    };
    return send(std::move(action), std::move(done));
}

bool ContactsStore::leaveGroup(const std::string& groupId, const std::string& fieldId, Done done) {
    Action action;
    action.key = "leave " + groupId;
    action.route = &routes::groupLeave;
    action.url = routes::groupLeave.url({groupId, me()});
    action.options.timeout = kContactsSlowTimeout;
    // The reply is read as plain data: only an object whose "success" says no refuses.
    action.options.plainReply = true;
    action.read = [](const ServiceReply& reply) { return groups::plainReplySucceeded(plainBody(reply)); };
    // A lost reply: a group whose data the user may no longer read was left.
    action.lookup = [this, groupId, fieldId](const ActionSession& session, Told told) {
        lookUpGroupData(session, groupId, fieldId, [told](std::optional<Json> data) {
            if (!data) return told(std::nullopt);
            told(data->contains("mesage"));
        });
    };
    action.effect = [this](const ActionSession& session, const Json&) { refreshGroups(session); };
    action.journal = Json{{"action", "groups"}};
    return send(std::move(action), std::move(done));
}

bool ContactsStore::setMessageSetting(const std::string& groupId, const std::string& fieldId, int value, Done done) {
    Action action;
    action.key = "setting " + groupId;
    action.route = &routes::groupSettings;
    action.url = routes::groupSettings.url({me(), groupId, fieldId});
    action.options.timeout = kContactsSlowTimeout;
    action.options.plainReply = true;
    action.options.multipart = [value](HttpMultipartForm& form) { form.appendPart("set", std::to_string(value)); };
    // A body that says "success": false is a refusal, not a change.
    action.read = [](const ServiceReply& reply) { return groups::plainReplySucceeded(plainBody(reply)); };
    action.lookup = [this, groupId, fieldId, value](const ActionSession& session, Told told) {
        lookUpGroupData(session, groupId, fieldId, [told, value](std::optional<Json> data) {
            if (!data || data->contains("mesage") || !data->contains("set")) return told(std::nullopt);
            told(integerValue(valueFor(*data, "set")) == value);
        });
    };
    action.effect = [this, groupId, value](const ActionSession& session, const Json&) {
        publish(session, {ContactsChange::Kind::GroupSetting, "", groupId, Json{{"set", value}}});
    };
    return send(std::move(action), std::move(done));
}

bool ContactsStore::saveNotice(const std::string& groupId, const std::string& fieldId, const std::string& title,
                               const std::string& content,
                               const std::vector<std::pair<std::string, std::string>>& pictures, Done done) {
    Action action;
    action.key = "save notice " + groupId;
    action.route = &routes::groupNoticeSave;
    action.url = routes::groupNoticeSave.url({me(), groupId, fieldId});
    action.options.timeout = kContactsSlowTimeout;
    action.options.multipart = [title, content, pictures](HttpMultipartForm& form) {
        form.appendPart("title", title);
        form.appendPart("content", content);
        for (const auto& [path, name] : pictures)
            form.appendPartWithFile("image", path, name, "application/octet-stream");
    };
    // Any answer is read as it came: only an object whose "success" says yes saved it.
    action.options.plainReply = true;
    action.read = [](const ServiceReply& reply) {
        return ServiceReply::fromJson(platform::parseJson(plainBody(reply))).succeeded();
    };
    // A lost reply: the newest announcements hold it when it was saved.
    action.lookup = [groupId, fieldId, title, content](const ActionSession& session, Told told) {
        auto sent = sendService(
            routes::groupNotices, {session.userId(), groupId, fieldId}, Json{{"limit", kNoticeLookupPage}}, {},
            [told, title, content](const ServiceReply& reply) {
                const Json& list = valueFor(reply.json(), "list");
                if (!list.is_array()) return told(std::nullopt);
                for (const auto& row : list)
                    if (textOf(row, "title") == title && textOf(row, "content") == content) return told(true);
                told(false);
            },
            [told](RequestFailure) { told(std::nullopt); });
        if (!sent) told(std::nullopt);
    };
    action.effect = [this](const ActionSession& session, const Json&) { post(session, kNoticesChanged); };
    return send(std::move(action), std::move(done));
}

namespace {

// Whether the announcement is still listed: page by page from the newest.
void findNotice(const ActionSession& session, const std::string& groupId, const std::string& fieldId,
                const std::string& noticeId, const std::string& after, int pages,
                std::function<void(std::optional<bool> listed)> told) {
    Json query{{"limit", kNoticeLookupPage}};
    if (!after.empty()) query["maxIdNotIncludeSelf"] = after;
    auto sent = sendService(
        routes::groupNotices, {session.userId(), groupId, fieldId}, query, {},
        [session, groupId, fieldId, noticeId, pages, told](const ServiceReply& reply) {
            const Json& list = valueFor(reply.json(), "list");
            if (!list.is_array()) return told(std::nullopt);
            std::string last;
            for (const auto& row : list) {
                if (textOf(row, "id") == noticeId) return told(true);
                last = visibleTextOf(row, "rescourseId");
            }
            if (list.size() >= std::size_t(kNoticeLookupPage) && pages + 1 < kNoticeLookupPages && !last.empty())
                return findNotice(session, groupId, fieldId, noticeId, last, pages + 1, told);
            told(false);
        },
        [told](RequestFailure) { told(std::nullopt); });
    if (!sent) told(std::nullopt);
}

}  // namespace

bool ContactsStore::removeNotice(const std::string& groupId, const std::string& fieldId, const std::string& noticeId,
                                 Done done) {
    Action action;
    action.key = "remove notice " + groupId + " " + noticeId;
    action.route = &routes::groupNoticeRemove;
    action.url = routes::groupNoticeRemove.url({me(), groupId, fieldId});
    action.param = Json{{"ids", noticeId}};
    // A "success" that is false or 0 is a refusal, not a deletion.
    action.read = [](const ServiceReply& reply) { return reply.isObject() && reply.succeeded(); };
    action.lookup = [groupId, fieldId, noticeId](const ActionSession& session, Told told) {
        findNotice(session, groupId, fieldId, noticeId, "", 0, [told](std::optional<bool> listed) {
            if (!listed) return told(std::nullopt);
            told(!*listed);
        });
    };
    action.effect = [this, groupId, noticeId](const ActionSession& session, const Json&) {
        publish(session, {ContactsChange::Kind::NoticeRemoved, "", groupId, Json{{"id", noticeId}}});
    };
    return send(std::move(action), std::move(done));
}

// ---- An earlier run's actions

void ContactsStore::reconcile(const Json& entry, std::function<void()> finished) {
    const Json detail = valueFor(entry, "detail");
    const std::string action = textOf(detail, "action");
    const ActionSession session(textOf(entry, "user"));
    if (running_.running(textOf(entry, "item"))) return;  // still on its way in this run
    if (action == "remove friend") {
        const Json person = valueFor(detail, "entry");
        lookUpRelation(session, textOf(detail, "uid"), [this, session, person, finished](std::optional<Json> info) {
            if (!info) return;
            const Json& status = valueFor(*info, "friendStatus");
            if (isNoValue(status) || visibleTextOf(status).empty()) friendRemoved(session, person, Json());
            finished();
        });
        return;
    }
    if (action == "groups") {
        // The group list as the service holds it now becomes the user's cache.
        refreshGroups(session);
        return finished();
    }
    if (action == "answer") {
        const Json record = valueFor(detail, "record");
        const bool agree = boolValue(valueFor(detail, "agree"));
        lookUpApplication(session, textOf(record, "friend_id"), [this, session, record, agree, finished](std::optional<bool> answered) {
            if (!answered) return;
            if (*answered && agree) friendAccepted(session, record);
            finished();
        });
        return;
    }
    finished();
}
