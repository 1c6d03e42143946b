#pragma once

// What the notice screens read of the service: the read status of a notice and the pages of
// their lists (notices, classes, course events, news, receiver groups, channel threads).
// Each read is sent for the signed-in user and taken into the store's rows by its effects
// (NoticeStore::takeNotices, takeEvents, ...) while the list lives and that user is still
// signed in: a reply that comes after the user changed is no one's.

#include "notices/NoticeStore.h"

#include "store/PageRead.h"
#include "store/ServiceRequest.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class NoticeReads {
public:
    // How a read status or a page was asked for: sent; not, for want of an address (an id
    // that cannot be part of it); not, the network being down.
    using PageSent = pages::Sent;

    // The read status of a notice as the store read it: `replied` when the service answered
    // (false: the request failed), `receivers` null when the answer is no read status.
    struct ReceiversRead {
        bool replied = false;
        std::shared_ptr<const NoticeReceivers> receivers;
    };
    // Reads the read status of notice `noticeId`, told once on the main thread while its user
    // is signed in. `sent` is what the screen cancels when it closes.
    static PageSent loadReceivers(const std::string& noticeId, std::function<void(const ReceiversRead&)> told,
                           ServiceRequest* sent = nullptr);
    // Told once, on the main thread, while the list lives and its user is signed in: the
    // page taken, how many rows it held and what moved; or nothing taken when the request
    // failed or the reply was no page of notices (a list whose rows all lack an id is none
    // either: the list stays as it was).
    using NoticesLoaded = pages::Told;
    // Reads page `page` (from 1) of the notices of `receiver` (a class's id, or an
    // administrator's receiver group) for the signed-in user: the first page becomes the
    // list when it brings rows, a further one comes after its rows. `sent` is what the
    // screen cancels when it closes.
    static PageSent loadNotices(const std::shared_ptr<NoticeList>& list, const std::string& receiver, int page,
                         NoticesLoaded loaded, ServiceRequest* sent = nullptr);
    // Reads page `page` (from 1) of `limit` of the user's notification centre events into
    // `list` as NoticeStore::takeEvents takes them, told as loadNotices tells.
    static PageSent loadEvents(const std::shared_ptr<CourseEventList>& list, int page, int limit, NoticesLoaded loaded,
                        ServiceRequest* sent = nullptr);

    // Reads the user's classes (an administrator's: receiver groups) into `list`, told as
    // loadNotices tells: a list of classes becomes the list, one without rows empties it.
    static PageSent loadClasses(const std::shared_ptr<NoticeClassList>& list, NoticesLoaded loaded,
                         ServiceRequest* sent = nullptr);
    // Reads the user's news channels (no `channelId`), or the articles of channel
    // `channelId` (the rows under the reply's "list", named by their link), into `list`:
    // told as loadNotices tells, a reply without rows leaving the list as it is.
    static PageSent loadNews(const std::shared_ptr<NewsItemList>& list, const std::optional<std::string>& channelId,
                      NoticesLoaded loaded, ServiceRequest* sent = nullptr);

    // Reads the school's receiver groups into `list` in section order, told as loadNotices
    // tells (how many usable groups a list of them held).
    static PageSent loadReceiverGroups(const std::shared_ptr<ReceiverGroupList>& list, NoticesLoaded loaded,
                                ServiceRequest* sent = nullptr);
    static constexpr int kThreadPage = 20;
    // Reads page `page` (from 1) of the teacher channel's threads (`teacherChannel`) or the
    // parent channel's into `list`, told as loadNotices tells.
    static PageSent loadThreads(const std::shared_ptr<ChannelThreadList>& list, bool teacherChannel, int page,
                         NoticesLoaded loaded, ServiceRequest* sent = nullptr);

};
