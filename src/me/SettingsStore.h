#pragma once

// The store of the user's own settings and space: privacy, the space's access level, the
// signature, the avatar and the space's cover. Each action goes through the send path
// (store/StoreAction.h) for the user who took it; its reply is applied to that user's stored
// data (the avatar and cover files, the cover's version, the account record while that user
// is signed in) whether or not its screen is still open, and published as one change that
// the open screens apply. The screen that took the action hears the one outcome for what
// only it shows (its overlay, its alert, leaving). A reply lost on the way is answered by a
// lookup of what the service holds now, never by sending again.
//
// Each kind of setting is one item: a second send of the same value after a failure looks the
// first one up; another value is another action, sent once the earlier one's outcome is
// known; a lookup that a newer send overtook applies nothing. A setting's lookup reads the
// state the service holds, against the state asked for and the one it held just before the
// send (read as it goes: nothing goes when that cannot be read).

#include "core/SpaceRecords.h"
#include "shell/AppVersion.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One change of the user's settings, as the screens showing them apply it.
struct SettingsChange {
    enum class Kind {
        Privacy,  // `privacy`: the levels as saved
        Status,   // `text`: the signature
        Avatar,   // the avatar file of `userId` holds the new picture
        Cover,    // the cover file of `userId` holds the new cover, `picture` its bytes
    };
    Kind kind;
    std::string userId;
    Privacy privacy = {};
    std::string text = {};
    std::string picture = {};
};

class SettingsStore {
public:
    using Done = store_action::Done;

    static SettingsStore& shared();

    // The version check: whether the service offers a version newer than `running`. Told
    // once, on the main thread, while the user who asked is signed in. False when nothing
    // could be sent (no network).
    struct VersionCheck {
        enum class Kind {
            Newest,  // nothing newer is offered
            Offer,   // `offer` is the update
            Silent,  // an empty answer: nothing to tell
            Failed,  // the request failed on the way
        };
        Kind kind = Kind::Failed;
        AppVersion::VersionOffer offer;
    };
    // The check at launch is nobody's (ActionSession::anyone()): its answer is told whoever
    // signs in meanwhile.
    bool checkNewestVersion(const std::string& running, std::function<void(const VersionCheck& check)> told,
                            const ActionSession& session = ActionSession());

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<SettingsChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action is sent for the signed-in user and tells `done` exactly once, on the main
    // thread, whoever is signed in by then (StoreOutcome::current says whether that user
    // still is).

    // Saves who may see the space and who may write: the levels given (the message level
    // only with the space's). An empty answer is told as one (isEmptyAnswer): nothing
    // changed, nothing to tell; another refusal's `message` is the service's "message".
    void updatePrivacy(const Privacy& privacy, Done done);
    // Reads the user's privacy levels; told once while the user who asked is signed in: with
    // them, with nothing for a reply that is no dictionary or an empty one, or `failed` on
    // the way. False when nothing could be sent (no network).
    bool readPrivacy(std::function<void(const std::optional<Privacy>& privacy, bool failed)> told);
    // Sends the space's access level `code`. Nothing reads the level back: a lost reply
    // stays unknown.
    void updateSpaceAccess(int code, Done done);
    // Saves the signature `text`; done, the account record takes it while its user is
    // signed in.
    void updateStatus(const std::string& text, Done done);
    // Uploads `bytes` (a picture's data, sent as `fileName`) as the avatar; done, the user's
    // avatar file holds `kept` (after a lost reply, the picture the service serves).
    void uploadAvatar(const std::string& bytes, const std::string& fileName, const std::string& kept, Done done);
    // Tells the person their avatar was not changed (a refusal, a failure, or found not taken
    // by a later lookup): the picture is not kept, so they change it again themselves.
    static void tellAvatarNotChanged();
    // Uploads the space's cover: an own picture (`bytes` as `fileName`), or, when `frontId`
    // is not empty, the built-in cover of that id. Done, the user's cover file holds `kept`
    // (after a lost reply, the cover the service serves) and the cover's version is the
    // service's.
    void uploadCover(const std::string& frontId, const std::string& bytes, const std::string& fileName,
                     const std::string& kept, Done done);
    // Reads what the service tells of the user `userId` for their profile page; told once,
    // on the main thread. False when nothing could be sent (no network); an id that cannot
    // be sent is told, later, as a read that failed.
    bool readProfile(const std::string& userId, std::function<void(const ProfileRead& read)> told);
    // Reads the honours of the user `userId`: told once with the wall, or with nothing for a
    // reply that is no wall, or `failed` on the way. False when nothing could be sent.
    bool readHonours(const std::string& userId,
                     std::function<void(const std::optional<HonourWall>& wall, bool failed)> told);

