#include "contacts/GroupActions.h"

#include "contacts/ContactsActionParts.h"
#include "contacts/ContactsShared.h"
#include "contacts/GroupShared.h"
#include "contacts/GroupsStore.h"

#include "core/Records.h"
#include "core/Routes.h"
#include "core/ServiceId.h"

#include "platform/HttpMultipartForm.h"

#include <algorithm>
#include <set>

using namespace platform;
using store_action::Finish;

namespace {

using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;
using store_action::Read;
using store_action::valueOrNull;

// A person's id in a member list: a number, its decimal text, or a person record with one.
std::optional<std::string> memberIdOf(const Json& entry) {
    if (entry.is_object()) {
        const long long uid = Person::fromJson(entry).uidNumber();
        return uid > 0 ? std::optional<std::string>(std::to_string(uid)) : std::nullopt;
    }
    if (const auto id = store_action::numericId(Json{{"id", entry}})) return std::to_string(*id);
    return std::nullopt;
}

// The ids of the people in a list of members; nothing when an entry names nobody.
std::optional<std::set<std::string>> memberIdsOf(const Json& list) {
    if (!list.is_array()) return std::nullopt;
    std::set<std::string> ids;
    for (const auto& entry : list) {
        const auto id = memberIdOf(entry);
        if (!id) return std::nullopt;
        ids.insert(*id);
    }
    return ids;
}

// ---- What the lookups read

// People's ids as one text, "a,b,c", in the order of their numbers: how a group's members
// are compared.
std::string idsInOrder(const std::set<std::string>& ids) {
    std::set<long long> ordered;
    for (const auto& id : ids) ordered.insert(integerValue(id));
    std::string joined;
    for (long long id : ordered) joined += (joined.empty() ? "" : ",") + std::to_string(id);
    return joined;
}

// The ids of a group's members as the route lists them; nothing when the list is none or
// does not hold the user who asks (a list without even them is no list of the group).
std::optional<std::set<std::string>> membersHolding(const Json* reply, const std::string& userId) {
    auto ids = reply ? memberIdsOf(*reply) : std::nullopt;
    if (!ids || !ids->count(std::to_string(integerValue(userId)))) return std::nullopt;
    return ids;
}

// The members of the groups in `rows` newer than `baseline`, one group after the other, as
// "members" of each ("a,b,c", in order of their ids); nothing when one cannot be read.
void withMembers(const std::string& userId, std::shared_ptr<Json> rows, std::size_t at, long long baseline,
                 std::function<void(bool)> told) {
    while (at < rows->size() && store_action::numericId((*rows)[at]).value_or(0) <= baseline) ++at;
    if (at >= rows->size()) return told(true);
    const std::string forum = textOf((*rows)[at], "id");
    store_action::read(routes::groupMemberIds, {forum, userId}, nullptr, [=](const Json* reply) {
        const auto members = membersHolding(reply, userId);
        if (!members) return told(false);
        (*rows)[at]["members"] = idsInOrder(*members);
        withMembers(userId, rows, at + 1, baseline, told);
    });
}

// The user's groups: the whole list (the route lists them all at once). With `members`, the
// groups newer than the entry's baseline carry their members' ids.
void readGroups(const store_action::Lookup& lookup, bool members, std::function<void(Read)> told) {
    const std::string userId = lookup.session.userId();
    const auto baseline = lookup.entry.baseline();
    store_action::read(routes::groups, {userId}, nullptr, [=](const Json* list) {
        if (!list || !list->is_array()) return told(Read{});
        for (const auto& row : *list)
            if (!row.is_object() || !store_action::numericId(row)) return told(Read{});
        auto rows = std::make_shared<Json>(*list);
        // The route lists them all at once: an absence covers what it was.
        if (!members) return told(Read{true, *rows, Json(), true});
        if (!baseline) return told(Read{});
        withMembers(userId, rows, 0, *baseline, [rows, told](bool read) {
            told(read ? Read{true, *rows, Json()} : Read{});
        });
    });
}

// A group made: its members.
Json projectGroup(const Json& row) { return {{"members", valueOrNull(valueFor(row, "members"))}}; }

// The people a member operation names, as the group lists them now: each "1" when listed
// (a member; for an operation on administrators, an administrator), "0" when not. Read
// whole only from a list that holds the user who asks.
void readOperated(const store_action::Lookup& lookup, std::function<void(Read)> told) {
    const Json& record = lookup.entry.record;
    const std::string groupId = textOf(record, "groupId"), userId = lookup.session.userId();
    const groups::MemberOperation operation = groups::memberOperationOf(textOf(record, "query"));
    auto stateOf = [operation, told](const std::optional<std::set<std::string>>& listed) {
        if (!listed || operation.uids.empty()) return told(Read{});
        Json state = Json::object();
        for (const auto& uid : operation.uids)
            state[std::to_string(integerValue(uid))] = listed->count(std::to_string(integerValue(uid))) ? "1" : "0";
        told(Read{true, Json::array(), std::move(state)});
    };
    if (!operation.admin) {
        store_action::read(routes::groupMemberIds, {groupId, userId}, nullptr,
                           [stateOf, userId](const Json* reply) { stateOf(membersHolding(reply, userId)); });
        return;
    }
    // Administrators are those of a user group's member list, under "admin" (an empty list
    // when there are none); only its creator, who asks, sets them.
    store_action::read(routes::groupMembers, {groupId, "3"}, nullptr, [stateOf, userId](const Json* reply) {
        if (!reply || !reply->is_object()) return stateOf(std::nullopt);
        const auto creator = memberIdOf(valueFor(*reply, "creater"));
        if (!creator || *creator != std::to_string(integerValue(userId))) return stateOf(std::nullopt);
        stateOf(memberIdsOf(valueFor(*reply, "admin")));
    });
}

// The state an operation leaves: each person it names listed ("1") or not ("0").
Json operatedState(const std::string& query, bool listed) {
    Json state = Json::object();
    for (const auto& uid : groups::memberOperationOf(query).uids) state[std::to_string(integerValue(uid))] = listed ? "1" : "0";
    return state;
}

// A group's data as the user reads it (a reply that says the user may not read it holds no
// name and no setting).
void readGroupData(const store_action::Lookup& lookup, std::function<void(Read)> told) {
    store_action::readItem(routes::groupData,
                           {lookup.session.userId(), lookup.entry.item, textOf(lookup.entry.record, "fieldId")}, nullptr,
                           told);
}

// The group's data before the send, for the state it held then.
void groupDataBefore(const ActionSession& session, const Entry& entry, std::function<void(Json)> told) {
    store_action::readItem(routes::groupData, {session.userId(), entry.item, textOf(entry.record, "fieldId")}, nullptr,
                           [told](Read read) { told(read.whole ? read.item : Json()); });
}

Json projectName(const Json& data) { return {{"name", valueOrNull(valueFor(data, "name"))}}; }
Json projectSetting(const Json& data) { return {{"set", valueOrNull(valueFor(data, "set"))}}; }

std::string groupsListOf(const Entry& entry) { return "groups of " + entry.userId; }

// The item of a members' operation: the group and the query.
std::string operationItem(const std::string& groupId, const std::string& query) { return groupId + " " + query; }

// ---- Found done by a lookup, in words, and sent again

// What a lookup found done goes to the groups' store (for the session it was sent in), as
// its reply's effects would have.
void groupLookedUp(const store_action::Lookup& lookup, const Json& found, std::function<void(Json fields)> told) {
    namespace actions = contacts_actions;
    auto& store = GroupsStore::shared();
    const ActionSession session = lookup.session;
    const Entry& entry = lookup.entry;
    const Json& record = entry.record;
    const std::string& action = entry.action;
    if (action == actions::createGroup.name()) {
        store.groupMade(session, entry.item, textOf(found, "id"));
        return told({{"forumId", valueFor(found, "id")},
                     {"fieldId", valueFor(found, "fieldId")},
                     {"name", valueFor(found, "name")}});
    }
    if (action == actions::operateMembers.name()) {
        store.membersChanged(session, textOf(record, "groupId"), textOf(record, "query"),
                             valueFor(record, "profileToo") != false);
    } else if (action == actions::renameGroup.name()) {
        store.renamed(session, entry.item, textOf(valueFor(record, "asked"), "name"));
    } else if (action == actions::leaveGroup.name()) {
        store.groupLeft(session, entry.item);
    } else if (action == actions::messageSetting.name()) {
        store.settingChanged(session, entry.item, int(integerValue(valueFor(valueFor(record, "asked"), "set"))));
    }
    told(Json::object());
}

std::string groupInWords(const Entry& entry) {
    namespace actions = contacts_actions;
    using store_action::inWords;
    const Json& record = entry.record;
    const std::string& action = entry.action;
    if (action == actions::createGroup.name()) return localized("创建群组");
    if (action == actions::operateMembers.name()) {
        const groups::MemberOperation operation = groups::memberOperationOf(textOf(record, "query"));
        if (operation.admin) return localized(operation.cancel ? "取消管理员" : "添加管理员");
        return localized(operation.cancel ? "移除群成员" : "添加群成员");
    }
    if (action == actions::renameGroup.name())
        return inWords("群名称改为“%@”", "修改群名称", visibleTextOf(valueFor(record, "asked"), "name"));
    if (action == actions::leaveGroup.name()) return inWords("离开群组“%@”", "离开群组", visibleTextOf(record, "name"));
    if (action == actions::messageSetting.name()) {
        const auto value = integerValue(valueFor(valueFor(record, "asked"), "set"));
        return inWords("群消息设置“%@”", "群消息设置", value >= 0 && value <= 2 ? localized(groups::kSettingTexts[value]) : "");
    }
    return "";
}

void groupAgain(const Entry& entry, store_action::Done done) {
    namespace actions = contacts_actions;
    const Json& record = entry.record;
    const std::string& action = entry.action;
    if (action == actions::createGroup.name()) return GroupActions::createGroup(textOf(entry.wire(), "fuids"), std::move(done));
    if (action == actions::operateMembers.name())
        return GroupActions::operateMembers(textOf(record, "groupId"), textOf(record, "query"), std::move(done),
                                            valueFor(record, "profileToo") != false);
    if (action == actions::renameGroup.name())
        return GroupActions::renameGroup(entry.item, textOf(record, "fieldId"), textOf(valueFor(record, "asked"), "name"),
                                         std::move(done));
    if (action == actions::leaveGroup.name())
        return GroupActions::leaveGroup(entry.item, textOf(record, "fieldId"), std::move(done));
    if (action == actions::messageSetting.name())
        return GroupActions::setMessageSetting(entry.item, textOf(record, "fieldId"),
                                               int(integerValue(valueFor(valueFor(record, "asked"), "set"))),
                                               std::move(done));
    // Nothing it kept can be sent again.
    store_action::cannotSendAgain(entry, std::move(done));
}

Offer groupOffer() { return Offer{.describe = &groupInWords, .again = &groupAgain}; }

}  // namespace

