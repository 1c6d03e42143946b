#pragma once

// The albums' store: the actions on class and group albums and their photos, in one place
// for every screen that shows them (the class album, the group album list, the photo grid,
// the create-or-edit form and the photo upload form). Each action goes through the one send
// path (store/StoreAction.h): sent once for the user who took it, its effects (the picture
// cache, the photos and albums shown) applied whether or not its screen is still open, and
// published as one change that every open album screen applies to its own rows. The screen
// that took the action hears its one outcome too, for what only it shows (its alert, its way
// back). A reply that is lost is never answered by sending the action again: the service's
// lists are read for what it now holds.

#include "core/Album.h"
#include "core/ListMerge.h"
#include "core/Routes.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>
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
        Created,        // a new album, with its name and description
        Edited,         // its new name and description
        Removed,        // a group album deleted
        PhotosAdded,    // photos uploaded into the album
        PhotosDeleted,  // `photos`: the deleted photos, as the grid listed them
    };
    Kind kind;
    AlbumPlace place;
    std::string albumId;
    // A created or edited album's name and description (none for the other kinds).
    std::string name{};
    std::string description{};
    // PhotosDeleted: the deleted photos, as the grid listed them.
    std::vector<AlbumPhoto> photos{};
    // Created, PhotosAdded: the item of the action (a create's place, an upload's album), when
    // a later lookup found it done (the form, if it is still open, learns so).
    std::string item = {};

    bool isAlbum(const AlbumPlace& where, const std::string& id) const { return place == where && albumId == id; }
};

class AlbumStore {
public:
    using Done = store_action::Done;

    static AlbumStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<AlbumChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once, on a later turn of the main loop, whoever is signed in by then
    // (StoreOutcome::current says whether that user still is).

    // A new album of `place` named `name` (a class album goes to the class `classId`): an
    // action on the place it is made in (createItem), whose name and description are what it
    // sends. The same album sent again after a failure looks the first send up before it
    // goes; another goes once the earlier has settled. Done: `result` is the new album's id.
    // Refused: `message` is the service's "message".
    void createAlbum(const AlbumPlace& place, const std::string& classId, const std::string& name,
                     const std::string& description, Done done);
    // What a create of an album in `place` (in the class `classId`) is on: the group, or the
    // class.
    static std::string createItem(const AlbumPlace& place, const std::string& classId);
    // The album's new name and description; `before` is the album as the form showed it.
    // Refused: `message` is the service's "msg".
    void editAlbum(const AlbumPlace& place, const std::string& albumId, const std::string& name,
                   const std::string& description, const Album& before, Done done);
    // The pictures, with one caption, into the album; each picture stored by the service is
    // also kept in the picture cache under its module id. An action on the album: the same
    // pictures sent again after a failure look the first send up before they go.
    void uploadPhotos(const AlbumPlace& place, const std::string& albumId, const std::string& caption,
                      const std::vector<std::shared_ptr<platform::Image>>& pictures, Done done);
    // Sends again the pictures an upload's entry kept, as they went (past the bound, by the
    // person's choice).
    void uploadAgain(const store_action::Entry& entry, Done done);
    // Deletes the photos (records as the grid lists them) from the album, with their cached
    // pictures.
    void deletePhotos(const AlbumPlace& place, const std::string& albumId, const std::vector<AlbumPhoto>& photos,
                      Done done);
    // Deletes a group album. Refused: `message` is the service's "msg".
    void removeAlbum(const AlbumPlace& place, const std::string& albumId, Done done);

    // True while an upload to the album of `place`, or the removal of the group's album, is
    // on its way (whatever its content). A class album is removed by its post's delete.
    bool uploading(const AlbumPlace& place, const std::string& albumId) const;
    bool removing(const AlbumPlace& place, const std::string& albumId) const;
    // An upload form that holds what went to album `albumId` tells its late outcome itself
    // while the token lives; otherwise an upload a later lookup finds taken is told here
    // ("上传成功", as the form tells it).
    [[nodiscard]] std::shared_ptr<void> awaitUpload(const std::string& albumId);
    void uploadSettledLater(const store_action::Entry& entry, const StoreOutcome& outcome);

    // An action a lookup found done (after a lost reply, at the next start, sign-in and
    // pull): its effects applied for the lookup's session, and what changed.
    platform::Json albumFound(const store_action::Lookup& lookup, const platform::Json& album);
    platform::Json editFound(const store_action::Lookup& lookup);
    platform::Json uploadFound(const store_action::Lookup& lookup);
    platform::Json deleteFound(const store_action::Lookup& lookup);
    platform::Json removeFound(const store_action::Lookup& lookup);

    // The photo key the service deletes by: "id" in a group album, "resourceModuleId" in a
    // class album.
    static const char* deleteKeyOf(const AlbumPlace& place) { return place.group ? "id" : "resourceModuleId"; }

    // ---- The user's class albums, as the class album screen lists them

    // A new list of the class albums for a screen, empty; kept while the screen holds it.
    std::shared_ptr<AlbumList> makeClassAlbumList();
    // A page the list took in: `taken` false when the request failed on the way or the reply
    // was no page of albums (the list stays as it was); `received`, the rows the reply held.
    struct AlbumPage {
        bool taken = false;
        std::size_t received = 0;
    };
    using AlbumsLoaded = std::function<void(const AlbumPage& page)>;
    // Reads the first page again (`refresh`: the list becomes it) or the page after the
    // listed albums, ten to a page, within `timeout` seconds. Told once while the list is
    // held; a reply that comes once another user signed in is no page of the list. False
    // when nothing could be sent (no network); without an address it is told, later, as a
    // request that failed on the way.
    bool loadClassAlbums(const std::shared_ptr<AlbumList>& list, bool refresh, double timeout, AlbumsLoaded loaded);
    static constexpr int kClassAlbumPage = 10;

