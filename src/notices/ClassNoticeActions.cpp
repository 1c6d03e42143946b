#include "notices/ClassNoticeActions.h"

#include "core/InternationalControl.h"
#include "core/Records.h"
#include "core/Routes.h"

#include "platform/JsonText.h"
#include "platform/ui/AlertView.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr double kPublishTimeout = 30;
constexpr double kRemoveTimeout = 30;
// The course events a page of the notification centre holds as a lookup reads it.
constexpr int kEventPage = 10;
// The notices a page of a receiver's notices holds.
constexpr int kNoticePage = 15;

// The ids of `joined` as a list for a change.
Json idList(const std::string& joined) {
    Json list = Json::array();
    for (const auto& id : store_action::idsOf(joined)) list.push_back(id);
    return list;
}

// A notice's publish answer: a reply with text that does not say it was refused.
bool publishedReply(const ServiceReply& reply) {
    const std::string body = reply.json().is_string() ? trimmed(reply.json().get<std::string>()) : std::string();
    if (body.empty() || body == "null") return false;
    const ServiceReply answer = ServiceReply::fromJson(platform::parseJson(body));
    return !(answer.hasSuccess() && !answer.succeeded());
}

// The new notice's id a publish's answer names ("" when none).
std::string publishedId(const ServiceReply& reply) {
    if (!reply.json().is_string()) return "";
    const auto id = store_action::numericId(platform::parseJson(trimmed(reply.json().get<std::string>())));
    return id ? std::to_string(*id) : std::string();
}

store_action::ListQuery courseEventsOf(const std::string& userId) {
    store_action::ListQuery query;
    query.route = &routes::courseNotifications;
    query.values = {userId};
    query.limit = kEventPage;
    query.pageKey = "page";
    return query;
}

// A receiver's notices, newest first (a page's number is part of the address).
store_action::ListQuery noticesOf(bool admin, const std::string& userId, const std::string& receiver) {
    store_action::ListQuery query;
    query.route = admin ? &routes::schoolNotices : &routes::classNotices;
    query.values = {userId, receiver};
    query.limit = kNoticePage;
    query.pageInAddress = true;
    return query;
}

using Lookup = store_action::Lookup;
using Finish = store_action::Finish;
using store_action::Read;

// The read status of a notice as a reminder's lookup reads it: every receiver named by a uid.
void readReminded(const Lookup& lookup, std::function<void(Read)> told) {
    store_action::read(routes::noticeReaders, {lookup.entry.item}, nullptr, [told](const Json* reply) {
        Read read;
        const auto named = [](const Json& list) {
            return list.is_array() && std::all_of(list.begin(), list.end(), [](const Json& receiver) {
                       return receiver.is_object() && !visibleTextOf(receiver, "uid").empty();
                   });
        };
        read.whole = reply && reply->is_object() && named(valueFor(*reply, "unread")) &&
                     (!reply->contains("read") || named((*reply)["read"]));
        if (read.whole) read.item = *reply;
        told(std::move(read));
    });
}

// How each receiver was last reminded ("" for not yet), by uid: an unread receiver names it
// ("smsType"); one who has read the notice since tells nothing (null), nor does a kind that
// is there without a value.
Json projectReminded(const Json& status) {
    Json reminded = Json::object();
    for (const auto& receiver : valueFor(status, "read")) reminded[visibleTextOf(receiver, "uid")] = nullptr;
    for (const auto& receiver : valueFor(status, "unread")) {
        const Json& kind = valueFor(receiver, "smsType");
        reminded[visibleTextOf(receiver, "uid")] =
            !receiver.contains("smsType") ? Json("") : isNoValue(kind) ? Json() : Json(textOf(kind));
    }
    return reminded;
}

// A notice of its receiver's list as a publish's lookup compares it: its author and title.
Json projectNotice(const Json& row) {
    const auto orNull = [](const Json& value) { return isNoValue(value) ? Json() : value; };
    return Json{{"uid", orNull(valueFor(row, "uid"))}, {"title", orNull(valueFor(row, "title"))}};
}

}  // namespace

