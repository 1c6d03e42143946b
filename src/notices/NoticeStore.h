#pragma once

// The notices' store: the actions on class and school notices and on the course events of
// the notification centre, in one place for every screen that shows them. An action is sent
// once for the user who took it and applied whether or not its screen is still open; every
// open screen that shows the item hears one change and redraws, and the screen that took
// it hears its outcome for what only it shows.
//
// Nothing of these actions is kept on the device across runs: the screens load the read
// status, the notice lists and the course events afresh from the service when they open.

#include "core/Notice.h"
#include "core/RecordList.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class HttpMultipartForm;
}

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

// A notice as the composer sends it.
struct NoticeDraft {
    bool admin = false;        // a school notice of an administrator
    std::string title;
    std::string receivers;     // the receivers' ids joined by ","
    platform::Json parameters; // the form's parameters ("receipt")
    // The parts of the multipart form, in order.
    std::function<void(platform::HttpMultipartForm& form)> parts;
};

class NoticeStore {
public:
    using Done = store_action::Done;

    static NoticeStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<NoticeChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once, on the main thread, whoever is signed in by then (StoreOutcome::current says
    // whether that user still is).

    // Reminds the unread receivers `uids` ("2004,2005", as ticked) of notice `noticeId` by
    // private letter ("pm") or SMS ("mobile"). Any answer of the service is a reminder sent.
    void remind(const std::string& noticeId, const std::string& kind, const std::string& uids, Done done);
    // Tells the person, wherever they are, that a reminder went ("发送成功").
    static void tellReminded();
    // Publishes a notice: an action on the user's notice being written (kNoticeItem), whose
    // content is what it sends. The same notice sent again after a failure is looked up
    // before it goes; another goes once the earlier has settled. Done: the lists of notices
    // hear "publishNewNoti", the tab bar "reloadTimer".
    static constexpr const char* kNoticeItem = "notice";
    void publish(const NoticeDraft& draft, Done done);
    // Removes a course event from the user's notification centre.
    void removeCourseEvent(const std::string& eventId, Done done);

    // How a read status or a page was asked for: sent; not, for want of an address (an id
    // that cannot be part of it); not, the network being down.
    enum class PageSent { Sent, NoAddress, Offline };

    // The read status of a notice as the store read it: `replied` when the service answered
    // (false: the request failed), `receivers` null when the answer is no read status.
    struct ReceiversRead {
        bool replied = false;
        std::shared_ptr<const NoticeReceivers> receivers;
    };
    // Reads the read status of notice `noticeId`, told once on the main thread while its user
    // is signed in. `sent` is what the screen cancels when it closes.
    PageSent loadReceivers(const std::string& noticeId, std::function<void(const ReceiversRead&)> told,
                           ServiceRequest* sent = nullptr);
    // The read status of notice `noticeId` as the service gave it ({"read": [...], "unread":
    // [...]}; only receivers that are dictionaries count), held by the store while a screen
    // holds what this answers: a reminder of the notice sent anywhere is written into it, and
    // every screen holding it shows the same. Null when the reply is no read status (not an
    // object, or an empty one).
    std::shared_ptr<const NoticeReceivers> takeReceivers(const std::string& noticeId, const platform::Json& reply);

    // ---- The notification centre's events
    // A new list of events for a screen, empty.
    std::shared_ptr<CourseEventList> makeEventList();
    // Takes a page of the user's events into `list` (the first page becomes the list, a
    // further one comes after its rows), read by the one list merge; nothing when the reply
    // is no page, and a page without rows changes nothing. How many rows the reply held.
    std::optional<std::size_t> takeEvents(CourseEventList& list, const platform::Json& reply, bool firstPage);
    // The user opened the event: it reads as read wherever it is listed.
    void eventOpened(const std::string& eventId);
    // Empties a list of the store's.
    template <class List>
    void clear(List& list) {
        list.ids_.clear();
    }

    // ---- The lists of notices
    // A new list of notices for a screen, empty.
    std::shared_ptr<NoticeList> makeNoticeList();
    // Told once, on the main thread, while the list lives and its user is signed in: how
    // many rows the page held, or nothing when the request failed or the reply was no page
    // of notices (a list whose rows all lack an id is none either: the list stays as it was).
    using NoticesLoaded = std::function<void(std::optional<std::size_t> received)>;
    // Reads page `page` (from 1) of the notices of `receiver` (a class's id, or an
    // administrator's receiver group) for the signed-in user: the first page becomes the
    // list when it brings rows, a further one comes after its rows. `sent` is what the
    // screen cancels when it closes.
    PageSent loadNotices(const std::shared_ptr<NoticeList>& list, const std::string& receiver, int page,
                         NoticesLoaded loaded, ServiceRequest* sent = nullptr);
    // Reads page `page` (from 1) of `limit` of the user's notification centre events into
    // `list` as takeEvents takes them, told as loadNotices tells.
    PageSent loadEvents(const std::shared_ptr<CourseEventList>& list, int page, int limit, NoticesLoaded loaded,
                        ServiceRequest* sent = nullptr);

    // ---- The classes of the notice lists
    std::shared_ptr<NoticeClassList> makeClassList();
    // Reads the user's classes (an administrator's: receiver groups) into `list`, told as
    // loadNotices tells: a list of classes becomes the list, one without rows empties it.
    PageSent loadClasses(const std::shared_ptr<NoticeClassList>& list, NoticesLoaded loaded,
                         ServiceRequest* sent = nullptr);
    // The user opened the class's notices: its new-notice mark goes wherever it is listed.
    void classOpened(const std::string& classId);

    // ---- The campus news
    std::shared_ptr<NewsItemList> makeNewsList();
    // Reads the user's news channels (no `channelId`), or the articles of channel
    // `channelId` (the rows under the reply's "list", named by their link), into `list`:
    // told as loadNotices tells, a reply without rows leaving the list as it is.
    PageSent loadNews(const std::shared_ptr<NewsItemList>& list, const std::optional<std::string>& channelId,
                      NoticesLoaded loaded, ServiceRequest* sent = nullptr);

    // ---- The administrator's receiver groups
    std::shared_ptr<ReceiverGroupList> makeReceiverGroupList();
    // Reads the school's receiver groups into `list` in section order, told as loadNotices
    // tells (how many usable groups a list of them held).
    PageSent loadReceiverGroups(const std::shared_ptr<ReceiverGroupList>& list, NoticesLoaded loaded,
                                ServiceRequest* sent = nullptr);
    // The receiver groups of a reply with their "firstName", in section order.
    static platform::Json sortedReceiverGroups(const platform::Json& reply);

    // ---- The channels' threads
    static constexpr int kThreadPage = 20;
    std::shared_ptr<ChannelThreadList> makeThreadList();
    // Reads page `page` (from 1) of the teacher channel's threads (`teacherChannel`) or the
    // parent channel's into `list`, told as loadNotices tells.
    PageSent loadThreads(const std::shared_ptr<ChannelThreadList>& list, bool teacherChannel, int page,
                         NoticesLoaded loaded, ServiceRequest* sent = nullptr);

    // True while the reminder of the notice, or the removal of the event, is on its way
    // (whatever its content).
    bool reminding(const std::string& noticeId) const;
    bool removingEvent(const std::string& eventId) const;

    // What a lookup found done (after a lost reply, at the next start, sign-in and pull) is
    // applied for its session as the reply would have been; `told` hears what changed.
    using Found = std::function<void(platform::Json fields)>;
    void remindFound(const store_action::Lookup& lookup, Found told);
    void publishFound(const store_action::Lookup& lookup, Found told);
    void removeFound(const store_action::Lookup& lookup, Found told);
    // An outcome a later lookup found: the screens still open hear it (NoticeChange::Settled);
    // a reminder found sent is told as its screen tells one (that screen heard "not yet
    // known" and tells nothing more).
    void settledLater(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome);
    // An action whose outcome stayed unknown, in words for the person's choice ("" when what it
    // sent cannot be sent again), and sent again as the person chose.
    static std::string describe(const store_action::Entry& entry);
    void sendAgain(const store_action::Entry& entry, Done done);

private:
    NoticeStore() = default;
    void publishChange(const ActionSession& session, NoticeChange change);
    // The outcomes that tell a reminder and a notice out, applied unless a newer action
    // overtook the lookup that found them.
    StoreOutcome reminded(const ActionSession& session, const std::string& noticeId, const platform::Json& fields,
                          bool apply);
    StoreOutcome published(const ActionSession& session, const platform::Json& fields, bool apply);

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
    std::optional<std::size_t> takeNotices(NoticeList& list, const platform::Json& reply, bool firstPage);
    // Takes the event out of every list.
    void eventRemoved(const ActionSession& session, const std::string& eventId);
};

// The actions on notices, as the send path knows them.
namespace notice_actions {
extern const store_action::Action remind;
extern const store_action::Action publishClass;
extern const store_action::Action publishSchool;
extern const store_action::Action removeEvent;
}  // namespace notice_actions
