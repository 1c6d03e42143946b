#pragma once

// The store of the user's own settings and space: privacy, the space's access level, the
// signature, the avatar and the space's cover. Each action is sent once for the user who
// took it; its reply is applied to that user's stored data (the avatar and cover files, the
// cover's version, the account record while that user is signed in) whether or not its
// screen is still open, and published as one change that the open screens apply. The screen
// that took the action hears the outcome for what only it shows (its overlay, its alert,
// leaving). A reply lost on the way is never answered by sending again: the service is asked
// what it now holds.

#include "shell/ServiceRequest.h"
#include "shell/Store.h"

#include "platform/Values.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

// One change of the user's settings, as the screens showing them apply it.
struct SettingsChange {
    enum class Kind {
        Privacy,  // `values`: "spacePrivacy" and "messagePrivacy" as saved
        Status,   // `text`: the signature
        Avatar,   // the avatar file of `userId` holds the new picture
        Cover,    // the cover file of `userId` holds the new cover, `picture` its bytes
    };
    Kind kind;
    std::string userId;
    platform::Json values = platform::Json::object();
    std::string text = {};
    std::string picture = {};
};

// How an action ended, for the screen that took it.
struct SettingsOutcome {
    enum class Kind {
        Done,     // the service acted: the change is applied and published
        Refused,  // the service said no; `message` is its reason, when it gave one
        Failed,   // no answer of the route's kind, and the service could not tell
        Empty,    // an empty answer: nothing changed, nothing to tell
    };
    Kind kind = Kind::Failed;
    std::string message;
    RequestFailure failure = RequestFailure::NoReply;
    // The user who took the action is still the one signed in: what the outcome would show
    // (an alert) is shown only then.
    bool current = true;
};

class SettingsStore {
public:
    using Done = std::function<void(const SettingsOutcome& outcome)>;

    static SettingsStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<SettingsChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action is sent for the signed-in user and answered to `done` (main thread)
    // whoever is signed in by then. False, and nothing sent, while the same action is on its
    // way, without an address or without a network (the caller shows why).

    // Saves who may see the space: `values` with "spacePrivacy" and "messagePrivacy" (a
    // missing one is not sent).
    bool updatePrivacy(const platform::Json& values, Done done);
    // Sends the space's access level `code`. Nothing reads the level back, so a lost reply
    // is told as a failure.
    bool updateSpaceAccess(int code, Done done);
    // Saves the signature `text`; done, the account record takes it while its user is
    // signed in.
    bool updateStatus(const std::string& text, Done done);
    // Uploads `bytes` (a picture's data, sent as `fileName`) as the avatar; done, the user's
    // avatar file holds `kept`.
    bool uploadAvatar(const std::string& bytes, const std::string& fileName, const std::string& kept, Done done);
    // Uploads the space's cover: an own picture (`bytes` as `fileName`), or, when `frontId`
    // is not empty, the built-in cover of that id. Done, the user's cover file holds `kept`
    // and the cover's version is the reply's.
    bool uploadCover(const std::string& frontId, const std::string& bytes, const std::string& fileName,
                     const std::string& kept, Done done);
    // True while `action` ("privacy", "access", "status", "avatar", "cover") is on its way.
    bool running(const std::string& action) const;

    // Each owner's cover changes in turn (a fetch of the service's cover, a cover the owner
    // chose); only the latest change may write the file and its version, so a fetch that
    // lands after a newer change is dropped. Main thread.
    static unsigned& coverChange(const std::string& ownerId);

    // The user's reminder settings, kept on this device only: which kinds remind ("1" or
    // "0": all, chat, mentions, comments, homework, notices, the class circle), and how often.
    static void keepReminders(const std::string& userId, const std::array<std::string, 7>& kinds);
    static void keepReminderInterval(const std::string& userId, const std::string& seconds);

    // An avatar upload of an earlier run whose reply never came (ActionJournal): the avatar
    // the service holds now is kept; then `finished`.
    void reconcile(const platform::Json& entry, std::function<void()> finished);

private:
    SettingsStore() = default;
    void publish(const ActionSession& session, SettingsChange change);
    // What an action does once its reply is lost: asks the service and tells whether the
    // action was done (it applies it then).
    using Lookup = std::function<void(const ActionSession& session, std::function<void(bool done)> told)>;
    // Sends the action once; `answered` applies a reply the service gave and says how it ended.
    bool send(const std::string& action, const Route& route, const platform::Json& param, const SendOptions& options,
              std::function<SettingsOutcome::Kind(const ActionSession&, const ServiceReply&, std::string& refusal)> answered,
              Lookup lookup, Done done, const platform::Json& journal = nullptr);
    void keepAvatar(const ActionSession& session, const std::string& picture);
    void keepCover(const ActionSession& session, const std::string& version, const std::string& picture);

    ChangeFeed<SettingsChange> changes_;
    ActionsInFlight running_;
};
