#include "contacts/NoticeActions.h"

#include "contacts/ContactsActionParts.h"
#include "contacts/ContactsShared.h"
#include "contacts/GroupsStore.h"

#include "core/Records.h"
#include "core/Routes.h"

#include "platform/HttpMultipartForm.h"
#include "platform/JsonText.h"

#include <filesystem>

using namespace platform;
using store_action::Finish;

namespace {

using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;
using store_action::valueOrNull;

// The announcements a lookup reads in a page.
constexpr int kNoticeLookupPage = 50;

// The number of pictures a form sends.
int picturesIn(const std::vector<std::pair<std::string, std::string>>& pictures) { return int(pictures.size()); }

int picturesOf(const Json& notice) {
    int count = 0;
    for (const auto& attachment : valueFor(notice, "attachmentList")) count += textOf(attachment, "type") == "image";
    return count;
}

// ---- What the lookups read

// The group's announcements, newest first: paged after the last row's "rescourseId".
store_action::ListQuery noticesOf(const std::string& userId, const std::string& groupId, const std::string& fieldId) {
    store_action::ListQuery query;
    query.route = &routes::groupNotices;
    query.values = {userId, groupId, fieldId};
    query.rowsKey = "list";
    query.limit = kNoticeLookupPage;
    query.cursorKey = "rescourseId";
    return query;
}

store_action::ListQuery noticesOf(const std::string& userId, const Json& record) {
    return noticesOf(userId, textOf(record, "groupId"), textOf(record, "fieldId"));
}

// An announcement: its title, its content and how many pictures it holds.
Json projectNotice(const Json& row) {
    return {{"title", valueOrNull(valueFor(row, "title"))},
            {"content", valueOrNull(valueFor(row, "content"))},
            {"pictures", valueFor(row, "attachmentList").is_array() ? Json(picturesOf(row)) : Json()}};
}

std::string noticesListOf(const Entry& entry) { return "announcements of " + textOf(entry.record, "groupId"); }

// What an earlier version kept of an announcement, with the fields it is found by.
Json earlierNotice(Json detail) {
    const Json& wire = valueFor(detail, "wire");
    detail["expect"] = {{"title", textOf(wire, "title")},
                        {"content", textOf(wire, "content")},
                        {"pictures", integerValue(valueFor(wire, "pictures"))}};
    return detail;
}

// The item of an announcement's removal: the group and the announcement.
std::string noticeItem(const std::string& groupId, const std::string& noticeId) { return groupId + " " + noticeId; }

// ---- Found done by a lookup, in words, and sent again

// What a lookup found done goes to the groups' store (for the session it was sent in), as
// its reply's effects would have.
void noticeLookedUp(const store_action::Lookup& lookup, const Json&, std::function<void(Json fields)> told) {
    const Entry& entry = lookup.entry;
    const Json& record = entry.record;
    if (entry.action == contacts_actions::saveNotice.name())
        GroupsStore::shared().noticeSaved(lookup.session, textOf(record, "groupId"), entry.item);
    else if (entry.action == contacts_actions::removeNotice.name())
        GroupsStore::shared().noticeRemoved(lookup.session, textOf(record, "groupId"), textOf(record, "noticeId"));
    told(Json::object());
}

std::string noticeInWords(const Entry& entry) {
    using store_action::inWords;
    const Json& record = entry.record;
    if (entry.action == contacts_actions::saveNotice.name()) {
        // Its pictures are sent again from their files: one gone, it cannot be.
        for (const auto& file : valueFor(record, "files"))
            if (!std::filesystem::exists(textOf(file, "path"))) return "";
        return inWords("公告“%@”", "一条公告", visibleTextOf(entry.wire(), "title"));
    }
    if (entry.action == contacts_actions::removeNotice.name())
        return inWords("删除公告“%@”", "删除一条公告", visibleTextOf(record, "title"));
    return "";
}

void noticeAgain(const Entry& entry, store_action::Done done) {
    const Json& record = entry.record;
    if (entry.action == contacts_actions::saveNotice.name()) {
        std::vector<std::pair<std::string, std::string>> pictures;
        for (const auto& file : valueFor(record, "files")) pictures.emplace_back(textOf(file, "path"), textOf(file, "name"));
        return NoticeActions::saveNotice(textOf(record, "groupId"), textOf(record, "fieldId"),
                                         textOf(entry.wire(), "title"), textOf(entry.wire(), "content"), pictures,
                                         std::move(done));
    }
    if (entry.action == contacts_actions::removeNotice.name())
        return NoticeActions::removeNotice(textOf(record, "groupId"), textOf(record, "fieldId"),
                                           textOf(record, "noticeId"), std::move(done));
    // Nothing it kept can be sent again.
    store_action::cannotSendAgain(entry, std::move(done));
}

Offer noticeOffer() { return Offer{.describe = &noticeInWords, .again = &noticeAgain}; }

}  // namespace

