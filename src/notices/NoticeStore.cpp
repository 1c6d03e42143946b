#include "notices/NoticeStore.h"

#include "core/Records.h"

#include "platform/JsonText.h"
#include "platform/NotificationCenter.h"

#include <set>

using namespace platform;

namespace {

constexpr const char* kPublishNewNoti = "publishNewNoti";
constexpr const char* kReloadTimer = "reloadTimer";
constexpr double kPublishTimeout = 30;
constexpr double kRemoveTimeout = 30;
// The course events a page of the notification centre holds, and how far a lookup reads.
constexpr int kEventPage = 10;
constexpr int kEventPagesLookedAt = 30;

std::string key(const std::string& action, const std::string& itemId) { return action + " " + itemId; }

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

}  // namespace

NoticeStore& NoticeStore::shared() {
    static NoticeStore store;
    return store;
}

bool NoticeStore::running(const std::string& action, const std::string& itemId) const {
    return running_.running(key(action, itemId));
}

void NoticeStore::publishChange(const ActionSession& session, NoticeChange change) {
    // What it would show belongs to the user it was sent for.
    if (session.current()) changes_.publish(change);
}

bool NoticeStore::remind(const std::string& noticeId, const std::string& kind, const std::string& uids, Done done) {
    using namespace store_action;
    const Json fields{{"kind", kind}, {"uids", idList(uids)}};
    auto reminded = [this, noticeId, fields](const ActionSession& session) {
        publishChange(session, {NoticeChange::Kind::Reminded, noticeId, fields});
        return outcome(StoreOutcome::Kind::Done, session, fields);
    };
    SendOptions options;
    // Whatever the service answers, the reminder went.
    options.plainReply = true;
    return send(
        running_, key("remind", noticeId), routes::noticeRemind, {noticeId, kind}, Json{{"uids", uids}}, options,
        [reminded](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            StoreOutcome told = reminded(session);
            told.reply = reply.json();
            finish(told);
        },
        // A lost answer: the read status names how each unread receiver was last reminded.
        [noticeId, kind, uids, reminded](const ActionSession& session, Finish finish) {
            const std::vector<std::string> ids = store_action::idsOf(uids);
            const std::set<std::string> wanted(ids.begin(), ids.end());
            if (wanted.empty()) return finish(outcome(StoreOutcome::Kind::Failed, session));
            read(routes::noticeReaders, {noticeId}, nullptr, [session, wanted, kind, reminded, finish](const Json* reply) {
                const Json& unread = reply ? valueFor(*reply, "unread") : Json();
                if (!unread.is_array()) return finish(outcome(StoreOutcome::Kind::Failed, session));
                // Those who have read it since need no reminder; every other one names it.
                for (const auto& receiver : unread)
                    if (wanted.count(textOf(receiver, "uid")) && textOf(receiver, "smsType") != kind)
                        return finish(outcome(StoreOutcome::Kind::Failed, session));
                finish(reminded(session));
            });
        },
        std::move(done));
}

bool NoticeStore::publish(const NoticeDraft& draft, Done done) {
    using namespace store_action;
    const Route& route = draft.admin ? routes::schoolNoticePublish : routes::classNoticePublish;
    const std::string userId = store_action::signedInUserId();
    const Json fields{{"title", draft.title}, {"admin", draft.admin}};
    auto published = [this, fields](const ActionSession& session) {
        publishChange(session, {NoticeChange::Kind::Published, "", fields});
        if (session.current()) {
            auto& center = NotificationCenter::defaultCenter();
            center.postNotification(kPublishNewNoti);
            center.postNotification(kReloadTimer);
        }
        return outcome(StoreOutcome::Kind::Done, session, fields);
    };
    SendOptions options;
    options.timeout = kPublishTimeout;
    options.multipart = draft.parts;
    options.plainReply = true;
    // The list of the first receiver (a class, or an administrator's receiver group) is
    // where a published notice shows first.
    const std::string firstReceiver = draft.receivers.substr(0, draft.receivers.find(','));
    return send(
        running_, key("publish", ""), route, {userId}, draft.parameters, options,
        [published](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!publishedReply(reply)) {
                StoreOutcome told = outcome(StoreOutcome::Kind::Refused, session);
                told.reply = reply.json();
                return finish(told);
            }
            StoreOutcome told = published(session);
            told.reply = reply.json();
            finish(told);
        },
        // A lost answer: the newest notices of the first receiver hold it when it went out
        // (the user's own, under its title). A receiver that is a person has no list to ask.
        [admin = draft.admin, title = draft.title, firstReceiver, published](const ActionSession& session,
                                                                            Finish finish) {
            const Route& list = admin ? routes::schoolNotices : routes::classNotices;
            read(list, {session.userId(), firstReceiver, 1}, nullptr,
                 [session, title, published, finish](const Json* reply) {
                     if (reply && reply->is_array())
                         for (const auto& notice : *reply)
                             if (textOf(notice, "title") == title && textOf(notice, "uid") == session.userId())
                                 return finish(published(session));
                     finish(outcome(StoreOutcome::Kind::Failed, session));
                 });
        },
        std::move(done));
}

bool NoticeStore::removeCourseEvent(const std::string& eventId, Done done) {
    using namespace store_action;
    const std::string userId = store_action::signedInUserId();
    auto removed = [this, eventId](const ActionSession& session) {
        publishChange(session, {NoticeChange::Kind::CourseEventRemoved, eventId});
        return outcome(StoreOutcome::Kind::Done, session);
    };
    SendOptions options;
    options.timeout = kRemoveTimeout;
    // Any answer of the service is a removal.
    options.plainReply = true;
    return send(
        running_, key("remove event", eventId), routes::courseNotificationRemove, {userId},
        Json{{"ids", std::to_string(integerValue(eventId))}}, options,
        [removed](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            StoreOutcome told = removed(session);
            told.reply = reply.json();
            finish(told);
        },
        // A lost answer: the event is removed when the user's events no longer list it.
        [eventId, removed](const ActionSession& session, Finish finish) {
            findInPages(routes::courseNotifications, {session.userId()}, Json::object(), "page", kEventPage,
                        kEventPagesLookedAt, [eventId](const Json& row) { return textOf(row, "id") == eventId; },
                        [session, removed, finish](bool read, const Json* row) {
                            if (read && !row) return finish(removed(session));
                            finish(outcome(StoreOutcome::Kind::Failed, session));
                        });
        },
        std::move(done));
}