namespace notice_actions {

using store_action::Action;
using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;

namespace {

// A late outcome goes to the store and its screens; an unknown past the bound is offered in
// the actions' words, as a late "not taken" is when no screen waits for it any more.
const store_action::Action::Later later = &ClassNoticeActions::settledLater;
Offer offer() {
    return Offer{.describe = &ClassNoticeActions::describe, .again = &ClassNoticeActions::sendAgain};
}

// A notice's voice is kept beside the journal while its outcome is open: past the bound it
// can go again as it went.
Offer publishOffer() {
    Offer kept = offer();
    kept.keepsFiles = true;
    return kept;
}

// A notice: its first receiver's notices newer than the newest before the send, by the user
// and under its title.
Check publishCheck(bool admin) {
    return Check{.baseline =
                     [admin](const ActionSession& session, const Entry& entry, std::function<void(Json)> told) {
                         store_action::newestId(noticesOf(admin, session.userId(), textOf(entry.record, "receiver")), told);
                     },
                 .read =
                     [admin](const Lookup& l, auto told) {
                         store_action::readNewer(noticesOf(admin, l.session.userId(), textOf(l.entry.record, "receiver")),
                                                 l.entry, told);
                     },
                 .project = &projectNotice,
                 .list = [](const Entry& e) { return "notices of " + textOf(e.record, "receiver"); },
                 .applied = [](const Lookup& l, const Json&, auto told) { ClassNoticeActions::publishFound(l, told); }};
}

}  // namespace

// A reminder: the read status names each unread receiver reminded by the kind asked for.
const Action remind("notices", "remind", routes::noticeRemind, Proof::State,
                    Check{.read = &readReminded,
                          .project = &projectReminded,
                          .applied = [](const Lookup& l, const Json&, auto told) { ClassNoticeActions::remindFound(l, told); }},
                    later, offer());
const Action publishClass("notices", "publish", routes::classNoticePublish, Proof::NewRow, publishCheck(false), later,
                          publishOffer());
const Action publishSchool("notices", "publish school", routes::schoolNoticePublish, Proof::NewRow, publishCheck(true),
                           later, publishOffer());
// A course event removed: the user's events, read to their end (they come in no order of
// their ids), no longer list it.
const Action removeEvent(
    "notices", "remove event", routes::courseNotificationRemove, Proof::Gone,
    Check{.read = [](const Lookup& l, auto told) { store_action::readToItsEnd(courseEventsOf(l.session.userId()), told); },
          .applied = [](const Lookup& l, const Json&, auto told) { ClassNoticeActions::removeFound(l, told); }},
    later, offer());

}  // namespace notice_actions

bool ClassNoticeActions::reminding(const std::string& noticeId) {
    return store_action::onItsWay(notice_actions::remind, noticeId);
}

bool ClassNoticeActions::removingEvent(const std::string& eventId) {
    return store_action::onItsWay(notice_actions::removeEvent, eventId);
}

// ---- Reminders

void ClassNoticeActions::remind(const std::string& noticeId, const std::string& kind, const std::string& uids, Done done) {
    using namespace store_action;
    const Json fields{{"kind", kind}, {"uids", idList(uids)}};
    Request request;
    request.item = noticeId;
    request.values = {noticeId, kind};
    request.param = {{"uids", uids}};
    // Whatever the service answers, the reminder went.
    request.options.plainReply = true;
    request.record = {{"wire", {{"kind", kind}, {"uids", uids}}}};
    // The read status then names each of them reminded by this kind. One it names so already
    // (reminded the same way before) cannot show this reminder: it is not compared. What it
    // named before is known only from the read status this store holds.
    const auto shown = NoticeStore::shared().heldReceivers(noticeId);
    Json asked = Json::object(), before = Json::object();
    for (const auto& uid : idsOf(uids)) {
        std::optional<std::string> was;
        if (shown)
            for (const auto& receiver : shown->unread)
                if (receiver.person.uid == uid) was = receiver.reminded;
        if (was == kind) continue;
        asked[uid] = kind;
        if (was) before[uid] = *was;
    }
    request.asked = asked;
    if (!before.empty()) request.before = before;
    send(
        notice_actions::remind, std::move(request),
        [noticeId, fields](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            StoreOutcome told = NoticeStore::shared().reminded(session, noticeId, fields, true);
            told.reply = reply.json();
            finish(told);
        },
        std::move(done));
}

void ClassNoticeActions::tellReminded() {
    platform::AlertView::make(localized("提示"), localized("发送成功"), {}, localized("确定"))->show();
}

void ClassNoticeActions::remindFound(const Lookup& lookup, std::function<void(Json)> told) {
    const Json& wire = lookup.entry.wire();
    const Json fields{{"kind", textOf(wire, "kind")}, {"uids", idList(textOf(wire, "uids"))}};
    told(NoticeStore::shared().reminded(lookup.session, lookup.entry.item, fields, true).fields);
}

// ---- Publishing