namespace contacts_actions {

using store_action::Action;
// A group made: one of the user's groups newer than the newest before, of exactly the user
// and the people asked for.
const Action createGroup(
    "contacts", "create group", routes::groupCreate, Proof::NewRow,
    Check{.baseline =
              [](const ActionSession& session, const Entry&, std::function<void(Json)> told) {
                  store_action::read(routes::groups, {session.userId()}, nullptr, [told](const Json* list) {
                      if (!list || !list->is_array()) return told(nullptr);
                      long long newest = 0;
                      for (const auto& row : *list) {
                          const auto id = store_action::numericId(row);
                          if (!row.is_object() || !id) return told(nullptr);
                          newest = std::max(newest, *id);
                      }
                      told(newest);
                  });
              },
          .read = [](const store_action::Lookup& l, auto told) { readGroups(l, true, told); },
          .project = &projectGroup,
          .list = &groupsListOf,
          .applied = &groupLookedUp},
    {}, groupOffer());
// Members added or taken away, administrators made or unmade: whom the group lists.
const Action operateMembers("contacts", "operate", routes::groupMemberOperate, Proof::State,
                            Check{.read = &readOperated,
                                  .project = [](const Json& state) { return state; },
                                  .applied = &groupLookedUp,
                                  .earlier =
                                      [](const Json& detail) {
                                          const std::string query = textOf(detail, "query");
                                          const bool listed = !groups::memberOperationOf(query).cancel;
                                          return contacts::earlierState(detail, operatedState(query, listed),
                                                              operatedState(query, !listed));
                                      }},
                            {}, groupOffer());
const Action renameGroup("contacts", "rename", routes::groupRename, Proof::State,
                         Check{.baseline = &groupDataBefore,
                               .read = &readGroupData,
                               .project = &projectName,
                               .applied = &groupLookedUp,
                               .earlier =
                                   [](const Json& detail) {
                                       return contacts::earlierState(detail, {{"name", textOf(valueFor(detail, "wire"), "name")}},
                                                           {{"name", nullptr}});
                                   }},
                         {}, groupOffer());
// A group left or dismissed is no longer among the user's groups.
const Action leaveGroup("contacts", "leave", routes::groupLeave, Proof::Gone,
                        Check{.read = [](const store_action::Lookup& l, auto told) { readGroups(l, false, told); },
                              .list = &groupsListOf,
                              .applied = &groupLookedUp},
                        {}, groupOffer());
const Action messageSetting("contacts", "setting", routes::groupSettings, Proof::State,
                            Check{.baseline = &groupDataBefore,
                                  .read = &readGroupData,
                                  .project = &projectSetting,
                                  .applied = &groupLookedUp,
                                  .earlier =
                                      [](const Json& detail) {
                                          return contacts::earlierState(detail, {{"set", valueFor(valueFor(detail, "wire"), "set")}},
                                                              {{"set", nullptr}});
                                      }},
                            {}, groupOffer());
}  // namespace contacts_actions