    // ---- A group's albums, as the group album list shows them

    // A new list of the albums of the group `place` for a screen, empty; kept while the
    // screen holds it. An album removed or renamed anywhere changes in it.
    std::shared_ptr<AlbumList> makeGroupAlbumList(const AlbumPlace& place);
    // Reads the first albums again (`refresh`: the list becomes them) or those after the
    // last listed one, fifteen at a time, within `timeout` seconds; told as loadClassAlbums.
    bool loadGroupAlbums(const std::shared_ptr<AlbumList>& list, bool refresh, double timeout, AlbumsLoaded loaded);
    static constexpr int kGroupAlbumPage = 15;

    // ---- What the album forms choose from

    // A class or a class album to choose: its id and name.
    struct Choice {
        std::string id;
        std::string name;
    };
    using ChoicesLoaded = std::function<void(const std::optional<std::vector<Choice>>& rows)>;
    // Reads the classes the teacher manages (`classes`) or else the class albums the user
    // may add photos to, within `timeout` seconds; told once while the user who asked is
    // signed in: with the rows of a reply that is a list (its elements that are not objects
    // left out), no rows for another reply, nothing after a failure. False when nothing
    // could be sent (no network, an account id that cannot be one segment).
    bool loadChoices(bool classes, double timeout, ChoicesLoaded loaded);

    // ---- The photos of an album, as its photo grid lists them

    // A new list of the album's photos for a screen, empty; kept while the screen holds it.
    // A deletion done anywhere takes the photos out of it.
    std::shared_ptr<PhotoList> makePhotoList(const AlbumPlace& place, const std::string& albumId);
    // Reads the first page again (`fromFirst`: the list becomes it) or the page after the
    // listed photos, fifteen to a page, within `timeout` seconds; told as loadClassAlbums.
    bool loadPhotos(const std::shared_ptr<PhotoList>& list, bool fromFirst, double timeout, AlbumsLoaded loaded);
    static constexpr int kPhotoPage = 15;

private:
    // The albums whose upload an open form awaits, each while its token lives.
    std::multimap<std::string, std::weak_ptr<void>> awaitedUploads_;
    void uploadEncoded(const AlbumPlace& place, const std::string& albumId, const std::string& caption,
                       std::vector<std::string> pictures, Done done);
    // The albums of the lists, by id.
    AlbumList::Rows albums_;
    std::vector<std::weak_ptr<AlbumList>> albumLists_;
    // An album's new name and description, in every list that holds it.
    void albumRenamed(const AlbumPlace& place, const std::string& albumId, const std::string& name,
                      const std::string& description);
    // A list a screen holds of the records of one place (and album): a group's albums, or
    // an album's photos.
    template <class List>
    struct Scoped {
        AlbumPlace place;
        std::string albumId;
        std::weak_ptr<List> list;
    };
    // Drops the lists no screen holds any longer, and the records no list of their scope holds.
    template <class List>
    static void pruneScoped(std::vector<Scoped<List>>& lists, std::map<std::string, typename List::Rows>& rows);
    // The albums of each group (by its place), and the lists of them.
    std::map<std::string, AlbumList::Rows> groupAlbums_;
    std::vector<Scoped<AlbumList>> groupAlbumLists_;
    // A removed group album leaves the group's lists.
    void groupAlbumGone(const AlbumPlace& place, const std::string& albumId);
    void pruneGroupAlbums();
    // Drops the albums no list holds any longer.
    void pruneAlbums();
    // Reads a page of `list` from `url` (asked with `parameters`) into `rows` and the list's
    // order (the first page again when `fromFirst`), told as loadClassAlbums; `prune` runs
    // once the list took it.
    template <class List>
    bool readPage(const std::shared_ptr<List>& list, const Route& route, const std::string& url,
                  const platform::Json& parameters, const ListShape& shape, bool fromFirst, double timeout,
                  typename List::Rows& rows, void (AlbumStore::*prune)(), AlbumsLoaded loaded);
    // The photos of each album (by its place and id), and the lists of them.
    std::map<std::string, PhotoList::Rows> photos_;
    std::vector<Scoped<PhotoList>> photoLists_;
    static std::string scopeOf(const AlbumPlace& place, const std::string& albumId);
    // Takes deleted photos (as the grid listed them) out of the album's lists.
    void photosGone(const AlbumPlace& place, const std::string& albumId, const platform::Json& photos);
    void prunePhotos();

    AlbumStore() = default;
    void publish(const ActionSession& session, AlbumChange change);
    // The effects of a done action, for `session`.
    // A created or edited album (`kind`) with its name and description; `item`, the item of
    // a create a later lookup found.
    StoreOutcome named(AlbumChange::Kind kind, const ActionSession& session, const AlbumPlace& place,
                       const std::string& albumId, const std::string& name, const std::string& description,
                       const std::string& item);
    StoreOutcome photosAdded(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                             const std::string& item);
    StoreOutcome photosDeleted(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                               const platform::Json& photos);
    StoreOutcome removed(const ActionSession& session, const AlbumPlace& place, const std::string& albumId);

    ChangeFeed<AlbumChange> changes_;
};

// The actions on albums, as the send path knows them.
namespace album_actions {
extern const store_action::Action classCreate;
extern const store_action::Action classEdit;
extern const store_action::Action classUpload;
extern const store_action::Action classDelete;
extern const store_action::Action groupCreate;
extern const store_action::Action groupEdit;
extern const store_action::Action groupUpload;
extern const store_action::Action groupDelete;
extern const store_action::Action groupRemove;
}  // namespace album_actions