namespace contacts_actions {

using store_action::Action;
// An announcement: one of the group's newer than the newest before the send, with its title,
// its content as it went and as many pictures.
const Action saveNotice(
    "contacts", "save notice", routes::groupNoticeSave, Proof::NewRow,
    Check{.baseline =
              [](const ActionSession& session, const Entry& entry, std::function<void(Json)> told) {
                  store_action::newestId(noticesOf(session.userId(), entry.record), told);
              },
          .read =
              [](const store_action::Lookup& l, auto told) {
                  store_action::readNewer(noticesOf(l.session.userId(), l.entry.record), l.entry, told);
              },
          .project = &projectNotice,
          .list = &noticesListOf,
          .applied = &noticeLookedUp,
          .earlier = &earlierNotice},
    {}, noticeOffer());
// An announcement removed: the group's announcements, read back past it, no longer list it.
const Action removeNotice(
    "contacts", "remove notice", routes::groupNoticeRemove, Proof::Gone,
    Check{.read =
              [](const store_action::Lookup& l, auto told) {
                  store_action::readCovering(noticesOf(l.session.userId(), l.entry.record),
                                             textOf(l.entry.record, "noticeId"), told);
              },
          .list = &noticesListOf,
          .applied = &noticeLookedUp,
          .earlier =
              [](Json detail) {
                  detail["target"] = valueFor(detail, "noticeId");
                  return detail;
              }},
    {}, noticeOffer());

}  // namespace contacts_actions

bool NoticeActions::removingNotice(const std::string& groupId, const std::string& noticeId) {
    return store_action::onItsWay(contacts_actions::removeNotice, noticeItem(groupId, noticeId));
}

void NoticeActions::saveNotice(const std::string& groupId, const std::string& fieldId, const std::string& title,
                               const std::string& content,
                               const std::vector<std::pair<std::string, std::string>>& pictures,
                               Done done) {
    store_action::Request request;
    // An announcement is an action on its group.
    request.item = groupId;
    request.values = {contacts::accountUserId(), groupId, fieldId};
    request.options.timeout = contacts::kSlowTimeout;
    request.options.multipart = [title, content, pictures](HttpMultipartForm& form) {
        form.appendPart("title", title);
        form.appendPart("content", content);
        for (const auto& [path, name] : pictures)
            form.appendPartWithFile("image", path, name, "application/octet-stream");
    };
    // Any answer is read as it came: only an object whose "success" says yes saved it.
    request.options.plainReply = true;
    Json files = Json::array();
    for (const auto& [path, name] : pictures) files.push_back({{"path", path}, {"name", name}});
    request.record = {{"groupId", groupId},
                      {"fieldId", fieldId},
                      {"wire", {{"title", title}, {"content", content}, {"pictures", picturesIn(pictures)}}},
                      {"files", files}};
    // Listed among the group's announcements with its title, its content as it went and as
    // many pictures.
    request.expect = {{"title", title}, {"content", content}, {"pictures", picturesIn(pictures)}};
    const std::string draft = request.item;
    store_action::send(
        contacts_actions::saveNotice, std::move(request),
        [groupId, draft](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!ServiceReply::fromJson(parseJson(contacts::plainBody(reply))).succeeded()) return finish(contacts::refused(session, reply));
            GroupsStore::shared().noticeSaved(session, groupId, draft);
            finish(contacts::doneFor(session));
        },
        std::move(done));
}

void NoticeActions::removeNotice(const std::string& groupId, const std::string& fieldId, const std::string& noticeId,
                                 Done done) {
    store_action::Request request;
    request.item = noticeItem(groupId, noticeId);
    request.values = {contacts::accountUserId(), groupId, fieldId};
    request.param = Json{{"ids", noticeId}};
    request.record = {{"groupId", groupId}, {"fieldId", fieldId}, {"noticeId", noticeId}};
    request.target = noticeId;
    // The announcement as listed: one an announcement of unknown outcome made is settled by
    // its removal.
    if (const auto notice = GroupsStore::shared().notices(groupId)->find(noticeId)) {
        request.removed = notice->raw;
        request.record["title"] = notice->title;
    }
    store_action::send(
        contacts_actions::removeNotice, std::move(request),
        [groupId, noticeId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // A "success" that is false or 0 is a refusal, not a deletion.
            if (!reply.isObject() || !reply.succeeded()) return finish(contacts::refused(session, reply));
            GroupsStore::shared().noticeRemoved(session, groupId, noticeId);
            finish(contacts::doneFor(session));
        },
        std::move(done));
}
