#pragma once

// The actions on a group's announcements: saving one and removing one. Each goes through the
// send path for the signed-in user and tells `done` exactly once, on a later turn of the run
// loop, whoever is signed in by then (StoreOutcome::current says whether that user still
// is); its effects are that user's, applied through the groups' store. Refused: `message` is
// the service's reason, its "msg" (a plain answer read as JSON when it is).

#include "store/StoreAction.h"

#include <string>
#include <utility>
#include <vector>

namespace contacts_actions {
extern const store_action::Action saveNotice;
extern const store_action::Action removeNotice;
}  // namespace contacts_actions

class NoticeActions {
public:
    using Done = store_action::Done;

    // Saves an announcement: its title, its content as sent and its pictures (path, file
    // name): an action on the group, whose words and pictures are what it sends (the same
    // sent again after a failure looks the first up before it goes; other words go once it
    // has settled). Done: the announcement list reloads (NoticeSaved).
    static void saveNotice(const std::string& groupId, const std::string& fieldId, const std::string& title,
                           const std::string& content, const std::vector<std::pair<std::string, std::string>>& pictures,
                           Done done);
    // Removes the announcement `noticeId`.
    static void removeNotice(const std::string& groupId, const std::string& fieldId, const std::string& noticeId,
                             Done done);
    // True while the removal of the group's announcement is on its way.
    static bool removingNotice(const std::string& groupId, const std::string& noticeId);
};
