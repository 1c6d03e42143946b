#pragma once

// The actions on an album itself, each with its lookup: creating a class or group album,
// editing its name and description, and removing a group album. The service takes each,
// then the albums' store applies it (AlbumStore::albumNamed, albumRemoved).

#include "albums/AlbumStore.h"

#include "core/Album.h"
#include "store/StoreAction.h"

#include <string>

namespace album_actions {
extern const store_action::Action classCreate;
extern const store_action::Action classEdit;
extern const store_action::Action groupCreate;
extern const store_action::Action groupEdit;
extern const store_action::Action groupRemove;
}  // namespace album_actions

class AlbumActions {
public:
    using Done = store_action::Done;

    // Each goes through the send path for the signed-in user and tells `done` exactly once,
    // on a later turn of the main loop, whoever is signed in by then (StoreOutcome::current
    // says whether that user still is).

    // A new album of `place` named `name` (a class album goes to the class `classId`): an
    // action on the place it is made in (createItem), whose name and description are what it
    // sends. The same album sent again after a failure looks the first send up before it
    // goes; another goes once the earlier has settled. Done: `result` is the new album's id.
    // Refused: `message` is the service's "message".
    static void createAlbum(const AlbumPlace& place, const std::string& classId, const std::string& name,
                            const std::string& description, Done done);
    // What a create of an album in `place` (in the class `classId`) is on: the group, or the
    // class.
    static std::string createItem(const AlbumPlace& place, const std::string& classId);
    // The album's new name and description; `before` is the album as the form showed it.
    // Refused: `message` is the service's "msg".
    static void editAlbum(const AlbumPlace& place, const std::string& albumId, const std::string& name,
                          const std::string& description, const Album& before, Done done);
    // Deletes a group album. Refused: `message` is the service's "msg".
    static void removeAlbum(const AlbumPlace& place, const std::string& albumId, Done done);

    // True while the removal of the group's album is on its way. A class album is removed by
    // its post's delete.
    static bool removing(const AlbumPlace& place, const std::string& albumId);
};
