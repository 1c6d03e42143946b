#pragma once

// The albums' store: the actions on class and group albums and their photos, in one place
// for every screen that shows them (the class album, the group album list, the photo grid,
// the create-or-edit form and the photo upload form). An action is sent once, its effects
// (the picture cache, the photos and albums shown) applied whether or not its screen is
// still open, and published as one change that every open album screen applies to its own
// rows. The screen that took the action hears its outcome too, for what only it shows (its
// alert, its way back). A reply that is lost is never answered by sending the action again:
// the service is asked what it now holds.

#include "shell/ServiceRequest.h"
#include "shell/Store.h"

#include "platform/Values.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Image;
}

// Posted (no object) when a group album was created or edited: the group album list
// loads its albums again.
inline constexpr const char* kReloadGroupAlbumsNotification = "toReloadData";

// Where an album lives: a class album, or an album of the group `forumId` (field `fieldId`).
struct AlbumPlace {
    bool group = false;
    std::string forumId;
    std::string fieldId;

    static AlbumPlace ofClass() { return {}; }
    static AlbumPlace ofGroup(const std::string& forumId, const std::string& fieldId) { return {true, forumId, fieldId}; }
    bool operator==(const AlbumPlace& other) const = default;
};

// One change of an album or its photos, as every screen showing it applies it.
struct AlbumChange {
    enum class Kind {
        Created,        // a new album; `album`: "id", "name", "description"
        Edited,         // `album`: "id", "name", "description"
        Removed,        // a group album deleted
        PhotosAdded,    // photos uploaded into the album
        PhotosDeleted,  // `photos`: the deleted photos, as the grid listed them
    };
    Kind kind;
    AlbumPlace place;
    std::string albumId;
    platform::Json album = platform::Json::object();
    platform::Json photos = platform::Json::array();

    bool isAlbum(const AlbumPlace& where, const std::string& id) const { return place == where && albumId == id; }
};

// How an action ended, for the screen that took it.
struct AlbumOutcome {
    enum class Kind {
        Done,     // the service acted: the change is published
        Refused,  // the service said no; `message` is its reason when it gave one
        Failed,   // no answer of the route's kind, and the service could not tell either
    };
    Kind kind = Kind::Failed;
    std::string message;
    RequestFailure failure = RequestFailure::NoReply;
    platform::Json reply;  // the service's answer, when one came
    // The user who took the action is still the one signed in (what it shows is theirs).
    bool current = true;
    // A created album's id.
    std::string albumId;
};

class AlbumStore {
public:
    using Done = std::function<void(const AlbumOutcome& outcome)>;

    static AlbumStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<AlbumChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action is sent for the signed-in user and answered to `done` on the main thread,
    // whoever is signed in by then. False, and nothing sent, while the same action is on its
    // way, without a usable address or without a network (the caller shows why).

    // A new album of `place` named `name` (a class album goes to the class `classId`).
    bool createAlbum(const AlbumPlace& place, const std::string& classId, const std::string& name,
                     const std::string& description, Done done);
    // The album's new name and description.
    bool editAlbum(const AlbumPlace& place, const std::string& albumId, const std::string& name,
                   const std::string& description, Done done);
    // The pictures, with one caption, into the album; each picture stored by the service is
    // also kept in the picture cache under its module id.
    bool uploadPhotos(const AlbumPlace& place, const std::string& albumId, const std::string& caption,
                      const std::vector<std::shared_ptr<platform::Image>>& pictures, Done done);
    // Deletes the photos (records as the grid lists them) from the album, with their cached
    // pictures.
    bool deletePhotos(const AlbumPlace& place, const std::string& albumId, const platform::Json& photos, Done done);
    // Deletes a group album.
    bool removeAlbum(const AlbumPlace& place, const std::string& albumId, Done done);

    // True while `action` ("create", "edit", "upload", "delete", "remove") on the album (or,
    // for "create", the place) is on its way.
    bool running(const std::string& action, const AlbumPlace& place, const std::string& albumId = "") const;

    // An action of an earlier run whose reply never came (ActionJournal): the service is
    // asked what it holds, and that is applied; then `finished`.
    void reconcile(const platform::Json& entry, std::function<void()> finished);

    // The photo key the service deletes by: "id" in a group album, "resourceModuleId" in a
    // class album.
    static const char* deleteKeyOf(const AlbumPlace& place) { return place.group ? "id" : "resourceModuleId"; }

private:
    AlbumStore() = default;
    using Answered = std::function<void(const ActionSession&, const ServiceReply&, const Done&)>;
    using Lookup = std::function<void(const ActionSession&, const platform::Json& detail, Done told)>;
    bool send(const std::string& key, const Route& route, std::initializer_list<platform::Json> values,
              const platform::Json& param, const SendOptions& options, const platform::Json& detail,
              Answered answered, Done done);
    void publish(const ActionSession& session, AlbumChange change);
    // What an action's detail says of the service's state now, its effects applied.
    void lookUp(const ActionSession& session, const platform::Json& detail, Done told);
    void lookUpCreated(const ActionSession& session, const platform::Json& detail, Done told);
    void lookUpEdited(const ActionSession& session, const platform::Json& detail, Done told);
    void lookUpRemoved(const ActionSession& session, const platform::Json& detail, Done told);
    void lookUpDeleted(const ActionSession& session, const platform::Json& detail, Done told);
    void lookUpUploaded(const ActionSession& session, const platform::Json& detail, Done told);
    // The effects of a done action.
    void created(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                 const std::string& name, const std::string& description);
    void edited(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                const std::string& name, const std::string& description);
    void photosDeleted(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                       const platform::Json& photos);

    ChangeFeed<AlbumChange> changes_;
    ActionsInFlight running_;
};
