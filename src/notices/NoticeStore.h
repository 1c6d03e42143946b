#pragma once

// The notices' store: the rows every notice screen shows (the read status of a notice, the
// class notices, the classes they are listed by, the notification centre's course events,
// the campus news, the channels' threads, the administrator's receiver groups) and the
// effects that change them, in one place for every screen that shows them. Every open screen
// that shows an item hears one change and redraws.
//
// The actions (reminders, publishing, removing a course event) are ClassNoticeActions
// (notices/ClassNoticeActions.h), each with its lookup; the pages and the read status are
// read by NoticeReads (notices/NoticeReads.h). Both change the rows only through the effects
// below. Nothing of these is kept on the device across runs: the screens load the read
// status, the notice lists and the course events afresh from the service when they open.

#include "core/Notice.h"
#include "core/RecordList.h"
#include "store/PageRead.h"
#include "store/Store.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CourseEventList;

// One change, as every screen showing the item applies it.
struct NoticeChange {
    enum class Kind {
        Reminded,            // `itemId`: the notice whose unread receivers were reminded (its receivers say how)
        Published,           // a notice went out
        CourseEventRemoved,  // `itemId`: the course event removed from the user's notification centre (and its lists)
        // `itemId`: what an action was on (a notice, an event, or the draft id of a notice
        // being published) whose outcome the person was told was not known yet, and which a
        // later lookup found; `done` says how it ended.
        Settled,
    };
    Kind kind;
    std::string itemId;
    // Settled: the service took it, and it is applied already; false: it never took it.
    bool done = false;
    // The lists the store changed, and how (set by the store as it publishes the change;
    // compared, never followed).
    std::vector<std::pair<const void*, ListChange>> moved = {};

    // What the change is to a list a screen holds: the whole list when rows went.
    ListChange in(const CourseEventList& list) const {
        for (const auto& [held, change] : moved)
            if (held == static_cast<const void*>(&list)) return change;
        return {};
    }
};

// The read status of a notice: who read it and who did not, in the service's order.
struct NoticeReceivers {
    std::vector<NoticeReceiver> read;
    std::vector<NoticeReceiver> unread;
};

// The events of the user's notification centre, as it shows them.
class CourseEventList : public RecordList<CourseEvent> {
private:
    friend class NoticeStore;
    using RecordList::RecordList;
};

// The class notices of one class (an administrator's: of a grade or receiver group), as a
// list screen shows them, in the service's order.
class NoticeList : public RecordList<Notice> {
private:
    friend class NoticeStore;
    using RecordList::RecordList;
};

// The classes (an administrator's: receiver groups) whose notices the user can read.
class NoticeClassList : public RecordList<NoticeClass> {
private:
    friend class NoticeStore;
    using RecordList::RecordList;
};

// The discussion threads of a channel, in the service's order.
class ChannelThreadList : public RecordList<ChannelThread> {
private:
    friend class NoticeStore;
    using RecordList::RecordList;
};

// The school's receiver groups as the administrator's receiver picker lists them: sorted by
// their "firstName" (without case), section by section.
class ReceiverGroupList : public RecordList<NoticeClass> {
private:
    friend class NoticeStore;
    using RecordList::RecordList;
};

// The campus news channels offered to the user, or the articles of one channel.
class NewsItemList : public RecordList<NewsItem> {
private:
    friend class NoticeStore;
    using RecordList::RecordList;
};