void ClassNoticeActions::publish(const NoticeDraft& draft, Done done) {
    using namespace store_action;
    const Json fields{{"title", draft.title}, {"admin", draft.admin}};
    Request request;
    request.item = kNoticeItem;
    request.values = {signedInUserId()};
    request.param = draft.parameters;
    request.options.timeout = kPublishTimeout;
    request.options.multipart = draft.parts;
    request.options.plainReply = true;
    // The list of the first receiver (a class, or an administrator's receiver group) is
    // where a published notice shows first, by its author and under its title.
    const std::string receiver = draft.receivers.substr(0, draft.receivers.find(','));
    request.record = {{"receiver", receiver},
                      {"receivers", draft.receivers},
                      {"parameters", draft.parameters},
                      {"fields", fields}};
    request.expect = {{"uid", signedInUserId()}, {"title", draft.title}};
    send(
        draft.admin ? notice_actions::publishSchool : notice_actions::publishClass, std::move(request),
        [fields](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!publishedReply(reply)) {
                StoreOutcome told = outcome(StoreOutcome::Kind::Refused, session);
                told.reply = reply.json();
                return finish(told);
            }
            StoreOutcome told = NoticeStore::shared().published(session, fields, true);
            told.reply = reply.json();
            told.result = publishedId(reply);
            finish(told);
        },
        std::move(done));
}

void ClassNoticeActions::publishFound(const Lookup& lookup, std::function<void(Json)> told) {
    told(NoticeStore::shared().published(lookup.session, valueFor(lookup.entry.record, "fields"), true).fields);
}

// ---- The notification centre

void ClassNoticeActions::removeCourseEvent(const std::string& eventId, Done done) {
    using namespace store_action;
    Request request;
    request.item = eventId;
    request.values = {signedInUserId()};
    request.param = {{"ids", std::to_string(integerValue(eventId))}};
    request.options.timeout = kRemoveTimeout;
    // Any answer of the service is a removal.
    request.options.plainReply = true;
    const auto held = NoticeStore::shared().event(eventId);
    request.record = {{"title", held ? held->title : std::string()}};
    send(
        notice_actions::removeEvent, std::move(request),
        [eventId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            NoticeStore::shared().eventRemoved(session, eventId);
            StoreOutcome told = outcome(StoreOutcome::Kind::Done, session);
            told.reply = reply.json();
            finish(told);
        },
        std::move(done));
}

void ClassNoticeActions::removeFound(const Lookup& lookup, std::function<void(Json)> told) {
    NoticeStore::shared().eventRemoved(lookup.session, lookup.entry.item);
    told(Json::object());
}

// ---- Outcomes that come late, and those that stay unknown

void ClassNoticeActions::settledLater(const ActionSession& session, const store_action::Entry& entry,
                               const StoreOutcome& outcome) {
    // What the service took was applied as the lookup found it; the screen that sent it
    // and is still open hears how it ended.
    if (outcome.unknown()) return;
    if (outcome.done() && outcome.current && entry.action == notice_actions::remind.name()) tellReminded();
    NoticeChange settled{NoticeChange::Kind::Settled, entry.item};
    settled.done = outcome.done();
    NoticeStore::shared().publishChange(session, std::move(settled));
}

std::string ClassNoticeActions::describe(const store_action::Entry& entry) {
    using store_action::inWords;
    const Json& record = entry.record;
    if (entry.action == notice_actions::remind.name())
        return localized(textOf(entry.wire(), "kind") == "mobile" ? "短信提醒未读的人" : "私信提醒未读的人");
    if (entry.action == notice_actions::removeEvent.name())
        return inWords("删除消息“%@”", "删除一条消息", visibleTextOf(record, "title"));
    return inWords("通知“%@”", "一条通知", visibleTextOf(valueFor(record, "fields"), "title"));
}

void ClassNoticeActions::sendAgain(const store_action::Entry& entry, Done done) {
    const Json& record = entry.record;
    if (entry.action == notice_actions::remind.name())
        return remind(entry.item, textOf(entry.wire(), "kind"), textOf(entry.wire(), "uids"), std::move(done));
    if (entry.action == notice_actions::removeEvent.name()) return removeCourseEvent(entry.item, std::move(done));
    NoticeDraft draft;
    const Json& fields = valueFor(record, "fields");
    draft.admin = valueFor(fields, "admin") == true;
    draft.title = visibleTextOf(fields, "title");
    draft.receivers = visibleTextOf(record, "receivers");
    draft.parts = store_action::keptPartsOf(entry);
    draft.parameters = valueFor(record, "parameters");
    publish(draft, std::move(done));
}