bool GroupActions::creatingGroup() { return store_action::onItsWay(contacts_actions::createGroup, kNewGroupItem); }

bool GroupActions::operatingMembers(const std::string& groupId, const std::string& query) {
    return store_action::onItsWay(contacts_actions::operateMembers, operationItem(groupId, query));
}

bool GroupActions::renamingGroup(const std::string& groupId) {
    return store_action::onItsWay(contacts_actions::renameGroup, groupId);
}

bool GroupActions::leavingGroup(const std::string& groupId) {
    return store_action::onItsWay(contacts_actions::leaveGroup, groupId);
}

void GroupActions::createGroup(const std::string& uids, Done done) {
    store_action::Request request;
    request.item = kNewGroupItem;
    request.values = {contacts::accountUserId()};
    request.param = Json{{"fuids", uids}};
    request.record = {{"wire", {{"fuids", uids}}}};
    // The group made holds the user and the people asked for, and nobody else.
    std::set<std::string> members{contacts::accountUserId()};
    for (const auto& uid : store_action::idsOf(uids)) members.insert(uid);
    request.expect = {{"members", idsInOrder(members)}};
    const std::string draft = request.item;
    store_action::send(
        contacts_actions::createGroup, std::move(request),
        [draft](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(contacts::refused(session, reply));
            const Json& made = reply.json();
            GroupsStore::shared().groupMade(session, draft, textOf(made, "forumId"));
            StoreOutcome outcome = contacts::doneFor(session, {{"forumId", valueFor(made, "forumId")},
                                                               {"fieldId", valueFor(made, "fieldId")},
                                                               {"name", valueFor(made, "name")}});
            outcome.reply = made;
            outcome.result = visibleTextOf(made, "forumId");
            finish(std::move(outcome));
        },
        std::move(done));
}