class NoticeStore {
public:
    static NoticeStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<NoticeChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }
    // `change`, told to every screen observing, while `session` is the one signed in.
    void publishChange(const ActionSession& session, NoticeChange change);

    // ---- The read status of a notice
    // The read status of notice `noticeId` as the service gave it ({"read": [...], "unread":
    // [...]}; only receivers that are dictionaries count), held by the store while a screen
    // holds what this answers: a reminder of the notice sent anywhere is written into it, and
    // every screen holding it shows the same. Null when the reply is no read status (not an
    // object, or an empty one).
    std::shared_ptr<const NoticeReceivers> takeReceivers(const std::string& noticeId, const platform::Json& reply);
    // The read status of the notice a screen holds now; null when none does.
    std::shared_ptr<const NoticeReceivers> heldReceivers(const std::string& noticeId) const;
    // The unread receivers `fields` names ("uids") were reminded by its "kind": written into
    // the read status held, and told (Reminded), unless `apply` is false or another user has
    // signed in since. Done, with `fields`.
    StoreOutcome reminded(const ActionSession& session, const std::string& noticeId, const platform::Json& fields,
                          bool apply);
    // A notice went out: the lists hear it (Published, and "publishNewNoti" and "reloadTimer"
    // while its user is signed in), unless `apply` is false. Done, with `fields`.
    StoreOutcome published(const ActionSession& session, const platform::Json& fields, bool apply);

    // ---- The notification centre's events
    // A new list of events for a screen, empty.
    std::shared_ptr<CourseEventList> makeEventList();
    // Takes a page of the user's events into `list` (the first page becomes the list, a
    // further one comes after its rows), read by the one list merge; nothing when the reply
    // is no page, and a page without rows changes nothing. What it took, and how many rows
    // the reply held.
    PageResult takeEvents(CourseEventList& list, const platform::Json& reply, bool firstPage);
    // The event as the store holds it; null when no open list shows it.
    std::shared_ptr<const CourseEvent> event(const std::string& eventId) const;
    // The user opened the event: it reads as read wherever it is listed.
    void eventOpened(const std::string& eventId);
    // The event is gone: out of every list, told (CourseEventRemoved), while `session` is
    // the one signed in.
    void eventRemoved(const ActionSession& session, const std::string& eventId);
    // Empties a list of the store's.
    template <class List>
    void clear(List& list) {
        list.ids_.clear();
    }

    // ---- The lists of notices
    // A new list of notices for a screen, empty.
    std::shared_ptr<NoticeList> makeNoticeList();
    // Takes a page of notices into `list` as takeEvents takes events (a list whose rows all
    // lack an id is none: the list stays as it was).
    PageResult takeNotices(NoticeList& list, const platform::Json& reply, bool firstPage);

    // ---- The classes of the notice lists
    std::shared_ptr<NoticeClassList> makeClassList();
    // Takes the user's classes (an administrator's: receiver groups) into `list`: a list of
    // classes becomes the list, one without rows empties it.
    PageResult takeClasses(NoticeClassList& list, const platform::Json& reply);
    // The user opened the class's notices: its new-notice mark goes wherever it is listed.
    void classOpened(const std::string& classId);

    // ---- The campus news
    std::shared_ptr<NewsItemList> makeNewsList();
    // Takes the user's news channels, or (`articles`) the articles of a channel (the rows
    // under the reply's "list", named by their link), into `list`; a reply without rows leaves
    // the list as it is.
    PageResult takeNews(NewsItemList& list, const platform::Json& reply, bool articles);

    // ---- The administrator's receiver groups
    std::shared_ptr<ReceiverGroupList> makeReceiverGroupList();
    // Takes the usable groups of a list of them into `list` in section order; `received`
    // says how many.
    PageResult takeReceiverGroups(ReceiverGroupList& list, const platform::Json& reply);
    // The receiver groups of a reply with their "firstName", in section order.
    static platform::Json sortedReceiverGroups(const platform::Json& reply);

    // ---- The channels' threads
    std::shared_ptr<ChannelThreadList> makeThreadList();
    // Takes a page of a channel's threads (rows named by their thread id) into `list` as
    // takeEvents takes events.
    PageResult takeThreads(ChannelThreadList& list, const platform::Json& reply, bool firstPage);

private:
    NoticeStore() = default;

    ChangeFeed<NoticeChange> changes_;
    // The read status of each notice a screen holds.
    std::map<std::string, std::weak_ptr<NoticeReceivers>> receivers_;
    // The events the open notification centres show.
    CourseEventList::Rows events_;
    std::vector<std::weak_ptr<CourseEventList>> eventLists_;
    // The notices the open lists show.
    NoticeList::Rows notices_;
    std::vector<std::weak_ptr<NoticeList>> noticeLists_;
    NoticeClassList::Rows classes_;
    std::vector<std::weak_ptr<ChannelThreadList>> threadLists_;
    std::vector<std::weak_ptr<ReceiverGroupList>> groupLists_;
    std::vector<std::weak_ptr<NewsItemList>> newsLists_;
    NewsItemList::Rows news_;
    ReceiverGroupList::Rows groups_;
    ChannelThreadList::Rows threads_;
    std::vector<std::weak_ptr<NoticeClassList>> classLists_;
};
