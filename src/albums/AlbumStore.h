#pragma once

// The albums' store: the class and group albums and their photos that the open screens list
// (the class album, the group album list, the photo grid), in one place for every screen
// that shows them, and the effects that change them. The actions stand beside it, each with
// its lookup: creating, editing and removing an album (AlbumActions.h), uploading and
// deleting photos (PhotoActions.h); the reads of the screens are AlbumReads.h.
//
// Each action goes through the one send path (store/StoreAction.h): sent once for the user
// who took it, its effects (the picture cache, the photos and albums shown) applied here
// whether or not its screen is still open, and published as one change that every open album
// screen applies to its own rows. The screen that took the action hears its one outcome too,
// for what only it shows (its alert, its way back). A reply that is lost is never answered by
// sending the action again: the service's lists are read for what it now holds.

#include "core/Album.h"
#include "core/ListMerge.h"
#include "store/PageRead.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    // What the change is to a list a screen holds: the rows of a renamed album, or the
    // whole list when rows went.
    ListChange in(const AlbumList& list) const { return movedIn(&list); }
    ListChange in(const PhotoList& list) const { return movedIn(&list); }

    // The lists the store changed, and how (set by the store as it publishes the change;
    // compared, never followed).
    std::vector<std::pair<const void*, ListChange>> moved = {};

private:
    ListChange movedIn(const void* list) const {
        for (const auto& [held, change] : moved)
            if (held == list) return change;
        return {};
    }
};

class AlbumStore {
public:
    static AlbumStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<AlbumChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // The photo key the service deletes by: "id" in a group album, "resourceModuleId" in a
    // class album.
    static const char* deleteKeyOf(const AlbumPlace& place) { return place.group ? "id" : "resourceModuleId"; }

    // ---- The lists a screen holds; each is kept weakly, its rows while some list shows them

    // The user's class albums, as the class album screen lists them.
    std::shared_ptr<AlbumList> makeClassAlbumList();
    // The albums of the group `place`: an album removed or renamed anywhere changes in it.
    std::shared_ptr<AlbumList> makeGroupAlbumList(const AlbumPlace& place);
    // The album's photos: a deletion done anywhere takes the photos out of it.
    std::shared_ptr<PhotoList> makePhotoList(const AlbumPlace& place, const std::string& albumId);
    // The group a list of makeGroupAlbumList is of, the place and album a list of
    // makePhotoList is of; nothing for a list the store did not make so.
    std::optional<AlbumPlace> groupOf(const std::shared_ptr<AlbumList>& list) const;
    std::optional<std::pair<AlbumPlace, std::string>> albumOf(const std::shared_ptr<PhotoList>& list) const;
    // The group album `albumId` as a list of the group `place` holds it; none when no list does.
    std::shared_ptr<const Album> groupAlbum(const AlbumPlace& place, const std::string& albumId) const;

    // A page of the list's records the service answered with (`fromFirst`: the first page,
    // which the list becomes; else the page after its rows), each row kept as a record;
    // nothing taken for a reply that is no page of the list (the list stays as it was).
    PageResult takeClassAlbums(const std::shared_ptr<AlbumList>& list, const platform::Json& reply, bool fromFirst);
    // Albums under "list", each named by its id.
    PageResult takeGroupAlbums(const std::shared_ptr<AlbumList>& list, const platform::Json& reply, bool fromFirst);
    // Photos named by their id, under "list" in a group's album; a photo already held (a page
    // that moved under new uploads) is not shown twice.
    PageResult takePhotos(const std::shared_ptr<PhotoList>& list, const platform::Json& reply, bool fromFirst);

    // ---- The effects of a done action, for `session`: the rows and the cache changed (the
    // rows only while its user is signed in), one change published, and its outcome

    // A created or edited album (`kind`) with its name and description; `item`, the item of
    // a create a later lookup found.
    StoreOutcome albumNamed(AlbumChange::Kind kind, const ActionSession& session, const AlbumPlace& place,
                            const std::string& albumId, const std::string& name, const std::string& description,
                            const std::string& item);
    StoreOutcome photosAdded(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                             const std::string& item);
    // `photos`: the deleted photos as the grid listed them; their cached pictures go too.
    StoreOutcome photosDeleted(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                               const platform::Json& photos);
    StoreOutcome albumRemoved(const ActionSession& session, const AlbumPlace& place, const std::string& albumId);

private:
    AlbumStore() = default;
    void publish(const ActionSession& session, AlbumChange change);

    // The albums of the class lists, by id.
    AlbumList::Rows albums_;
    std::vector<std::weak_ptr<AlbumList>> albumLists_;
    // The lists an effect changed, and how.
    using Moved = std::vector<std::pair<const void*, ListChange>>;
    // An album's new name and description, in every list that holds it.
    Moved albumRenamed(const AlbumPlace& place, const std::string& albumId, const std::string& name,
                      const std::string& description);
    // A list a screen holds of the records of one place (and album): a group's albums, or
    // an album's photos.
    template <class List>
    struct Scoped {
        AlbumPlace place;
        std::string albumId;
        std::weak_ptr<List> list;
    };
    template <class List>
    static const Scoped<List>* scopeOfList(const std::vector<Scoped<List>>& lists, const std::shared_ptr<List>& list);
    // Drops the lists no screen holds any longer, and the records no list of their scope holds.
    template <class List>
    static void pruneScoped(std::vector<Scoped<List>>& lists, std::map<std::string, typename List::Rows>& rows);
    // The albums of each group (by its place), and the lists of them.
    std::map<std::string, AlbumList::Rows> groupAlbums_;
    std::vector<Scoped<AlbumList>> groupAlbumLists_;
    // A removed group album leaves the group's lists.
    Moved groupAlbumGone(const AlbumPlace& place, const std::string& albumId);
    void pruneGroupAlbums();
    // Drops the albums no list holds any longer.
    void pruneAlbums();
    // Takes a page of `list` into `rows` and the list's order (the first page again when
    // `fromFirst`); `prune` runs once the list took it.
    template <class List>
    PageResult take(const std::shared_ptr<List>& list, const platform::Json& reply, const ListShape& shape,
                    bool fromFirst, typename List::Rows& rows, void (AlbumStore::*prune)());
    // The photos of each album (by its place and id), and the lists of them.
    std::map<std::string, PhotoList::Rows> photos_;
    std::vector<Scoped<PhotoList>> photoLists_;
    static std::string scopeOf(const AlbumPlace& place, const std::string& albumId);
    // Takes deleted photos (as the grid listed them) out of the album's lists.
    Moved photosGone(const AlbumPlace& place, const std::string& albumId, const platform::Json& photos);
    void prunePhotos();

    ChangeFeed<AlbumChange> changes_;
};