ConversationRow GroupActions::madeGroup(const StoreOutcome& made) {
    const Json& fields = made.fields;
    return ConversationRow::fromJson(Json{{"fieldId", valueFor(fields, "fieldId")},
                                          {"forumId", valueFor(fields, "forumId")},
                                          {"type", "forum"},
                                          {"name", valueFor(fields, "name")}});
}

void GroupActions::operateMembers(const std::string& groupId, const std::string& query, Done done, bool profileToo) {
    store_action::Request request;
    request.item = operationItem(groupId, query);
    request.url = groups::memberOperateUrl(groupId, contacts::accountUserId(), query);
    if (request.url.empty()) request.values = {"", ""};
    request.record = {{"groupId", groupId}, {"query", query}, {"profileToo", profileToo}};
    // Whom the group lists afterwards: added (or made administrators), every person named;
    // taken away, none of them.
    const bool listed = !groups::memberOperationOf(query).cancel;
    request.asked = operatedState(query, listed);
    request.before = operatedState(query, !listed);
    store_action::send(
        contacts_actions::operateMembers, std::move(request),
        [groupId, query, profileToo](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(contacts::refused(session, reply));
            GroupsStore::shared().membersChanged(session, groupId, query, profileToo);
            finish(contacts::doneFor(session));
        },
        std::move(done));
}

