#pragma once

// The actions on notices, each with its lookup: reminding a notice's unread receivers,
// publishing a class or school notice, and removing a course event from the user's
// notification centre. An action is sent once for the user who took it and applied, through
// the notices' store's effects, whether or not its screen is still open; every open screen
// that shows the item hears one change and redraws, and the screen that took it hears its
// outcome for what only it shows.

#include "notices/NoticeStore.h"

#include "store/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <string>

namespace platform {
class HttpMultipartForm;
}

// The actions on notices, as the send path knows them.
namespace notice_actions {
extern const store_action::Action remind;
extern const store_action::Action publishClass;
extern const store_action::Action publishSchool;
extern const store_action::Action removeEvent;
}  // namespace notice_actions

// A notice as the composer sends it.
struct NoticeDraft {
    bool admin = false;        // a school notice of an administrator
    std::string title;
    std::string receivers;     // the receivers' ids joined by ","
    platform::Json parameters; // the form's parameters ("receipt")
    // The parts of the multipart form, in order.
    std::function<void(platform::HttpMultipartForm& form)> parts;
};

class ClassNoticeActions {
public:
    using Done = store_action::Done;

    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once, on the main thread, whoever is signed in by then (StoreOutcome::current says
    // whether that user still is).

    // Reminds the unread receivers `uids` ("2004,2005", as ticked) of notice `noticeId` by
    // private letter ("pm") or SMS ("mobile"). Any answer of the service is a reminder sent.
    static void remind(const std::string& noticeId, const std::string& kind, const std::string& uids, Done done);
    // Tells the person, wherever they are, that a reminder went ("发送成功").
    static void tellReminded();
    // Publishes a notice: an action on the user's notice being written (kNoticeItem), whose
    // content is what it sends. The same notice sent again after a failure is looked up
    // before it goes; another goes once the earlier has settled. Done: the lists of notices
    // hear "publishNewNoti", the tab bar "reloadTimer".
    static constexpr const char* kNoticeItem = "notice";
    static void publish(const NoticeDraft& draft, Done done);
    // Removes a course event from the user's notification centre.
    static void removeCourseEvent(const std::string& eventId, Done done);

    // True while the reminder of the notice, or the removal of the event, is on its way
    // (whatever its content).
    static bool reminding(const std::string& noticeId);
    static bool removingEvent(const std::string& eventId);

    // What a lookup found done (after a lost reply, at the next start, sign-in and pull) is
    // applied for its session as the reply would have been; `told` hears what changed.
    using Found = std::function<void(platform::Json fields)>;
    static void remindFound(const store_action::Lookup& lookup, Found told);
    static void publishFound(const store_action::Lookup& lookup, Found told);
    static void removeFound(const store_action::Lookup& lookup, Found told);
    // An outcome a later lookup found: the screens still open hear it (NoticeChange::Settled);
    // a reminder found sent is told as its screen tells one (that screen heard "not yet
    // known" and tells nothing more).
    static void settledLater(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome);
    // An action whose outcome stayed unknown, in words for the person's choice ("" when what it
    // sent cannot be sent again), and sent again as the person chose.
    static std::string describe(const store_action::Entry& entry);
    static void sendAgain(const store_action::Entry& entry, Done done);
};
