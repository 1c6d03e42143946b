#pragma once

// The notices' store: the actions on class and school notices and on the course events of
// the notification centre, in one place for every screen that shows them. An action is sent
// once for the user who took it and applied whether or not its screen is still open; every
// open screen that shows the item hears one change and redraws, and the screen that took
// it hears its outcome for what only it shows.
//
// Nothing of these actions is kept on the device across runs: the screens load the read
// status, the notice lists and the course events afresh from the service when they open.

#include "shell/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class HttpMultipartForm;
}

// One change, as every screen showing the item applies it.
struct NoticeChange {
    enum class Kind {
        Reminded,            // `itemId`: the notice; `fields`: "kind" ("pm", "mobile"), "uids" (the ids reminded)
        Published,           // a notice went out; `fields`: "title", "admin"
        CourseEventRemoved,  // `itemId`: the course event removed from the user's notification centre
    };
    Kind kind;
    std::string itemId;
    platform::Json fields = platform::Json::object();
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

    // Each action is sent for the signed-in user and answered to `done` on the main thread,
    // whoever is signed in by then (StoreOutcome::current says whether that user still is).
    // False, and nothing sent, while the same action is on its way, without an address or
    // without a network.

    // Reminds the unread receivers `uids` ("2004,2005", as ticked) of notice `noticeId` by
    // private letter ("pm") or SMS ("mobile"). Any answer of the service is a reminder sent.
    bool remind(const std::string& noticeId, const std::string& kind, const std::string& uids, Done done);
    // Publishes a notice. Done: the lists of notices hear "publishNewNoti", the tab bar
    // "reloadTimer".
    bool publish(const NoticeDraft& draft, Done done);
    // Removes a course event from the user's notification centre.
    bool removeCourseEvent(const std::string& eventId, Done done);

    // True while `action` ("remind", "publish", "remove event") on `itemId` is on its way.
    bool running(const std::string& action, const std::string& itemId = "") const;

private:
    NoticeStore() = default;
    void publishChange(const ActionSession& session, NoticeChange change);

    ChangeFeed<NoticeChange> changes_;
    ActionsInFlight running_;
};