void GroupActions::renameGroup(const std::string& groupId, const std::string& fieldId, const std::string& name,
                               Done done) {
    store_action::Request request;
    request.item = groupId;
    request.values = {groupId, contacts::accountUserId()};
    request.param = Json{{"name", name}};
    request.record = {{"fieldId", fieldId}, {"wire", {{"name", name}}}};
    // Renamed: the group's data shows the name; the name it showed before the send, once the
    // service can no longer be acting, was not taken. Any other name is another's rename and
    // proves nothing of this one.
    request.asked = {{"name", name}};
    store_action::send(
        contacts_actions::renameGroup, std::move(request),
        [groupId, name](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(contacts::refused(session, reply));
            GroupsStore::shared().renamed(session, groupId, name);
            finish(contacts::doneFor(session));
        },
        std::move(done));
}

void GroupActions::leaveGroup(const std::string& groupId, const std::string& fieldId, Done done) {
    store_action::Request request;
    request.item = groupId;
    request.values = {groupId, contacts::accountUserId()};
    request.options.timeout = contacts::kSlowTimeout;
    // The reply is read as plain data: only an object whose "success" says no refuses.
    request.options.plainReply = true;
    request.record = {{"fieldId", fieldId}};
    // The group as the user's groups list it: a group that an action of unknown outcome made
    // is settled by its removal from them.
    if (const auto group = GroupsStore::shared().groups()->find(groupId)) {
        request.removed = group->raw;
        request.record["name"] = group->name;
    }
    store_action::send(
        contacts_actions::leaveGroup, std::move(request),
        [groupId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!groups::plainReplySucceeded(contacts::plainBody(reply))) return finish(contacts::refused(session, reply));
            GroupsStore::shared().groupLeft(session, groupId);
            finish(contacts::doneFor(session));
        },
        std::move(done));
}

void GroupActions::setMessageSetting(const std::string& groupId, const std::string& fieldId, int value, Done done) {
    store_action::Request request;
    request.item = groupId;
    request.values = {contacts::accountUserId(), groupId, fieldId};
    request.options.timeout = contacts::kSlowTimeout;
    request.options.plainReply = true;
    request.options.multipart = [value](HttpMultipartForm& form) { form.appendPart("set", std::to_string(value)); };
    request.record = {{"fieldId", fieldId}, {"wire", {{"set", value}}}};
    // Set: the group's data shows the value; the value it showed before the send, once the
    // service can no longer be acting, was not taken.
    request.asked = {{"set", value}};
    store_action::send(
        contacts_actions::messageSetting, std::move(request),
        [groupId, value](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // A body that says "success": false is a refusal, not a change.
            if (!groups::plainReplySucceeded(contacts::plainBody(reply))) return finish(contacts::refused(session, reply));
            GroupsStore::shared().settingChanged(session, groupId, value);
            finish(contacts::doneFor(session));
        },
        std::move(done));
}