    // True while a new avatar is on its way.
    bool savingAvatar() const;

    // Reads the signed-in user's level, points and status again (counted anew by the service)
    // into the account record and the saved user. `told` hears once, on the main thread,
    // whether they were taken: not for a failure, a reply that carries no "success", or one
    // that comes after another user signed in. False when nothing could be sent.
    bool refreshStanding(std::function<void(bool taken)> told);
    // The service answered with nothing to tell (an empty answer).
    static bool isEmptyAnswer(const StoreOutcome& outcome);

    // An action a lookup found done (after a lost reply, at the next start, sign-in and pull):
    // its effects for the lookup's session, and what changed. `found` is the state or the
    // cover version read.
    platform::Json privacyFound(const store_action::Lookup& lookup);
    platform::Json statusFound(const store_action::Lookup& lookup);
    platform::Json avatarFound(const store_action::Lookup& lookup, const platform::Json& found);
    platform::Json coverFound(const store_action::Lookup& lookup, const platform::Json& found);
    // A picture a lookup read (an avatar, a cover), kept aside by its digest for what it finds.
    void keepServed(const std::string& picture);

    // Each owner's cover changes in turn (a fetch of the service's cover, a cover the owner
    // chose); only the latest change may write the file and its version, so a fetch that
    // lands after a newer change is dropped. Main thread.
    static unsigned& coverChange(const std::string& ownerId);
    // The cover of an owner's space as this device keeps it: the file
    // (Documents/Downloads/<owner id>_backGround.png), and the defaults key of the version
    // the service gave it ("%@_spaceBGDateLine").
    static std::string coverFile(const std::string& ownerId);
    static std::string coverVersionKey(const std::string& ownerId);
    // The owner's cover is of `version`: unless the kept one is, it is fetched off the main
    // thread, kept (the file written whole, and only then the version), and published as a
    // Cover change. A cover chosen meanwhile wins over a fetch that lands after it.
    void refreshCover(const std::string& ownerId, const std::string& version);

    // The user's reminder settings, kept on this device only: which kinds remind ("1" or
    // "0": all, chat, mentions, comments, homework, notices, the class circle), and how often.
    static void keepReminders(const std::string& userId, const std::array<std::string, 7>& kinds);
    static void keepReminderInterval(const std::string& userId, const std::string& seconds);
    // What is kept, read once: each kind on when its value is "1"; `interval` as stored
    // (seconds as text, "" when none was kept).
    struct Reminders {
        bool all = false, chat = false, mentions = false, comments = false, homework = false, notices = false,
             circle = false;
        std::string interval;
    };
    static Reminders reminders(const std::string& userId);

private:
    SettingsStore() = default;
    void publish(const ActionSession& session, SettingsChange change);
    // The picture of that digest a lookup read, while it is kept aside.
    std::optional<std::string> served(const platform::Json& digest) const;
    void applyPrivacy(const ActionSession& session, const Privacy& privacy);
    void applyStatus(const ActionSession& session, const std::string& text);
    void keepAvatar(const ActionSession& session, const std::string& picture);
    void keepCover(const ActionSession& session, const std::string& version, const std::string& picture);

    ChangeFeed<SettingsChange> changes_;
    // The pictures lookups read lately, with their digests, the newest last.
    static constexpr std::size_t kServedKept = 4;
    std::vector<std::pair<std::string, std::string>> served_;
};

// The actions on the settings, as the send path knows them.
namespace settings_actions {
extern const store_action::Action privacy;
extern const store_action::Action access;
extern const store_action::Action status;
extern const store_action::Action avatar;
extern const store_action::Action cover;
}  // namespace settings_actions
